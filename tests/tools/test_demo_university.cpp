/*
 * Tests fillDemoUniversity on fresh databases. For each listed day, SQL counts check that the
 * academic years, filling periods, registrations, grades and change dates fall where they should
 * relative to that day. A second test checks that scale 3 triples each per-table count except
 * logins and the student-dependent tables, and that names stay unique.
 */
#include "data/sql.h"
#include "demo_university.h"
#include "test_database.h"

#include <QtTest>

// The demo university generator on its own: the same promises whatever the day it is built
// around, and a larger university for a larger scale.
class TestDemoUniversity : public QObject
{
    Q_OBJECT

    static qint64 count(TestDatabase& db, const QString& statement)
    {
        // Reads the first column of the first row as a number, so each statement passed in must
        // return at least one row.
        return db.owner().execute(statement).at(0, 0).toLongLong();
    }

private Q_SLOTS:
    void buildsAroundAnyDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("halfYear");
        // The expected half-years put September through January in half-year 1 and February
        // through August in half-year 2. The leap day and both ends of the academic year are edge
        // cases.
        QTest::newRow("January, still the first half-year") << QDate(2026, 1, 15) << 1;
        QTest::newRow("first day of the second half-year") << QDate(2026, 2, 1) << 2;
        QTest::newRow("leap day") << QDate(2028, 2, 29) << 2;
        QTest::newRow("last day of the academic year") << QDate(2026, 8, 31) << 2;
        QTest::newRow("first day of the academic year") << QDate(2026, 9, 1) << 1;
        QTest::newRow("December") << QDate(2026, 12, 12) << 1;
    }
    void buildsAroundAnyDay()
    {
        QFETCH(QDate, day);
        QFETCH(int, halfYear);
        TestDatabase db;
        DemoOptions options;
        options.today = day;
        options.password = QStringLiteral("x");
        fillDemoUniversity(db.owner(), options);

        const QString today = Sql::text(day.toString(Qt::ISODate));
        // Dates are compared as ISO text. endOfToday appends 23:59:59 so that timestamps later on
        // the day itself are not counted as after it.
        const QString endOfToday = Sql::text(day.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"));
        const QString ws = Sql::id(halfYear);
        // Year 2 is the one that holds the day; years 1 and 3 are before and after it.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM a_year WHERE ") + today +
                               QStringLiteral(" BETWEEN begDate AND endDate")),
                 1);
        QCOMPARE(count(db, QStringLiteral("SELECT id_a_year FROM a_year WHERE ") + today +
                               QStringLiteral(" BETWEEN begDate AND endDate")),
                 2);
        // Half the departments fill this half-year now, the others' period has ended.
        const QString permissions =
            QStringLiteral("SELECT COUNT(*) FROM plamPermiss WHERE id_a_year = 2 AND id_ws = ") + ws +
            QStringLiteral(" AND ");
        // For year 2 and this half-year, three permission rows must be open on the day and three
        // must have ended before it.
        QCOMPARE(count(db, permissions + today + QStringLiteral(" BETWEEN begDate AND endDate")), 3);
        QCOMPARE(count(db, permissions + QStringLiteral("endDate < ") + today), 3);
        // This half-year has registered students and graded load rows.
        const QString thisHalfYear =
            QStringLiteral(" JOIN semester s ON s.id_semester = %1 WHERE %2 = 2 AND s.id_w_s = ");
        // thisHalfYear joins semester on the given semester column and keeps year 2 with the
        // half-year's id_w_s. For example, on 2026-02-01 ws is 2, so only rows in second-half-year
        // semesters count.
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM DisciplineForStudent d") +
                              thisHalfYear.arg(QStringLiteral("d.id_ins_semester"), QStringLiteral("d.id_ins_year")) +
                              ws) > 0);
        QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM ocenka o") +
                              thisHalfYear.arg(QStringLiteral("o.id_semester"), QStringLiteral("o.id_a_year")) + ws) >
                0);
        // Nothing is dated after the day.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE ZEL_update > ") + endOfToday), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE ZEL_update > ") + endOfToday), 0);
        // date_ocenka is compared with the bare day, so any value on the day that carries a time
        // part would count as after it.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ocenka WHERE date_ocenka > ") + today), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM DisciplineForStudent WHERE ins_date > ") + endOfToday),
                 0);
    }

    void scaleMultipliesTheUniversity()
    {
        TestDatabase single;
        TestDatabase triple;
        DemoOptions options;
        options.password = QStringLiteral("x");
        const DemoSummary one = fillDemoUniversity(single.owner(), options);
        options.scale = 3;
        const DemoSummary three = fillDemoUniversity(triple.owner(), options);
        // Counts are paired by index, which assumes both summaries list their tables in the same
        // order.
        QCOMPARE(three.counts.size(), one.counts.size());
        for (int i = 0; i < one.counts.size(); ++i) {
            const QString& table = one.counts[i].first;
            if (table == QLatin1String("zel_login")) // the sign-in users belong to the main campus only
                QCOMPARE(three.counts[i].second, one.counts[i].second);
            else if (table != QLatin1String("student") && table != QLatin1String("DisciplineForStudent") &&
                     table != QLatin1String("ocenka")) // group sizes vary
                QCOMPARE(three.counts[i].second, 3 * one.counts[i].second);
        }
        QCOMPARE(three.users.size(), 4);
        // Each query subtracts the row count from the distinct-name count, so 0 means no
        // department, faculty or group name repeats across the three copies.
        for (const char* names : {"SELECT COUNT(DISTINCT f1) - COUNT(*) FROM Kafedra",
                                  "SELECT COUNT(DISTINCT faculty) - COUNT(*) FROM faculty",
                                  "SELECT COUNT(DISTINCT p20) - COUNT(*) FROM [group]"})
            QCOMPARE(count(triple, QLatin1String(names)), 0);
    }
};

QTEST_GUILESS_MAIN(TestDemoUniversity)
#include "test_demo_university.moc"
