/*
 * Drives a DataGrid bound to a Query over PLAM rows through real key presses, mouse clicks,
 * tooltip events and file dialogs, then checks the grid, the dataset, the database and the message
 * boxes. init builds a fresh database, a teacher lookup query and the row query with a calculated
 * total. It then lays out nine columns in the order of the Column enum, so enum values double as
 * view column numbers. Every test starts with the dataset open, the window active and the view
 * focused, and cleanup tears it all down. The dataset holds five rows, two from the shared fixture
 * and three inserted here, and the expected footers and export cells follow from their values.
 */
#include "data/query.h"
#include "fixture_schema.h"
#include "test_database.h"
#include "widgets/data_grid.h"
#include "widgets/fit_text.h"
#include "widgets/grid_find_dialog.h"
#include "widgets/grid_footer.h"
#include "widgets/message_recorder.h"
#include "xlsx_reader.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

// The data grid on a load-row dataset: moving and posting, keys, columns, titles, footer.
class TestDataGrid : public QObject
{
    Q_OBJECT

    enum Column { Teacher, Lectures, Labs, Online, Total, Sheet, PlanFact, Delete, Unbound };

    // Rebuilt for each test in init and destroyed in cleanup in dependency order.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    // Lookup source for the tfio field of m_rows, opened before m_rows.
    std::unique_ptr<Query> m_teachers;
    std::unique_ptr<Query> m_rows;
    // Owns the grid through Qt parenting; m_grid is a raw pointer into it and goes stale when the
    // window is reset, so each reset of m_window is followed by clearing m_grid.
    std::unique_ptr<QWidget> m_window;
    DataGrid* m_grid = nullptr;

