// The report launcher windows: address lookup once per run, the parameters appended, the safe
// opening of addresses, the window's choices and messages, and the built-in reports in place of
// a missing or empty address.

#include "chain_walk.h"
#include "report_fixture.h"
#include "reports/department_reports_window.h"
#include "reports/report.h"
#include "reports/report_address.h"
#include "reports/teacher_plan_window.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"

#include <QPushButton>
#include <QTest>

namespace {

const QString kLookup =
    QStringLiteral("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = %1");

// Records what would have gone to the browser and to the report window.
struct Opened
{
    QStringList urls;
    QStringList reports;
    bool browserStarts = true;

    Opened()
    {
        ReportAddress::setBrowser([this](const QUrl& url) {
            urls << QString::fromUtf8(url.toEncoded());
            return browserStarts;
        });
        ReportAddress::setViewer([this](Report& report, QWidget*) { reports << report.title; });
    }
};

void setAddress(ReportFixture::Program& program, int report, const QString& address)
{
    program.db->exec(QStringLiteral("DELETE FROM Report_url WHERE id_report_url = %1;"
                                    "INSERT INTO Report_url (id_report_url, report_prog, report_url) VALUES (%1, "
                                    "'kafedra', %2);")
                         .arg(report)
                         .arg(address.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(address)));
}

// A shown teacher plan window with a department and a teacher chosen.
void chooseTeacher(TForm20& window, int teacher)
{
    window.show();
    ChainWalk::closePopup();
    QVERIFY(window.ADOQ_teacher_RS->isOpen());
    QVERIFY(window.ADOQ_teacher_RS->locate(QStringLiteral("id_teacher"), teacher));
}

} // namespace

class TestReportLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }

    void teacherPlanAddressReadOncePerRun()
    {
        ReportFixture::Program program(1);
        Opened opened;
        const QString address =
            QStringLiteral("http://reports.example/ReportServer?/kafedra/pps_1_1&rs:Command=Render");
        setAddress(program, 1, address);
        {
            TForm20 window;
            chooseTeacher(window, 301);
            program.log->clear();
            window.RzBitBtn5Click();
            QCOMPARE(program.log->texts, QStringList{kLookup.arg(1)});
            QCOMPARE(opened.urls, QStringList{address + QStringLiteral("&year=12&kaf=5&teacher=301")});
        }
        // A new window of the same run takes the cached address, even though the row changed.
        setAddress(program, 1, QStringLiteral("http://other.example/x?a=1"));
        TForm20 window;
        chooseTeacher(window, 302);
        program.log->clear();
        window.RzBitBtn5Click();
        QCOMPARE(program.log->texts, QStringList());
        QCOMPARE(opened.urls.last(), address + QStringLiteral("&year=12&kaf=5&teacher=302"));
        QCOMPARE(userContext().pps_1_1, address);
        QVERIFY(opened.reports.isEmpty());
    }

    void teacherPlanWindowChoices()
    {
        // One department: chosen by itself when the window opens with the current year.
        ReportFixture::Program program(2);
        Opened opened;
        TForm20 window;
        window.show();
        ChainWalk::closePopup();
        QCOMPARE(window.DBLookupComboboxEh2->keyValue().toInt(), 12);
        QVERIFY(!window.DBLookupComboboxEh4->isChosen()); // two departments: dropped down, none chosen
        QVERIFY(!window.ADOQ_teacher_RS->isOpen());
        window.RzBitBtn5Click(); // no department: nothing
        QCOMPARE(program.messages.count(), 0);

        window.DBLookupComboboxEh4->setKeyValue(5);
        QCOMPARE(program.log->texts.last(),
                 QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =12, @id_kafedra =5"));
        QCOMPARE(window.ADOQ_teacher_RS->rowCount(), 3);
        QCOMPARE(window.DBGridEh1->footerText(0), QStringLiteral("3"));

        // A department without teachers for the year.
        window.DBLookupComboboxEh4->setKeyValue(6);
        window.RzBitBtn5Click();
        QCOMPARE(program.messages.texts(), QStringList{QStringLiteral("Нет записи")});
        QCOMPARE(program.messages.boxes().last().caption, QString());

        // Changing the year clears the department and closes the list; a department chosen with no
        // year leaves the list closed.
        window.DBLookupComboboxEh2->clearKey();
        QVERIFY(!window.DBLookupComboboxEh4->isChosen());
        QVERIFY(!window.ADOQ_teacher_RS->isOpen());
        window.DBLookupComboboxEh4->setKeyValue(5);
        window.RzBitBtn5Click();
        QCOMPARE(program.messages.texts().last(), QStringLiteral("Выберите все позиции"));
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(opened.reports.isEmpty());
    }

    void unsafeAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd?");
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)//?");
        QTest::newRow("ftp") << QStringLiteral("ftp://reports.example/r?");
        QTest::newRow("no host") << QStringLiteral("http:///r?");
        QTest::newRow("not an address") << QStringLiteral("http://reports example/r?");
    }
    void unsafeAddressesAreRefused()
    {
        QFETCH(QString, address);
        ReportFixture::Program program(1);
        Opened opened;
        setAddress(program, 1, address);
        TForm20 window;
        chooseTeacher(window, 301);
        window.RzBitBtn5Click();
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(opened.reports.isEmpty());
        QCOMPARE(program.messages.count(), 1);
        QCOMPARE(program.messages.boxes().first().caption, QStringLiteral("Информационное сообщение"));
        QVERIFY(program.messages.texts().first().startsWith(QStringLiteral("Адрес отчета, указанный в базе данных")));
    }

    // Report servers name folders and reports with blanks and Cyrillic; such an address opens,
    // escaped as a browser sends it, and escapes already in it are kept.
    void blanksAndCyrillicAreEscapedNotRefused()
    {
        ReportFixture::Program program(1);
        Opened opened;
        setAddress(program, 1, QStringLiteral("http://rs.example/ReportServer?/Кафедра/План преподавателя&x=%2F"));
        TForm20 window;
        chooseTeacher(window, 301);
        window.RzBitBtn5Click();
        QCOMPARE(program.messages.count(), 0);
        QCOMPARE(opened.urls.size(), 1);
        QVERIFY2(opened.urls.first().startsWith(QStringLiteral(
                     "http://rs.example/ReportServer?/%D0%9A%D0%B0%D1%84%D0%B5%D0%B4%D1%80%D0%B0/"
                     "%D0%9F%D0%BB%D0%B0%D0%BD%20%D0%BF%D1%80%D0%B5%D0%BF%D0%BE%D0%B4%D0%B0%D0%B2%D0%B0%D1%82%D0%B5%D0%"
                     "BB%D1%8F&x=%2F")),
                 qPrintable(opened.urls.first()));
    }

    void failingBrowserIsTold()
    {
        ReportFixture::Program program(1);
        Opened opened;
        opened.browserStarts = false;
        setAddress(program, 2, QStringLiteral("https://reports.example/kafedra?x=%20y"));
        TForm22 window;
        window.show();
        window.RzBitBtn1Click();
        QCOMPARE(opened.urls, QStringList{QStringLiteral("https://reports.example/kafedra?x=%20y")});
        QCOMPARE(program.messages.texts(),
                 QStringList{QStringLiteral("Не удалось запустить веб-браузер для открытия отчета:\n"
                                            "https://reports.example/kafedra?x=%20y")});
    }

    void departmentReportsWithOneDepartment()
    {
        ReportFixture::Program program(1);
        Opened opened;
        setAddress(program, 3, QStringLiteral("http://rs.example/r?/sv_plam_2"));
        setAddress(program, 4, QStringLiteral("http://rs.example/r?/plam_educ_sh_RS"));
        TForm22 window;
        window.show();
        QCOMPARE(window.DBLookupComboboxEh1->keyValue().toInt(), 5);
        QCOMPARE(window.DBLookupComboboxEh2->keyValue().toInt(), 12);
        // Reports 3 and 4 take the ids from the current rows of the lists behind the combos.
        program.log->clear();
        window.RzBitBtn2Click();
        window.RzBitBtn4Click();
        QCOMPARE(program.log->texts, (QStringList{kLookup.arg(3), kLookup.arg(4)}));
        QCOMPARE(opened.urls,
                 (QStringList{QStringLiteral("http://rs.example/r?/sv_plam_2&year=12&kaf=5"),
                              QStringLiteral("http://rs.example/r?/plam_educ_sh_RS&id_a_year=12&id_kafedra=5")}));
        QCOMPARE(window.RzBitBtn4->text(), QStringLiteral("Отчет нагруженности \nкафедры \nпо учебному плану"));
    }

    void departmentReportsWithSeveralDepartments()
    {
        ReportFixture::Program program(2);
        Opened opened;
        setAddress(program, 2, QStringLiteral("http://rs.example/r?/ZEL7&rs:Format=HTML4.0"));
        setAddress(program, 3, QStringLiteral("http://rs.example/r?/sv_plam_2"));
        TForm22 window;
        window.show();
        QVERIFY(!window.DBLookupComboboxEh1->isChosen());
        window.DBLookupComboboxEh2->clearKey();
        program.log->clear();
        // Reports 3 and 4 do nothing without both choices; report 2 opens as it is.
        window.RzBitBtn2Click();
        window.RzBitBtn4Click();
        QCOMPARE(program.log->texts, QStringList());
        window.RzBitBtn1Click();
        QCOMPARE(opened.urls, QStringList{QStringLiteral("http://rs.example/r?/ZEL7&rs:Format=HTML4.0")});
        QCOMPARE(program.messages.count(), 0);
    }

    void builtInReportsWithoutAddress_data()
    {
        QTest::addColumn<QString>("address"); // null: no row
        QTest::newRow("no row") << QString();
        QTest::newRow("empty address") << QStringLiteral("");
    }
    void builtInReportsWithoutAddress()
    {
        QFETCH(QString, address);
        ReportFixture::Program program(1);
        Opened opened;
        if (!address.isNull())
            for (int n = 1; n <= 4; ++n)
                setAddress(program, n, address);
        TForm20 plan;
        chooseTeacher(plan, 301);
        plan.RzBitBtn5Click();
        TForm22 department;
        department.show();
        department.RzBitBtn1Click();
        department.RzBitBtn2Click();
        department.RzBitBtn4Click();
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(opened.reports, (QStringList{QStringLiteral("Индивидуальный план преподавателя"),
                                              QStringLiteral("Нагрузка кафедры по преподавателям (план)"),
                                              QStringLiteral("Фактическая нагрузка кафедры по преподавателям"),
                                              QStringLiteral("Нагрузка кафедры по учебному плану")}));
        // Nothing was cached: a row filled in later is read at the next use.
        QVERIFY(userContext().pps_1_1.isEmpty());
        QCOMPARE(program.messages.count(), 0);

        // Report 2 built here needs both choices.
        department.DBLookupComboboxEh2->clearKey();
        department.RzBitBtn1Click();
        QCOMPARE(program.messages.texts(), QStringList{QStringLiteral("Выберите все позиции")});
    }
};

QTEST_MAIN(TestReportLauncher)
#include "test_report_launcher.moc"
