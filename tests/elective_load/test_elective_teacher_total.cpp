#include "data/credit_data_module.h"
#include "elective_fixture.h"
#include "elective_load/elective_window.h"
#include "widgets/data_grid.h"
#include "widgets/teacher_total_label.h"

#include <QtTest>

// The chosen teacher's hours of the year in the elective load window (elective_fixture.h): read
// once after the teacher is chosen and after a save, after the handler's own statements and
// never per keystroke.
class TestElectiveTeacherTotal : public QObject
{
    Q_OBJECT

    std::unique_ptr<ElectiveFixture::Environment> m_env;
    QPointer<TForm10> m_form;

    void walk(const QString& path) { ChainWalk::walk(m_form, path); }
    TeacherTotalLabel* line() const { return m_form->TeacherTotal; }
    QStringList& log() const { return m_env->log->texts; }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    void readAfterTheTeacherAndAfterASave()
    {
        ElectiveFixture::openWindow(m_env, m_form, 1, QStringLiteral("zaved"));
        if (QTest::currentTestFailed())
            return;
        walk(QStringLiteral("3=1"));
        ChainWalk::betweenActions();
        QVERIFY(line()->text().isEmpty());

        // The teacher's handler sends its statements; the total follows at the event loop.
        log().clear();
        walk(QStringLiteral("8=1"));
        const QStringList handler = log();
        ChainWalk::betweenActions();
        QCOMPARE(log(), handler + QStringList{TDM::teacherYearTotalStatement(1, 1)});
        // Teacher 1's streams of year 1: plan 36 and 2 + 1,5 + 3, fact 10 (in half-year 2).
        QCOMPARE(line()->text(), QStringLiteral("Иванов И.И. за учебный год: 52,5 ч; должность на этот учебный год не "
                                                "назначена, сравнить не с чем · план 42,5 ч (фиксированные 0, по "
                                                "выбору 42,5, дополнительная 0) · факт 10 ч (фиксированные 0, по "
                                                "выбору 10, дополнительная 0)"));

        // The rest of the chain and typed hours read nothing.
        log().clear();
        walk(QStringLiteral("4=1,6=600,5=1,7=2"));
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
        QAbstractItemModel* model = m_form->DBGridEh1->model();
        const int lectures = FindColumnByFieldName(m_form->DBGridEh1, QStringLiteral("n_lk"))->index();
        for (const char* typed : {"4", "40"}) {
            QVERIFY(model->setData(model->index(0, lectures), QString::fromLatin1(typed)));
            ChainWalk::betweenActions();
        }
        for (const QString& text : log())
            QVERIFY2(!text.contains(QLatin1String("position_hours")), qPrintable(text));

        // "Сохранить данные": its update, then one read of the saved total.
        log().clear();
        m_form->RzBitBtn4Click();
        QCOMPARE(log().size(), 1);
        QVERIFY(log().first().startsWith(QStringLiteral("UPDATE")));
        ChainWalk::betweenActions();
        QCOMPARE(log().size(), 2);
        QCOMPARE(log().last(), TDM::teacherYearTotalStatement(1, 1));
        QVERIFY(line()->text().startsWith(QStringLiteral("Иванов И.И. за учебный год: 90,5 ч;")));

        // Another teacher: one read; a new year empties the line without reading.
        log().clear();
        walk(QStringLiteral("8=2"));
        ChainWalk::betweenActions();
        QCOMPARE(log().filter(QStringLiteral("position_hours")), QStringList{TDM::teacherYearTotalStatement(1, 2)});
        QVERIFY(line()->text().startsWith(QStringLiteral("Петрова А.С. за учебный год: 0 ч;")));
        log().clear();
        walk(QStringLiteral("2=2"));
        ChainWalk::betweenActions();
        QVERIFY(log().filter(QStringLiteral("position_hours")).isEmpty());
        QVERIFY(line()->text().isEmpty());
    }
};

QTEST_MAIN(TestElectiveTeacherTotal)
#include "test_elective_teacher_total.moc"
