/*
 * Drives the TForm18 staff positions window on an AdminFixture environment and checks what it
 * shows, the statements it logs and what it stores. Every test first calls open, which builds a
 * fresh environment, sets the VuzDefaults60 switch, adds a PLAM_pps row with id_kassa 2 and shows
 * the form; cleanup then destroys the form before the environment. chooseDepartment sets the
 * department lookup. The form then runs SP_PLAM_pps_insert and lists that year's and department's
 * PLAM_pps rows with id_kassa 1 into rows(), which the tests read directly.
 */
#include "admin/staff_window.h"
#include "admin_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QTableView>
#include <QtTest>

// The staff positions window: the form-of-education column by the site switch, the listing of a
// department's staff rows of structural unit 1, choosing and saving a position, keys.
class TestStaffPositions : public QObject
{
    Q_OBJECT

    std::unique_ptr<AdminFixture::Environment> m_env;
    // Reset in cleanup before m_env, so the window goes away while the environment it was opened
    // on still exists.
    std::unique_ptr<TForm18> m_form;

    // The form's staff dataset, read directly to count and inspect the listed rows; it stays
    // closed until a department is chosen.
    Query* rows() const { return m_form->ADOQ_PLAM_pps; }
    void open(int vuzDefaults60 = 1)
    {
        m_env = std::make_unique<AdminFixture::Environment>(2, QStringLiteral("metodist"));
        // The switch is set both in userContext and in the VuzDefaults table, so the two agree
        // whichever the form consults.
        userContext().VuzDefaults60 = vuzDefaults60;
        m_env->db->owner().execute(QStringLiteral("UPDATE VuzDefaults SET id_field = %1").arg(vuzDefaults60));
        // A staff row of another structural unit, never listed here.
        m_env->db->owner().execute(QStringLiteral("INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, "
                                                  "id_plam_doljnost, id_kassa) VALUES (1, 10, 2, 3, 2)"));
        m_form = std::make_unique<TForm18>();
        m_form->resize(860, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        ChainWalk::closePopup();
    }
    void chooseDepartment(int department)
    {
        // Setting the key value is the department choice itself: it runs the insert procedure and
        // the listing compared in formOfEducationColumnBySiteSwitch.
        m_form->DBLookupComboboxEh1->setKeyValue(department);
        ChainWalk::closePopup();
    }
    int shownColumns() const
    {
        // Counts the grid columns that are not hidden; with the site switch at 0 the
        // form-of-education column is hidden, so three columns give 2.
        int shown = 0;
        for (int c = 0; c < m_form->DBGridEh1->columnCount(); ++c)
            shown += m_form->DBGridEh1->view()->isColumnHidden(c) ? 0 : 1;
        return shown;
    }
    QString rowText(int row, const char* field) const
    {
        // Finds the field's index by name and reads that row's value as text, so tests compare
        // listed values whatever the field types.
        return rows()->value(row, rows()->fieldIndex(QString::fromLatin1(field))).toString();
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        m_form.reset();
        m_env.reset();
    }

    void formOfEducationColumnBySiteSwitch_data()
    {
        QTest::addColumn<int>("vuzDefaults60");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("staffRows");
        // Forms told apart: teachers 1 and 2 each in the full-time and extramural form.
        QTest::newRow("site tells forms apart") << 1 << 3 << 4;
        // With switch 0 the form-of-education column is hidden, leaving 2 shown, and 3 rows are
        // listed instead of 4.
        QTest::newRow("site does not") << 0 << 2 << 3;
    }
    void formOfEducationColumnBySiteSwitch()
    {
        QFETCH(int, vuzDefaults60);
        QFETCH(int, columns);
        QFETCH(int, staffRows);
        open(vuzDefaults60);
        // Before any department is chosen the year lookup holds 1, the department lookup is empty
        // and the staff dataset is closed.
        QCOMPARE(m_form->DBLookupComboboxEh2->keyValue().toInt(), 1);
        QVERIFY(!m_form->DBLookupComboboxEh1->isChosen());
        QVERIFY(!rows()->isOpen());
        QCOMPARE(shownColumns(), columns);
        QCOMPARE(m_form->DBGridEh1->column(0)->title(), QStringLiteral("Преподаватель"));
        QCOMPARE(m_form->DBGridEh1->column(1)->title(), QStringLiteral("Форма обучение"));
        QCOMPARE(m_form->DBGridEh1->column(2)->title(), QStringLiteral("Должность"));

        // Cleared so the log holds only what choosing the department sends: teachers, forms of
        // education, positions, then the insert procedure and the listing, in that order.
        m_env->log->clear();
        chooseDepartment(10);
        const QStringList listing = {
            QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =1, @id_kafedra =10"),
            QStringLiteral("SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
                           "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
                           "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = "
                           "10 AND dbo.educ_sh.id_a_year = 1 GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"),
            QStringLiteral("SELECT * FROM PLAM_doljnost  ORDER BY n_doljnost"),
            QStringLiteral("exec SP_PLAM_pps_insert @id_a_year =1, @id_kafedra =10 ,@id_kassa  =1"),
            QStringLiteral("SELECT * FROM PLAM_pps WHERE  id_kafedra=10 AND id_a_year =1 AND id_kassa =1"),
        };
        QCOMPARE(m_env->log->texts, listing);
        QCOMPARE(rows()->rowCount(), staffRows);
        // The first column's footer shows the row count, 4 or 3 here.
        QCOMPARE(m_form->DBGridEh1->footerText(0), QString::number(staffRows));
        // Every listed row has id_kassa 1, so the id_kassa 2 row added in open is left out.
        for (int row = 0; row < rows()->rowCount(); ++row)
            QCOMPARE(rowText(row, "id_kassa"), QStringLiteral("1"));
        // locate makes the row with id_plam_pps 1 current; its teacher, position and
        // form-of-education texts are then read from that row.
        QVERIFY(rows()->locate(QStringLiteral("id_plam_pps"), 1));
        const int held = rows()->currentRow();
        QCOMPARE(rowText(held, "teacher"), QStringLiteral("Иванов И.И."));
        QCOMPARE(rowText(held, "n_doljnost"), QStringLiteral("Доцент"));
        QCOMPARE(rowText(held, "f_educ"), QStringLiteral("очная"));

        // Choosing the department again runs the insert procedure again, before the listing.
        m_env->log->clear();
        // Clearing first makes the next setKeyValue a real change of department.
        m_form->DBLookupComboboxEh1->clearKey();
        chooseDepartment(10);
        QCOMPARE(m_env->log->texts, listing);
        QCOMPARE(rows()->rowCount(), staffRows);
    }

    void positionSavedOnce()
    {
        open();
        chooseDepartment(10);
        QueryModel* model = m_form->DBGridEh1->model();
        const int row = 1;
        const QString staffRow = rowText(row, "id_plam_pps");
        // The teacher column is read-only while the position column takes a lookup key; key 1
        // shows as Профессор before anything is saved.
        QVERIFY(!model->flags(model->index(row, 0)).testFlag(Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(row, 2)).testFlag(Qt::ItemIsEditable));
        QVERIFY(model->setData(model->index(row, 2), 1, QueryModel::LookupKeyRole));
        QCOMPARE(model->index(row, 2).data().toString(), QStringLiteral("Профессор"));
        m_env->log->clear();
        // Saving writes position 1 into the stored row and shows one Сохранено message with an
        // empty caption.
        m_form->RzBitBtn1Click();
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT id_plam_doljnost FROM PLAM_pps WHERE id_plam_pps = ") + staffRow)
                     .toInt(),
                 1);
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        QCOMPARE(m_env->messages.boxes().first().caption, QString());
        // Nothing left to save: no statement, no message.
        m_env->log->clear();
        m_form->RzBitBtn1Click();
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(m_env->messages.count(), 1);
    }

    void ctrlDeleteDeletesNothing()
    {
        open();
        chooseDepartment(10);
        const int before = rows()->rowCount();
        m_form->DBGridEh1->view()->setFocus();
        // Ctrl+Delete removes nothing: the grid keeps its count and the table still holds one row
        // more, the id_kassa 2 row of department 10 that the grid never lists.
        QTest::keyClick(m_form->DBGridEh1->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows()->rowCount(), before);
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM_pps WHERE id_kafedra = 10")).toInt(),
                 before + 1);
    }

    void yearChangeEmptiesDepartmentAndGrid()
    {
        open();
        chooseDepartment(10);
        QVERIFY(rows()->isOpen());
        m_env->log->clear();
        // Choosing year 2 clears the department, closes the dataset and empties the grid without
        // sending any statement.
        m_form->DBLookupComboboxEh2->setKeyValue(2);
        QVERIFY(!m_form->DBLookupComboboxEh1->isChosen());
        QVERIFY(!rows()->isOpen());
        QCOMPARE(m_form->DBGridEh1->model()->rowCount(), 0);
        QVERIFY(m_env->log->texts.isEmpty());
    }
};

QTEST_MAIN(TestStaffPositions)
#include "test_staff_positions.moc"
