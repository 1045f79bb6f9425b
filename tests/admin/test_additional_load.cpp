/*
 * Drives the additional load window TForm19 through its combo boxes, buttons, grid model and keys
 * against the fixture database. The checks read the statements in the environment's log, the
 * message boxes that were recorded and the rows that reach PLAMDop. Each test builds a new
 * environment and window with open or listDepartment, and cleanup destroys the window before the
 * environment, so no state passes from one test to the next. The log is cleared once a listing is
 * open, so that each check sees only the statements its own action caused.
 */
#include "admin/additional_load_window.h"
#include "admin_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The additional load window: the single-entry picks of structural unit and department, the
// listing, new rows marked plan or fact, the context written with every row, deleting with
// confirmation, the key rules and what the buttons do without a complete choice.
class TestAdditionalLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<AdminFixture::Environment> m_env;
    // Created after m_env in open and reset before it in cleanup, the reverse order.
    std::unique_ptr<TForm19> m_form;

    // The query behind the grid; the listing checks read its open state, rows, state and fields
    // through it.
    Query* rows() const { return m_form->ADOQ_PLAMDop; }
    void open(int login, int units = 2)
    {
        // Replaces any earlier environment. Login 1 signs in as "zaved" and every other login as
        // "metodist"; in the fixture, login 1 has department 10 only and login 2 has departments
        // 10 and 11.
        m_env = std::make_unique<AdminFixture::Environment>(login, login == 1 ? QStringLiteral("zaved")
                                                                              : QStringLiteral("metodist"));
        // With units 1, the unit 2 row is deleted before the window is built, so the window's unit
        // list holds a single entry and the single-unit rules apply.
        if (units == 1)
            m_env->db->owner().execute(QStringLiteral("DELETE FROM Kassa WHERE id_kassa = 2"));
        m_form = std::make_unique<TForm19>();
        m_form->resize(1000, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Any list that dropped down while the window opened is closed, so the test starts on a
        // settled window.
        ChainWalk::closePopup();
    }
    // Sets the key as a user's choice would and then closes whatever list the change dropped down,
    // such as the department list after a unit when several departments remain.
    void pick(LookupCombo* combo, int key)
    {
        combo->setKeyValue(key);
        ChainWalk::closePopup();
    }
    // The list of unit 1 and the given department, as the user reaches it.
    void listDepartment(int department, int login = 2)
    {
        open(login);
        pick(m_form->DBLookupComboboxEh1, 1);
        // With login 1 the unit's pick has already chosen the only department, so the department
        // is picked only for a login with several departments.
        if (!m_form->DBLookupComboboxEh4->isChosen())
            pick(m_form->DBLookupComboboxEh4, department);
        // The log is cleared after the listing, so a test's log checks see only what its own
        // action sent.
        QVERIFY(rows()->isOpen());
        m_env->log->clear();
    }
    // The exact listing text the window sends, spacing included, with year and half-year fixed at
    // 1; for example, listing(10) ends "id_kassa =1 and id_kafedra = 10".
    static QString listing(int department, int unit = 1)
    {
        return QStringLiteral(
                   "SELECT * FROM PLAMDop WHERE id_a_year =1 and id_ws =1 and id_kassa =%1 and id_kafedra = %2")
            .arg(unit)
            .arg(department);
    }
    // Reads a field by name from a given row number as text, instead of from the current row.
    QString text(int row, const char* field) const
    {
        return rows()->value(row, rows()->fieldIndex(QString::fromLatin1(field))).toString();
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    // Runs after every test function and data row. The window goes first, then the environment,
    // whose destructor closes a popup that was left open.
    void cleanup()
    {
        m_form.reset();
        m_env.reset();
    }

    void openingState()
    {
        open(1);
        // Year and half-year start at key 1, the current ones in the fixture.
        QCOMPARE(m_form->DBLookupComboboxEh2->keyValue().toInt(), 1);
        QCOMPARE(m_form->DBLookupComboboxEh3->keyValue().toInt(), 1);
        // The user's only department is not chosen before a structural unit.
        QVERIFY(!m_form->DBLookupComboboxEh1->isChosen());
        QVERIFY(!m_form->DBLookupComboboxEh4->isChosen());
        QVERIFY(!rows()->isOpen());
        QCOMPARE(m_form->ADOQ_kassa->rowCount(), 2); // unit 0 is never listed
        const QStringList titles = {
            QStringLiteral("Ф.И.О. преподавателя"), QStringLiteral("Часы"),      QStringLiteral("Назначение"),
            QStringLiteral("Форма оплаты"),         QStringLiteral("Тип часов"), QStringLiteral("План/Факт")};
        // Both the count and each title are compared, so an added or reordered column fails here.
        QCOMPARE(m_form->DBGridEh1->columnCount(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(m_form->DBGridEh1->column(c)->title(), titles[c]);
    }

    void structuralUnitPicksDepartment_data()
    {
        QTest::addColumn<int>("login");
        QTest::addColumn<bool>("listed");
        QTest::newRow("one department: chosen and listed at once") << 1 << true;
        QTest::newRow("several departments: their list drops down") << 2 << false;
    }
    // The unit is set with setKeyValue rather than pick, so a department list that it drops down
    // stays open for the check.
    void structuralUnitPicksDepartment()
    {
        QFETCH(int, login);
        QFETCH(bool, listed);
        open(login);
        m_env->log->clear();
        m_form->DBLookupComboboxEh1->setKeyValue(1);
        QCOMPARE(m_form->DBLookupComboboxEh4->isChosen(), listed);
        QCOMPARE(rows()->isOpen(), listed);
        if (listed) {
            // With a single department, its teacher list for year 1 is loaded first and then the
            // listing of unit 1 and department 10.
            QCOMPARE(m_env->log->texts,
                     QStringList(
                         {QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =1, @id_kafedra =10"), listing(10)}));
            // Of the two fixture rows of department 10, only teacher 1's lies in unit 1; plan_fakt
            // 0 is shown as "План".
            QCOMPARE(rows()->rowCount(), 1);
            QCOMPARE(text(0, "teacher"), QStringLiteral("Иванов И.И."));
            QCOMPARE(text(0, "forWhat"), QStringLiteral("Руководство кружком"));
            QCOMPARE(text(0, "bk"), QStringLiteral("Бюджет"));
            QCOMPARE(text(0, "plan_fakt_st"), QStringLiteral("План"));
        } else {
            QVERIFY(m_form->DBLookupComboboxEh4->view()->isVisible());
            // With several departments, nothing is read until one is chosen.
            QVERIFY(m_env->log->texts.isEmpty());
        }
        ChainWalk::closePopup();
        // Another unit clears the department and closes the list.
        pick(m_form->DBLookupComboboxEh4, 10);
        pick(m_form->DBLookupComboboxEh1, 2);
        // Login 1 gets its only department back at once, as on the first pick; login 2 is left to
        // choose again, with nothing listed.
        QCOMPARE(m_form->DBLookupComboboxEh4->isChosen(), login == 1);
        QCOMPARE(rows()->isOpen(), login == 1);
    }

    void departmentBeforeStructuralUnit_data()
    {
        QTest::addColumn<int>("login");
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("unitChosen");
        QTest::addColumn<bool>("listed");
        QTest::newRow("several units drop down") << 2 << 2 << false << false;
        QTest::newRow("the one unit, several departments") << 2 << 1 << true << false;
        QTest::newRow("the one unit, the one department") << 1 << 1 << true << true;
    }
    // A department chosen before any unit is refused with a message that has no caption; the rows
    // check whether the window then fills in the unit itself.
    void departmentBeforeStructuralUnit()
    {
        QFETCH(int, login);
        QFETCH(int, units);
        QFETCH(bool, unitChosen);
        QFETCH(bool, listed);
        open(login, units);
        pick(m_form->DBLookupComboboxEh4, 10);
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Выберите стуктуру")});
        QCOMPARE(m_env->messages.boxes().first().caption, QString());
        // When only one unit is left, the window chooses it, and that choice follows the
        // single-department rule: login 1 is listed, login 2 is left without a department.
        QCOMPARE(m_form->DBLookupComboboxEh1->isChosen(), unitChosen);
        QCOMPARE(rows()->isOpen(), listed);
        if (unitChosen) // the unit's pick cleared the department and picked it anew
            QCOMPARE(m_form->DBLookupComboboxEh4->isChosen(), listed);
    }

    // An empty message means the button does nothing silently: delete and reload without a
    // department, and save when nothing is listed.
    void buttonsWithoutCompleteChoice_data()
    {
        QTest::addColumn<bool>("department");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString ask = QStringLiteral("Выберите все параметры");
        QTest::newRow("add, no department") << false << QStringLiteral("RzBitBtn1") << ask;
        QTest::newRow("delete, no department") << false << QStringLiteral("RzBitBtn2") << QString();
        QTest::newRow("reload, no department") << false << QStringLiteral("RzBitBtn4") << QString();
        QTest::newRow("add, nothing listed") << true << QStringLiteral("RzBitBtn1") << ask;
        QTest::newRow("delete, nothing listed") << true << QStringLiteral("RzBitBtn2") << ask;
        QTest::newRow("reload, nothing listed") << true << QStringLiteral("RzBitBtn4") << ask;
        QTest::newRow("save, nothing listed") << true << QStringLiteral("RzBitBtn3") << QString();
    }
    void buttonsWithoutCompleteChoice()
    {
        QFETCH(bool, department);
        QFETCH(QString, button);
        QFETCH(QString, message);
        // Login 2 with both units, so neither the unit nor the department is chosen automatically.
        open(2);
        if (department) {
            pick(m_form->DBLookupComboboxEh4, 10); // no structural unit: nothing is listed
            QVERIFY(m_form->DBLookupComboboxEh4->isChosen());
        }
        m_env->messages.clear();
        m_env->log->clear();
        // The button is found by object name and clicked, which tests its connection and not only
        // its slot.
        m_form->findChild<QPushButton*>(button)->click();
        QCOMPARE(m_env->messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Whatever the button, no statement is sent and the list stays closed.
        QVERIFY(m_env->log->texts.isEmpty());
        QVERIFY(!rows()->isOpen());
    }

    // Department 10's half-year 1 period ends in 2999, so the count of open periods is nonzero and
    // a new row is plan (0); department 11's periods all ended in 2000, so the count is 0 and the
    // row is fact (1).
    void newRowPlanOrFact_data()
    {
        QTest::addColumn<int>("department");
        QTest::addColumn<int>("planFakt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a filling period still open") << 10 << 0 << QStringLiteral("План");
        QTest::newRow("every period of the year ended") << 11 << 1 << QStringLiteral("Факт");
    }
    void newRowPlanOrFact()
    {
        QFETCH(int, department);
        QFETCH(int, planFakt);
        QFETCH(QString, shown);
        // listDepartment signs in as login 2, who may open both department 10 and department 11.
        listDepartment(department);
        m_form->RzBitBtn1Click();
        // The only statement sent for a new row is the count of the department's periods of the
        // year, over both half-years, that have not ended yet.
        QCOMPARE(m_env->log->texts,
                 QStringList{QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE "
                                            "id_a_year = 1 AND id_kafedra = %1 AND endDate >= GETDATE()")
                                 .arg(department)});
        // The row stays unposted in insert state, with hour type 1 and with teacher and hours left
        // empty for the user.
        QCOMPARE(rows()->state(), Query::State::Insert);
        QCOMPARE(rows()->fieldByName(QStringLiteral("plan_fakt")).asInteger(), planFakt);
        QCOMPARE(rows()->fieldByName(QStringLiteral("plan_fakt_st")).asString(), shown);
        QCOMPARE(rows()->fieldByName(QStringLiteral("id_type_chasov")).asInteger(), 1);
        QVERIFY(rows()->fieldByName(QStringLiteral("id_teacher")).isNull());
        QVERIFY(rows()->fieldByName(QStringLiteral("hour")).isNull());
    }

    // Fills a new row through the grid model as a user would, then checks that saving writes the
    // context on screen (year 1, half-year 1, unit 1, department 10, plan) along with the typed
    // values.
    void newRowSavedWithShownContext()
    {
        listDepartment(10);
        m_form->RzBitBtn1Click();
        QueryModel* model = m_form->DBGridEh1->model();
        const int row = rows()->currentRow();
        // Lookup columns take a key through LookupKeyRole: teacher 2 here and payment form 2 on
        // the fourth column.
        QVERIFY(model->setData(model->index(row, 0), 2, QueryModel::LookupKeyRole));
        // The decimal comma is accepted: "12,5" is stored as 12.5.
        QVERIFY(model->setData(model->index(row, 1), QStringLiteral("12,5")));
        // Quotes and statement words in the purpose must come back unchanged as one value.
        const QString purpose = QStringLiteral("Кружок 'Робототехника'; DROP TABLE PLAMDop; --");
        QVERIFY(model->setData(model->index(row, 2), purpose));
        QVERIFY(model->setData(model->index(row, 3), 2, QueryModel::LookupKeyRole));
        m_env->messages.clear();
        m_form->RzBitBtn3Click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        const ResultSet saved = m_env->db->owner().execute(
            QStringLiteral("SELECT id_a_year, id_ws, id_kassa, id_kafedra, id_teacher, hour, forWhat, id_bk, "
                           "id_type_chasov, plan_fakt FROM PLAMDop WHERE id_teacher = 2 AND id_kassa = 1"));
        QCOMPARE(saved.rowCount(), 1);
        const QVariantList expected = {1, 1, 1, 10, 2, 12.5, purpose, 2, 1, 0};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(saved.at(0, c).toString(), expected[c].toString());
        // Saved: nothing more to save.
        m_env->messages.clear();
        m_env->log->clear();
        m_form->RzBitBtn3Click();
        QCOMPARE(m_env->messages.count(), 0);
        QVERIFY(m_env->log->texts.isEmpty());
        // Reloading reads the same statement again.
        m_form->RzBitBtn4Click();
        QCOMPARE(m_env->log->texts, QStringList{listing(10)});
        // Two rows now: teacher 1's fixture row and the new row of teacher 2.
        QCOMPARE(rows()->rowCount(), 2);
    }

    // Values the model itself rejects: negative hours, hours that are not a number, and a purpose
    // of 151 characters.
    void refusedAtTheCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("negative hours") << 1 << QStringLiteral("-1");
        QTest::newRow("hours not a number") << 1 << QStringLiteral("двенадцать");
        QTest::newRow("purpose too long") << 2 << QString(151, QLatin1Char('x'));
    }
    void refusedAtTheCell()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        listDepartment(10);
        QueryModel* model = m_form->DBGridEh1->model();
        QSignalSpy refused(model, &QueryModel::inputRefused);
        // A rejected value makes setData return false, emits inputRefused once with a non-empty
        // message as its second argument, and leaves the row in browse state.
        QVERIFY(!model->setData(model->index(0, column), typed));
        QCOMPARE(refused.count(), 1);
        QVERIFY(!refused.first().at(1).toString().isEmpty());
        QCOMPARE(rows()->state(), Query::State::Browse);
    }

    void keyRules()
    {
        listDepartment(10);
        QTableView* view = m_form->DBGridEh1->view();
        view->setFocus();
        // Down on the only row, Insert, Shift+Insert and Ctrl+Delete must neither add a row nor
        // delete one; the table still holds both fixture rows afterwards.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Insert);
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows()->rowCount(), 1);
        QCOMPARE(rows()->state(), Query::State::Browse);
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMDop")).toInt(), 2);
    }

    // Cancel keeps both fixture rows; Ok deletes teacher 1's row and leaves 1.
    void deleteAfterConfirmation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << int(Messages::Cancel) << 2;
        QTest::newRow("ok") << int(Messages::Ok) << 1;
    }
    void deleteAfterConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        listDepartment(10);
        // Queues the answer for the next message box, which is the deletion prompt.
        m_env->messages.answerNext(answer);
        m_form->RzBitBtn2Click();
        // The first box is the confirmation; its text ends with the short name of the current
        // row's teacher.
        const MessageRecorder::Box box = m_env->messages.boxes().first();
        QCOMPARE(box.text, QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После подтверждения "
                                          "отмена будет не возможна. Продолжить удаление? Иванов И.И."));
        QCOMPARE(box.caption, QStringLiteral("Внимание!!!"));
        QCOMPARE(box.icon, Messages::Icon::Warning);
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMDop")).toInt(), left);
        // Ok adds a second box that reports the deletion; Cancel shows only the prompt.
        QCOMPARE(m_env->messages.count(), answer == Messages::Ok ? 2 : 1);
        if (answer == Messages::Ok) {
            QCOMPARE(m_env->messages.texts().last(), QStringLiteral("Удалено"));
            // The listing of unit 1 and department 10 held that one row and is now empty.
            QCOMPARE(rows()->rowCount(), 0);
            m_env->messages.clear();
            m_form->RzBitBtn2Click(); // no row: nothing happens
            QCOMPARE(m_env->messages.count(), 0);
        }
    }
};

// Generates main with the application object that the widgets need.
QTEST_MAIN(TestAdditionalLoad)
#include "test_additional_load.moc"
