/*
 * Tests the main window (the global Form4) and the program's whole start-up, both built on the
 * globals DM, DM2 and Form4 over a fresh TestDatabase loaded with kFixture. TestMainWindow builds
 * those globals itself in init, signs in as a database login and records every statement sent over
 * DM->ADOCon in a StatementLog. It then checks the command bar, the layout, the exact statements
 * FormShow sends, the rights and filling-permission values, and how closing ends the event loop.
 * TestProgramStart runs runProgram as a user would, answering the modal sign-in from a polling
 * timer. It checks what exists before sign-in, the statement order, the trace file and the trace
 * options. main runs both classes in one QApplication.
 */
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/settings_file.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/sign_in_window.h"
#include "test_database.h"
#include "widgets/message_recorder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Signed-in user 5: a teacher record, two of the three departments, schedule rights.
const char* const kFixture = R"(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate)
    VALUES (6, '1999-2000', 1999, 2000, '1999-09-01', '2000-08-31'),
           (7, '2000-2100', 2000, 2100, '2000-09-01', '2100-08-31');
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES (1, 'осенний', 1, 9, 1), (2, 'весенний', 2, 2, 8);
INSERT INTO VuzDefaults (id_vuz_defaults, id_field, name) VALUES (59, 0, 'x'), (60, 1, 'формы обучения');
INSERT INTO Kafedra (id_kafedra, f1) VALUES (3, 'Кафедра истории'), (4, 'Кафедра алгебры'), (5, 'Чужая кафедра');
INSERT INTO zel_login (id_zel_login, login, password_md5, db_login, db_password) VALUES (5, 'zaved', 'x', 'x', 'x');
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (5, 3), (5, 4);
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES (11, 'Иванова', 'Анна', 'Петровна'), (12, 'Петров', 'Иван', NULL);
INSERT INTO ZELTeacher (id_teacher, id_kafedra, id_zel_login) VALUES (11, 3, 5), (12, 3, 6);
INSERT INTO zel_login_prog (id_zel_login, id_prog_list, securitys) VALUES (5, 29, 1), (5, 30, 0);
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate)
    VALUES (7, 1, 3, '2000-01-01', '2100-12-31'), (7, 2, 3, '2000-01-01', '2000-12-31');
)";

// A rights procedure answering whatever the test put into rights_fixture.
const char* const kRightsProcedure = "-- Answers the fixture's rights.\n"
                                     "CREATE PROCEDURE SP_user_prog\n"
                                     "    @id_ZEL_user INT,\n"
                                     "    @id_prog_list INT\n"
                                     "AS\n"
                                     "SELECT securitys FROM rights_fixture";

// The statements FormShow must send for the given user, in this exact order and text, including
// the \r\n and doubled spaces, since the log is compared string for string. There are 12 of them,
// which is the count filledOnlyAtTheFirstShowing expects. Two entries are read from DM's own
// queries, so DM must point at a live data module when this is called.
QStringList showTimeStatements(int user)
{
    // The id goes into the rights call, the teacher-name query and the department query unquoted,
    // as a bare number.
    const QString id = QString::number(user);
    return {QStringLiteral("exec SP_user_prog  @id_ZEL_user=%1, @id_prog_list=29").arg(id),
            QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.ZELTeacher INNER JOIN dbo.t_fio ON "
                           "dbo.ZELTeacher.id_teacher = dbo.t_fio.id_teacher WHERE dbo.ZELTeacher.id_zel_login =%1")
                .arg(id),
            QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"),
            QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
            QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"),
            QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                           "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =%1 ORDER BY "
                           "Kafedra.f1")
                .arg(id),
            QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\r\nFROM  a_year\r\n"),
            DM->ADOQ_WS->sql(),
            QStringLiteral("SELECT   id_bk, name FROM   dbo.bk\r\n"),
            DM->ADOQ_plan_fakt->sql(),
            QStringLiteral("SELECT id_type_chasov, n_type_chasov\r\nFROM TypeChasov\r\n"),
            QStringLiteral("SELECT  id_vid_zaniatiy, name_vid_zaniatiy\r\nFROM  vid_zaniatiy\r\n")};
}