    // The grid's table view; model indexes taken from it use the Column enum values as column
    // numbers.
    QTableView* view() const { return m_grid->view(); }
    // Centre of a cell in viewport coordinates, the point that clicks on the viewport must use;
    // meaningful only while the cell is scrolled into view.
    QPoint cellCenter(int row, int column) const
    {
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    // Typing as the user does: the first key opens the cell's editor, the rest go to the editor.
    void typeIntoCell(const QString& text)
    {
        // The first character goes to the view, where it starts editing the current cell; the
        // focus widget is then the new editor, so the rest must be sent there or it would not
        // reach the editor.
        QTest::keyClicks(view(), text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }
    // Field position in m_rows by name, as used with Query::value(row, field); valid once the
    // fields are declared in init.
    int field(const char* name) const { return m_rows->fieldIndex(QString::fromLatin1(name)); }

private Q_SLOTS:
    void init()
    {
        // A new database per test keeps the edits, posts and inserted rows of one test away from
        // the others.
        m_db = std::make_unique<TestDatabase>(TestDatabase::Schema::EngineOnly);
        m_db->exec(FixtureSchema::tables());
        // Three rows added to the fixture's: a full one, one with no teacher and NULL lectures,
        // and one for teacher 10 with the sheet flag set. The tests expect them after the
        // fixture's two, in this order, giving five rows.
        m_db->exec(QStringLiteral(
            "INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_lb, online, Vedomost, plan_fakt) VALUES "
            "(7, 12, 100, 16, 8, NULL, 0, 0), (7, NULL, 100, NULL, 2.5, 1, 0, 1), (7, 10, 100, 1, 1, 1, 1, 1);"));
        m_connection = m_db->connect();
        // The lookup source is opened before m_rows so tfio can show teacher names as soon as the
        // rows are read.
        m_teachers = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        m_teachers->setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        m_teachers->open();

        m_rows = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_PLAM"));
        // Fields are declared before the SQL is set; findColumnByFieldName finds columns from
        // these declarations even while the dataset is closed.
        m_rows->addField(QStringLiteral("id_plam"), FieldType::AutoInc);
        m_rows->addField(QStringLiteral("id_teacher"), FieldType::Integer);
        // tfio is not a table column: it takes the row's id_teacher, finds it in the teacher
        // query's id_teacher and shows t_fio. A NULL id_teacher leaves it empty, as the fourth
        // exported row shows.
        m_rows->addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"),
                               m_teachers.get(), QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        m_rows->addField(QStringLiteral("n_lk"), FieldType::Float);
        m_rows->addField(QStringLiteral("n_lb"), FieldType::Float);
        m_rows->addField(QStringLiteral("online"), FieldType::Float);
        m_rows->addField(QStringLiteral("Vedomost"), FieldType::Boolean);
        m_rows->addField(QStringLiteral("plan_fakt"), FieldType::Integer);
        m_rows->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
        // Recomputed per row as lectures plus labs plus online; the expected totals treat an empty
        // value as zero, e.g. 16 + 8 + NULL gives 24 in the export.
        m_rows->setCalcFields([](Query& q) {
            q.fieldByName(QStringLiteral("vsegoChasov"))
                .setAsFloat(q.fieldByName(QStringLiteral("n_lk")).asFloat() +
                            q.fieldByName(QStringLiteral("n_lb")).asFloat() +
                            q.fieldByName(QStringLiteral("online")).asFloat());
        });
        // Selects the rows of sheet 7 for group 100, which takes in the three rows inserted above.
        m_rows->setSql(QStringLiteral("Select * From plam Where id_educ_sh=7 AND id_group =100"));

        m_window = std::make_unique<QWidget>();
        m_window->resize(720, 420);
        // Parented to the window, which deletes it; m_grid only refers to it.
        m_grid = new DataGrid(m_window.get());
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setGeometry(0, 0, 720, 420);
        // Each addColumn returns the column, so width, title form, alignment and footer can be
        // chained. The teacher column's footer is fixed text, aligned right to sit next to the
        // sums.
        m_grid->addColumn(QStringLiteral("tfio"), QStringLiteral("ФИО"))
            .setWidth(245)
            .setFooter(GridColumn::Footer::Text, QStringLiteral("Всего:  "))
            .setFooterAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Three hour columns with the same settings: 22 pixels wide, vertical titles, centred,
        // footer summing the column. Added in this order they become Lectures, Labs and Online of
        // the enum.
        for (const auto& [name, title] :
             {std::pair{"n_lk", "Лекционные"}, std::pair{"n_lb", "Лабораторные"}, std::pair{"online", "Онлайн"}})
            m_grid->addColumn(QString::fromLatin1(name), QString::fromUtf8(title))
                .setWidth(22)
                .setVerticalTitle()
                .setAlignment(Qt::AlignCenter)
                .setFooter(GridColumn::Footer::Sum)
                .setFooterAlignment(Qt::AlignCenter);
        // The calculated total gets its own sum footer; its title keeps the leading space, which
        // titlesAndFooterLayout and the export both expect as it is.
        m_grid->addColumn(QStringLiteral("vsegoChasov"), QStringLiteral(" Всего часов"))
            .setWidth(27)
            .setVerticalTitle()
            .setBold()
            .setBackground(QColor(0xcc, 0xff, 0xcc))
            .setAlignment(Qt::AlignCenter)
            .setFooter(GridColumn::Footer::Sum)
            .setFooterAlignment(Qt::AlignCenter);
        // Shown as a check box, which readOnlySwitch toggles with one click.
        m_grid->addColumn(QStringLiteral("Vedomost"), QStringLiteral(" Ведомость"))
            .setWidth(24)
            .setVerticalTitle()
            .setCheckBox();
        // A read-only column with no footer, so its footer text is empty.
        m_grid->addColumn(QStringLiteral("plan_fakt"), QStringLiteral("План / факт"))
            .setWidth(70)
            .setReadOnly()
            .setAlignment(Qt::AlignCenter);
        // A column bound to no field: clicking its ✖ emits buttonClicked, its cells are not
        // editable and the export leaves it out.
        m_grid->addButtonColumn(QStringLiteral("Удалить запись"))
            .setWidth(30)
            .setVerticalTitle()
            .setButton(QStringLiteral("✖"));
        // Bound by name to gr_kons, which the query never declares; it still shows a title and
        // takes a place in the export, but has no data cells and is not found by field name.
        m_grid->addColumn(QStringLiteral("gr_kons"), QStringLiteral("Групповые")).setWidth(22); // not in the dataset
        // The query is attached before it is opened, so the grid sees the opening and the rows it
        // brings.
        m_grid->setQuery(m_rows.get());
        m_rows->open();
        m_window->show();
        // QTest keys and clicks reach the widgets reliably only once the window is active; the
        // view then takes focus so the first key press lands on it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        view()->setFocus();
    }
    void cleanup()
    {
        // The window goes first, taking the grid and any open editor with it, before the query the
        // grid shows. The lookup source, the connection and the database follow.
        m_window.reset();
        m_grid = nullptr;
        m_rows.reset();
        m_teachers.reset();
        m_connection.reset();
        m_db.reset();
    }

    void currentRowsFollowEachOther()
    {
        // The dataset cursor and the grid's current row move together in both directions: from the
        // dataset side, from a click and from a key.
        QCOMPARE(m_grid->currentRow(), 0);
        m_rows->setCurrentRow(3);
        QCOMPARE(m_grid->currentRow(), 3);
        QSignalSpy clicks(m_grid, &DataGrid::cellClicked);
        int rowSeenOnClick = -1;
        // Records the dataset row at the moment the signal fires, to prove the dataset has already
        // moved to the clicked row before listeners run.
        connect(m_grid, &DataGrid::cellClicked, this, [&] { rowSeenOnClick = m_rows->currentRow(); });
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(1, Labs));
        QCOMPARE(m_rows->currentRow(), 1);
        QCOMPARE(clicks.count(), 1);
        // The signal carries the clicked row and column.
        QCOMPARE(clicks.at(0), (QVariantList{1, int(Labs)}));
        QCOMPARE(rowSeenOnClick, 1);
        // Up from row 1 moves both the dataset and the grid to row 0.
        QTest::keyClick(view(), Qt::Key_Up);
        QCOMPARE(m_rows->currentRow(), 0);
    }

    // Typing into a cell, the footer following at once, and moving away posting the row.
    void typingAndPosting()
    {
        MessageRecorder messages;
        // Before editing, the lecture sum is 2 + 4.5 + 16 + 0 + 1 = 23.5, shown with a decimal
        // comma.
        QCOMPARE(m_grid->footerText(Lectures), QStringLiteral("23,5"));
        m_grid->setCurrentColumn(Lectures);
        // A space inside a number is not accepted, so Enter leaves this text in the editor.
        typeIntoCell(QStringLiteral("1 2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Refused at the cell: the editor stays open and nothing reached the dataset.
        QVERIFY(m_grid->isEditingCell());
        QCOMPARE(m_rows->state(), Query::State::Browse);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // Replacing the text in the same editor and pressing Enter writes 3.5 into row 0 and
        // leaves the dataset in edit state, not yet posted.
        editor->setText(QStringLiteral("3,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!m_grid->isEditingCell());
        QCOMPARE(m_rows->state(), Query::State::Edit);
        QCOMPARE(m_rows->value(0, field("n_lk")).toDouble(), 3.5);
        // The footer follows the unposted value at once: 23.5 − 2 + 3.5 = 25 for lectures and 41 +
        // 1.5 = 42.5 for the total.
        QCOMPARE(m_grid->footerText(Lectures), QStringLiteral("25"));
        QCOMPARE(m_grid->footerText(Total), QStringLiteral("42,5"));

        // Moving to another row posts row 0; the dataset is back in browse state, on row 1.
        QTest::keyClick(view(), Qt::Key_Down);
        QCOMPARE(m_rows->state(), Query::State::Browse);
        QCOMPARE(m_rows->currentRow(), 1);
        // A separate query reads the stored value. Row 0 is the first teacher-10 row by id_plam,
        // so its n_lk must now be 3.5.
        Query check(m_connection.get(), QStringLiteral("check"));
        check.setSql(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_teacher = 10 AND id_educ_sh = 7 ORDER BY id_plam"));
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("n_lk")).asFloat(), 3.5);
        // No message box appeared anywhere along the way.
        QVERIFY(messages.boxes().isEmpty());
    }

    // A post the server rejects keeps the grid on the row, in edit state, with the user's values.
    void rejectedPostKeepsTheRow()
    {
        MessageRecorder messages;
        // Row 0 has no labs value; 7 is typed and written to the dataset but not posted.
        m_grid->setCurrentColumn(Labs);
        typeIntoCell(QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_rows->state(), Query::State::Edit);
        // Another user changes the same row meanwhile.
        m_db->exec(QStringLiteral("UPDATE PLAM SET n_lb = 9 WHERE id_plam = %1")
                       .arg(m_rows->value(0, field("id_plam")).toInt()));

        // Down tries to post. The failure must be reported once, with the table name as caption
        // and an error icon.
        QTest::keyClick(view(), Qt::Key_Down);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.boxes().at(0).caption, QStringLiteral("PLAM"));
        QCOMPARE(messages.boxes().at(0).icon, Messages::Icon::Error);
        QVERIFY2(messages.boxes().at(0).text.contains(
                     QStringLiteral("Не удалось сохранить запись: её изменил или удалил другой пользователь.")),
                 qPrintable(messages.boxes().at(0).text));
        // The other user's value stays in the database.
        QCOMPARE(m_db->owner()
                     .execute(QStringLiteral("SELECT n_lb FROM PLAM WHERE id_plam = %1")
                                  .arg(m_rows->value(0, field("id_plam")).toInt()))
                     .at(0, 0)
                     .toDouble(),
                 9.0);
        // After the failure the grid stays on row 0 and the edited cell stays selected. The
        // dataset keeps the user's 7, so the labs sum is 12.5 + 7 = 19.5.
        QCOMPARE(m_rows->currentRow(), 0);
        QCOMPARE(m_grid->currentRow(), 0);
        QVERIFY(view()->selectionModel()->isSelected(view()->model()->index(0, Labs)));
        QCOMPARE(m_rows->state(), Query::State::Edit);
        QCOMPARE(m_rows->value(0, field("n_lb")).toDouble(), 7.0);
        QCOMPARE(m_grid->footerText(Labs), QStringLiteral("19,5"));

        // A click elsewhere fails the same way and clicks nothing.
        QSignalSpy clicks(m_grid, &DataGrid::cellClicked);
        QSignalSpy buttons(m_grid, &DataGrid::buttonClicked);
        // A click on another row's Delete button also tries to post first. It fails again and
        // gives a second message, and neither the click signal nor the button signal is emitted.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(2, Delete));
        QCOMPARE(messages.count(), 2);
        QCOMPARE(m_grid->currentRow(), 0);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(buttons.count(), 0);
        QCOMPARE(m_rows->value(0, field("n_lb")).toDouble(), 7.0);
    }

    // Hours in a 22-pixel column are never elided: a value too wide is drawn in a smaller font that
    // fits the cell, and its tooltip shows it whole; a value that fits keeps the font, no tooltip.
    void narrowCellsShrinkRatherThanElide_data()
    {
        // Each row gives a lecture value, its text as the grid shows it, and whether that text
        // needs a smaller font at the column's width.
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("shrunk");
        // Values with two decimals need more than 22 pixels at the view's font; a single digit
        // does not.
        QTest::newRow("quarter hours") << 5.75 << "5,75" << true;
        QTest::newRow("tens with a quarter") << 72.25 << "72,25" << true;
        QTest::newRow("hundreds with a quarter") << 123.25 << "123,25" << true;
        QTest::newRow("one digit") << 1.0 << "1" << false;
    }
    void narrowCellsShrinkRatherThanElide()
    {
        QFETCH(double, hours);
        QFETCH(QString, shown);
        QFETCH(bool, shrunk);
        // Turned off so the column keeps its set 22 pixels; with fitting on, widths stretch to
        // fill the grid.
        m_grid->setFitColumnWidths(false);
        QCOMPARE(view()->columnWidth(Lectures), 22);
        // Edit state without a post; the cancel at the end drops the change to row 0.
        m_rows->edit();
        m_rows->fieldByName(QStringLiteral("n_lk")).setAsFloat(hours);
        const QModelIndex cell = view()->model()->index(0, Lectures);
        // The model shows the value with a decimal comma, e.g. 5.75 as "5,75".
        QCOMPARE(cell.data().toString(), shown);

        const QFont font = view()->font();
        // Uses the same font-fitting routine the grid draws with, leaving two pixels of cell
        // margin. The result must fit, be smaller exactly when the data row says so, and never go
        // below the minimum size.
        const QFont drawn = FitText::fontToFit(font, shown, view()->columnWidth(Lectures) - 2);
        QVERIFY(FitText::fits(drawn, shown, view()->columnWidth(Lectures) - 2));
        QCOMPARE(drawn.pointSizeF() < font.pointSizeF(), shrunk);
        QVERIFY(drawn.pointSizeF() >= FitText::kMinimumPointSize);

        // Hiding any earlier tooltip and waiting until it is gone keeps a stale tooltip from
        // passing the visibility check.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint at = view()->visualRect(cell).center();
        // A tooltip event sent straight to the viewport, as Qt sends one when the mouse rests
        // there. A tooltip appears only for shrunk text, and it then holds the whole value.
        QHelpEvent help(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view()->viewport(), &help);
        QCOMPARE(QToolTip::isVisible(), shrunk);
        if (shrunk)
            QCOMPARE(QToolTip::text(), shown);

        // The footer's sum below it: a tooltip exactly when it is drawn smaller.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // The footer's sum under the same column gets the same tooltip treatment, checked after
        // the cell tooltip is hidden.
        GridFooter* footer = m_grid->footer();
        const QString sum = m_grid->footerText(Lectures);
        const QPoint inFooter = footer->cellRect(Lectures).center();
        QHelpEvent footerHelp(QEvent::ToolTip, inFooter, footer->mapToGlobal(inFooter));
        QCoreApplication::sendEvent(footer, &footerHelp);
        // Here the footer is allowed eight pixels of margin, so whether the sum shrinks is worked
        // out from its own text, not taken from the data row. The sum moves with the edit, e.g.
        // 23.5 − 2 + 5.75 = 27.25.
        const bool sumShrunk = !FitText::fits(footer->font(), sum, view()->columnWidth(Lectures) - 8);
        QCOMPARE(QToolTip::isVisible(), sumShrunk);
        if (sumShrunk)
            QCOMPARE(QToolTip::text(), sum);
        // Drops the unposted edit from row 0.
        m_rows->cancel();
    }

    // Text a cell cannot take stays in its editor, with the hint, whatever would end the editing;
    // Escape undoes it.
    void refusedTextStaysInTheEditor_data()
    {
        // Each row names a way of leaving the cell; every one must be refused while the editor
        // holds text the column cannot take.
        QTest::addColumn<QString>("leaving");
        QTest::newRow("click on another cell") << "cell";
        QTest::newRow("click on a record number") << "record number";
        QTest::newRow("click on a title") << "title";
        QTest::newRow("Down") << "down";
        QTest::newRow("Tab") << "tab";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("focus to another box") << "focus";
    }
    void refusedTextStaysInTheEditor()
    {
        QFETCH(QString, leaving);
        MessageRecorder messages;
        // A second input box in the same window, the target for the focus case; the window owns
        // and deletes it.
        auto* other = new QLineEdit(m_window.get());
        other->setGeometry(0, 400, 100, 20);
        other->show();
        // The test reads the row from the signal's first argument and the hint from its third.
        QSignalSpy refused(m_grid, &DataGrid::inputRefused);
        // Kept to show that neither the dataset value nor the shown text changes, even after
        // Escape.
        const QVariant before = m_rows->value(0, field("n_lk"));
        const QString shownBefore = view()->model()->index(0, Lectures).data().toString();
        m_grid->setCurrentColumn(Lectures);
        // A letter in a number is refused, whatever ends the editing.
        typeIntoCell(QStringLiteral("1x"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);

        // Clicks go to the cell viewport or to a header's own viewport, at points inside row 2 or
        // the Labs column; keys go to the editor itself.
        if (leaving == QLatin1String("cell"))
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(2, Labs));
        else if (leaving == QLatin1String("record number"))
            QTest::mouseClick(view()->verticalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(5, view()->rowViewportPosition(2) + 5));
        else if (leaving == QLatin1String("title"))
            QTest::mouseClick(view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(view()->columnViewportPosition(Labs) + 5, 5));
        else if (leaving == QLatin1String("down"))
            QTest::keyClick(editor, Qt::Key_Down);
        else if (leaving == QLatin1String("tab"))
            QTest::keyClick(editor, Qt::Key_Tab);
        else if (leaving == QLatin1String("enter"))
            QTest::keyClick(editor, Qt::Key_Return);
        else
            other->setFocus();

        QVERIFY(m_grid->isEditingCell());
        QCOMPARE(editor->text(), QStringLiteral("1x"));
        // At least one refusal, not exactly one; the last must name row 0, and its hint must also
        // be the editor's tooltip.
        QVERIFY(refused.count() >= 1);
        QCOMPARE(refused.last().at(0).toInt(), 0);
        QVERIFY(refused.last().at(2).toString().contains(QStringLiteral("запятой")));
        QCOMPARE(editor->toolTip(), refused.last().at(2).toString());
        // After a click the hint is on screen, not hidden by the button's release.
        if (leaving == QLatin1String("cell") || leaving == QLatin1String("record number") ||
            leaving == QLatin1String("title")) {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), editor->toolTip());
        }
        // Nothing was written: the dataset stays on row 0 in browse state with the old value, and
        // no message box appears, the hint being the only feedback.
        QCOMPARE(m_rows->currentRow(), 0);
        QCOMPARE(m_rows->state(), Query::State::Browse);
        QCOMPARE(m_rows->value(0, field("n_lk")), before);
        QVERIFY(messages.boxes().isEmpty());

        // Escape undoes the text; the value is as it was.
        editor->setFocus();
        // Focus is given back to the editor first because the focus case moved it to the other
        // box. Escape then closes the editor without writing anything.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!m_grid->isEditingCell());
        QCOMPARE(m_rows->state(), Query::State::Browse);
        QCOMPARE(m_rows->value(0, field("n_lk")), before);
        QCOMPARE(view()->model()->index(0, Lectures).data().toString(), shownBefore);
    }

    // A window closed or destroyed while a cell editor is open says nothing on the console.
    void closingWithAnOpenEditorIsQuiet_data()
    {
        // Valid and refused text, each with the window either closed or deleted outright.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("valid text, window closed") << "3,5" << false;
        QTest::newRow("valid text, window destroyed") << "3,5" << true;
        QTest::newRow("refused text, window closed") << "1x" << false;
        QTest::newRow("refused text, window destroyed") << "1x" << true;
    }
    void closingWithAnOpenEditorIsQuiet()
    {
        QFETCH(QString, typed);
        QFETCH(bool, destroy);
        // Any warning matching this pattern fails the test, including warnings raised while the
        // queued events are flushed below.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        m_grid->setCurrentColumn(Lectures);
        typeIntoCell(typed);
        QVERIFY(m_grid->isEditingCell());
        // Deleting the window deletes the grid, so m_grid is cleared and cleanup only meets empty
        // pointers for them.
        if (destroy) {
            m_window.reset();
            m_grid = nullptr;
        } else {
            m_window->close();
        }
        // Queued events are delivered now, inside the test function, so any warning they produce
        // is caught by the check above.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Typing at once after a click on the current cell (which opens its editor after a delay)
    // keeps every key, and Enter writes the value and closes the one editor, without warnings
    // about an editor that is not the view's.
    void typingRightAfterAClickOnTheCurrentCell()
    {
        // The same warning check as above, for a single editor being opened twice.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        m_grid->setCurrentColumn(Lectures);
        // The clicked cell is already current, so by the comment above its editor opens only after
        // a delay.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, Lectures));
        // Each key goes where the keyboard focus is, as a user's does.
        for (const QChar c : QStringLiteral("12.5"))
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        // Enter writes the value; typed with a dot, it must come back shown as 12,5. Sending each
        // key to the focus widget of that moment means keys pressed before the editor opens go to
        // the view and must not be lost.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Waiting past the double-click interval lets any delayed editor opening fire; no editor
        // may be open afterwards.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(!m_grid->isEditingCell());
        QCOMPARE(m_rows->currentRow(), 0);
        QCOMPARE(view()->model()->index(0, Lectures).data().toString(), QStringLiteral("12,5"));
    }

    void buttonColumn()
    {
        // The handler reads the dataset row as the signal fires, which shows the dataset is
        // already on row 2 before handlers run.
        QSignalSpy buttons(m_grid, &DataGrid::buttonClicked);
        int rowSeenByHandler = -1;
        connect(m_grid, &DataGrid::buttonClicked, this, [&] { rowSeenByHandler = m_rows->currentRow(); });
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(2, Delete));
        QCOMPARE(buttons.count(), 1);
        QCOMPARE(buttons.at(0), (QVariantList{2, int(Delete)}));
        QCOMPARE(rowSeenByHandler, 2);
        // The button cell is not editable, so a click only presses the button.
        QVERIFY(!(view()->model()->flags(view()->model()->index(2, Delete)) & Qt::ItemIsEditable));
        // An empty name finds no column, even though the button column is bound to no field.
        QCOMPARE(FindColumnByFieldName(m_grid, QString()), nullptr);
    }

    // Windows swallow keys through the hook; the grid itself never appends a row.
    void keyHook()
    {
        QList<int> seen;
        // The hook sees each key before the grid, and returning true means the key is handled.
        // Control is left out of the record because a key click with a modifier also sends the
        // Control key itself.
        m_grid->setKeyDownHook([&](QKeyEvent* event) {
            if (event->key() != Qt::Key_Control)
                seen << event->key();
            if ((event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) ||
                event->key() == Qt::Key_Insert)
                return true;
            // Down is handled by the hook moving the dataset itself. On the last row next() does
            // not move, and the grid adds no row either.
            if (event->key() == Qt::Key_Down) {
                m_rows->next();
                return true;
            }
            return false;
        });
        m_rows->setCurrentRow(3);
        QTest::keyClick(view(), Qt::Key_Down);
        // From row 3 the hook's next() reaches row 4, the last of five.
        QCOMPARE(m_grid->currentRow(), 4);
        QTest::keyClick(view(), Qt::Key_Down); // the last row: nothing moves, nothing is added
        QTest::keyClick(view(), Qt::Key_Insert);
        QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
        // Insert and Ctrl+Delete were swallowed, so the row count stays 5.
        QCOMPARE(m_rows->rowCount(), 5);
        QCOMPARE(m_grid->currentRow(), 4);
        // The hook saw each key once, in the order pressed.
        QCOMPARE(seen, (QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Insert, Qt::Key_Delete}));

        // Down while a cell is being edited: the typed value is in the dataset before the hook moves.
        m_rows->setCurrentRow(1);
        m_grid->setCurrentColumn(Online);
        typeIntoCell(QStringLiteral("4"));
        QVERIFY(m_grid->isEditingCell());
        // Down goes to the editor; the grid writes and posts the typed 4 before the hook's next()
        // moves to row 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(m_rows->currentRow(), 2);
        QCOMPARE(m_rows->value(1, field("online")).toDouble(), 4.0);
        QCOMPARE(m_rows->state(), Query::State::Browse);
    }

