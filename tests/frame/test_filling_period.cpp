// The filling-period line of the main window's status bar, around the edges of the period.

#include "frame/child_window.h"

#include <QTest>

// Data-driven test: statusText_data builds rows of period begin, end, today and the expected
// status line, and QtTest runs statusText once per row, comparing fillingPeriodStatus with that
// row's text.
class TestFillingPeriod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusText_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        const QDate begin(2026, 12, 1);
        const QDate end(2026, 12, 25);
        // Days left is end minus today: 25 minus 12 gives 13, the first day gives 24, and the last
        // day gives 0 while the period still counts as open.
        QTest::newRow("within") << begin << end << QDate(2026, 12, 12)
                                << QStringLiteral("открыто до 25.12.2026, осталось 13 дн.");
        QTest::newRow("first day") << begin << end << begin << QStringLiteral("открыто до 25.12.2026, осталось 24 дн.");
        QTest::newRow("last day") << begin << end << end << QStringLiteral("открыто до 25.12.2026, осталось 0 дн.");
        // One day past either edge already reads as closed.
        QTest::newRow("day after") << begin << end << end.addDays(1) << QStringLiteral("заполнение закрыто");
        QTest::newRow("day before") << begin << end << begin.addDays(-1) << QStringLiteral("заполнение закрыто");
        // Null dates, meaning no period is set, also read as closed.
        QTest::newRow("no period") << QDate() << QDate() << QDate(2026, 12, 12) << QStringLiteral("заполнение закрыто");
    }
    void statusText()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QCOMPARE(fillingPeriodStatus(begin, end, today), text);
    }
};

QTEST_MAIN(TestFillingPeriod)
#include "test_filling_period.moc"
