/*
 * Drives the fixed-discipline load window (TForm1) through its grid and buttons, one scenario per
 * slot, and checks the results in three places: the load query DM->ADOQ_PLAM, the statement log,
 * and the recorded message boxes. Each test first builds a LoadFixture::Environment, with the
 * argument choosing the signed-in user. It then creates the form and picks combo entries with
 * ChainWalk path strings before acting through clicks, keys, button slots or the grid model's
 * setData. The log is cleared after that setup, so later log comparisons see only the statements
 * the action sent. Database state is read back with scalar queries, which see only what was
 * posted, while value() reads the query's row buffer and so also sees unposted edits.
 */
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "fixed_load/load_window.h"
#include "load_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The load grid of the fixed-discipline load window and its commands: columns and their
// settings, the read-only rule, keys, adding, saving, reloading, closing and deleting rows.
class TestLoadRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoadFixture::Environment> m_env;
    // A QPointer, so it becomes null when the window frees itself (on close or deferred deletion),
    // and cleanup's delete then does nothing.
    QPointer<TForm1> m_form;

    // Helpers bound to this test's form; the paths are comma-separated number=value pairs, one
    // combo choice each, applied in the order written.
    LookupCombo* combo(int component) const { return ChainWalk::combo(m_form, component); }
    static void closePopup() { ChainWalk::closePopup(); }
    void walk(const QString& path) { ChainWalk::walk(m_form, path); }
    // The window of the single-department user, walked down to a group of line 500.
    void openGroup(int group = 1000)
    {
        // A fresh environment per call, so data changed by one test never reaches the next.
        m_env = std::make_unique<LoadFixture::Environment>(1);
        m_form = new TForm1;
        // The window is shown at a fixed 1200x700 so the cells have real on-screen rectangles for
        // cellCenter and the mouse clicks.
        QVERIFY(ChainWalk::openWindow(m_form, Form1, 1200, 700));
        walk(QStringLiteral("5=1,6=100,7=%1").arg(group));
        QVERIFY(rows()->isOpen());
        // Clearing here leaves the log empty before the test acts, so an empty log later means the
        // action sent no statement.
        m_env->log->clear();
    }
    Query* rows() const { return DM->ADOQ_PLAM; }
    QTableView* view() const { return m_form->DBGridEh1->view(); }
    // Maps a field name to the grid column index through the form, since the column order is
    // defined by plam_elements and not by the query.
    int column(const char* field) const { return m_form->columnOfField(QString::fromLatin1(field)); }
    QPoint cellCenter(int row, int column) const
    {
        // The centre of the cell in viewport coordinates, which is what QTest::mouseClick on
        // view()->viewport() expects; it is only meaningful once the window is laid out.
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    double value(int row, const char* field) const
    {
        // Reads the query's row buffer, so it sees a value typed into an unposted edit; use
        // count() or m_env->scalar to see what reached the table.
        return rows()->value(row, rows()->fieldIndex(QString::fromLatin1(field))).toDouble();
    }
    int count(const QString& where) const
    {
        // The condition is appended to the statement as it is, with no quoting.
        return m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE ") + where).toInt();
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    // The form is deleted while the environment it was built on still exists; only then is the
    // environment released.
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    // One data row per grid column, tagged with its 1-based position; columns() takes that number
    // from the tag, so a tag and its column's place must change together.
    void columns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("footer");
        QTest::addColumn<int>("width");
        const int none = int(GridColumn::Footer::None);
        const int sum = int(GridColumn::Footer::Sum);
        const struct
        {
            const char* field;
            const char* title;
            int footer;
        } hours[] = {
            // n_lk and irs are renamed by plam_elements (irs written there in capitals).
            {"n_lk", "Лекции", sum},
            {"n_lb", "Лабораторные", sum},
            {"n_pr", "Практические", sum},
            {"n_sem", "Семинарские", sum},
            {"prov_reyt", "Прием зачета", sum},
            {"irs", "НИРС", sum},
            {"manual_kp", "Курсовая работа", sum},
            {"ind_zan", "Индивид. занятия", sum},
            {"recenth_kr", "Рецензирование КР", none},
            {"rukov_uch_pr", "Учебная практика", sum},
            {"rukov_pr_pr", "Производ. практика", sum},
            {"rukov_pd_pr", "Пред дипл. практика", sum},
            {"rucov", "Руководство ДП/ДР", sum},
            {"konsul_dl", "Консультации ДП/ДР", sum},
            {"recenth", "Рецензирование ДП/ДР", sum},
            {"uchastie_v_gak", "Участие в ГАК и ГЭК", sum},
            {"groupKonsult", "Групповые консультации", sum},
            {"indivKonsult", "Индивид. консультации", sum},
            {"srsPriemKontrol", "СРС приём и контроль", sum},
            {"online", "Онлайн", sum},
            {"offline", "Офлайн", sum},
            {"interactive", "Интерактивные", sum},
            {"prochie", "Прочие", sum},
            {"rec_ruk_kontrrab", "Рецен. и контр. работы", sum},
        };
        // Column 1 is the only one with a text footer and the fixed 245-pixel width.
        QTest::newRow("1 tfio") << "tfio"
                                << "ФИО" << false << int(GridColumn::Footer::Text) << 245;
        // Numbering starts at 2 after tfio, so the 24 hour columns get tags 2 to 25 and the fixed
        // rows continue at 26.
        int number = 2;
        for (const auto& h : hours)
            QTest::addRow("%d %s", number++, h.field)
                << QString::fromLatin1(h.field) << QString::fromUtf8(h.title) << true << h.footer << 22;
        // Width 0 tells columns() not to check the width; the leading blanks in these titles are
        // part of the expected text.
        QTest::newRow("26 vsegoChasov") << "vsegoChasov"
                                        << " Всего часов" << true << sum << 0;
        QTest::newRow("27 Vedomost") << "Vedomost"
                                     << " Ведомость" << true << none << 0;
        QTest::newRow("28 TypeChasov") << "TypeChasov"
                                       << "Тип часов" << false << none << 0;
        QTest::newRow("29 plan_fakt_st") << "plan_fakt_st"
                                         << "План / факт" << true << none << 0;
        QTest::newRow("30 id_ebe_var") << "id_ebe_var"
                                       << "Шкала оценок" << true << none << 0;
        // The last column has no field and is the delete button column, at index 30.
        QTest::newRow("31 delete") << ""
                                   << "Удалить запись" << true << none << 0;
    }
    void columns()
    {
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(bool, vertical);
        QFETCH(int, footer);
        QFETCH(int, width);
        m_env = std::make_unique<LoadFixture::Environment>(1);
        m_form = new TForm1;
        DataGrid* grid = m_form->DBGridEh1;
        // 31 columns: tfio, the 24 hour columns, five more field columns, and the button column.
        QCOMPARE(grid->columnCount(), 31);
        // Example: the tag "26 vsegoChasov" gives section "26", so the index is 25.
        const int index = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0).toInt() - 1;
        const GridColumn* c = grid->column(index);
        QCOMPARE(c->fieldName(), field);
        // Only the column without a field name may be a button column.
        QCOMPARE(c->isButtonColumn(), field.isEmpty());
        QCOMPARE(c->title(), title);
        QCOMPARE(c->hasVerticalTitle(), vertical);
        QCOMPARE(int(c->footer()), footer);
        if (width > 0) // the widths the design fixes: the name column and the hour columns
            QCOMPARE(c->width(), width);
        // plam_elements hides "offline"; its row for gr_kons (no column) is ignored.
        QCOMPARE(c->isVisible(), field != QLatin1String("offline"));
    }

    void columnLooks()
    {
        m_env = std::make_unique<LoadFixture::Environment>(1);
        m_form = new TForm1;
        DataGrid* grid = m_form->DBGridEh1;
        // The grid's setup reads plam_elements ordered by order_pole as its first statement; the
        // full variant of that query is left closed.
        QCOMPARE(m_env->log->texts.first(),
                 QStringLiteral("SELECT *\r\nFROM  plam_elements\r\nORDER BY order_pole\r\n"));
        QVERIFY(!DM->ADOQ_plam_elements_full->isOpen());
        QCOMPARE(grid->column(0)->footerText(), QStringLiteral("Всего:  "));
        QVERIFY(grid->column(0)->footerAlignment() & Qt::AlignRight);
        const GridColumn* total = grid->column(m_form->columnOfField(QStringLiteral("vsegoChasov")));
        QVERIFY(total->isBold());
        // Only the relation of the colour channels is checked, not an exact colour: green must be
        // stronger than red.
        QCOMPARE(total->background().green() > total->background().red(), true);
        QVERIFY(grid->column(m_form->columnOfField(QStringLiteral("Vedomost")))->isCheckBox());
        QVERIFY(grid->column(m_form->columnOfField(QStringLiteral("plan_fakt_st")))->isReadOnly());
        QCOMPARE(grid->rowHeight(), 22);
        QVERIFY(grid->fitsColumnWidths());
    }

    void footersFollowTyping()
    {
        // The group has 3 rows whose lecture hours sum to 72 and whose totals sum to 121,5;
        // footers use a decimal comma.
        openGroup();
        DataGrid* grid = m_form->DBGridEh1;
        QCOMPARE(rows()->rowCount(), 3);
        QCOMPARE(grid->footerText(column("n_lk")), QStringLiteral("72"));
        QCOMPARE(grid->footerText(column("vsegoChasov")), QStringLiteral("121,5"));
        // 10,5 typed into row 2 raises both footers by 10.5 (72 to 82,5, and 121,5 to 132), so row
        // 2 held no lecture hours before; the footers follow the buffer and nothing is posted.
        QVERIFY(grid->model()->setData(grid->model()->index(2, column("n_lk")), QStringLiteral("10,5")));
        QCOMPARE(grid->footerText(column("n_lk")), QStringLiteral("82,5"));
        QCOMPARE(grid->footerText(column("vsegoChasov")), QStringLiteral("132"));
        QVERIFY(rows()->isEditing());
        QVERIFY(m_env->log->texts.isEmpty());
    }

    void hoursRefusedAtTheCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("hours");
        // Both comma and full stop are accepted as decimal separators; every refused entry leaves
        // row 0's stored 36 lecture hours in place.
        QTest::newRow("comma") << "1,5" << true << 1.5;
        QTest::newRow("full stop") << "2.25" << true << 2.25;
        QTest::newRow("letters") << "abc" << false << 36.0;
        QTest::newRow("blank inside") << "1 5" << false << 36.0;
        QTest::newRow("second comma") << "1,5,5" << false << 36.0;
        QTest::newRow("negative") << "-3" << false << 36.0;
    }
    void hoursRefusedAtTheCell()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, hours);
        openGroup();
        // Each refusal emits inputRefused once, and its third argument carries the text shown to
        // the user.
        QSignalSpy refused(m_form->DBGridEh1, &DataGrid::inputRefused);
        QCOMPARE(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(0, column("n_lk")), typed),
                 accepted);
        QCOMPARE(refused.count(), accepted ? 0 : 1);
        if (!accepted)
            QVERIFY(!refused.at(0).at(2).toString().isEmpty());
        QCOMPARE(value(0, "n_lk"), hours);
    }

    void readOnlyRule_data()
    {
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("readOnly");
        // Row 0 is a plan row, row 1 a fact row.
        QTest::newRow("closed period, plan row") << 0 << 0 << true;
        QTest::newRow("closed period, fact row") << 0 << 1 << false;
        QTest::newRow("open period, plan row") << 1 << 0 << false;
        QTest::newRow("open period, fact row") << 1 << 1 << false;
    }
    void readOnlyRule()
    {
        QFETCH(int, security);
        QFETCH(int, row);
        QFETCH(bool, readOnly);
        openGroup();
        Form4->plamPermiss_security = security;
        // The grid is first set to the opposite state, so the check proves that the click applied
        // the rule and did not leave a preset value.
        m_form->DBGridEh1->setReadOnly(!readOnly);
        // The click on a cell both moves the current row and applies the rule to that row.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(row, column("n_lb")));
        QCOMPARE(rows()->currentRow(), row);
        QCOMPARE(m_form->DBGridEh1->isReadOnly(), readOnly);
    }

    // The rule is applied on a click only: keys keep the state of the last click.
    void readOnlyFollowsClicksNotKeys()
    {
        // Example: a click on plan row 0 makes the grid read-only, Down moves to fact row 1 and
        // keeps it so, and the typed 7 opens no edit; only the click on row 1 lifts it.
        openGroup();
        Form4->plamPermiss_security = 0;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, column("n_lb")));
        QVERIFY(m_form->DBGridEh1->isReadOnly());
        QTest::keyClick(view(), Qt::Key_Down);
        QCOMPARE(rows()->currentRow(), 1);
        QVERIFY(m_form->DBGridEh1->isReadOnly());
        QTest::keyClicks(view(), QStringLiteral("7"));
        QVERIFY(!rows()->isEditing());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(1, column("n_lb")));
        QVERIFY(!m_form->DBGridEh1->isReadOnly());
    }

    void keys()
    {
        openGroup();
        view()->setFocus();
        rows()->setCurrentRow(1);
        // Down from row 1 reaches row 2, the last row, in both the query and the grid.
        QTest::keyClick(view(), Qt::Key_Down);
        QCOMPARE(rows()->currentRow(), 2);
        QCOMPARE(m_form->DBGridEh1->currentRow(), 2);
        // Down on the last row, Insert, Shift+Insert and Ctrl+Delete are all ignored; the checks
        // that follow find three rows, browse state, no new table rows and no statements.
        QTest::keyClick(view(), Qt::Key_Down); // the last row: nothing moves, nothing is appended
        QTest::keyClick(view(), Qt::Key_Insert);
        QTest::keyClick(view(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows()->rowCount(), 3);
        QCOMPARE(rows()->currentRow(), 2);
        QCOMPARE(rows()->state(), Query::State::Browse);
        QCOMPARE(count(QStringLiteral("id_group = 1000")), 3);
        QVERIFY(m_env->log->texts.isEmpty());
    }

    void addRow_data()
    {
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<int>("planFakt");
        // A far-future endDate keeps the filling period open, so the added row is a plan row; a
        // past date gives a fact row.
        QTest::newRow("open filling period: plan") << "2999-12-31" << 0;
        QTest::newRow("ended filling period: fact") << "2001-01-31" << 1;
    }
    void addRow()
    {
        QFETCH(QString, endDate);
        QFETCH(int, planFakt);
        openGroup();
        // Changes the date that the add command's count query compares with GETDATE().
        m_env->db->exec(QStringLiteral("UPDATE plamPermiss SET endDate = '%1'").arg(endDate));
        // Adding puts a fourth row in insert state, stamped with plan_fakt, type 1 and its label;
        // the permission count is the only statement sent.
        m_form->RzBitBtn2->click();
        QCOMPARE(rows()->state(), Query::State::Insert);
        QCOMPARE(rows()->rowCount(), 4);
        QCOMPARE(rows()->fieldByName(QStringLiteral("plan_fakt")).asInteger(), planFakt);
        QCOMPARE(rows()->fieldByName(QStringLiteral("id_type_chasov")).asInteger(), 1);
        QCOMPARE(rows()->fieldByName(QStringLiteral("plan_fakt_st")).asString(),
                 planFakt ? QStringLiteral("Факт") : QStringLiteral("План"));
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE "
                                             "id_a_year = 1 AND id_kafedra = 10 AND endDate >= GETDATE()")}));

        // The user picks the teacher and types hours; "Сохранить" writes the stamped row.
        rows()->fieldByName(QStringLiteral("id_teacher")).setAsInteger(3);
        // Setting id_teacher fills the tfio lookup field with that teacher's name at once.
        QCOMPARE(rows()->fieldByName(QStringLiteral("tfio")).asString(), QStringLiteral("Сидоров О."));
        QVERIFY(m_form->DBGridEh1->model()->setData(
            m_form->DBGridEh1->model()->index(rows()->currentRow(), column("n_lb")), QStringLiteral("12,5")));
        m_form->RzBitBtn7->click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        QCOMPARE(m_env->messages.boxes().first().caption, QString());
        const auto stored = [this](const char* column) {
            return m_env->scalar(QStringLiteral("SELECT %1 FROM PLAM WHERE id_teacher = 3").arg(QLatin1String(column)));
        };
        QCOMPARE(stored("id_educ_sh").toInt(), 500);
        QCOMPARE(stored("id_group").toInt(), 1000);
        QCOMPARE(stored("n_lb").toDouble(), 12.5);
        QCOMPARE(stored("plan_fakt").toInt(), planFakt);
        QCOMPARE(stored("id_type_chasov").toInt(), 1);
        QCOMPARE(stored("ZEL_user").toString(), QStringLiteral("zaved"));
        QVERIFY(!stored("ZEL_update").isNull());
    }

    // "Сохранить" writes what is typed in an open cell editor, and only shows its message when
    // something was written.
    void saveTypedCell()
    {
        openGroup();
        // A save with nothing pending shows no message.
        m_form->RzBitBtn7Click();
        QCOMPARE(m_env->messages.count(), 0);
        // The window must be active for the key clicks that follow to reach the view.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(1, column("n_sem")));
        // The first key both opens the cell editor and enters 7; the rest goes to that editor,
        // giving "7,5", which the save stores as 7.5 in row 1 (id_plam 2).
        QTest::keyClicks(view(), QStringLiteral("7"));
        QTest::keyClicks(view()->indexWidget(view()->currentIndex()), QStringLiteral(",5"));
        QVERIFY(m_form->DBGridEh1->isEditingCell());
        m_form->RzBitBtn7Click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT n_sem FROM PLAM WHERE id_plam = 2")).toDouble(), 7.5);
    }

    // A post the server refuses leaves the row in edit state with the user's values.
    void refusedSaveKeepsTheRow()
    {
        openGroup();
        rows()->setCurrentRow(1);
        QVERIFY(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(1, column("n_lb")),
                                                    QStringLiteral("20")));
        // The table row is changed behind the pending edit, and the post of the buffered 20 is
        // then refused with a DatabaseError.
        m_env->db->exec(QStringLiteral("UPDATE PLAM SET n_lb = 19 WHERE id_plam = 2"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_form->RzBitBtn7Click());
        // After the refusal the query stays in edit state with the typed value and shows no box,
        // so the user can retry.
        QCOMPARE(rows()->state(), Query::State::Edit);
        QCOMPARE(value(1, "n_lb"), 20.0);
        QCOMPARE(m_env->messages.count(), 0);
    }

    void reload()
    {
        openGroup();
        // This edit is left unposted on purpose; a row is then added straight to the table, so the
        // reload must return four rows.
        QVERIFY(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(0, column("n_lk")),
                                                    QStringLiteral("40")));
        m_env->db->exec(QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, plan_fakt) VALUES "
                                       "(500, 3, 1000, 2, 1)"));
        m_form->RzBitBtn4->click();
        QCOMPARE(m_env->log->texts,
                 QStringList{QStringLiteral("Select * From plam Where id_educ_sh=500 AND id_group =1000")});
        QCOMPARE(rows()->rowCount(), 4);
        QCOMPARE(value(0, "n_lk"), 36.0); // the unposted change is dropped
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")).toDouble(), 36.0);
    }

    // Choosing another group drops an unposted edit.
    void otherGroupDropsTheEdit()
    {
        openGroup();
        QVERIFY(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(0, column("n_lk")),
                                                    QStringLiteral("40")));
        // Only the group combo changes, so the query reloads for group 1001, which has one row,
        // and the edit of group 1000 is not posted.
        walk(QStringLiteral("7=1001"));
        QCOMPARE(rows()->rowCount(), 1);
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")).toDouble(), 36.0);
    }

    void commandsWithoutRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("statements");
        // With no group chosen no command sends anything; for group 1002 with no rows only
        // "Обновить" sends its SELECT.
        QTest::newRow("no group chosen") << "5=1,6=100"
                                         << "Выберите все позиции" << QStringList{};
        // "Обновить" reloads an open, empty row set; the other commands do nothing.
        QTest::newRow("group without rows")
            << "5=1,6=100,7=1002"
            << "Нет записи для добавления"
            << QStringList{QStringLiteral("Select * From plam Where id_educ_sh=509 AND id_group =1002")};
    }
    void commandsWithoutRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QStringList, statements);
        m_env = std::make_unique<LoadFixture::Environment>(1);
        m_form = new TForm1;
        // Shown without openWindow, so the combos start empty and the path alone decides what is
        // chosen.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        walk(path);
        m_env->log->clear();
        // Add, save, reload and both stream-menu commands run with no rows to act on; none may
        // start an edit or show a box.
        m_form->RzBitBtn2Click();
        m_form->RzBitBtn7Click();
        m_form->RzBitBtn4Click();
        m_form->N2Click();
        m_form->N1Click();
        QVERIFY(!rows()->isEditing());
        QCOMPARE(m_env->messages.count(), 0);
        // Only RzBitBtn6 answers with a message, a single box with an Ok button and no caption,
        // whose text depends on the case.
        m_form->RzBitBtn6Click();
        QCOMPARE(m_env->messages.texts(), QStringList{message});
        QCOMPARE(m_env->messages.boxes().first().caption, QString());
        QCOMPARE(m_env->messages.boxes().first().buttons, Messages::Buttons(Messages::Ok));
        QCOMPARE(m_env->log->texts, statements);
    }

    void deleteRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("caption");
        // The confirmation question is followed by the teacher's name when the row has a teacher,
        // and by nothing when it has none.
        const QString question = QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                                                "подтверждения отмена будет не возможна. Продолжить удаление? ");
        // A row without a teacher: deleted at once when it holds no hours (a blank row added by
        // mistake, see deleteBlankRow), confirmed when it holds some (4 practical hours here).
        QTest::newRow("no teacher, hours, confirmed")
            << 2 << int(Messages::Ok) << QStringList{question, QStringLiteral("Удалено")} << false << true
            << QStringLiteral("Внимание!!!");
        QTest::newRow("no teacher, hours, cancelled")
            << 2 << int(Messages::Cancel) << QStringList{question} << false << false << QStringLiteral("Внимание!!!");
        // Row 0 has grades, so after the grade check a box without an icon refuses the delete and
        // nothing is removed.
        QTest::newRow("graded") << 0 << int(Messages::Ok)
                                << QStringList{QStringLiteral("Нельзя удалять запись, выставлены оценки студентам ")}
                                << true << false << QStringLiteral("Информационное сообщение");
        QTest::newRow("confirmed") << 1 << int(Messages::Ok)
                                   << QStringList{question + QStringLiteral("Петрова А.С."), QStringLiteral("Удалено")}
                                   << true << true << QStringLiteral("Внимание!!!");
        QTest::newRow("cancelled") << 1 << int(Messages::Cancel)
                                   << QStringList{question + QStringLiteral("Петрова А.С.")} << true << false
                                   << QStringLiteral("Внимание!!!");
    }
    void deleteRow()
    {
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, checked);
        QFETCH(bool, deleted);
        QFETCH(QString, caption);
        openGroup();
        // The id and teacher are read before the click, because a successful delete removes the
        // row from the query.
        const int id = rows()->value(row, rows()->fieldIndex(QStringLiteral("id_plam"))).toInt();
        const int teacher = rows()->value(row, rows()->fieldIndex(QStringLiteral("id_teacher"))).toInt();
        // Queues the reply for the next box that asks a question; boxes that only inform are not
        // affected.
        m_env->messages.answerNext(answer);
        // The button of the "Удалить запись" column, as the user clicks it.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(row, 30));
        QCOMPARE(m_env->messages.texts(), messages);
        // For rows with a teacher the grade check is the first statement, with the group,
        // discipline, credits and that teacher's id; rows without a teacher skip it.
        if (checked)
            QCOMPARE(m_env->log->texts.value(0),
                     QStringLiteral("exec SP_plam_check   @id_a_year=1 ,@id_semester =1 ,@id_group = 1000 "
                                    ",@id_examination = 1 ,@id_discipline  = 100 ,@kredits = 5 ,@id_teacher = %1 "
                                    ",@isSelect =0")
                         .arg(teacher));
        else
            QVERIFY(!m_env->log->texts.value(0).contains(QLatin1String("SP_plam_check")));
        QCOMPARE(count(QStringLiteral("id_plam = %1").arg(id)), deleted ? 0 : 1);
        // The group starts with three rows, so a delete leaves two in the query.
        QCOMPARE(rows()->rowCount(), deleted ? 2 : 3);
        if (messages.isEmpty())
            return;
        const MessageRecorder::Box& box = m_env->messages.boxes().first();
        QCOMPARE(box.caption, caption);
        // Confirmation boxes carry the "Внимание!!!" caption, a warning icon and Ok/Cancel; the
        // refusal has no icon and Ok only.
        const bool confirmation = caption == QStringLiteral("Внимание!!!");
        QCOMPARE(box.icon, confirmation ? Messages::Icon::Warning : Messages::Icon::None);
        QCOMPARE(box.buttons, confirmation ? Messages::Ok | Messages::Cancel : Messages::Buttons(Messages::Ok));
    }

    // A blank row (no teacher, every hour empty or 0) goes with one click and no question.
    void deleteBlankRow()
    {
        openGroup();
        // Zeroing the 4 practical hours of row 3 makes it blank; the reload puts that value into
        // the query before the delete.
        m_env->db->exec(QStringLiteral("UPDATE PLAM SET n_pr = 0 WHERE id_plam = 3"));
        m_form->RzBitBtn4Click();
        QVERIFY(rows()->locate(QStringLiteral("id_plam"), 3));
        m_form->DBGridEh1DeleteButtonClick();
        QCOMPARE(m_env->messages.texts(), QStringList{});
        QCOMPARE(count(QStringLiteral("id_plam = 3")), 0);
    }

    // The grade check of a discipline without credits passes NULL, not an empty value.
    void deleteCheckWithoutCredits()
    {
        openGroup();
        m_env->db->exec(QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, plan_fakt) VALUES "
                                       "(501, 2, 1000, 2, 1)"));
        walk(QStringLiteral("6=101,8=1,7=1000"));
        QCOMPARE(rows()->rowCount(), 1);
        m_env->log->clear();
        m_form->DBGridEh1DeleteButtonClick();
        // A discipline without credits gives @kredits = NULL in the statement, and with no grades
        // the row is deleted.
        QCOMPARE(m_env->log->texts.value(0),
                 QStringLiteral("exec SP_plam_check   @id_a_year=1 ,@id_semester =1 ,@id_group = 1000 "
                                ",@id_examination = 1 ,@id_discipline  = 101 ,@kredits = NULL ,@id_teacher = 2 "
                                ",@isSelect =0"));
        QCOMPARE(rows()->rowCount(), 0);
    }

    void streamMenu_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("shown");
        QTest::newRow("lectures") << "n_lk" << true;
        QTest::newRow("laboratory") << "n_lb" << false;
    }
    void streamMenu()
    {
        QFETCH(QString, field);
        QFETCH(bool, shown);
        openGroup();
        // The stream menu holds exactly these two actions, in this order.
        QCOMPARE(m_form->PopupMenu1->actions(), (QList<QAction*>{m_form->N2, m_form->N1}));
        QCOMPARE(m_form->N2->text(), QStringLiteral("Добавить группы/у в поток"));
        QCOMPARE(m_form->N1->text(), QStringLiteral("Изменить часы лекций потока"));
        const QPoint at = cellCenter(1, m_form->columnOfField(field));
        // Emitting the signal with a cell's centre reaches the form's handler the same way a
        // context request on the view does.
        Q_EMIT view()->customContextMenuRequested(at);
        QCOMPARE(m_form->PopupMenu1->isVisible(), shown);
        // Elsewhere the grid's own menu (export) shows instead.
        QCOMPARE(m_form->DBGridEh1->contextMenu()->isVisible(), !shown);
        // The current row moves to the clicked row only when the stream menu opens, that is, only
        // on the lecture column.
        QCOMPARE(rows()->currentRow(), shown ? 1 : 0);
        // Both menus are hidden so no popup is left open for the next test.
        m_form->PopupMenu1->hide();
        m_form->DBGridEh1->contextMenu()->hide();
    }

    // The main window's status bar shows the current load window's filling period as the
    // half-year changes, and nothing once the window is gone.
    void statusBarShowsFillingPeriod()
    {
        m_env = std::make_unique<LoadFixture::Environment>(1);
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        Form4->RzBitBtn2->click();
        m_form = Form1;
        QVERIFY(m_form);
        // Opening the window leaves a popup open, and it is closed before the walk.
        closePopup();
        // The expected text counts the days from today to the period's end; example: with 100 days
        // left it reads "открыто до 31.12.2999, осталось 100 дн.".
        const int daysLeft = int(QDate::currentDate().daysTo(QDate(2999, 12, 31)));
        QCOMPARE(Form4->periodStatus->text(), QStringLiteral("открыто до 31.12.2999, осталось %1 дн.").arg(daysLeft));
        walk(QStringLiteral("3=2")); // the second half-year's period ended on 30.06.2000
        QCOMPARE(Form4->periodStatus->text(), QStringLiteral("заполнение закрыто"));
        delete Form4->mdiArea->activeSubWindow();
        // The text is cleared after the subwindow is destroyed, which can happen later, so QTRY
        // polls for it.
        QTRY_COMPARE(Form4->periodStatus->text(), QString());
    }

    // The main window's button: one window, focused, with the button's caption each time.
    void mainWindowButton()
    {
        m_env = std::make_unique<LoadFixture::Environment>(2);
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        Form4->RzBitBtn2->click();
        QVERIFY(Form1);
        QCOMPARE(Form4->mdiArea->subWindowList().size(), 1);
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Нагрузка на дисциплины (фиксированные предметы)"));
        // A changed title proves that the second click puts back the button's caption rather than
        // just finding an unchanged window.
        Form1->setWindowTitle(QStringLiteral("другой заголовок"));
        const QPointer<TForm1> first = Form1;
        // The second click reuses the same window and activates it; no second subwindow is made.
        Form4->RzBitBtn2->click();
        QCOMPARE(Form1.data(), first.data());
        QCOMPARE(Form4->mdiArea->subWindowList().size(), 1);
        QCOMPARE(Form4->mdiArea->activeSubWindow()->widget(), first.data());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Нагрузка на дисциплины (фиксированные предметы)"));
        // Closing frees the window; the next click makes a new one.
        QVERIFY(Form4->mdiArea->activeSubWindow()->close());
        // Closing frees the window later, so QTRY waits; the global Form1 then reads null as well.
        QTRY_VERIFY(first.isNull());
        QVERIFY(Form1.isNull());
        // After the window is gone, the button builds a new one.
        Form4->RzBitBtn2->click();
        QVERIFY(Form1);
        QVERIFY(Form1.data() != first.data());
        delete Form4->mdiArea->activeSubWindow();
    }

    // In a client area smaller than the window's minimum size the window keeps that size and
    // the area scrolls, so nothing of it is cut off.
    void smallClientAreaScrolls()
    {
        m_env = std::make_unique<LoadFixture::Environment>(1);
        // The main window is made smaller than the load window's minimum size hint before the load
        // window opens.
        Form4->resize(700, 450);
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        Form4->RzBitBtn2->click();
        QMdiSubWindow* window = Form4->mdiArea->activeSubWindow();
        QVERIFY(window);
        QVERIFY(window->width() >= window->minimumSizeHint().width());
        QVERIFY(window->height() >= window->minimumSizeHint().height());
        // The scroll ranges appear after layout, so QTRY polls for them.
        QTRY_VERIFY(Form4->mdiArea->horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(Form4->mdiArea->verticalScrollBar()->maximum() > 0);
        delete window;
    }

    void closeWithPendingEdit()
    {
        openGroup();
        QVERIFY(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(1, column("n_lb")),
                                                    QStringLiteral("21")));
        // Closing posts the pending edit first, clears the global Form1 and closes the load query.
        QVERIFY(m_form->close());
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT n_lb FROM PLAM WHERE id_plam = 2")).toDouble(), 21.0);
        QVERIFY(Form1.isNull());
        QVERIFY(!rows()->isOpen());
    }

    // Closing the window with a cell editor open: valid text is saved first, refused text keeps the
    // window open with its hint; either way without a warning about the editor.
    void closeWithAnOpenEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::newRow("valid hours") << "21,5" << true;
        QTest::newRow("refused text") << "2x" << false;
    }
    void closeWithAnOpenEditor()
    {
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        // Any Qt warning matching this text fails the test; closing with an editor open must not
        // produce it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        openGroup();
        // The window must be active for the view to open and focus a cell editor.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        const QModelIndex cell = view()->model()->index(1, column("n_lb"));
        view()->setFocus();
        view()->setCurrentIndex(cell);
        view()->edit(cell);
        // The hour cells edit through a QLineEdit placed as the cell's index widget.
        auto* editor = qobject_cast<QLineEdit*>(view()->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(typed);

        // close() returns false when the editor's text is refused.
        QCOMPARE(m_form->close(), closes);
        // Lets deferred deletions and editor events run before the checks.
        QCoreApplication::processEvents();
        if (closes) {
            QVERIFY(Form1.isNull());
            // The editor's text is committed and posted before the window goes; "21,5" is stored
            // as 21.5.
            QCOMPARE(m_env->scalar(QStringLiteral("SELECT n_lb FROM PLAM WHERE id_plam = 2")).toDouble(), 21.5);
            delete m_form;
            QCoreApplication::processEvents();
            return;
        }
        // Refused: the window stays registered as Form1, the editor keeps the text and shows its
        // hint as a tooltip, and no message box appears.
        QCOMPARE(Form1.data(), m_form.data());
        QVERIFY(m_form->DBGridEh1->isEditingCell());
        QCOMPARE(editor->text(), typed);
        QVERIFY(!editor->toolTip().isEmpty());
        QVERIFY(m_env->messages.boxes().isEmpty());
        // Escape undoes the text; the window then closes.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(m_form->close());
        delete m_form;
        QCoreApplication::processEvents();
    }

    void closeRefusedWhenThePostFails()
    {
        openGroup();
        QVERIFY(m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(1, column("n_lb")),
                                                    QStringLiteral("21")));
        // The row under the pending edit is deleted from the table, so posting it on close fails.
        m_env->db->exec(QStringLiteral("DELETE FROM PLAM WHERE id_plam = 2"));
        // The failed post keeps the window open, shows one box captioned "PLAM", and leaves the
        // row in edit state with the typed 21.
        QVERIFY(!m_form->close());
        QCOMPARE(m_env->messages.count(), 1);
        QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("PLAM"));
        QCOMPARE(Form1.data(), m_form.data());
        QCOMPARE(rows()->state(), Query::State::Edit);
        QCOMPARE(value(1, "n_lb"), 21.0);
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn, running each *_data slot
// before its test once per data row.
QTEST_MAIN(TestLoadRows)
#include "test_load_rows.moc"
