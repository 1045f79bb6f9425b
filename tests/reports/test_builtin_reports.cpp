// The reports built by the program: figures against sums computed here from the rows with plain
// SQL, the workbook and PDF copies, and a copy that cannot be written.

#include "report_fixture.h"
#include "reports/report.h"
#include "reports/report_builders.h"
#include "reports/report_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parameters shared by the report builders: year 12 and department 5 from the fixture. teacher
// stays 0 unless given, as it is for the department reports. teacherName is always the same text,
// whatever teacher is passed.
ReportChoice choice(int teacher = 0)
{
    ReportChoice c;
    c.year = 12;
    c.department = 5;
    c.teacher = teacher;
    c.yearName = QStringLiteral("2024-2025");
    c.departmentName = QStringLiteral("Кафедра информатики");
    c.teacherName = QStringLiteral("Иванов И.И.");
    return c;
}

// The 29 hours of a row summed in SQL.
QString hourSum(const QString& alias)
{
    // Each field is wrapped in IFNULL because in SQL a NULL term makes the whole sum NULL. For
    // alias p this gives "IFNULL(p.x, 0) + IFNULL(p.y, 0) + …" for each field in
    // TDM::hourFields().
    QStringList parts;
    for (const QString& field : TDM::hourFields())
        parts << QStringLiteral("IFNULL(%1.%2, 0)").arg(alias, field);
    return parts.join(QStringLiteral(" + "));
}

// The row whose first cell is the text (-1 when none).
int rowNamed(const Report& report, const QString& name)
{
    // Scans in order and returns the first match, comparing the first cell as a string.
    for (int r = 0; r < report.rows(); ++r)
        if (report.row(r).cells.value(0).toString() == name)
            return r;
    return -1;
}

int columnNamed(const Report& report, const QString& title)
{
    // indexOf gives -1 for a missing title; the cast narrows from qsizetype.
    return int(report.columns().indexOf(title));
}

} // namespace

class TestBuiltinReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void teacherPlan()
    {
        // Login 1 sees department 5 only.
        ReportFixture::Program program(1);
        const auto report = buildTeacherPlan(DM->ADOCon, choice(301));
        // Only kinds that carry hours have columns.
        QCOMPARE(report->columns(),
                 (QStringList{QStringLiteral("Дисциплина / назначение"), QStringLiteral("Группа / поток"),
                              QStringLiteral("Лекционные"), QStringLiteral("Лабораторные"),
                              QStringLiteral("Практические"), QStringLiteral("Прием зачета"), QStringLiteral("Онлайн"),
                              QStringLiteral("Дополнительная нагрузка"), QStringLiteral("Всего")}));
        // The total column is the last one, index 8 here.
        const int total = int(report->columns().size()) - 1;
        for (int pf = 0; pf < 2; ++pf) {
            // The expected total adds three sources. PLAM rows take their year and department from
            // the joined curriculum line. PLAMkrdt holds the elective streams, and PLAMDop the
            // additional hours. Each is filtered to teacher 301 and the current plan_fakt.
            const double expected =
                program
                    .scalar(QStringLiteral("SELECT SUM(%1) FROM PLAM p JOIN educ_sh e ON e.id_educ_sh = p.id_educ_sh "
                                           "WHERE e.id_a_year = 12 AND e.id_kafedra = 5 AND p.id_teacher = 301 AND "
                                           "p.plan_fakt = %2")
                                .arg(hourSum(QStringLiteral("p")))
                                .arg(pf))
                    .toDouble() +
                program
                    .scalar(QStringLiteral("SELECT IFNULL(SUM(%1), 0) FROM PLAMkrdt k WHERE id_a_year = 12 AND "
                                           "id_kafedra = 5 AND id_teacher = 301 AND plan_fakt = %2")
                                .arg(hourSum(QStringLiteral("k")))
                                .arg(pf))
                    .toDouble() +
                program
                    .scalar(QStringLiteral("SELECT IFNULL(SUM(hour), 0) FROM PLAMDop WHERE id_a_year = 12 AND "
                                           "id_kafedra = 5 AND id_teacher = 301 AND plan_fakt = %1")
                                .arg(pf))
                    .toDouble();
            const int row = rowNamed(*report, pf == 0 ? QStringLiteral("Всего за год, план")
                                                      : QStringLiteral("Всего за год, факт"));
            QVERIFY(row >= 0);
            QCOMPARE(report->number(row, total), expected);
        }
        // For teacher 301 the fixture's plan rows give 56, 36 and 32 from PLAM, counting the
        // rating and online hours. PLAMkrdt adds 21 (18 + 3) and PLAMDop adds 20, which makes 165.
        QCOMPARE(report->number(rowNamed(*report, QStringLiteral("Всего за год, план")), total), 165.0);
        // Totals per kind: the lectures of the first half-year's plan.
        const int firstPlan = rowNamed(*report, QStringLiteral("Итого: Первое полугодие, план"));
        QCOMPARE(report->number(firstPlan, 2), 36.0 + 36.0 + 18.0);
        // The 20 hours are the PLAMDop plan row of half-year 1.
        QCOMPARE(report->number(firstPlan, columnNamed(*report, QStringLiteral("Дополнительная нагрузка"))), 20.0);
        // Subtotals follow the order half-year 1 plan, half-year 2 plan, then the fact subtotals.
        QVERIFY(rowNamed(*report, QStringLiteral("Итого: Второе полугодие, план")) > firstPlan);
        QVERIFY(rowNamed(*report, QStringLiteral("Итого: Первое полугодие, факт")) > firstPlan);
        QVERIFY(report->lines.contains(QStringLiteral("Должность: Доцент, 850 ч.")));
        // 850 position hours minus the 165 planned leaves 685.
        QVERIFY(
            report->lines.contains(QStringLiteral("Нагрузка по плану: 165 ч.; до часов должности не хватает: 685 ч.")));
    }

    void departmentSummary_data()
    {
        // planFakt 0 takes plan rows, 1 takes fact rows; both sides of the comparison filter on
        // it.
        QTest::addColumn<int>("planFakt");
        QTest::newRow("plan (report 2)") << 0;
        QTest::newRow("fact (report 3)") << 1;
    }
    void departmentSummary()
    {
        QFETCH(int, planFakt);
        ReportFixture::Program program(1);
        const auto report = buildDepartmentSummary(DM->ADOCon, choice(), planFakt);
        // The teachers are the three PLAM_pps rows of department 5, 303 included even with no
        // load.
        QCOMPARE(report->rows(), 4); // three teachers and the total
        double sum = 0;
        for (int r = 0; r < 3; ++r) {
            const QString name = report->row(r).cells[0].toString();
            // Maps the name shown in the first cell back to a teacher id, so the check does not
            // depend on the row order.
            const QString teacher =
                program.scalar(QStringLiteral("SELECT id_teacher FROM t_fio WHERE t_fio = '%1'").arg(name)).toString();
            const double fixed =
                program
                    .scalar(QStringLiteral("SELECT IFNULL(SUM(%1), 0) FROM PLAM p JOIN educ_sh e ON e.id_educ_sh = "
                                           "p.id_educ_sh WHERE e.id_a_year = 12 AND e.id_kafedra = 5 AND "
                                           "p.id_teacher = %2 AND p.plan_fakt = %3")
                                .arg(hourSum(QStringLiteral("p")), teacher)
                                .arg(planFakt))
                    .toDouble();
            const double elective =
                program
                    .scalar(QStringLiteral("SELECT IFNULL(SUM(%1), 0) FROM PLAMkrdt k WHERE id_a_year = 12 AND "
                                           "id_kafedra = 5 AND id_teacher = %2 AND plan_fakt = %3")
                                .arg(hourSum(QStringLiteral("k")), teacher)
                                .arg(planFakt))
                    .toDouble();
            const double additional =
                program
                    .scalar(QStringLiteral("SELECT IFNULL(SUM(hour), 0) FROM PLAMDop WHERE id_a_year = 12 AND "
                                           "id_kafedra = 5 AND id_teacher = %1 AND plan_fakt = %2")
                                .arg(teacher)
                                .arg(planFakt))
                    .toDouble();
            // Position hours come from the teacher's PLAM_pps row joined to PLAM_doljnost: 850 for
            // 301 and 303, 20 for 302.
            const double position =
                program
                    .scalar(QStringLiteral("SELECT d.chasy FROM PLAM_pps p JOIN PLAM_doljnost d ON "
                                           "d.id_plam_doljnost = p.id_plam_doljnost WHERE p.id_teacher = %1")
                                .arg(teacher))
                    .toDouble();
            // Columns 2 to 7 hold fixed, elective, additional, total, position hours and total
            // minus position.
            QCOMPARE(report->number(r, 2), fixed);
            QCOMPARE(report->number(r, 3), elective);
            QCOMPARE(report->number(r, 4), additional);
            QCOMPARE(report->number(r, 5), fixed + elective + additional);
            QCOMPARE(report->number(r, 6), position);
            QCOMPARE(report->number(r, 7), fixed + elective + additional - position);
            // Overloads are marked.
            QCOMPARE(report->row(r).marks[5] == Report::Mark::Over, fixed + elective + additional > position);
            // Chart entries follow the row order, one per teacher.
            QCOMPARE(report->chart[r].total, fixed + elective + additional);
            QCOMPARE(report->chart[r].position, position);
            sum += fixed + elective + additional;
        }
        // Row 3 is the total row; its total column sums the three teachers' totals.
        QCOMPARE(report->number(3, 5), sum);
        // Петрова is over her 20 hours in the plan (10 + 16).
        if (planFakt == 0)
            QCOMPARE(report->row(1).marks[7], Report::Mark::Over);
    }

    void curriculumCoverage()
    {
        ReportFixture::Program program(1);
        const auto report = buildCurriculumCoverage(DM->ADOCon, choice());
        struct Expected
        {
            const char* group;
            const char* kind;
            double planned, given;
        };
        // Line 500 (lectures 36, labs 18) and 501 (lectures 18, practicals 36) for both groups, and
        // the two elective streams; plan rows only (the fact row of 34 lecture hours is not counted).
        const QList<Expected> expected = {
            {"ИВТ-21", "Лекции", 36, 36},
            {"ИВТ-21", "Лабораторные", 18, 28},
            {"ИВТ-22", "Лекции", 36, 36},
            {"ИВТ-22", "Лабораторные", 18, 0},
            {"ИВТ-21", "Лекции", 18, 0},
            {"ИВТ-21", "Практические", 36, 30},
            {"ИВТ-22", "Лекции", 18, 0},
            {"ИВТ-22", "Практические", 36, 0},
            {"поток 1: ИВТ, поток 1 (Иванов И.И.)", "Лекции", 18, 18},
            {"поток 1: ИВТ, поток 2 (Петрова А.С.)", "Лабораторные занятия", 18, 16},
        };
        // The extra row is the total.
        QCOMPARE(report->rows(), int(expected.size()) + 1);
        double open = 0, over = 0;
        for (int r = 0; r < int(expected.size()); ++r) {
            const Report::Row& row = report->row(r);
            QCOMPARE(row.cells[2].toString(), QString::fromUtf8(expected[r].group));
            QCOMPARE(row.cells[3].toString(), QString::fromUtf8(expected[r].kind));
            QCOMPARE(report->number(r, 4), expected[r].planned);
            QCOMPARE(report->number(r, 5), expected[r].given);
            // Planned minus given. ИВТ-21's labs are 18 planned against 28 given (18 from 301, 10
            // from 302), so the gap is -10: 10 over, marked Over. ИВТ-22's labs have nothing
            // given, so 18 stay open, marked Under.
            const double gap = expected[r].planned - expected[r].given;
            QCOMPARE(report->number(r, 6), gap > 0 ? gap : 0.0);
            QCOMPARE(report->number(r, 7), gap < 0 ? -gap : 0.0);
            QCOMPARE(row.marks[6], gap > 0 ? Report::Mark::Under : Report::Mark::None);
            QCOMPARE(row.marks[7], gap < 0 ? Report::Mark::Over : Report::Mark::None);
            open += gap > 0 ? gap : 0;
            over += gap < 0 ? -gap : 0;
        }
        const int total = int(expected.size());
        // The total row sums open and over hours separately, so they do not cancel each other.
        QCOMPARE(report->number(total, 6), open);
        QCOMPARE(report->number(total, 7), over);
        // The fixed lines' hours given to teachers equal the plan rows' sums in the table.
        QCOMPARE(report->number(0, 5) + report->number(1, 5) + report->number(2, 5) + report->number(3, 5) +
                     report->number(5, 5),
                 program
                     .scalar(QStringLiteral("SELECT SUM(IFNULL(n_lk, 0) + IFNULL(n_lb, 0) + IFNULL(n_pr, 0)) FROM PLAM "
                                            "WHERE plan_fakt = 0"))
                     .toDouble());
    }

    void savedCopies()
    {
        ReportFixture::Program program(1);
        const auto report = buildDepartmentSummary(DM->ADOCon, choice(), 0);
        TReportWindow window(*report);
        QTemporaryDir dir;

        const QString workbook = dir.filePath(QStringLiteral("сводка.xlsx"));
        // The copy is written from the department plan summary of login 1.
        QVERIFY(window.saveAsXlsx(workbook));
        QProcess unzip;
        // An xlsx workbook is a zip archive; unzip -p prints the first sheet's XML to standard
        // output.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
        unzip.waitForFinished();
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        // Title and five lines, a blank row, the header in row 7, Иванов's total (165) in F8 as a number.
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"7\" topLeftCell=\"A8\"")));
        // F8 is the total column of the first data row, Иванов. The value must be a <v> number,
        // not a string cell; any style index is accepted.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"F8\" s=\"\\d+\"><v>165</v></c>"))));
        // H9 is the difference column of the second row, Петрова: 26 − 20 = 6.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"H9\" s=\"\\d+\"><v>6</v></c>"))));

        const QString pdf = dir.filePath(QStringLiteral("сводка.pdf"));
        QVERIFY(window.saveAsPdf(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every PDF file starts with these five bytes.
        QVERIFY(file.read(5) == "%PDF-");

        // A folder that is not there: a clear error, nothing written.
        QVERIFY(!window.saveAsPdf(dir.filePath(QStringLiteral("нет/сводка.pdf"))));
        QVERIFY(!window.saveAsXlsx(dir.filePath(QStringLiteral("нет/сводка.xlsx"))));
        // Each failed save posts one message, in call order: PDF first, then Excel.
        QCOMPARE(program.messages.count(), 2);
        QVERIFY(program.messages.texts()[0].startsWith(QStringLiteral("Не удалось сохранить отчет в PDF «")));
        QVERIFY(program.messages.texts()[1].startsWith(QStringLiteral("Не удалось сохранить книгу Excel «")));
        // Hidden files are listed too, so a leftover temporary file would break the match; only
        // the two good copies may exist.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("сводка.pdf"), QStringLiteral("сводка.xlsx")}));
    }
};

// A full application object is needed because TReportWindow is a widget.
QTEST_MAIN(TestBuiltinReports)
#include "test_builtin_reports.moc"