    void readOnlySwitch()
    {
        m_grid->setCurrentColumn(Lectures);
        // Read-only over the whole grid: a key opens no editor, and a click on the check box
        // leaves the value alone.
        m_grid->setReadOnly(true);
        QTest::keyClicks(view(), QStringLiteral("5"));
        QVERIFY(!m_grid->isEditingCell());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, Sheet));
        // Row 0's sheet flag starts true, and the read-only click left it so.
        QCOMPARE(m_rows->value(0, field("Vedomost")).toBool(), true);
        QCOMPARE(m_rows->state(), Query::State::Browse);
        m_grid->setReadOnly(false);
        // Writable again, one click flips the flag to false and puts the dataset in edit state,
        // unposted.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, Sheet));
        QCOMPARE(m_rows->value(0, field("Vedomost")).toBool(), false);
        QCOMPARE(m_rows->state(), Query::State::Edit);
    }

    void findColumnByFieldName_data()
    {
        // Each name with the column expected, or -1 for none.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::newRow("exact") << QStringLiteral("n_lk") << int(Lectures);
        // Matching ignores case.
        QTest::newRow("other case") << QStringLiteral("N_LK") << int(Lectures);
        QTest::newRow("mixed case") << QStringLiteral("vedomost") << int(Sheet);
        // A lookup field is found by its own name.
        QTest::newRow("lookup field") << QStringLiteral("TFIO") << int(Teacher);
        // Declared fields with no column, columns bound to names the query lacks, the button
        // column's empty name and a column title all find nothing.
        QTest::newRow("field without a column") << QStringLiteral("id_teacher") << -1;
        QTest::newRow("column without a bound field") << QStringLiteral("gr_kons") << -1;
        QTest::newRow("button column's empty name") << QString() << -1;
        QTest::newRow("button column's title") << QStringLiteral("Удалить запись") << -1;
    }
    void findColumnByFieldName()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        // Found alike while the dataset is closed (its declared fields) and open.
        for (bool open : {false, true}) {
            // Closed first, then open, so the search must work from the declared fields and from
            // the open dataset alike.
            open ? m_rows->open() : m_rows->close();
            GridColumn* found = FindColumnByFieldName(m_grid, name);
            QCOMPARE(found ? found->index() : -1, column);
        }
    }

    void findColumnRenamesAndHides()
    {
        // A second column for n_lk is added after all the others; the search still returns the
        // first, at Lectures.
        m_grid->addColumn(QStringLiteral("n_lk"), QStringLiteral("Второй")); // the first one wins
        QCOMPARE(FindColumnByFieldName(m_grid, QStringLiteral("N_LK"))->index(), int(Lectures));
        // The column found controls its header: a new title shows at once in the model's header
        // data.
        FindColumnByFieldName(m_grid, QStringLiteral("n_lb"))->setTitle(QStringLiteral("Лаб. работы"));
        QCOMPARE(view()->model()->headerData(Labs, Qt::Horizontal).toString(), QStringLiteral("Лаб. работы"));
        // Hiding through the column hides the view's column and empties its footer cell.
        FindColumnByFieldName(m_grid, QStringLiteral("online"))->setVisible(false);
        QVERIFY(view()->isColumnHidden(Online));
        QVERIFY(m_grid->footer()->cellRect(Online).isEmpty());
    }

    void findDialog()
    {
        // The search runs in the current column.
        m_grid->setCurrentColumn(Teacher);
        // Ctrl+F opens the grid's find dialog as a child of the grid.
        QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
        GridFindDialog* dialog = m_grid->findChild<GridFindDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The case differs from the stored names, so matching ignores case.
        dialog->textEdit()->setText(QStringLiteral("иВАНОВ"));
        QVERIFY(dialog->findNext());
        // The search starts after the current row 0 and finds row 4; the next search wraps around
        // to row 0.
        QCOMPARE(m_rows->currentRow(), 4); // after the current row first
        QVERIFY(dialog->findNext());
        QCOMPARE(m_rows->currentRow(), 0); // then round to the top
        dialog->textEdit()->setText(QStringLiteral("Никто"));
        // A name with no match returns false and leaves the row and column as they were.
        QVERIFY(!dialog->findNext());
        QCOMPARE(m_rows->currentRow(), 0);
        QCOMPARE(m_grid->currentColumn(), int(Teacher));
    }

    // Vertical titles fit the title row; the footer lines up with the columns while they are
    // resized, moved and scrolled. The picture is left for a look at /tmp/plam_data_grid.png.
    void titlesAndFooterLayout()
    {
        QHeaderView* header = view()->horizontalHeader();
        const QFontMetrics metrics(header->font());
        // Vertical titles set the title row's height: at least the widest vertical title's text
        // width plus 4, and less than that width plus 30.
        QVERIFY(header->height() >= metrics.horizontalAdvance(QStringLiteral("Лабораторные")) + 4);
        QVERIFY(header->height() < metrics.horizontalAdvance(QStringLiteral("Лабораторные")) + 30);
        // The title keeps its leading space.
        QCOMPARE(header->model()->headerData(Total, Qt::Horizontal).toString(), QStringLiteral(" Всего часов"));
        QVERIFY(m_grid->column(Total)->hasVerticalTitle());
        QVERIFY(!m_grid->column(Teacher)->hasVerticalTitle());

        // Widths fit the grid: the visible columns fill the rows' width exactly.
        int total = 0;
        // Sums the widths of the visible sections only.
        for (int c = 0; c < header->count(); ++c)
            total += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
        // With fitting on, the sum equals the viewport width exactly, and the wide teacher column
        // gets more than eight times a narrow hour column.
        QCOMPARE(total, view()->viewport()->width());
        QVERIFY(header->sectionSize(Teacher) > 8 * header->sectionSize(Lectures));
        // Footer texts: the fixed text as set, the online sum 3 + 0 + 0 + 1 + 1 = 5, and empty for
        // the column with no footer.
        QCOMPARE(m_grid->footerText(Teacher), QStringLiteral("Всего:  "));
        QCOMPARE(m_grid->footerText(Online), QStringLiteral("5"));
        QCOMPARE(m_grid->footerText(PlanFact), QString());

        // Saves a picture of the grid in the temporary directory; only the save's success is
        // checked.
        const QString path = QDir::temp().filePath(QStringLiteral("plam_data_grid.png"));
        QVERIFY(m_grid->grab().save(path));

        // Each footer cell spans exactly its column's visible part.
        const auto aligned = [&] {
            // The lambda checks every logical column. Hidden columns and columns scrolled fully
            // out must have an empty footer cell, and every other footer cell must span exactly
            // the part of its column inside the viewport.
            GridFooter* footer = m_grid->footer();
            // Footer and view positions are mapped into grid coordinates so they can be compared;
            // right edges are inclusive, hence the -1.
            const int viewportLeft = view()->viewport()->mapTo(m_grid, QPoint()).x();
            const int viewportRight = viewportLeft + view()->viewport()->width() - 1;
            int checked = 0;
            for (int c = 0; c < header->count(); ++c) {
                const QRect cell = footer->cellRect(c);
                const int left = viewportLeft + view()->columnViewportPosition(c);
                const int right = left + view()->columnWidth(c) - 1;
                // The column is hidden, or lies wholly left or right of the viewport.
                if (view()->isColumnHidden(c) || right < viewportLeft || left > viewportRight) {
                    if (!cell.isEmpty())
                        return false;
                    continue;
                }
                const int cellLeft = footer->mapTo(m_grid, cell.topLeft()).x();
                // Partly visible columns are clipped to the viewport on both sides.
                if (cellLeft != qMax(left, viewportLeft) || cellLeft + cell.width() - 1 != qMin(right, viewportRight))
                    return false;
                ++checked;
            }
            // Fails if no column was checked, so an empty layout cannot pass.
            return checked > 0;
        };
        QVERIFY(aligned());
        // Moves Online to visual position 1, beside the teacher column; footer cells must follow
        // the visual order.
        header->moveSection(header->visualIndex(Online), 1);
        QVERIFY(aligned());
        // With fitting off, a 900-pixel teacher column overflows the viewport; QTRY_VERIFY waits
        // for the scroll bar's range to appear before scrolling.
        m_grid->setFitColumnWidths(false);
        m_grid->column(Teacher)->setWidth(900);
        QTRY_VERIFY(view()->horizontalScrollBar()->maximum() > 0);
        view()->horizontalScrollBar()->setValue(200);
        QVERIFY(aligned());
        // Scrolled by 200, the teacher column is partly hidden, so its footer cell is narrower
        // than the column.
        QVERIFY(m_grid->footer()->cellRect(Teacher).width() < 900);
        QVERIFY(m_grid->grab().save(QDir::temp().filePath(QStringLiteral("plam_data_grid_scrolled.png"))));
    }

    // The record-number column is as wide as the longest number and grows with the digits;
    // a title renamed after showing changes the title row's width hint.
    void recordNumbersAndTitleChanges()
    {
        QHeaderView* numbers = view()->verticalHeader();
        // Width of the record-number column with five rows.
        const int fewRows = numbers->sizeHint().width();
        const int rowsBefore = m_rows->rowCount();
        const double lecturesBefore = QLocale(QLocale::Russian).toDouble(m_grid->footerText(Lectures));
        QVERIFY(rowsBefore < 10);
        // A recursive query inserts 120 rows of one lecture hour each for the same sheet and
        // group, so they join the dataset when it is reopened.
        m_db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                                  "INSERT INTO PLAM (id_educ_sh, id_group, n_lk) SELECT 7, 100, 1 FROM n"));
        // Reopening reads the new rows; 5 + 120 = 125 rows then need three digits.
        m_rows->close();
        m_rows->open();
        QCOMPARE(m_rows->rowCount(), rowsBefore + 120);
        const QFontMetrics metrics(numbers->font());
        // The number column is at least as wide as the largest number's text, and wider than with
        // one digit.
        QVERIFY(numbers->sizeHint().width() >= metrics.horizontalAdvance(QString::number(m_rows->rowCount())));
        QVERIFY(numbers->sizeHint().width() > fewRows);
        // The sum is read back with the Russian locale because it is shown with a decimal comma:
        // 23.5 + 120 = 143.5.
        QCOMPARE(QLocale(QLocale::Russian).toDouble(m_grid->footerText(Lectures)), lecturesBefore + 120);

        QHeaderView* titles = view()->horizontalHeader();
        const int before = titles->sizeHint().height();
        // A longer vertical title needs more height, so the title row's height hint grows.
        m_grid->column(Lectures)->setTitle(QStringLiteral("Лекционные занятия по расписанию"));
        QVERIFY(titles->sizeHint().height() > before);
    }

    // Export: the visible columns in on-screen order with their titles, the rows and the footer;
    // numbers as numbers, check boxes as Да/Нет, button columns left out, the title row frozen.
    void exportWritesWhatTheGridShows()
    {
        // Hidden columns stay out of the file.
        m_grid->column(Online)->setVisible(false);
        // moveSection takes visual indexes; with no moves yet they equal the enum values, so Labs
        // takes Lectures' place.
        view()->horizontalHeader()->moveSection(Labs, Lectures); // Лабораторные before Лекционные
        QTemporaryDir dir;
        // A file name with non-ASCII letters.
        const QString path = dir.filePath(QStringLiteral("нагрузка.xlsx"));
        QVERIFY(m_grid->exportTo(path));

        // Maps cell references such as "A1" to their text.
        const QMap<QString, QString> cells = XlsxReader::cellsOf(path);
        const QStringList header{QStringLiteral("ФИО"),        QStringLiteral("Лабораторные"),
                                 QStringLiteral("Лекционные"), QStringLiteral(" Всего часов"),
                                 QStringLiteral(" Ведомость"), QStringLiteral("План / факт"),
                                 QStringLiteral("Групповые")};
        // The seven exported columns map to letters A to G, with the titles in row 1.
        const QString columns = QStringLiteral("ABCDEFG");
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(cells.value(columns[c] + QStringLiteral("1")), header[c]);
        // Column H would hold the button column.
        QVERIFY(!cells.contains(QStringLiteral("H1"))); // the button column stays out
        // Rows in dataset order (the shared fixture's two, then this test's three); empty numbers
        // stay empty cells.
        const QList<QStringList> rows{{QStringLiteral("Иванов И.И."), QString(), QStringLiteral("2"),
                                       QStringLiteral("5"), QStringLiteral("Да"), QStringLiteral("0")},
                                      {QStringLiteral("Петров П.П."), QStringLiteral("1"), QStringLiteral("4.5"),
                                       QStringLiteral("5.5"), QStringLiteral("Нет"), QStringLiteral("1")},
                                      {QStringLiteral("Сидорова А.Б."), QStringLiteral("8"), QStringLiteral("16"),
                                       QStringLiteral("24"), QStringLiteral("Нет"), QStringLiteral("0")},
                                      {QString(), QStringLiteral("2.5"), QString(), QStringLiteral("3.5"),
                                       QStringLiteral("Нет"), QStringLiteral("1")},
                                      {QStringLiteral("Иванов И.И."), QStringLiteral("1"), QStringLiteral("1"),
                                       QStringLiteral("3"), QStringLiteral("Да"), QStringLiteral("1")}};
        // Data rows start at row 2. A missing cell reads as "(none)", so an empty expected value
        // checks that the cell is absent, not merely empty. The unbound column G gets
        // rows[r].value(6), an empty string, so it must have no cells.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < header.size(); ++c) {
                const QString at = columns[c] + QString::number(r + 2);
                const QString expected = rows[r].value(c); // the unbound column: no cells
                QCOMPARE(cells.value(at, QStringLiteral("(none)")),
                         expected.isEmpty() ? QStringLiteral("(none)") : expected);
            }
        // The footer row: the text and the sums.
        QCOMPARE(cells.value(QStringLiteral("A7")), QStringLiteral("Всего:"));
        // Footer row 7 follows the title row and five data rows. The fixed text is written without
        // its trailing spaces, and sums use a decimal point: labs 12.5, lectures 23.5, total 41.
        // The sheet column has no footer, so E7 is absent.
        QCOMPARE(cells.value(QStringLiteral("B7")), QStringLiteral("12.5"));
        QCOMPARE(cells.value(QStringLiteral("C7")), QStringLiteral("23.5"));
        QCOMPARE(cells.value(QStringLiteral("D7")), QStringLiteral("41"));
        QVERIFY(!cells.contains(QStringLiteral("E7")));
        // In the raw sheet XML, B4 holds the labs of dataset row 2 and must be a styled numeric
        // value 8, and a frozen pane must split after the first row.
        const QString sheet = XlsxReader::part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B4\" s=\"\\d+\"><v>8</v>"))));
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"1\" topLeftCell=\"A2\"")));
    }

    // Ctrl+Shift+E and the context menu offer the export; the file dialog's Cancel writes nothing.
    void exportFromKeyAndMenu()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("сводка.xlsx"));
        m_window->setWindowTitle(QStringLiteral("Нагрузка: кафедра/год"));
        QString offered;
        bool accept = false;
        // The file dialog is modal, so the test answers it from a 20-millisecond timer that keeps
        // running inside the dialog's event loop.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            // Found by object name among the grid's children; until it is visible the timer does
            // nothing.
            auto* dialog = m_grid->findChild<QFileDialog*>(QStringLiteral("exportDialog"));
            if (!dialog || !dialog->isVisible())
                return;
            // The name offered before any answer, for checking the default file name.
            offered = dialog->selectedFiles().value(0);
            if (accept) {
                // What the user types into the name box; selectFile() leaves a focused box alone.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    dialog->reject(); // the check below then fails on the missing file
                    return;
                }
                name->setText(path);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Save button
            } else {
                dialog->reject();
            }
        });
        answer.start();

        QTest::keyClick(view(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        // The default name comes from the window title, with ':' and '/' each turned into '_' and
        // .xlsx appended.
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("Нагрузка_ кафедра_год.xlsx"));
        // Cancel writes nothing into the directory, not even a hidden file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Emitting the view's signal opens the grid's context menu at that cell; the menu holds
        // just the export action.
        Q_EMIT view()->customContextMenuRequested(cellCenter(0, Labs));
        QVERIFY(m_grid->contextMenu()->isVisible());
        QCOMPARE(m_grid->contextMenu()->actions(), QList<QAction*>{m_grid->exportAction()});
        QCOMPARE(m_grid->exportAction()->text(), QStringLiteral("Экспорт в Excel…"));
        m_grid->contextMenu()->hide();
        accept = true;
        // Now the timer types the path and accepts, so the file exists and its first title cell is
        // the teacher column's title.
        m_grid->exportAction()->trigger();
        QVERIFY(QFile::exists(path));
        QCOMPARE(XlsxReader::cellsOf(path).value(QStringLiteral("A1")), QStringLiteral("ФИО"));

        // A hook that shows its own menu keeps the grid's menu away.
        m_grid->setContextMenuHook([](const QPoint&) { return true; });
        // With a hook that returns true, the grid shows no menu of its own.
        Q_EMIT view()->customContextMenuRequested(cellCenter(0, Labs));
        QVERIFY(!m_grid->contextMenu()->isVisible());
    }

    void exportToUnwritablePath()
    {
        MessageRecorder messages;
        QTemporaryDir dir;
        // The subfolder in the path does not exist, so writing fails and exportTo returns false.
        QVERIFY(!m_grid->exportTo(dir.filePath(QStringLiteral("нет/отчет.xlsx"))));
        // One error box is shown, and no file or folder is left behind in the directory.
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.boxes()[0].text.startsWith(QStringLiteral("Не удалось сохранить книгу Excel «")),
                 qPrintable(messages.boxes()[0].text));
        QCOMPARE(messages.boxes()[0].icon, Messages::Icon::Error);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

// QTEST_MAIN supplies main and creates the application object that the widgets need.
QTEST_MAIN(TestDataGrid)
#include "test_data_grid.moc"