// Runs the application's event loop until the application is asked to exit; returns the exit code.
// -100 when nothing asked within the time.
int exitCodeRequested(int milliseconds = 5000)
{
    // The guard belongs to this call only; being local, it is destroyed on return and cannot end
    // some later event loop if the code under test asked to exit first.
    QTimer guard;
    guard.setSingleShot(true);
    // -100 is the marker a test compares against when it expects nothing to request an exit, as
    // the refusing-child case does.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-100); });
    guard.start(milliseconds);
    // exec returns whatever code was passed to QCoreApplication::exit, whether by the code under
    // test or by the guard.
    return QCoreApplication::exec();
}

// A child window whose closing fails, as a load window whose pending row the server refuses.
class RefusingChild : public QWidget
{
public:
    // Starts refusing; childWindowThatCannotCloseKeepsTheProgram clears it to let a second close
    // attempt succeed.
    bool refuse = true;

protected:
    // Leaving the event unaccepted makes the MDI sub-window's close fail, which is what the main
    // window's close button must respect.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

} // namespace

// The main window: its command bar, the show-time loading of the user context, the filling
// permission, closing, and the program's start-up order.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Counts and keeps every message box shown while it exists, so the tests can check captions,
    // icons and that nothing was shown.
    std::unique_ptr<MessageRecorder> m_messages;
    // Created after signInAs in init, so its texts hold only what the test itself triggers
    // afterwards; it must be reset before DM is deleted because it watches DM->ADOCon.
    std::unique_ptr<StatementLog> m_log;

    // The login must exist in the database before the connection text naming it is set and the
    // connection opened.
    void signInAs(const QString& login)
    {
        m_db->addLogin(login, QStringLiteral("pw"));
        DM->ADOCon->setConnectionText(ConnectionParameters::compose(QStringLiteral("pw"), login, QStringLiteral("ZEL"),
                                                                    QStringLiteral("embedded")));
        DM->ADOCon->open();
    }

