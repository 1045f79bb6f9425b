/*
 * Drives the filling schedule window TForm21 against the fixture. Choosing a half-year runs the
 * insert procedure and lists the view, the two date editors set the period of every department of
 * that half-year, and the grid edits and posts one row. init builds a new environment and window
 * for each test, and cleanup destroys them in reverse order. Checks compare the logged statements
 * and recorded messages, and read plamPermiss directly through dates.
 */
#include "admin/filling_schedule_window.h"
#include "admin_fixture.h"
#include "data/database_error.h"
#include "error_of.h"
#include "widgets/data_grid.h"
#include "widgets/date_edit.h"
#include "widgets/query_model.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The filling schedule window: opening, year and half-year, setting the period of every
// department, editing one row in the grid and the highlight of open periods.
class TestFillingSchedule : public QObject
{
    Q_OBJECT

    std::unique_ptr<AdminFixture::Environment> m_env;
    std::unique_ptr<TForm21> m_form;

    Query* rows() const { return m_form->ADOQ_plamPermiss; }
    // Returns a department's stored period as ISO begin and end joined by a space, with "-" for a
    // null date; for example, department 10 in half-year 1 gives "2000-01-01 2999-12-31".
    QString dates(int department, int halfYear = 1) const
    {
        const ResultSet r = m_env->db->owner().execute(
            QStringLiteral("SELECT begDate, endDate FROM plamPermiss WHERE id_a_year = 1 AND id_ws = %1 AND "
                           "id_kafedra = %2")
                .arg(halfYear)
                .arg(department));
        const auto text = [&r](int column) {
            return r.at(0, column).isNull() ? QStringLiteral("-") : r.at(0, column).toDate().toString(Qt::ISODate);
        };
        return text(0) + QLatin1Char(' ') + text(1);
    }
    void chooseHalfYear(int halfYear)
    {
        m_form->DBLookupComboboxEh3->setKeyValue(halfYear);
        ChainWalk::closePopup();
    }
    // True when any logged statement starts with UPDATE, the statement the set-for-all button
    // sends.
    bool sentUpdate() const
    {
        for (const QString& text : m_env->log->texts)
            if (text.startsWith(QLatin1String("UPDATE")))
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }

    void init()
    {
        m_env = std::make_unique<AdminFixture::Environment>(1);
        m_form = std::make_unique<TForm21>();
        m_form->resize(900, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        ChainWalk::closePopup();
    }

    void cleanup()
    {
        m_form.reset();
        m_env.reset();
    }

    void openingState()
    {
        QCOMPARE(m_form->DBLookupComboboxEh2->keyValue().toInt(), 1);
        QVERIFY(!m_form->DBLookupComboboxEh3->isChosen());
        // Both editors start blank until a half-year supplies a row.
        QVERIFY(m_form->RzDateTimeEdit1->isBlank());
        QVERIFY(m_form->RzDateTimeEdit2->isBlank());
        QVERIFY(!rows()->isOpen());
        QCOMPARE(m_form->DBGridEh1->model()->rowCount(), 0);
        // RzBitBtn2 is the default button, which Enter in a date editor presses; RzBitBtn1 is
        // hidden.
        QVERIFY(m_form->RzBitBtn2->isDefault());
        QVERIFY(m_form->RzBitBtn1->isHidden());
        const QStringList titles = {QStringLiteral("Название"), QStringLiteral("Начало"), QStringLiteral("Конец")};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(m_form->DBGridEh1->column(c)->title(), titles[c]);
    }

    // Half-year 2 has no fixture row for department 10, so the row the procedure adds has no dates
    // and both editors show the blank text "..".
    void halfYearListsEveryDepartment_data()
    {
        QTest::addColumn<int>("halfYear");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        // The first department by name is department 10: its period in half-year 1, none in 2.
        QTest::newRow("autumn") << 1 << QStringLiteral("01.01.2000") << QStringLiteral("31.12.2999");
        QTest::newRow("spring, first department without dates") << 2 << QString() << QString();
    }
    void halfYearListsEveryDepartment()
    {
        QFETCH(int, halfYear);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        // The second pass clears the half-year first and chooses it again while the rows already
        // exist; the count at the end stays 3, so the procedure adds no duplicates.
        for (int time = 0; time < 2; ++time) {
            // Also when the rows exist: the insert procedure runs before every listing.
            m_env->log->clear();
            if (time == 1)
                m_form->DBLookupComboboxEh3->clearKey();
            chooseHalfYear(halfYear);
            QCOMPARE(m_env->log->texts,
                     QStringList({QStringLiteral("SP_plamPermiss_insert @id_a_year=1, @id_ws=%1").arg(halfYear),
                                  QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =1 and id_ws =%1 "
                                                 "Order By f1")
                                      .arg(halfYear)}));
            // One row per department; the first row is current, and the footer of column 0 shows
            // the count.
            QCOMPARE(rows()->rowCount(), 3);
            QCOMPARE(rows()->currentRow(), 0);
            QCOMPARE(m_form->DBGridEh1->footerText(0), QStringLiteral("3"));
            QCOMPARE(rows()->fieldByName(QStringLiteral("kafedra")).asString(), QStringLiteral("Кафедра информатики"));
            // The editors show the current row's dates in dd.MM.yyyy form.
            QCOMPARE(m_form->RzDateTimeEdit1->text(), begin.isEmpty() ? QStringLiteral("..") : begin);
            QCOMPARE(m_form->RzDateTimeEdit2->text(), end.isEmpty() ? QStringLiteral("..") : end);
        }
        QCOMPARE(
            m_env
                ->scalar(
                    QStringLiteral("SELECT COUNT(*) FROM plamPermiss WHERE id_a_year = 1 AND id_ws = %1").arg(halfYear))
                .toInt(),
            3);
    }

