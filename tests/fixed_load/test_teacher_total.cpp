#include "fixed_load/load_window.h"
#include "load_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/teacher_total_label.h"

#include <QtTest>

// The teacher's hours of the year beside the fixed-load grid: the data module's statement
// against sums the test adds up itself from the rows it inserts (every department, plan and
// fact, positions with and without an excess), and the line in the window, read once after the
// row's teacher changes and after a save, never inside a handler and never per keystroke.
class TestTeacherTotal : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoadFixture::Environment> m_env;
    QPointer<TForm1> m_form;

    // One load row the test inserts: where it goes, whose it is, and its hours by column.
    struct LoadRow
    {
        enum Kind { Fixed, Elective, Additional } kind;
        int teacher;
        int year;
        int department;
        int planFakt;
        QList<QPair<QString, double>> hours;
    };

    static QList<LoadRow> loadRows()
    {
        using H = QList<QPair<QString, double>>;
        return {
            // Teacher 1: fixed load in departments 10 and 11, plan and fact; elective and
            // additional load in both departments; rows of year 2 that must not count.
            {LoadRow::Fixed, 1, 1, 10, 0, H{{"n_lk", 36}, {"n_pr", 18}, {"prov_reyt", 2.5}, {"rec_ruk_kontrrab", 1}}},
            {LoadRow::Fixed, 1, 1, 11, 0, H{{"n_lk", 16}, {"gr_kons", 2}, {"rukov_d_proj", 3}}},
            {LoadRow::Fixed, 1, 1, 11, 1, H{{"online", 4}, {"offline", 2.25}, {"interactive", 1}}},
            {LoadRow::Fixed, 1, 2, 10, 0, H{{"n_lk", 500}}},
            {LoadRow::Elective, 1, 1, 10, 0, H{{"n_lk", 20}, {"recenth_dp", 1.5}}},
            {LoadRow::Elective, 1, 1, 11, 1, H{{"srsPriemKontrol", 6}, {"ind_kons", 0.5}}},
            {LoadRow::Elective, 1, 2, 10, 0, H{{"n_lk", 400}}},
            {LoadRow::Additional, 1, 1, 10, 0, H{{"hour", 30}}},
            {LoadRow::Additional, 1, 1, 11, 1, H{{"hour", 7.5}}},
            {LoadRow::Additional, 1, 2, 10, 0, H{{"hour", 300}}},
            // Teacher 2: above the position's hours.
            {LoadRow::Fixed, 2, 1, 10, 1, H{{"n_lk", 90}, {"n_lb", 30.5}}},
            {LoadRow::Additional, 2, 1, 10, 0, H{{"hour", 10}}},
            // Teacher 3: load without a position for the year.
            {LoadRow::Elective, 3, 1, 10, 0, H{{"n_pr", 12}, {"uchastie_v_gak", 6}}},
        };
    }

    // The curriculum line of a department and year for fixed load rows (one per pair).
    static int lineOf(int year, int department) { return 900 + year * 10 + (department - 10); }

    // Replaces the fixture's load with the test's rows and positions: teacher 1 has staff rows in
    // two departments and forms (850 hours the largest), teacher 2 a position of 100 hours,
    // teacher 3 a staff row without a position this year and a position only in year 2.
    void insertLoad()
    {
        m_env->db->exec(QStringLiteral(R"SQL(
DELETE FROM PLAM;
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_faculty, id_discipline,
                     id_examination, Krdt, isSelect) VALUES
    (910, 1, 10, 1, 1, 1, 100, 1, 5, 0), (911, 1, 11, 1, 1, 1, 102, 1, NULL, 0), (920, 2, 10, 1, 1, 1, 100, 1, 5, 0);
INSERT INTO PLAM_doljnost (id_plam_doljnost, id_a_year, n_doljnost, chasy) VALUES
    (1, 1, 'Доцент', 850), (2, 1, 'Ассистент', 100), (3, 1, 'Профессор', 800);
INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, id_plam_doljnost, id_f_educ, skor_stavka, id_kassa) VALUES
    (1, 10, 1, 1, 1, 1, 1), (1, 10, 1, 1, 2, 1, 1), (1, 11, 1, 2, NULL, 0.25, 1),
    (1, 10, 2, 2, NULL, 1, 1),
    (1, 10, 3, NULL, NULL, 1, 1), (2, 10, 3, 3, NULL, 1, 1);
)SQL"));
        int stream = 1;
        for (const LoadRow& row : loadRows()) {
            QStringList columns;
            QStringList values;
            for (const auto& [column, hours] : row.hours) {
                columns << column;
                values << QString::number(hours);
            }
            const QString own = QStringLiteral(", ") + columns.join(QStringLiteral(", "));
            const QString ownValues = QStringLiteral(", ") + values.join(QStringLiteral(", "));
            QString sql;
            switch (row.kind) {
            case LoadRow::Fixed:
                sql = QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_group, id_teacher, plan_fakt%1) VALUES "
                                     "(%2, 1000, %3, %4%5)")
                          .arg(own)
                          .arg(lineOf(row.year, row.department))
                          .arg(row.teacher)
                          .arg(row.planFakt)
                          .arg(ownValues);
                break;
            case LoadRow::Elective:
                sql = QStringLiteral("INSERT INTO PLAMkrdt (id_a_year, id_kafedra, id_teacher, id_discipline, "
                                     "subgroup, id_w_s, plan_fakt%1) VALUES (%2, %3, %4, 102, %5, 1, %6%7)")
                          .arg(own)
                          .arg(row.year)
                          .arg(row.department)
                          .arg(row.teacher)
                          .arg(stream++)
                          .arg(row.planFakt)
                          .arg(ownValues);
                break;
            case LoadRow::Additional:
                sql = QStringLiteral("INSERT INTO PLAMDop (id_a_year, id_ws, id_kassa, id_kafedra, id_teacher, "
                                     "plan_fakt%1) VALUES (%2, 1, 1, %3, %4, %5%6)")
                          .arg(own)
                          .arg(row.year)
                          .arg(row.department)
                          .arg(row.teacher)
                          .arg(row.planFakt)
                          .arg(ownValues);
                break;
            }
            m_env->db->exec(sql);
        }
    }

    // The test's own sums of a teacher's rows of year 1.
    static TeacherYearTotal expectedTotal(int teacher)
    {
        TeacherYearTotal total;
        for (const LoadRow& row : loadRows()) {
            if (row.teacher != teacher || row.year != 1)
                continue;
            double sum = 0.0;
            for (const auto& pair : row.hours)
                sum += pair.second;
            const bool fact = row.planFakt == 1;
            double* target = nullptr;
            switch (row.kind) {
            case LoadRow::Fixed:
                target = fact ? &total.fixedFact : &total.fixedPlan;
                break;
            case LoadRow::Elective:
                target = fact ? &total.electiveFact : &total.electivePlan;
                break;
            case LoadRow::Additional:
                target = fact ? &total.additionalFact : &total.additionalPlan;
                break;
            }
            *target += sum;
        }
        return total;
    }

    int totalReads() const
    {
        int reads = 0;
        for (const QString& text : m_env->log->texts)
            reads += text.contains(QLatin1String("AS position_hours")) ? 1 : 0;
        return reads;
    }
    TeacherTotalLabel* line() const { return m_form->TeacherTotal; }
    Query* rows() const { return DM->ADOQ_PLAM; }

    void openWindow()
    {
        m_env = std::make_unique<LoadFixture::Environment>(1);
        m_form = new TForm1;
        QVERIFY(ChainWalk::openWindow(m_form, Form1, 1200, 700));
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    void statementTotals_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<bool>("exceeds");
        QTest::newRow("several departments, largest of the staff rows") << 1 << QVariant(850.0) << false;
        QTest::newRow("above the position") << 2 << QVariant(100.0) << true;
        QTest::newRow("no position this year") << 3 << QVariant() << false;
    }
    void statementTotals()
    {
        QFETCH(int, teacher);
        QFETCH(QVariant, position);
        QFETCH(bool, exceeds);
        m_env = std::make_unique<LoadFixture::Environment>(1);
        insertLoad();
        m_env->log->clear();

        const TeacherYearTotal total = DM->teacherYearTotal(1, teacher);
        QCOMPARE(m_env->log->texts, QStringList{TDM::teacherYearTotalStatement(1, teacher)});
        const TeacherYearTotal expected = expectedTotal(teacher);
        QCOMPARE(total.fixedPlan, expected.fixedPlan);
        QCOMPARE(total.fixedFact, expected.fixedFact);
        QCOMPARE(total.electivePlan, expected.electivePlan);
        QCOMPARE(total.electiveFact, expected.electiveFact);
        QCOMPARE(total.additionalPlan, expected.additionalPlan);
        QCOMPARE(total.additionalFact, expected.additionalFact);
        QCOMPARE(total.positionHours.has_value(), position.isValid());
        if (position.isValid())
            QCOMPARE(*total.positionHours, position.toDouble());
        QCOMPARE(total.excess() > 0.0, exceeds);
        // A teacher or year without rows totals 0.
        const TeacherYearTotal none = DM->teacherYearTotal(2, 2);
        QCOMPARE(none.total(), 0.0);
        QVERIFY(!none.positionHours);
    }

    // The line's text and colour in its three states.
    void lineStates_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::newRow("within the position")
            << 1
            << "Иванов И.И. за учебный год: 151,25 ч из 850 ч по должности, остаётся 698,75 ч · план 130 ч "
               "(фиксированные 78,5, по выбору 21,5, дополнительная 30) · факт 21,25 ч (фиксированные 7,25, "
               "по выбору 6,5, дополнительная 7,5)"
            << false;
        QTest::newRow("excess")
            << 2
            << "Петрова А.С. за учебный год: 130,5 ч из 100 ч по должности — превышение на 30,5 ч · план 10 ч "
               "(фиксированные 0, по выбору 0, дополнительная 10) · факт 120,5 ч (фиксированные 120,5, по выбору 0, "
               "дополнительная 0)"
            << true;
        QTest::newRow("no position")
            << 3
            << "Сидоров О. за учебный год: 18 ч; должность на этот учебный год не назначена, сравнить не с чем · "
               "план 18 ч (фиксированные 0, по выбору 18, дополнительная 0) · факт 0 ч (фиксированные 0, по выбору "
               "0, дополнительная 0)"
            << false;
    }
    void lineStates()
    {
        QFETCH(int, teacher);
        QFETCH(QString, text);
        QFETCH(bool, red);
        openWindow();
        insertLoad();
        // Each teacher has a row without hours in group 1000, where the window shows them.
        m_env->db->exec(QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_group, id_teacher, plan_fakt) VALUES "
                                       "(500, 1000, 1, 0), (500, 1000, 2, 0), (500, 1000, 3, 0)"));
        ChainWalk::walk(m_form, QStringLiteral("5=1,6=100,7=1000"));
        const int row = teacher - 1;
        QCOMPARE(rows()->value(row, rows()->fieldIndex(QStringLiteral("id_teacher"))).toInt(), teacher);
        rows()->setCurrentRow(row);
        ChainWalk::betweenActions();
        QCOMPARE(line()->text(), text);
        QCOMPARE(line()->exceeds(), red);
        QCOMPARE(line()->palette().color(QPalette::WindowText) == QColor(0xc0, 0x00, 0x00), red);
    }

    // The chain's statements stay as they are; the total follows once the choice is made.
    void readOnceAfterTheTeacherChanges()
    {
        openWindow();
        ChainWalk::betweenActions();
        QCOMPARE(totalReads(), 0);
        QVERIFY(line()->text().isEmpty());

        m_env->log->clear();
        ChainWalk::walk(m_form, QStringLiteral("5=1,6=100,7=1000"));
        const QStringList chain = m_env->log->texts;
        QCOMPARE(totalReads(), 0);
        // Pending events processed within an action (as the add-group dialog does) read nothing.
        QCoreApplication::processEvents();
        QCOMPARE(m_env->log->texts, chain);
        ChainWalk::betweenActions();
        QCOMPARE(m_env->log->texts, chain + QStringList{TDM::teacherYearTotalStatement(1, 1)});
        QVERIFY(line()->text().startsWith(QStringLiteral("Иванов И.И. за учебный год: ")));

        // Rows of another teacher, then a row without one (emptied, nothing read), then back.
        const struct
        {
            int row;
            int reads;
            bool empty;
        } moves[] = {{1, 1, false}, {2, 0, true}, {1, 1, false}, {1, 0, false}};
        for (const auto& move : moves) {
            m_env->log->clear();
            rows()->setCurrentRow(move.row);
            rows()->setCurrentRow(move.row);
            ChainWalk::betweenActions();
            QCOMPARE(totalReads(), move.reads);
            QCOMPARE(line()->text().isEmpty(), move.empty);
        }

        // Choosing a teacher in a row reads that teacher's total once.
        m_env->log->clear();
        rows()->setCurrentRow(2);
        rows()->edit();
        rows()->fieldByName(QStringLiteral("id_teacher")).setAsInteger(3);
        ChainWalk::betweenActions();
        QCOMPARE(m_env->log->texts, QStringList{TDM::teacherYearTotalStatement(1, 3)});
        QVERIFY(line()->text().startsWith(QStringLiteral("Сидоров О. за учебный год: 0 ч; должность")));
    }

    // Typing hours reads nothing; "Сохранить" reads the saved total once, after its own statement.
    void readOnceAfterASave()
    {
        openWindow();
        ChainWalk::walk(m_form, QStringLiteral("5=1,6=100,7=1000"));
        ChainWalk::betweenActions();
        const QString before = line()->text();
        m_env->log->clear();

        QAbstractItemModel* model = m_form->DBGridEh1->model();
        const int lectures = m_form->columnOfField(QStringLiteral("n_lb"));
        for (const char* typed : {"1", "10", "100"}) {
            QVERIFY(model->setData(model->index(0, lectures), QString::fromLatin1(typed)));
            ChainWalk::betweenActions();
        }
        QCOMPARE(m_env->log->texts, QStringList());
        QCOMPARE(line()->text(), before);

        m_form->RzBitBtn7Click();
        QCOMPARE(m_env->log->texts.size(), 1); // the row's update alone
        QVERIFY(m_env->log->texts.first().startsWith(QStringLiteral("UPDATE")));
        ChainWalk::betweenActions();
        QCOMPARE(m_env->log->texts.size(), 2);
        QCOMPARE(m_env->log->texts.last(), TDM::teacherYearTotalStatement(1, 1));
        // Teacher 1's rows of the fixture: 61,5 and 54 hours of plan, now 100 more.
        QVERIFY(line()->text().startsWith(QStringLiteral("Иванов И.И. за учебный год: 215,5 ч; должность")));
    }
};

QTEST_MAIN(TestTeacherTotal)
#include "test_teacher_total.moc"