private Q_SLOTS:
    // Order matters: the database and fixture come first, and the data directory is set before
    // signInAs opens the connection. DM2 is built on DM, and the user context is reset so no value
    // carries over from the previous test. User 5 is the fixture's user with a teacher record,
    // departments 3 and 4 and rights on 29.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QString::fromUtf8(kFixture));
        m_messages = std::make_unique<MessageRecorder>();
        DM = new TDM;
        DM->ADOCon->setDataDirectory(m_db->dataDirectory());
        DM2 = new TDM2(DM);
        userContext().reset();
        Form4 = new TForm4;
        Form4->id_zel_user = 5;
        signInAs(QStringLiteral("plam_u5"));
        m_log = std::make_unique<StatementLog>(DM->ADOCon);
    }

    // Tears down in reverse: the statement log goes before DM, whose connection it watches, and
    // the database goes last.
    void cleanup()
    {
        delete Form4;
        delete DM2;
        m_log.reset();
        delete DM;
        m_messages.reset();
        m_db.reset();
    }

    // The buttons stack with a 6-pixel gap: 49 + 70 + 6 = 125, 125 + 70 + 6 = 201, 201 + 60 + 6 =
    // 267, and so on down to 465.
    void commandBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("fixed load") << "RzBitBtn2" << 49 << 70
                                    << QStringLiteral("Нагрузка на дисциплины \n(фиксированные предметы)")
                                    << QColor(Qt::black);
        QTest::newRow("elective load") << "RzBitBtn3" << 125 << 70
                                       << QStringLiteral(
                                              "Нагрузка на \nдисциплины по выбору\n(регистрируемые предметы)")
                                       << QColor(Qt::black);
        QTest::newRow("staff") << "RzBitBtn8" << 201 << 60 << QStringLiteral("Должности ППС") << QColor(0, 0, 128);
        QTest::newRow("additional") << "RzBitBtn9" << 267 << 60 << QStringLiteral("Дополнительная \nнагрузка")
                                    << QColor(0, 0, 128);
        QTest::newRow("reports") << "RzBitBtn6" << 333 << 60 << QStringLiteral("Отчеты  кафедры") << QColor(0, 0, 128);
        QTest::newRow("plan") << "RzBitBtn7" << 399 << 60 << QStringLiteral("Отчет индивидуальный план преподавателя")
                              << QColor(0, 0, 128);
        QTest::newRow("schedule") << "RzBitBtn10" << 465 << 60
                                  << QStringLiteral("График распределения\nнагрузки кафедр") << QColor(128, 0, 0);
    }
    // Every button sits in the command bar at x 15 with width 215 and a bold font; only the top,
    // height, caption and text colour differ.
    void commandBar()
    {
        QFETCH(QString, name);
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        auto* button = Form4->findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), Form4->cxGroupBox2);
        QCOMPARE(button->geometry(), QRect(15, top, 215, height));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), colour);
        QVERIFY(button->font().bold());
    }

    // The splitter holds the command bar on the left and the MDI area on the right. The user's
    // name panel is 36 pixels high and sits at the top of the bar's contents.
    void windowLayout()
    {
        QCOMPARE(Form4->windowTitle(), QStringLiteral("Расчёт распределение нагрузки кафедры"));
        Form4->resize(1366, 768);
        Form4->id_zel_user = 0; // the show-time loading runs for nobody
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QCOMPARE(Form4->cxSplitter1->widget(0), Form4->cxGroupBox2);
        QCOMPARE(Form4->cxSplitter1->widget(1), static_cast<QWidget*>(Form4->mdiArea));
        QCOMPARE(Form4->cxSplitter1->handleWidth(), 8);
        QCOMPARE(Form4->cxGroupBox2->width(), 249);
        QCOMPARE(Form4->RzPanel1->height(), 36);
        QCOMPARE(Form4->RzPanel1->y(), Form4->cxGroupBox2->contentsRect().top());
        // The close button is docked across the bottom of the bar.
        QCOMPARE(Form4->RzBitBtn1->geometry().bottom(), Form4->cxGroupBox2->contentsRect().bottom());
        QCOMPARE(Form4->RzBitBtn1->width(), Form4->cxGroupBox2->contentsRect().width());
        QCOMPARE(Form4->RzBitBtn1->text(), QStringLiteral("Закрыть программу"));
    }

    // The four cached strings are filled beforehand to prove FormShow clears them. The log must
    // equal the 12 statements for user 5, with no message shown.
    void showTimeLoading()
    {
        // One chained assignment puts the same marker into all four caches.
        Form4->pps_1_1 = Form4->sv_plam_2 = Form4->ZEL7 = Form4->plam_educ_sh_RS = QStringLiteral("cached");
        QVERIFY(Form4->FormShow());

        QCOMPARE(m_log->texts, showTimeStatements(5));
        QCOMPARE(Form4->ZEL29, 1);
        QVERIFY(!Form4->RzBitBtn10->isHidden());
        QCOMPARE(Form4->RzPanel1->text(), QStringLiteral("Иванова Анна Петровна"));
        QCOMPARE(Form4->VuzDefaults60, 1);
        QCOMPARE(Form4->V_GetCurrentAcademicIdYear, 7);
        // The fixture's half-year 2 runs from month 2 to month 8, so a run in May expects 2 and a
        // run in November expects 1.
        QCOMPARE(Form4->V_GetCurrentAcademicIdWS,
                 QDate::currentDate().month() >= 2 && QDate::currentDate().month() <= 8 ? 2 : 1);
        for (const QString& cache : {Form4->pps_1_1, Form4->sv_plam_2, Form4->ZEL7, Form4->plam_educ_sh_RS})
            QVERIFY(cache.isEmpty());
        // Only the user's departments, by name.
        QCOMPARE(DM->ADOQ_Kafedra->rowCount(), 2);
        // User 5 has departments 3 and 4 but not 5. Sorted by f1, the name beginning "Кафедра а"
        // comes before "Кафедра и", so the first row is department 4.
        QCOMPARE(DM->ADOQ_Kafedra->fieldByName(QStringLiteral("f1")).asString(), QStringLiteral("Кафедра алгебры"));
        for (Query* list :
             {DM->ADOQ_year, DM->ADOQ_WS, DM->ADOQ_bk, DM->ADOQ_plan_fakt, DM->ADOQ_TypeChasov, DM2->ADOQ_vid_zaniatiy})
            QVERIFY2(list->isOpen(), qPrintable(list->objectName()));
        QCOMPARE(m_messages->count(), 0);
    }

    // User 9 has no teacher record, no User_Kafedra rows and no rights rows. FormShow still
    // succeeds and leaves the panel empty, the department list empty, ZEL29 at 0 and the schedule
    // button hidden.
    void userWithoutTeacherOrDepartments()
    {
        Form4->id_zel_user = 9;
        QVERIFY(Form4->FormShow());
        QVERIFY(Form4->RzPanel1->text().isEmpty());
        QCOMPARE(DM->ADOQ_Kafedra->rowCount(), 0);
        QCOMPARE(Form4->ZEL29, 0);
        QVERIFY(Form4->RzBitBtn10->isHidden());
    }

    // rights is appended after VALUES as SQL text; the empty string skips the insert and leaves
    // the table with no row. Only the first row counts. NULL and no row both give 0, a negative
    // value is kept as it is, and the button is hidden for any value of 0 or less.
    void scheduleButton_data()
    {
        QTest::addColumn<QString>("rights"); // the rows SP_user_prog answers
        QTest::addColumn<int>("zel29");
        QTest::newRow("0") << "(0)" << 0;
        QTest::newRow("negative") << "(-2)" << -2;
        QTest::newRow("null") << "(NULL)" << 0;
        QTest::newRow("no row") << QString() << 0;
        QTest::newRow("1") << "(1)" << 1;
        QTest::newRow("first row counts") << "(3), (0)" << 3;
    }
    void scheduleButton()
    {
        QFETCH(QString, rights);
        QFETCH(int, zel29);
        // init gives each data row a fresh database, so creating the table again for every row
        // does not clash.
        m_db->exec(QStringLiteral("CREATE TABLE rights_fixture (id INTEGER PRIMARY KEY, securitys INT)"));
        if (!rights.isEmpty())
            m_db->exec(QStringLiteral("INSERT INTO rights_fixture (securitys) VALUES ") + rights);
        m_db->addCatalogObject(QString::fromUtf8(kRightsProcedure));
        DM->ADOCon->close(); // a connection reads the catalog when it opens
        DM->ADOCon->open();
        Form4->RzBitBtn10->setVisible(zel29 <= 0); // the opposite of what must come out
        QVERIFY(Form4->FormShow());
        QCOMPARE(Form4->ZEL29, zel29);
        QCOMPARE(Form4->RzBitBtn10->isHidden(), zel29 <= 0);
    }

    // Dropping the half-year view makes the fifth show-time statement fail. The year is already
    // loaded as 7, the half-year stays 0, and the lists that come later are never opened. One
    // error box captioned PLAM is shown, and the application is asked to exit with code 1.
    void failingStepEndsTheProgram()
    {
        m_db->exec(QStringLiteral("DROP VIEW V_GetCurrentAcademicIdWS"));
        QVERIFY(!Form4->FormShow());
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->boxes()[0].caption, QStringLiteral("PLAM"));
        QCOMPARE(m_messages->boxes()[0].icon, Messages::Icon::Error);
        // The first five statements, the failing one included, are in the log; none after it was
        // sent.
        QCOMPARE(m_log->texts, showTimeStatements(5).mid(0, 5));
        QCOMPARE(Form4->V_GetCurrentAcademicIdYear, 7);
        QCOMPARE(Form4->V_GetCurrentAcademicIdWS, 0);
        QVERIFY(!DM->ADOQ_Kafedra->isOpen());
        QVERIFY(!DM->ADOQ_year->isOpen());
        QCOMPARE(exitCodeRequested(), 1);
    }

    // The first show sends the 12 show-time statements; hiding and showing again must send none.
    void filledOnlyAtTheFirstShowing()
    {
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QCOMPARE(m_log->texts.size(), 12);
        Form4->hide();
        Form4->show();
        QCOMPARE(m_log->texts.size(), 12);
    }

    // In year 7, department 3 is permitted in half-year 1 until 2100 but in half-year 2 only until
    // the end of 2000, and department 4 has no row. Only the open period expects 1.
    void fillingPermission_data()
    {
        QTest::addColumn<int>("halfYear");
        QTest::addColumn<int>("department");
        QTest::addColumn<int>("expected");
        QTest::newRow("open period") << 1 << 3 << 1;
        QTest::newRow("ended period") << 2 << 3 << 0;
        QTest::newRow("no row") << 1 << 4 << 0;
    }
    void fillingPermission()
    {
        QFETCH(int, halfYear);
        QFETCH(int, department);
        QFETCH(int, expected);
        // 9 is a value none of the cases expects, so the check proves the function overwrites it,
        // with 0 too when no row answers.
        Form4->plamPermiss_security = 9;
        LoadPlamPermissSecurity(7, halfYear, department);
        // Exactly one statement, with year, half-year and department written into its text.
        QCOMPARE(m_log->texts, QStringList{QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =7 and "
                                                          "id_ws =%1 and id_kafedra=%2")
                                               .arg(halfYear)
                                               .arg(department)});
        QCOMPARE(Form4->plamPermiss_security, expected);
    }

    // When the view is missing the DatabaseError propagates out and the earlier value 1 must
    // survive.
    void fillingPermissionKeptOnError()
    {
        Form4->plamPermiss_security = 1;
        m_db->exec(QStringLiteral("DROP VIEW V_plamPermiss"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, LoadPlamPermissSecurity(7, 1, 3));
        QCOMPARE(Form4->plamPermiss_security, 1);
    }

    // The click is queued with a zero-delay timer so it runs inside the loop exitCodeRequested
    // starts. Closing must request exit code 0 and hide the window.
    void closingEndsTheProgram()
    {
        Form4->id_zel_user = 0;
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QTimer::singleShot(0, Form4->RzBitBtn1, &QPushButton::click);
        QCOMPARE(exitCodeRequested(), 0);
        QVERIFY(!Form4->isVisible());
    }

    // The first click fails to close the refusing child, so nothing requests an exit and the short
    // guard's -100 comes back with both windows still visible. Once the child accepts, a second
    // click ends with 0.
    void childWindowThatCannotCloseKeepsTheProgram()
    {
        Form4->id_zel_user = 0;
        Form4->show();
        auto* child = new RefusingChild;
        Form4->mdiArea->addSubWindow(child)->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QTimer::singleShot(0, Form4->RzBitBtn1, &QPushButton::click);
        // Only 300 ms, since here the expected outcome is the guard's timeout.
        QCOMPARE(exitCodeRequested(300), -100);
        QVERIFY(Form4->isVisible());
        QVERIFY(child->isVisible());

        child->refuse = false;
        QTimer::singleShot(0, Form4->RzBitBtn1, &QPushButton::click);
        QCOMPARE(exitCodeRequested(), 0);
        QVERIFY(!Form4->isVisible());
    }
};