    void noDepartmentLeavesEditorsEmpty()
    {
        // With no departments, the view lists nothing.
        m_env->db->owner().execute(QStringLiteral("DELETE FROM Kafedra"));
        m_env->db->owner().execute(QStringLiteral("DELETE FROM plamPermiss"));
        m_form->RzDateTimeEdit1->setDate(QDate(2024, 9, 1)); // undone at once: no half-year yet
        chooseHalfYear(1);
        QVERIFY(rows()->isOpen() && rows()->isEmpty());
        QVERIFY(m_form->RzDateTimeEdit1->isBlank());
        QVERIFY(m_form->RzDateTimeEdit2->isBlank());
        m_env->log->clear();
        m_form->RzBitBtn2Click(); // an empty list: nothing happens
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(m_env->messages.count(), 0);
    }

    void yearChangeEmptiesHalfYearEditorsAndGrid()
    {
        chooseHalfYear(1);
        QVERIFY(rows()->isOpen());
        m_form->DBLookupComboboxEh2->setKeyValue(2);
        QVERIFY(!m_form->DBLookupComboboxEh3->isChosen());
        QVERIFY(m_form->RzDateTimeEdit1->isBlank());
        QVERIFY(m_form->RzDateTimeEdit2->isBlank());
        QVERIFY(!rows()->isOpen());
        // Typing a date without a half-year is undone at once.
        QTest::keyClicks(m_form->RzDateTimeEdit1, QStringLiteral("01"));
        QVERIFY(m_form->RzDateTimeEdit1->isBlank());
        // setDate is undone just like typing while no half-year is chosen.
        m_form->RzDateTimeEdit2->setDate(QDate(2025, 1, 1));
        QVERIFY(m_form->RzDateTimeEdit2->isBlank());
    }

