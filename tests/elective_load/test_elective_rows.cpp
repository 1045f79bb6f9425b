/*
 * Exercises the credit load grid of the elective load window and the commands around it once a
 * stream has been chosen. It covers column setup from plam_elements, loading and totals, cell
 * input, the read-only rule tied to the filling period, keys, saving, closing, deleting a stream,
 * the "Потоки" button and the main window's opening button. openStream() walks teacher 1's chain
 * in department 10 to a stream and clears the log, so each test sees only the statements of its
 * own action. rows() is the shared PLAMkrdt query the grid shows, and stored values are read back
 * from the database through the environment's scalar queries.
 */
#include "data/connection.h"
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "elective_fixture.h"
#include "elective_load/elective_window.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The credit load grid of the elective load window and its commands: columns and their
// settings, the read-only rule, keys, saving, closing, deleting a stream and "Потоки".
class TestElectiveRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<ElectiveFixture::Environment> m_env;
    // A QPointer, so it reads null after the window closes itself.
    QPointer<TForm10> m_form;

    void walk(const QString& path) { ChainWalk::walk(m_form, path); }
    void open(int login = 1, const QString& user = QStringLiteral("zaved"))
    {
        ElectiveFixture::openWindow(m_env, m_form, login, user);
    }
    // Teacher 1's stream of the given number in "Web-программирование".
    void openStream(int stream = 2)
    {
        open();
        walk(QStringLiteral("3=1,8=1,4=1,6=600,5=1,7=%1").arg(stream));
        // The stream's key fields match exactly one PLAMkrdt row.
        QCOMPARE(rows()->rowCount(), 1);
        m_env->log->clear();
    }
    // The data module's query, not one owned by the form.
    Query* rows() const { return DM2->ADOQ_PLAMkrdt; }
    QTableView* view() const { return m_form->DBGridEh1->view(); }
    int column(const char* field) const
    {
        const GridColumn* c = FindColumnByFieldName(m_form->DBGridEh1, QString::fromLatin1(field));
        // -1 when no column shows the field.
        return c ? c->index() : -1;
    }
    QPoint cellCenter(int row, int column) const
    {
        // Mouse clicks are aimed at the visual centre of the cell in the view.
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    bool type(int row, const char* field, const QString& text)
    {
        // Goes through the grid model's setData, as an edit in the cell does; the return value
        // tells whether the text was accepted.
        return m_form->DBGridEh1->model()->setData(m_form->DBGridEh1->model()->index(row, column(field)), text);
    }
    QVariant stored(const QString& sql) { return m_env->scalar(sql); }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    void columns()
    {
        open();
        DataGrid* grid = m_form->DBGridEh1;
        // 29 data columns plus the delete button column at index 29.
        QCOMPARE(grid->columnCount(), 30);
        const QStringList fields = {"n_lk",
                                    "n_lb",
                                    "n_pr",
                                    "n_sem",
                                    "prov_reyt",
                                    "irs",
                                    "manual_kp",
                                    "ind_zan",
                                    "rukov_uch_pr",
                                    "rukov_pr_pr",
                                    "rukov_pd_pr",
                                    "recenth_kr",
                                    "rucov",
                                    "konsul_dl",
                                    "recenth",
                                    "uchastie_v_gak",
                                    "groupKonsult",
                                    "indivKonsult",
                                    "srsPriemKontrol",
                                    "online",
                                    "offline",
                                    "interactive",
                                    "prochie",
                                    "rec_ruk_kontrrab",
                                    "vsegoChasov",
                                    "Vedomost",
                                    "TypeChasov",
                                    "plan_fakt_st",
                                    "id_ebe_var"};
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(grid->column(i)->fieldName(), fields[i]);
        QVERIFY(grid->column(29)->isButtonColumn());
        QCOMPARE(grid->column(29)->title(), QStringLiteral("Удалить запись"));
        // plam_elements: "N_LK" renames column 1 whatever the case, "OFFLINE" hides column 21,
        // gr_kons has no column and changes nothing.
        QCOMPARE(grid->column(0)->title(), QStringLiteral("Лекции"));
        // Index 20 is "offline", hidden because OFFLINE has visible 0.
        QVERIFY(!grid->column(20)->isVisible());
        QCOMPARE(grid->column(1)->title(), QStringLiteral("Лабораторные"));
        QCOMPARE(grid->column(4)->title(), QStringLiteral("Прием зачет/экзамен"));
        QCOMPARE(grid->column(24)->title(), QStringLiteral(" Всего часов"));
        QVERIFY(!DM2->ADOQ_plam_elements_full->isOpen());
        // Footers: sums except "Рецензирование КР" and the columns after the total.
        for (int i = 0; i < 30; ++i) {
            // Every column up to the total at 24 sums, except 11 ("recenth_kr"); 25 to 29 have no
            // footer.
            const bool sum = i <= 24 && i != 11;
            QCOMPARE(grid->column(i)->footer() == GridColumn::Footer::Sum, sum);
        }
        // The total can't be edited and is bold; "Vedomost" is a check box and "plan_fakt_st"
        // can't be edited.
        QVERIFY(grid->column(24)->isReadOnly() && grid->column(24)->isBold());
        QVERIFY(grid->column(25)->isCheckBox());
        QVERIFY(grid->column(27)->isReadOnly());
        // Only the first column of these two has a background set.
        QVERIFY(grid->column(0)->background().isValid());
        QVERIFY(!grid->column(1)->background().isValid());
    }

    // Loading a stream: its row, its total with hours that have no column, sums, "План".
    void loadingAStream()
    {
        openStream(2);
        // Stream 2 is credit load row 2.
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("2"));
        QCOMPARE(rows()->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), 6.5); // 2 + 1.5 (gr_kons) + 3
        // plan_fakt 0 shows as "План" and id_type_chasov 1 as "Основные".
        QCOMPARE(rows()->fieldByName(QStringLiteral("plan_fakt_st")).asString(), QStringLiteral("План"));
        QCOMPARE(rows()->fieldByName(QStringLiteral("TypeChasov")).asString(), QStringLiteral("Основные"));
        // The footer uses the decimal comma: 6.5 becomes "6,5".
        QCOMPARE(m_form->DBGridEh1->footerText(column("vsegoChasov")), QStringLiteral("6,5"));
    }

    // A stream whose row is missing (deleted by another user meanwhile) leaves an empty grid.
    void loadingFindsNoRow()
    {
        openStream(2);
        // With kredit 4 the row no longer matches the "kredit =5" of the load statement.
        m_env->db->exec(QStringLiteral("UPDATE PLAMkrdt SET kredit = 4 WHERE id_plamKrdt = 2"));
        // Reloading finds nothing, so the working id becomes "0" and every footer sum is 0.
        m_form->RzBitBtn1Click();
        QCOMPARE(rows()->rowCount(), 0);
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("0"));
        QCOMPARE(m_form->DBGridEh1->footerText(column("n_lk")), QStringLiteral("0"));
    }

    void hoursRefusedAtTheCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("hours");
        // The comma is the decimal separator, so "1,5" is 1.5 hours.
        QTest::newRow("comma") << "1,5" << true << 1.5;
        // Each refused text leaves the stored 2 hours and emits inputRefused once.
        QTest::newRow("letters") << "abc" << false << 2.0;
        QTest::newRow("blank inside") << "1 5" << false << 2.0;
        QTest::newRow("second comma") << "1,5,5" << false << 2.0;
        QTest::newRow("negative") << "-3" << false << 2.0;
    }
    void hoursRefusedAtTheCell()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, hours);
        openStream(2);
        QSignalSpy refused(m_form->DBGridEh1, &DataGrid::inputRefused);
        QCOMPARE(type(0, "n_lk", typed), accepted);
        QCOMPARE(refused.count(), accepted ? 0 : 1);
        QCOMPARE(rows()->fieldByName(QStringLiteral("n_lk")).asFloat(), hours);
        // The total follows at once, before the row is posted.
        QCOMPARE(rows()->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), hours + 4.5);
    }

    // Read-only after the filling period: from the loading on, and at every cell click.
    void readOnlyRule()
    {
        open();
        walk(QStringLiteral("3=1,8=1,4=1,6=600,5=1"));
        // Permission 0 set before the stream is chosen makes the loaded grid read-only.
        userContext().plamPermiss_security = 0;
        walk(QStringLiteral("7=2"));
        QVERIFY(m_form->DBGridEh1->isReadOnly());
        userContext().plamPermiss_security = 1;
        // Each cell click reads the permission again: 1 lifts the read-only state, 0 restores it.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, column("n_lb")));
        QVERIFY(!m_form->DBGridEh1->isReadOnly());
        userContext().plamPermiss_security = 0;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, column("n_lb")));
        QVERIFY(m_form->DBGridEh1->isReadOnly());
        // A read-only grid refuses typed hours.
        QVERIFY(!type(0, "n_lb", QStringLiteral("4")));
        // Half-year 2 of department 10 is closed: its loading makes the grid read-only at once.
        walk(QStringLiteral("3=2,8=1,4=1,6=604,5=1,7=5"));
        QCOMPARE(userContext().plamPermiss_security, 0);
        QCOMPARE(rows()->rowCount(), 1);
        QVERIFY(m_form->DBGridEh1->isReadOnly());
    }

    void keys()
    {
        openStream(2);
        view()->setFocus();
        // The stream has one row, so moving down would have nowhere to go.
        QTest::keyClick(view(), Qt::Key_Down); // one row: nothing moves, nothing is appended
        // None of these keys may append or delete a row.
        QTest::keyClick(view(), Qt::Key_Insert);
        QTest::keyClick(view(), Qt::Key_Insert, Qt::ControlModifier);
        QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rows()->rowCount(), 1);
        QCOMPARE(rows()->state(), Query::State::Browse);
        // The fixture's four PLAMkrdt rows (1, 2, 3 and 10) are all still there.
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt")).toInt(), 4);
        // No statement reached the database.
        QVERIFY(m_env->log->texts.isEmpty());
    }

    void save_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("no change") << false;
        QTest::newRow("changed hours") << true;
    }
    void save()
    {
        QFETCH(bool, change);
        openStream(2);
        if (change)
            QVERIFY(type(0, "n_lb", QStringLiteral("12,5")));
        m_form->RzBitBtn4->click();
        // "Сохранено" appears only when there was a change to write.
        QCOMPARE(m_env->messages.texts(), change ? QStringList{QStringLiteral("Сохранено")} : QStringList());
        // Row 2's n_lb is NULL in the fixture and reads as 0.0.
        QCOMPARE(stored(QStringLiteral("SELECT n_lb FROM PLAMkrdt WHERE id_plamKrdt = 2")).toDouble(),
                 change ? 12.5 : 0.0);
        // The stamp stays as stored: the client sends none.
        QCOMPARE(stored(QStringLiteral("SELECT ZEL_user FROM PLAMkrdt WHERE id_plamKrdt = 2")).toString(),
                 QStringLiteral("zaved"));
        QCOMPARE(stored(QStringLiteral("SELECT ZEL_update FROM PLAMkrdt WHERE id_plamKrdt = 2"))
                     .toDateTime()
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 QStringLiteral("2024-09-01 10:00:00"));
    }

    void closeWritesAPendingEdit()
    {
        openStream(2);
        // The edit stays in the row buffer, not yet posted.
        QVERIFY(type(0, "n_sem", QStringLiteral("8")));
        // Closing writes the pending edit before the window goes.
        QVERIFY(m_form->close());
        QCOMPARE(stored(QStringLiteral("SELECT n_sem FROM PLAMkrdt WHERE id_plamKrdt = 2")).toDouble(), 8.0);
        // The global window pointer is cleared when the window is freed.
        QVERIFY(Form10.isNull());
    }

    void deleteStream_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString question = QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                                                "подтверждения отмена будет не возможна. Продолжить удаление? "
                                                "Иванов И.И.");
        // Stream 1 has three distinct registered students, so deletion is refused in a box with an
        // Ok button only.
        QTest::newRow("3 registered students")
            << 1 << int(Messages::Ok)
            << QStringList{QStringLiteral("Нельзя удалять запись, зарегистрированно 3 студентов.")} << false;
        // Stream 2 has no registration rows, so the user is asked; the question ends with the
        // teacher's short name.
        QTest::newRow("cancelled") << 2 << int(Messages::Cancel) << QStringList{question} << false;
        QTest::newRow("confirmed") << 2 << int(Messages::Ok) << QStringList{question, QStringLiteral("Удалено")}
                                   << true;
    }
    void deleteStream()
    {
        QFETCH(int, stream);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        openStream(stream);
        // The answer is queued before the click that shows the box.
        m_env->messages.answerNext(answer);
        // Column 29 is the delete button column.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(0, 29));
        QCOMPARE(m_env->messages.texts(), messages);
        // The first statement always counts the stream's registered students, with the stream's
        // number as subgroup.
        QCOMPARE(m_env->log->texts.value(0),
                 QStringLiteral("SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
                                "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN "
                                "dbo.DisciplineForStudent ON dbo.semester.id_semester = "
                                "dbo.DisciplineForStudent.id_ins_semester GROUP BY dbo.DisciplineForStudent.subgroup, "
                                "dbo.DisciplineForStudent.id_student, dbo.DisciplineForStudent.id_ins_year, "
                                "dbo.DisciplineForStudent.id_discipline, dbo.DisciplineForStudent.id_teacher, "
                                "dbo.DisciplineForStudent.id_examination, dbo.semester.id_w_s HAVING "
                                "dbo.DisciplineForStudent.subgroup =%1 AND dbo.DisciplineForStudent.id_ins_year = 1 "
                                "AND dbo.DisciplineForStudent.id_discipline =200 AND "
                                "dbo.DisciplineForStudent.id_teacher =1 AND dbo.DisciplineForStudent.id_examination "
                                "=1 AND dbo.semester.id_w_s =1 ORDER BY dbo.DisciplineForStudent.id_student) AS TT")
                     .arg(stream));
        const MessageRecorder::Box& box = m_env->messages.boxes().first();
        if (stream == 1) {
            QCOMPARE(box.caption, QStringLiteral("Информационное сообщение"));
            QCOMPARE(box.buttons, Messages::Buttons(Messages::Ok));
        } else {
            QCOMPARE(box.caption, QStringLiteral("Внимание!!!"));
            QCOMPARE(box.icon, Messages::Icon::Warning);
            QCOMPARE(box.buttons, Messages::Ok | Messages::Cancel);
        }
        const int id = stream; // rows 1 and 2 are streams 1 and 2
        // Row 1 keeps its one student-count row and row 2 its two when nothing is deleted.
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE id_plamKrdt = %1").arg(id)).toInt(),
                 deleted ? 0 : 1);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst WHERE id_plamkrdt = %1").arg(id)).toInt(),
                 deleted ? 0 : (id == 2 ? 2 : 1));
        if (!deleted) {
            QCOMPARE(rows()->rowCount(), 1);
            return;
        }
        // The student-count rows are deleted before the credit load row.
        QCOMPARE(m_env->log->texts.value(1),
                 QStringLiteral("DELETE FROM [ZEL].[dbo].[PLAM_krdt_kolst] WHERE id_plamkrdt =2"));
        // The control form runs again: one stream left, chosen by itself, its row loaded.
        QCOMPARE(ChainWalk::combo(m_form, 7)->keyValue().toInt(), 1);
        // Stream 1 is then the only stream left and is loaded as row 1.
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("1"));
        QCOMPARE(rows()->rowCount(), 1);
    }

    // The two deletions are one unit: when the credit load row is refused, the stream keeps
    // its student counts too, and the error box shows the server's text.
    void deletionIsOneUnit()
    {
        openStream(2);
        // An SQLite trigger makes every deletion of a PLAMkrdt row fail with this text.
        m_env->db->exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON PLAMkrdt BEGIN "
                                       "SELECT RAISE(ABORT, 'Удаление запрещено'); END"));
        m_env->messages.answerNext(Messages::Ok);
        // The student-count deletion has already run when the row deletion fails; the counts below
        // show it undone.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_form->DBGridEh1Columns28EditButtons0Click());
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst WHERE id_plamkrdt = 2")).toInt(), 2);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE id_plamKrdt = 2")).toInt(), 1);
        // No transaction is left open after the failure.
        QVERIFY(!DM->ADOCon->inTransaction());
        QCOMPARE(rows()->rowCount(), 1);
        // Stream 2 stays chosen and its row stays shown.
        QCOMPARE(ChainWalk::combo(m_form, 7)->keyValue().toInt(), 2);
        // The next deletion, once allowed, goes through.
        m_env->db->exec(QStringLiteral("DROP TRIGGER refuse_delete"));
        m_env->messages.answerNext(Messages::Ok);
        // Once the trigger is gone, the same call deletes both the counts and the row.
        m_form->DBGridEh1Columns28EditButtons0Click();
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst WHERE id_plamkrdt = 2")).toInt(), 0);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE id_plamKrdt = 2")).toInt(), 0);
    }

    void streamsButton_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("security");
        QTest::addColumn<QStringList>("messages");
        // With no teacher chosen, the button does nothing and shows no message.
        QTest::newRow("no teacher") << "3=1" << 1 << QStringList();
        // A closed filling period stops the button with a warning.
        QTest::newRow("closed period") << "3=1,8=1,4=1,6=600,5=1" << 0
                                       << QStringList{
                                              QStringLiteral("Время составления расчета нагрузки окончено по графику")};
    }
    void streamsButton()
    {
        QFETCH(QString, path);
        QFETCH(int, security);
        QFETCH(QStringList, messages);
        open();
        walk(path);
        // Set after the walk, so the chain's own reading of the period doesn't overwrite it.
        userContext().plamPermiss_security = security;
        m_env->log->clear();
        m_form->RzBitBtn6->click();
        QCOMPARE(m_env->messages.texts(), messages);
        // Neither case runs a statement.
        QVERIFY(m_env->log->texts.isEmpty());
        if (!messages.isEmpty()) {
            QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("Внимание!!!"));
            QCOMPARE(m_env->messages.boxes().first().icon, Messages::Icon::None);
        }
    }

    // The main window's button: one window with its own caption; a second click maximizes it.
    void mainWindowButton()
    {
        // Only the environment is created; the main window opens the elective window itself.
        m_env = std::make_unique<ElectiveFixture::Environment>(2, QStringLiteral("metodist"));
        Form4->resize(1366, 768);
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QVERIFY(Form4->RzBitBtn3->isEnabled());
        Form4->RzBitBtn3->click();
        QVERIFY(Form10);
        QCOMPARE(Form10->windowTitle(), QStringLiteral("Нагрузка на дисциплины по выбору (регистрируемые предметы)"));
        const QPointer<TForm10> first = Form10;
        auto* frame = Form4->mdiArea->activeSubWindow();
        // Restoring a normal size shows that the second click maximizes again.
        frame->showNormal();
        frame->resize(400, 300);
        Form4->RzBitBtn3->click();
        // The second click reuses the same window and adds no frame.
        QCOMPARE(Form10.data(), first.data());
        QCOMPARE(Form4->mdiArea->subWindowList().size(), 1);
        QVERIFY(frame->isMaximized());
        // "Закрыть" frees the window; the next click makes a new one.
        first->RzBitBtn3->click();
        // QTRY lets the event loop run until the window and its frame are gone.
        QTRY_VERIFY(first.isNull());
        QVERIFY(Form10.isNull());
        QTRY_COMPARE(Form4->mdiArea->subWindowList().size(), 0);
    }
};

QTEST_MAIN(TestElectiveRows)
#include "test_elective_rows.moc"
