/*
 * Exercises the TForm7 sign-in dialog against a TestDatabase built fresh for each test inside a
 * temporary program directory. init writes the settings file with the service login and inserts
 * user 5. It then creates the global DM and Form4, hooks a StatementLog and an opened-signal
 * recorder onto DM->ADOCon, and builds the form with a SignInEnvironment whose address, computer
 * name and wait are fixed stubs. cleanup tears these down in reverse order. Each test types
 * credentials, calls SpeedButton2Click, and checks the dialog result, the status label RzLabel1,
 * the logged statements, the recorded message boxes and which login the connection holds.
 */
#include "data/database_error.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/settings_file.h"
#include "error_of.h"
#include "shell/main_window.h"
#include "shell/sign_in_window.h"
#include "test_database.h"
#include "widgets/message_recorder.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Service credentials go into the settings file; init registers them with the third addLogin
// argument set to true, while the personal pair gets the default.
const QString kServiceLogin = QStringLiteral("svc_plam");
const QString kServicePassword = QStringLiteral("Svc7Pw_q");
const QString kPersonalLogin = QStringLiteral("plam_u5");
const QString kPersonalPassword = QStringLiteral("Pers0nal");
// Returned by the stubbed environment callbacks and expected as the fifth and sixth GET_USER
// arguments.
const QString kAddress = QStringLiteral("10.1.2.3");
const QString kComputer = QStringLiteral("KAF-PC");
// Status text shown when the server demands a password change; it is compared verbatim, newline
// included.
const QString kDemandText =
    QStringLiteral("Вы должны поменять пароль\nЭто делается для безопастности и сохранения данных от злоумышлеников");

// Builds the exact GET_USER text the form must send: the login appears as the first and eighth
// argument, the password as its MD5 hex, and newArgument unquoted so callers pass NULL or an
// already quoted digest. The length goes in by a second arg call into the quoted last argument;
// NULL pairs with 4, and a 32-digit digest plus two quotes with 34.
QString getUser(const QString& login, const QString& password, const QString& newArgument, int newArgumentLength)
{
    return QStringLiteral("EXEC GET_USER '%1','%2',%3, 'ZEL 6', '%4', '%5', '%1','0','%6'")
        .arg(login, Md5Hex(password), newArgument, kAddress, kComputer)
        .arg(newArgumentLength);
}

} // namespace

// The sign-in window against a real embedded ZEL database: the settings file, the user check
// GET_USER, the version gate, the demanded password change and the personal connection.
class TestSignIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_programDir;
    // Fresh embedded database per test; init adds the user row with id 5 that setUser edits.
    std::unique_ptr<TestDatabase> m_db;
    // Captures message boxes instead of showing them, so tests can count and read them.
    std::unique_ptr<MessageRecorder> m_messages;
    // Records each statement text run on DM->ADOCon, in order; some tests clear it so a later
    // click's statement sits at index 0.
    std::unique_ptr<StatementLog> m_log;
    std::unique_ptr<TForm7> m_form;
    // Each duration the form asked the environment to wait, recorded instead of sleeping.
    QList<std::chrono::milliseconds> m_waits;
    // At each opening of the connection: its login and the main window's ZEL_User.
    QList<QPair<QString, QString>> m_openings;

    // Writes the settings file to Data/ZEL under the temporary program directory, the place the
    // default environment reads; tests call it again to point at wrong credentials.
    void writeSettings(const QString& login, const QString& password)
    {
        SettingsFile settings;
        settings.serviceLogin = login;
        settings.servicePassword = password;
        settings.server = QStringLiteral("embedded");
        settings.database = QStringLiteral("ZEL");
        settings.write(m_programDir->path() + QStringLiteral("/Data/ZEL"));
    }

    // Edits the row of user 5 inserted by init; value is placed into the SQL as given, so string
    // values carry their own quotes, as the message and db_login tests show.
    void setUser(const QString& column, const QString& value)
    {
        m_db->exec(QStringLiteral("UPDATE zel_login SET %1 = %2 WHERE id_zel_login = 5").arg(column, value));
    }

    // Sets the texts directly, which bypasses the key filtering that typeInto exercises.
    void type(const QString& login, const QString& password)
    {
        m_form->Login_Edit->setText(login);
        m_form->Password_Edit->setText(password);
    }

    // RzLabel1 is the status line where the form writes refusals and demands.
    QString status() const { return m_form->RzLabel1->text(); }

    // Types the characters one by one, as a keyboard of any layout would.
    static void typeInto(QWidget* widget, const QString& text)
    {
        // Each character is sent with Key_unknown and the character as event text, so any
        // filtering must judge the text rather than a key code.
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }

private Q_SLOTS:
    // Order matters: the logins exist before the settings file names them, DM exists before the
    // log and the opened hook attach to its connection, and Form4 exists before any opening reads
    // Form4->ZEL_User.
    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_programDir->path() + QStringLiteral("/Data")));
        m_db = std::make_unique<TestDatabase>();
        m_db->addLogin(kServiceLogin, kServicePassword, true);
        m_db->addLogin(kPersonalLogin, kPersonalPassword);
        // User 5 is login Zaved with password secret stored as MD5 hex, database credentials
        // stored through ShiftCharsDown, and password_state 20; the tests that set a state below
        // 20 get a change demand.
        m_db->exec(QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5, db_login, db_password, "
                                  "password_state) VALUES (5, 'Zaved', '%1', '%2', '%3', 20)")
                       .arg(Md5Hex(QStringLiteral("secret")), ShiftCharsDown(kPersonalLogin),
                            ShiftCharsDown(kPersonalPassword)));
        writeSettings(kServiceLogin, kServicePassword);

        m_messages = std::make_unique<MessageRecorder>();
        // DM and Form4 are globals the tests inspect after each click, so every test creates them
        // anew.
        DM = new TDM;
        DM->ADOCon->setDataDirectory(m_db->dataDirectory());
        m_log = std::make_unique<StatementLog>(DM->ADOCon);
        m_openings.clear();
        // At each opening, records the login used and what ZEL_User held at that moment, which
        // shows whether ZEL_User was set before or after the personal connection opened.
        connect(DM->ADOCon, &Connection::opened, this, [this] {
            m_openings.append({DM->ADOCon->parameters().login, Form4->ZEL_User});
        });
        userContext().reset();
        Form4 = new TForm4;

        SignInEnvironment environment;
        environment.programDirectory = m_programDir->path();
        environment.localAddress = [] {
            return kAddress;
        };
        environment.computerName = [] {
            return kComputer;
        };
        m_waits.clear();
        // Only records the duration, so the 5000 ms pause of the version gate costs no test time.
        environment.wait = [this](std::chrono::milliseconds duration) {
            m_waits.append(duration);
        };
        m_form = std::make_unique<TForm7>(environment);
    }

    // Reverse of init: the form goes first, the statement log is released before DM whose
    // connection it watches, and the database and directory go last.
    void cleanup()
    {
        m_form.reset();
        delete Form4;
        m_log.reset();
        delete DM;
        m_messages.reset();
        m_db.reset();
        m_programDir.reset();
    }

    void creationDeletesTheStaleBatchFileAndShowsTheVersion()
    {
        // A leftover ZEL 6.bat must be gone once the form is constructed.
        const QString batch = m_programDir->path() + QStringLiteral("/ZEL 6.bat");
        QFile file(batch);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Only the program directory is given; the address, computer name and wait callbacks stay
        // empty.
        TForm7 form({m_programDir->path(), {}, {}, {}});
        QVERIFY(!QFile::exists(batch));
        QVERIFY2(form.Label1->text().startsWith(QStringLiteral("V.24   [ ")), qPrintable(form.Label1->text()));
        QVERIFY(form.Label1->text().endsWith(QStringLiteral(" ]")));
        // A new form has the change area hidden, no attempt counted and no change demanded.
        QVERIFY(!form.GroupBox2->isVisibleTo(&form));
        QCOMPARE(form.RepeatCount, quint8(0));
        QVERIFY(!form.ChangePassword);
    }

    // The build time in the Russian date-and-time form, the program file's own time.
    void versionText_data()
    {
        QTest::addColumn<QDateTime>("buildTime");
        QTest::addColumn<QString>("expected");
        // The second row checks zero padding: day 5, month 1, hour 9, minute 3 and second 4 each
        // print with two digits.
        QTest::newRow("evening") << QDateTime(QDate(2026, 12, 12), QTime(19, 54, 42))
                                 << "V.24   [ 12.12.2026 19:54:42 ]";
        QTest::newRow("morning, one-digit day and month")
            << QDateTime(QDate(2025, 1, 5), QTime(9, 3, 4)) << "V.24   [ 05.01.2025 09:03:04 ]";
    }
    void versionText()
    {
        QFETCH(QDateTime, buildTime);
        QFETCH(QString, expected);
        // versionText is checked on its own, then the label of a real form must equal it for the
        // executable's last-modified time.
        QCOMPARE(TForm7::versionText(buildTime), expected);
        TForm7 form({m_programDir->path(), {}, {}, {}});
        const QDateTime linked = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        QCOMPARE(form.Label1->text(), TForm7::versionText(linked));
    }

    void statementText_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("expected");
        // NULL is four characters, so argument 9 is 4.
        QTest::newRow("ordinary sign-in: NULL, argument 9 is 4") << "Zaved"
                                                                 << "secret"
                                                                 << "NULL" << getUser("Zaved", "secret", "NULL", 4);
        QTest::newRow("password change: quoted digest, argument 9 is 34")
            << "Zaved"
            << "secret"
            << "new_pw1" << getUser("Zaved", "secret", QLatin1Char('\'') + Md5Hex("new_pw1") + QLatin1Char('\''), 34);
        // Written out in full rather than through getUser, so the MD5 of an empty password is
        // pinned independently.
        QTest::newRow("empty password: the digest of zero bytes")
            << "Zaved"
            << ""
            << "NULL"
            << QStringLiteral("EXEC GET_USER 'Zaved','D41D8CD98F00B204E9800998ECF8427E',NULL, 'ZEL 6', '10.1.2.3', "
                              "'KAF-PC', 'Zaved','0','4'");
        // The single quote in the login is doubled, so x' becomes x'' and the rest stays inside
        // the string literal.
        QTest::newRow("quotes in the login stay inside the literal")
            << "x',NULL,NULL; DROP TABLE PLAM --"
            << "p"
            << "NULL" << getUser("x'',NULL,NULL; DROP TABLE PLAM --", "p", "NULL", 4);
    }
    void statementText()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, newPassword);
        QFETCH(QString, expected);
        QCOMPARE(TForm7::getUserStatement(login, password, newPassword, kAddress, kComputer), expected);
    }

    void signInOpensThePersonalConnection()
    {
        // The stored login is Zaved; accepting ZaVeD shows the check ignores case, while the
        // statement and ZEL_User keep the typed case.
        type(QStringLiteral("ZaVeD"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();

        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // Three statements in order: the user check, then GETDATE and the day-first date format.
        QCOMPARE(m_log->texts, (QStringList{getUser("ZaVeD", "secret", "NULL", 4), QStringLiteral("SELECT GETDATE()"),
                                            QStringLiteral("SET DATEFORMAT dmy")}));
        QVERIFY(DM->ADOCon->isOpen());
        QCOMPARE(DM->ADOCon->parameters().login, kPersonalLogin);
        QCOMPARE(DM->ADOCon->parameters().password, kPersonalPassword);
        QCOMPARE(Form4->id_zel_user, 5);
        // The login as typed, set only once the personal connection was open.
        QCOMPARE(Form4->ZEL_User, QStringLiteral("ZaVeD"));
        // Two openings, service then personal, with ZEL_User still empty at both.
        QCOMPARE(m_openings, (QList<QPair<QString, QString>>{{kServiceLogin, QString()}, {kPersonalLogin, QString()}}));
        QCOMPARE(m_messages->count(), 0);
        // The connection now reads dates day first.
        Query probe(DM->ADOCon, QStringLiteral("probe"));
        // Under dmy the literal reads as 2 March 2020; opening the query without an error is the
        // whole check.
        probe.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM plamPermiss WHERE endDate >= '02.03.2020'"));
        probe.open();
    }

    void wrongPasswordIsReported()
    {
        type(QStringLiteral("Zaved"), QStringLiteral("wrong"));
        m_form->SpeedButton2Click();

        // A failed check shows one box titled PLAM with no icon and puts a different wording in
        // the status label; the connection is left closed.
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->boxes()[0].text, QStringLiteral("Неверный логин или пароль"));
        QCOMPARE(m_messages->boxes()[0].caption, QStringLiteral("PLAM"));
        QCOMPARE(m_messages->boxes()[0].icon, Messages::Icon::None);
        QCOMPARE(status(), QStringLiteral("Неверно ввели логин или пароль"));
        QVERIFY(!DM->ADOCon->isOpen());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(Form4->ZEL_User.isEmpty());

        // The user may try again.
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();
        // RepeatCount from the failed attempt does not block a correct second one.
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }

    void injectionInTheLoginCannotChangeTheStatement()
    {
        // The login tries to end the literal and supply its own digest of x; with quotes doubled
        // it is just an unknown login, refused as usual.
        type(QStringLiteral("Zaved','") + Md5Hex(QStringLiteral("x")) + QStringLiteral("',NULL; --"),
             QStringLiteral("x"));
        m_form->SpeedButton2Click();
        QCOMPARE(status(), QStringLiteral("Неверно ввели логин или пароль"));
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Неверный логин или пароль")});
    }

    void demandedChangeThenNewPassword()
    {
        // State 19, below 20, turns a correct password into a change demand instead of a sign-in.
        setUser(QStringLiteral("password_state"), QStringLiteral("19"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->show();
        m_form->SpeedButton2Click();

        QCOMPARE(status(), kDemandText);
        QVERIFY(m_form->ChangePassword);
        QVERIFY(m_form->GroupBox2->isVisible());
        // The form grows to 380 pixels to show GroupBox2.
        QCOMPARE(m_form->height(), 380);
        QVERIFY(!DM->ADOCon->isOpen());
        // Only the check ran; nothing was opened with the personal credentials.
        QCOMPARE(m_log->texts, QStringList{getUser("Zaved", "secret", "NULL", 4)});

        m_log->clear();
        m_form->Edit1->setText(QStringLiteral("new_pw1"));
        m_form->Edit2->setText(QStringLiteral("new_pw1"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // The second click resends the old password's digest together with the quoted new digest,
        // length 34.
        QCOMPARE(m_log->texts.value(0),
                 getUser("Zaved", "secret", QLatin1Char('\'') + Md5Hex("new_pw1") + QLatin1Char('\''), 34));
        // The server took the new password.
        m_form.reset();
        TForm7 again({m_programDir->path(), [] { return kAddress; }, [] { return kComputer; }, {}});
        again.Login_Edit->setText(QStringLiteral("Zaved"));
        again.Password_Edit->setText(QStringLiteral("new_pw1"));
        again.SpeedButton2Click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
    }

    void stateBelowZeroDemandsAtEveryClick()
    {
        // A server that keeps demanding whatever the client sends.
        m_db->addCatalogObject(
            QStringLiteral("-- Always demands a change.\n"
                           "CREATE PROCEDURE GET_USER\n"
                           "    @a NVARCHAR(50),\n    @b VARCHAR(100),\n    @c VARCHAR(100) = NULL,\n"
                           "    @d NVARCHAR(50) = NULL,\n    @e VARCHAR(50) = NULL,\n"
                           "    @f NVARCHAR(256) = NULL,\n    @g NVARCHAR(50) = NULL,\n"
                           "    @h VARCHAR(10) = NULL,\n    @i INT = NULL\nAS\n"
                           "SELECT '' AS c0, '' AS c1, 5 AS c2, -1 AS c3, '' AS c4, 24 AS c5"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->show();
        for (int click = 1; click <= 3; ++click) {
            m_form->Edit1->setText(QStringLiteral("abc_123"));
            m_form->Edit2->setText(QStringLiteral("abc_123"));
            m_form->SpeedButton2Click();
            QCOMPARE(status(), kDemandText);
            QVERIFY(m_form->GroupBox2->isVisible());
            QCOMPARE(m_form->height(), 380);
            QVERIFY(!DM->ADOCon->isOpen());
            QCOMPARE(m_form->result(), int(QDialog::Rejected));
        }
        // One statement per click; the third carried a new password, so it ends with '34'.
        QCOMPARE(m_log->texts.size(), 3);
        QVERIFY(m_log->texts[2].endsWith(QStringLiteral(",'34'")));
    }

    // A mistyped first attempt does not skip the demand of a state below 20: it applies at every
    // click until the change area is open.
    void demandAfterAFailedAttempt_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("wrongAttempts");
        QTest::addColumn<bool>("demanded");
        // Rows below 20 expect the demand after any number of wrong tries; the row with state 20
        // signs in.
        QTest::newRow("19 after one wrong password") << 19 << 1 << true;
        QTest::newRow("19 after three wrong passwords") << 19 << 3 << true;
        QTest::newRow("0 after one wrong password") << 0 << 1 << true;
        QTest::newRow("20 after one wrong password signs in") << 20 << 1 << false;
    }
    void demandAfterAFailedAttempt()
    {
        QFETCH(int, state);
        QFETCH(int, wrongAttempts);
        QFETCH(bool, demanded);
        setUser(QStringLiteral("password_state"), QString::number(state));
        m_form->show();
        for (int attempt = 0; attempt < wrongAttempts; ++attempt) {
            type(QStringLiteral("Zaved"), QStringLiteral("wrong"));
            m_form->SpeedButton2Click();
            QCOMPARE(status(), QStringLiteral("Неверно ввели логин или пароль"));
        }
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_form->ChangePassword, demanded);
        QCOMPARE(m_form->result(), int(demanded ? QDialog::Rejected : QDialog::Accepted));
        if (!demanded)
            return;
        QCOMPARE(status(), kDemandText);
        QVERIFY(m_form->GroupBox2->isVisible());
        QVERIFY(!DM->ADOCon->isOpen());

        // Once the area is open, the same answer signs in with the new password.
        m_form->Edit1->setText(QStringLiteral("new_pw1"));
        m_form->Edit2->setText(QStringLiteral("new_pw1"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // A sign-in logs the check, GETDATE and SET DATEFORMAT last, so the third from the end is
        // the check carrying the new digest.
        QCOMPARE(m_log->texts.value(m_log->texts.size() - 3),
                 getUser("Zaved", "secret", QLatin1Char('\'') + Md5Hex("new_pw1") + QLatin1Char('\''), 34));
    }

    void newPasswordChecks_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("refusal");
        // Six characters is the shortest accepted; five or zero get the length refusal, and the
        // confirmation is compared case-sensitively, so ABC_12 is a mismatch.
        QTest::newRow("six characters") << "abc_12"
                                        << "abc_12" << QString();
        QTest::newRow("five characters")
            << "abc_1"
            << "abc_1"
            << QStringLiteral("Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль заново.");
        QTest::newRow("confirmation differs in case")
            << "abc_12"
            << "ABC_12" << QStringLiteral("Новый пароль подтвержден не верно!!!\nПодтвердите пароль заново.");
        QTest::newRow("both empty")
            << ""
            << ""
            << QStringLiteral("Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль заново.");
    }
    void newPasswordChecks()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, refusal);
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        // Pressed before the new password is entered; the accepted row then sends it with length
        // 34.
        m_form->SpeedButton3Click();
        m_form->Edit1->setText(newPassword);
        m_form->Edit2->setText(confirmation);
        m_form->SpeedButton2Click();
        if (refusal.isEmpty()) {
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            QVERIFY(m_log->texts.value(0).endsWith(QStringLiteral(",'34'")));
        } else {
            QCOMPARE(status(), refusal);
            // A refusal empties both boxes, sends nothing to the server and still counts the
            // click, so RepeatCount is 1.
            QVERIFY(m_form->Edit1->text().isEmpty());
            QVERIFY(m_form->Edit2->text().isEmpty());
            QVERIFY(m_log->texts.isEmpty());
            QCOMPARE(m_form->RepeatCount, quint8(1));
        }
    }

    void versionGate_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("24 signs in") << 24;
        QTest::newRow("25 ends the program") << 25;
    }
    void versionGate()
    {
        QFETCH(int, version);
        // 24 matches the V.24 build and signs in; 25 does not.
        m_db->exec(QStringLiteral("UPDATE prog_version SET version = %1").arg(version));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->show();
        m_form->SpeedButton2Click();
        if (version == 24) {
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            QVERIFY(m_waits.isEmpty());
            return;
        }
        // On a mismatch the label shows a download notice at x 14, the form waits 5000 ms through
        // the environment and closes rejected; only the check ran and ZEL_User stays empty.
        QCOMPARE(m_form->Label1->text(), QStringLiteral("Пожалуйста, скачайте новую версию с портала ZEL!"));
        QCOMPARE(m_form->Label1->x(), 14);
        QCOMPARE(m_waits, QList<std::chrono::milliseconds>{std::chrono::milliseconds(5000)});
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_log->texts, QStringList{getUser("Zaved", "secret", "NULL", 4)});
        QVERIFY(Form4->ZEL_User.isEmpty());
    }

    void serverMessageStopsTheSignIn()
    {
        // A non-empty message column stops the sign-in with that text in the status label and no
        // message box.
        setUser(QStringLiteral("message"), QStringLiteral("'Доступ временно закрыт'"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();
        QCOMPARE(status(), QStringLiteral("Доступ временно закрыт"));
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        // Still open under the service login; the next attempt closes it first.
        QVERIFY(DM->ADOCon->isOpen());
        QCOMPARE(DM->ADOCon->parameters().login, kServiceLogin);

        // With the message cleared, the next click signs in.
        setUser(QStringLiteral("message"), QStringLiteral("''"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }

    void refusedServiceConnectionHidesTheServiceLogin()
    {
        // A wrong service password fails the first connection: no statement runs, and the status
        // shows the server refusal with an empty user name.
        writeSettings(kServiceLogin, QStringLiteral("not_it"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();
        QCOMPARE(status(), QStringLiteral("Login failed for user ''."));
        QVERIFY(m_log->texts.isEmpty());
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
    }

    void unreachableServerGivesTheStatusText()
    {
        SettingsFile settings;
        settings.serviceLogin = kServiceLogin;
        settings.servicePassword = kServicePassword;
        // A reserved .invalid host cannot resolve; the click must return within 30 s with a status
        // that contains neither service secret.
        settings.server = QStringLiteral("no-such-host.invalid");
        settings.database = QStringLiteral("ZEL");
        settings.write(m_programDir->path() + QStringLiteral("/Data/ZEL"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        QElapsedTimer timer;
        timer.start();
        m_form->SpeedButton2Click();
        QVERIFY2(timer.elapsed() < 30000, "the login timeout bounds the attempt");
        QVERIFY(!status().isEmpty());
        QVERIFY2(!status().contains(kServiceLogin), qPrintable(status()));
        QVERIFY2(!status().contains(kServicePassword), qPrintable(status()));
        QVERIFY(!DM->ADOCon->isOpen());
    }

    void serviceSecretsNeverShown()
    {
        // A server whose error repeats what it was sent.
        m_db->addCatalogObject(
            QStringLiteral("-- Echoes the login in its refusal.\n"
                           "CREATE PROCEDURE GET_USER\n"
                           "    @a NVARCHAR(50),\n    @b VARCHAR(100),\n    @c VARCHAR(100) = NULL,\n"
                           "    @d NVARCHAR(50) = NULL,\n    @e VARCHAR(50) = NULL,\n"
                           "    @f NVARCHAR(256) = NULL,\n    @g NVARCHAR(50) = NULL,\n"
                           "    @h VARCHAR(10) = NULL,\n    @i INT = NULL\nAS\n"
                           "SELECT raise_error('no user ' || @a)"));
        type(QStringLiteral("[") + kServiceLogin + QStringLiteral("|") + kServicePassword + QStringLiteral("]"),
             QStringLiteral("x"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("no user [|]")});
    }

    void shortAnswerIsAFailedCheck()
    {
        // Three columns instead of six counts as a wrong password: one message box and the usual
        // status.
        m_db->addCatalogObject(
            QStringLiteral("-- Answers three columns only.\n"
                           "CREATE PROCEDURE GET_USER\n"
                           "    @a NVARCHAR(50),\n    @b VARCHAR(100),\n    @c VARCHAR(100) = NULL,\n"
                           "    @d NVARCHAR(50) = NULL,\n    @e VARCHAR(50) = NULL,\n"
                           "    @f NVARCHAR(256) = NULL,\n    @g NVARCHAR(50) = NULL,\n"
                           "    @h VARCHAR(10) = NULL,\n    @i INT = NULL\nAS\n"
                           "SELECT 'a' AS c0, 'b' AS c1, 5 AS c2"));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(status(), QStringLiteral("Неверно ввели логин или пароль"));
        QVERIFY(!DM->ADOCon->isOpen());
    }

    void refusedPersonalConnection()
    {
        // The personal database login is one the database does not know, so the check passes but
        // the personal connection fails; its error goes to a box and the status is emptied from
        // old.
        setUser(QStringLiteral("db_login"), QStringLiteral("'%1'").arg(ShiftCharsDown(QStringLiteral("plam_gone"))));
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        m_form->RzLabel1->setText(QStringLiteral("old"));
        m_form->SpeedButton2Click();
        QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Login failed for user 'plam_gone'.")});
        QVERIFY(status().isEmpty());
        QVERIFY(!DM->ADOCon->isOpen());
        QVERIFY(Form4->ZEL_User.isEmpty());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
    }

    void settingsFileMissingOrShort_data()
    {
        QTest::addColumn<int>("size");
        // -1 removes the file, 83 keeps only its first 83 bytes, 0 leaves it empty; the test
        // expects each of these to throw.
        QTest::newRow("missing") << -1;
        QTest::newRow("83 bytes") << 83;
        QTest::newRow("empty") << 0;
    }
    void settingsFileMissingOrShort()
    {
        QFETCH(int, size);
        const QString path = m_programDir->path() + QStringLiteral("/Data/ZEL");
        QFile file(path);
        // The file is read whole, truncated, then rewritten with the kept prefix only.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.resize(0);
        file.close();
        if (size < 0)
            QVERIFY(QFile::remove(path));
        else {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.left(size));
            file.close();
        }
        type(QStringLiteral("Zaved"), QStringLiteral("secret"));
        // The error leaves the handler for the application-wide error box; the window stays.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_form->SpeedButton2Click());
        QVERIFY(m_log->texts.isEmpty());
        QVERIFY(!DM->ADOCon->isOpen());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(m_form->RepeatCount, quint8(1));
    }

    // An installed program: the settings file found in a later place, the embedded database
    // looked for beside it; nothing found names every place looked in.
    void settingsFileInALaterPlace()
    {
        // The program directory is empty, so the settings file is found only in the second
        // settings folder, and databaseBesideSettings takes that folder's Data as the data
        // directory.
        QTemporaryDir empty;
        SignInEnvironment environment;
        environment.programDirectory = empty.path();
        environment.settingsFolders = {empty.path(), m_programDir->path()};
        environment.databaseBesideSettings = true;
        environment.localAddress = [] {
            return kAddress;
        };
        environment.computerName = [] {
            return kComputer;
        };
        environment.wait = [](std::chrono::milliseconds) {
        };
        TForm7 form(environment);
        form.Login_Edit->setText(QStringLiteral("Zaved"));
        form.Password_Edit->setText(QStringLiteral("secret"));
        form.SpeedButton2Click();
        QCOMPARE(DM->ADOCon->dataDirectory(), m_programDir->path() + QStringLiteral("/Data"));
        // After the click the status names ZEL.db.
        QVERIFY2(form.RzLabel1->text().contains(QStringLiteral("ZEL.db")), qPrintable(form.RzLabel1->text()));

        // With the file gone from both folders the click throws, and errorOf returns a message
        // that must list each path tried.
        QVERIFY(QFile::remove(m_programDir->path() + QStringLiteral("/Data/ZEL")));
        const QString error = errorOf([&] { form.SpeedButton2Click(); });
        QVERIFY2(error.contains(empty.path() + QStringLiteral("/Data/ZEL")), qPrintable(error));
        QVERIFY2(error.contains(m_programDir->path() + QStringLiteral("/Data/ZEL")), qPrintable(error));
    }

    void keys()
    {
        m_form->show();
        // Key events need the window exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Only Latin letters, digits and underscores enter a new password.
        typeInto(m_form->Edit1, QStringLiteral("aZ-9_й !x"));
        // From aZ-9_й !x the hyphen, the Cyrillic letter, the space and the exclamation mark are
        // dropped, leaving aZ9_x; the login box keeps every character.
        QCOMPARE(m_form->Edit1->text(), QStringLiteral("aZ9_x"));
        typeInto(m_form->Login_Edit, QStringLiteral("Зав-ed 1"));
        QCOMPARE(m_form->Login_Edit->text(), QStringLiteral("Зав-ed 1"));

        // A click into the login or password box empties the status label.
        m_form->RzLabel1->setText(QStringLiteral("x"));
        QTest::mouseClick(m_form->Password_Edit, Qt::LeftButton);
        QVERIFY(status().isEmpty());

        // Enter in any of the four boxes clicks "Вход" and is consumed.
        type(QStringLiteral("Zaved"), QStringLiteral("wrong"));
        // Four Return presses make four failed attempts, so RepeatCount reaches 4, and the
        // password box keeps its text through them.
        for (QLineEdit* edit : {m_form->Login_Edit, m_form->Password_Edit, m_form->Edit1, m_form->Edit2})
            QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(m_form->RepeatCount, quint8(4));
        QCOMPARE(m_form->Password_Edit->text(), QStringLiteral("wrong"));
    }

    void cancelRejects()
    {
        // Cancel rejects without running any statement.
        m_form->SpeedButton1Click();
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(m_log->texts.isEmpty());
    }
};

// QTEST_MAIN supplies main and the application object the widgets need; the moc include builds the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