    void setForAllDepartments()
    {
        chooseHalfYear(1);
        m_form->RzDateTimeEdit1->setDate(QDate(2022, 9, 1));
        m_form->RzDateTimeEdit2->clear();
        // The digits are read as day, month and year, giving 5 March 2023.
        QTest::keyClicks(m_form->RzDateTimeEdit2, QStringLiteral("05032023"));
        QCOMPARE(m_form->RzDateTimeEdit2->date(), QDate(2023, 3, 5));
        m_env->log->clear();
        QTest::mouseClick(m_form->RzBitBtn2, Qt::LeftButton);
        // One UPDATE for all rows of the year and half-year, with dates sent as dd.MM.yyyy inside
        // CONVERT, then the insert procedure and the listing again.
        QCOMPARE(m_env->log->texts,
                 QStringList({QStringLiteral("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '01.09.2022'), "
                                             "[endDate] = CONVERT(DATE, '05.03.2023') WHERE id_a_year =1 and id_ws =1"),
                              QStringLiteral("SP_plamPermiss_insert @id_a_year=1, @id_ws=1"),
                              QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =1 and id_ws =1 Order By "
                                             "f1")}));
        // All three departments get the period, including department 12, whose row the procedure
        // added.
        for (int department : {10, 11, 12})
            QCOMPARE(dates(department), QStringLiteral("2022-09-01 2023-03-05"));
        QCOMPARE(dates(11, 2), QStringLiteral("2000-02-01 2000-03-31")); // the other half-year is left alone
        // After the reload, the editor shows the first row's new begin date.
        QCOMPARE(m_form->RzDateTimeEdit1->text(), QStringLiteral("01.09.2022"));
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Изменено")});
        QCOMPARE(m_env->messages.boxes().first().caption, QString());
    }

    // The half-year is checked first. An end before the start has its own message. "31022022" is
    // not a date, and "0109" leaves the year unfilled, so both get the format message.
    void setForAllRefused_data()
    {
        QTest::addColumn<bool>("halfYear");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        const QString format = QStringLiteral("Введите даты начала и конца периода заполнения в виде дд.мм.гггг");
        QTest::newRow("no half-year") << false << QString() << QString() << QStringLiteral("Выберите полугодие");
        QTest::newRow("end before start") << true << QStringLiteral("02092022") << QStringLiteral("01092022")
                                          << QStringLiteral("Конец периода заполнения не может быть раньше его начала");
        QTest::newRow("no start") << true << QString() << QStringLiteral("01092022") << format;
        QTest::newRow("not a date") << true << QStringLiteral("31022022") << QStringLiteral("01092022") << format;
        QTest::newRow("half typed") << true << QStringLiteral("0109") << QStringLiteral("01092022") << format;
    }
    void setForAllRefused()
    {
        QFETCH(bool, halfYear);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, message);
        if (halfYear)
            chooseHalfYear(1);
        m_form->RzDateTimeEdit1->clear();
        m_form->RzDateTimeEdit2->clear();
        QTest::keyClicks(m_form->RzDateTimeEdit1, begin);
        QTest::keyClicks(m_form->RzDateTimeEdit2, end);
        m_env->log->clear();
        m_form->RzBitBtn2Click();
        // Nothing is sent, exactly one message is shown, and department 10 keeps its fixture
        // dates.
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(m_env->messages.texts(), QStringList{message});
        QCOMPARE(dates(10), QStringLiteral("2000-01-01 2999-12-31"));
    }

    void openRowsDrawnPaleGreen()
    {
        chooseHalfYear(1);
        // Department 10 (row 0) is open now, 11 has ended, 12 has no dates.
        QCOMPARE(rows()->value(0, rows()->fieldIndex(QStringLiteral("colors"))).toInt(), 1);
        QueryModel* model = m_form->DBGridEh1->model();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QVariant brush = model->index(row, column).data(Qt::BackgroundRole);
                if (row == 0)
                    QCOMPARE(brush.value<QBrush>().color(), QColor(237, 243, 236));
                else
                    QVERIFY(!brush.isValid());
            }
        }
    }

    void gridEditWritesRowAndReloads()
    {
        chooseHalfYear(1);
        QueryModel* model = m_form->DBGridEh1->model();
        // Department 11 (row 2) gets a period that is open now.
        const QDate today = QDate::currentDate();
        rows()->setCurrentRow(2);
        QCOMPARE(rows()->fieldByName(QStringLiteral("id_kafedra")).asInteger(), 11);
        // The end is set before the begin, three days on either side of today, so after the reload
        // the period is open and the row is coloured.
        QVERIFY(model->setData(model->index(2, 2), today.addDays(3).toString(QStringLiteral("dd.MM.yyyy"))));
        QVERIFY(model->setData(model->index(2, 1), today.addDays(-3).toString(QStringLiteral("dd.MM.yyyy"))));
        m_env->log->clear();
        // Posting writes the row and lists again: the listing is the last statement sent, and the
        // current row returns to 0.
        rows()->post();
        QCOMPARE(dates(11),
                 today.addDays(-3).toString(Qt::ISODate) + QLatin1Char(' ') + today.addDays(3).toString(Qt::ISODate));
        // Department 10 is unchanged, so only the edited row was written.
        QCOMPARE(dates(10), QStringLiteral("2000-01-01 2999-12-31"));
        QCOMPARE(m_env->log->texts.last(),
                 QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =1 and id_ws =1 Order By f1"));
        QCOMPARE(rows()->currentRow(), 0);
        QCOMPARE(rows()->value(2, rows()->fieldIndex(QStringLiteral("colors"))).toInt(), 1);
        QVERIFY(model->index(2, 0).data(Qt::BackgroundRole).isValid());
    }

    void gridEditEndingBeforeStartIsRefused()
    {
        chooseHalfYear(1);
        QueryModel* model = m_form->DBGridEh1->model();
        QVERIFY(model->setData(model->index(0, 2), QStringLiteral("31.12.1999")));
        m_env->log->clear();
        // An end before the stored begin of 2000-01-01 is refused when posting, before any
        // statement is sent.
        const QString error = errorOf([&] { rows()->post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Конец периода заполнения не может быть раньше его начала")),
                 qPrintable(error));
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(dates(10), QStringLiteral("2000-01-01 2999-12-31"));
        // The row keeps the user's value for correction.
        QVERIFY(rows()->isEditing());
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("31.12.1999"));
        // Text that is no date never reaches the row.
        QVERIFY(!model->setData(model->index(1, 1), QStringLiteral("32.01.2024")));
    }

    void enterInGridSetsNothing()
    {
        chooseHalfYear(1);
        m_form->RzDateTimeEdit1->setDate(QDate(2022, 9, 1));
        m_form->RzDateTimeEdit2->setDate(QDate(2022, 9, 30));
        m_form->DBGridEh1->view()->setFocus();
        m_env->log->clear();
        // Enter in the grid sends no UPDATE, even though both editors hold valid dates.
        QTest::keyClick(m_form->DBGridEh1->view(), Qt::Key_Return);
        QVERIFY(!sentUpdate());
        // Enter in a date editor presses the default button.
        m_form->RzDateTimeEdit2->setFocus();
        QTest::keyClick(m_form->RzDateTimeEdit2, Qt::Key_Return);
        QVERIFY(sentUpdate());
    }
};

// Generates main with the application object that the widgets need.
QTEST_MAIN(TestFillingSchedule)
#include "test_filling_schedule.moc"