// The program block from start to end, with the sign-in driven as a user would.
class TestProgramStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Holds the Data/ZEL settings file the sign-in environment's program directory points at.
    std::unique_ptr<QTemporaryDir> m_programDir;
    // Created by the dataModuleCreated hook when runProgram builds its data module, so it watches
    // that module's connection.
    std::unique_ptr<StatementLog> m_log;
    // Rebuilt in every init, so a trace file set by one test does not reach the next.
    ProgramSetup m_setup;

    // Acts on the sign-in window once it is shown modally.
    static void whenSignInShown(std::function<void(TForm7*)> action)
    {
        // The sign-in is shown modally and blocks in its own event loop; a repeating 10 ms timer
        // still fires in that loop and finds the window among the top-level widgets.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* form = qobject_cast<TForm7*>(widget); form && form->isVisible()) {
                    // Stopped and scheduled for deletion before the action runs, because the
                    // action may spin nested loops, such as the Return key accepting the sign-in,
                    // in which the timer would otherwise fire again.
                    timer->deleteLater();
                    timer->stop();
                    action(form);
                    return;
                }
            }
        });
        timer->start();
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QString::fromUtf8(kFixture));
        // User 5's stored password hash is of "secret", and its database login and password are
        // stored in their ShiftCharsDown forms. They must match the plam_u5 / pw5pw5 login added
        // below.
        m_db->exec(QStringLiteral("UPDATE zel_login SET password_md5 = '%1', db_login = '%2', db_password = '%3' "
                                  "WHERE id_zel_login = 5")
                       .arg(Md5Hex(QStringLiteral("secret")), ShiftCharsDown(QStringLiteral("plam_u5")),
                            ShiftCharsDown(QStringLiteral("pw5pw5"))));
        m_db->addLogin(QStringLiteral("svc"), QStringLiteral("svc_pw"), true);
        m_db->addLogin(QStringLiteral("plam_u5"), QStringLiteral("pw5pw5"));
        m_programDir = std::make_unique<QTemporaryDir>();
        SettingsFile settings{QStringLiteral("svc"), QStringLiteral("svc_pw"), QStringLiteral("embedded"),
                              QStringLiteral("ZEL")};
        // The settings file is written as Data/ZEL inside the temporary program directory and
        // names the svc account, "embedded" and "ZEL".
        QVERIFY(QDir().mkpath(m_programDir->path() + QStringLiteral("/Data")));
        settings.write(m_programDir->path() + QStringLiteral("/Data/ZEL"));

        m_setup = ProgramSetup();
        // A fixed address and host name, and a wait function that returns at once, so a sign-in
        // never really pauses.
        m_setup.signIn = SignInEnvironment{m_programDir->path(), [] { return QStringLiteral("10.0.0.1"); },
                                           [] { return QStringLiteral("PC"); },
                                           [](std::chrono::milliseconds) {
                                           }};
        m_setup.dataDirectory = m_db->dataDirectory();
        m_setup.dataModuleCreated = [this](TDM* dm) {
            m_log = std::make_unique<StatementLog>(dm->ADOCon);
        };
    }

    void cleanup()
    {
        m_log.reset();
        m_db.reset();
        m_programDir.reset();
    }

    // Cancelling ends the program with 0. No statement reaches the log, and DM, DM2 and Form4 are
    // all null once runProgram returns.
    void cancelledSignInEndsTheProgram()
    {
        whenSignInShown([](TForm7* form) { QTest::mouseClick(form->SpeedButton1, Qt::LeftButton); });
        QCOMPARE(runProgram(m_setup), 0);
        QVERIFY(m_log->texts.isEmpty());
        QVERIFY(!DM && !DM2 && !Form4);
    }

    // While the sign-in is visible, Form4 and DM2 must still be null. After Return accepts it, the
    // zero-delay timer runs once the main loop is back, and it reads the log, the rights value and
    // the window state before closing.
    void signInThenMainWindow()
    {
        bool mainWindowBuiltBeforeSignIn = true;
        QStringList seen;
        int zel29 = -1;
        bool maximized = false;
        whenSignInShown([&](TForm7* form) {
            // Only what the sign-in needs exists while it is on the screen.
            mainWindowBuiltBeforeSignIn = Form4 != nullptr || DM2 != nullptr;
            form->Login_Edit->setText(QStringLiteral("zaved"));
            form->Password_Edit->setText(QStringLiteral("secret"));
            QTest::keyClick(form->Password_Edit, Qt::Key_Return);
            QTimer::singleShot(0, [&] {
                // The message loop runs: the main window has been shown and has loaded the context.
                seen = m_log->texts;
                zel29 = Form4->ZEL29;
                maximized = Form4->windowState().testFlag(Qt::WindowMaximized);
                Form4->close();
            });
        });
        QCOMPARE(runProgram(m_setup), 0);
        QVERIFY(!mainWindowBuiltBeforeSignIn);
        // Entry 0 is the sign-in's own call and entries 1 and 2 are the date statements, so the
        // show-time statements start at index 3.
        QCOMPARE(seen.mid(3), showTimeStatementsForProgram());
        QCOMPARE(seen.mid(1, 2),
                 (QStringList{QStringLiteral("SELECT GETDATE()"), QStringLiteral("SET DATEFORMAT dmy")}));
        // The fixture gives user 5 rights 1 on list 29, the list the rights call asks about.
        QCOMPARE(zel29, 1);
        QVERIFY(maximized);
    }

    // --trace-sql: every statement of the start recorded, the sign-in's arguments masked.
    void statementTrace()
    {
        // The trace goes into the temporary program directory, so cleanup removes it.
        m_setup.traceFile = m_programDir->filePath(QStringLiteral("trace.jsonl"));
        whenSignInShown([](TForm7* form) {
            form->Login_Edit->setText(QStringLiteral("zaved"));
            form->Password_Edit->setText(QStringLiteral("secret"));
            QTest::keyClick(form->Password_Edit, Qt::Key_Return);
            QTimer::singleShot(0, [] { Form4->close(); });
        });
        QCOMPARE(runProgram(m_setup), 0);
        QFile file(m_setup.traceFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each statement ends with a newline, so splitting leaves one empty piece at the end: one
        // line per logged statement, plus one.
        QCOMPARE(lines.size() - 1, m_log->texts.size());
        QVERIFY(lines[0].contains("\"statement\":\"EXEC GET_USER ***\""));
        QVERIFY(lines[1].contains("\"statement\":\"SELECT GETDATE()\""));
        // The password hash of "secret" must appear nowhere in the file, masked sign-in line
        // included.
        QVERIFY(!lines.join().contains(Md5Hex(QStringLiteral("secret")).toLatin1()));
    }

    // A trace file that cannot be written is reported once; the program goes on without it.
    void unwritableTraceFile()
    {
        // Created before runProgram, so it records the one message box about the trace file.
        MessageRecorder messages;
        // The "missing" directory does not exist, so the file cannot be created.
        m_setup.traceFile = m_programDir->filePath(QStringLiteral("missing/trace.jsonl"));
        whenSignInShown([](TForm7* form) { QTest::mouseClick(form->SpeedButton1, Qt::LeftButton); });
        QCOMPARE(runProgram(m_setup), 0);
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.texts().first().startsWith(QStringLiteral("Не удается записать журнал запросов ")));
        QVERIFY(messages.texts().first().contains(QStringLiteral("missing/trace.jsonl")));
    }

    void traceFileFromArguments()
    {
        // Precedence checked: nothing gives no trace, --trace-sql with a separate value sets it,
        // and the variable alone sets it. The --trace-sql= form wins over the variable.
        qunsetenv("PLAM_SQL_TRACE");
        QCOMPARE(ProgramSetup::fromArguments({QStringLiteral("plam")}).traceFile, QString());
        QCOMPARE(
            ProgramSetup::fromArguments({QStringLiteral("plam"), QStringLiteral("--trace-sql"), QStringLiteral("a")})
                .traceFile,
            QStringLiteral("a"));
        qputenv("PLAM_SQL_TRACE", "b");
        QCOMPARE(ProgramSetup::fromArguments({QStringLiteral("plam")}).traceFile, QStringLiteral("b"));
        QCOMPARE(ProgramSetup::fromArguments({QStringLiteral("plam"), QStringLiteral("--trace-sql=c")}).traceFile,
                 QStringLiteral("c"));
        // Cleared so that no later test sees the variable.
        qunsetenv("PLAM_SQL_TRACE");
    }

    // Before it is maximized the main window already has the screen's free area, so that it has
    // it where nothing maximizes it (without a window manager, on a small screen).
    void sizedToTheScreenWhereNothingMaximizes()
    {
        QRect unmaximized;
        QRect available;
        whenSignInShown([&](TForm7* form) {
            form->Login_Edit->setText(QStringLiteral("zaved"));
            form->Password_Edit->setText(QStringLiteral("secret"));
            QTest::keyClick(form->Password_Edit, Qt::Key_Return);
            QTimer::singleShot(0, [&] {
                // normalGeometry is the size the window keeps when not maximized, read after it
                // was shown maximized.
                unmaximized = Form4->normalGeometry();
                available = Form4->screen()->availableGeometry();
                Form4->close();
            });
        });
        QCOMPARE(runProgram(m_setup), 0);
        QVERIFY(available.isValid());
        QCOMPARE(unmaximized, available);
    }

private:
    // runProgram has deleted its data module and left DM null by now, and showTimeStatements reads
    // two query texts from DM. So a temporary module is put in DM for the call.
    QStringList showTimeStatementsForProgram()
    {
        TDM dm;
        TDM2 dm2(&dm);
        // DM is put back before returning, so the global never points at the stack module after it
        // is destroyed.
        TDM* previous = DM;
        DM = &dm;
        QStringList texts = showTimeStatements(5);
        DM = previous;
        return texts;
    }
};

// Both test classes share one QApplication. Each test object lives in its own block and is
// destroyed before the next runs, and the results are ORed so any failure gives a nonzero status.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int status = 0;
    {
        TestMainWindow test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestProgramStart test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_main_window.moc"
