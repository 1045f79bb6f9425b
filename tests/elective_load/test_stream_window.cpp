/*
 * Tests the stream window (TForm12), shown over the elective load window (TForm10), and its add
 * (TForm13) and edit (TForm14) dialogs. Each test function calls openStreams, which builds a fresh
 * fixture environment, walks the load window's chain of choices, clears the statement log and
 * shows the stream window. Tests then press buttons, edit the student-count grid through its
 * model, and compare the statement log, the recorded message boxes and values read back from the
 * database. cleanup deletes the stream window, then the load window, then the environment, so
 * every test starts from the fixture's rows.
 */
#include "data/connection.h"
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "elective_fixture.h"
#include "elective_load/add_stream_dialog.h"
#include "elective_load/edit_stream_dialog.h"
#include "elective_load/elective_window.h"
#include "elective_load/stream_window.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The stream window and its two dialogs: the stream shown, numbering and creating streams,
// editing a stream, the student counts, and the load window's return to the stream.
class TestStreamWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ElectiveFixture::Environment> m_env;
    // QPointer fields become null once their widget is destroyed, so the deletes in cleanup do
    // nothing for a window that is already gone.
    QPointer<TForm10> m_form;
    QPointer<TForm12> m_streams;

    // The load window walked down to teacher 1's "Web-программирование" with "Экзамен", on the
    // given stream (0: none chosen), and the stream window shown over it.
    void openStreams(int stream, int teacher = 1)
    {
        // A new environment per test; the earlier one was already released by cleanup.
        m_env = std::make_unique<ElectiveFixture::Environment>();
        m_form = new TForm10;
        Form10 = m_form;
        m_form->resize(1200, 760);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Steps 3, 8, 4, 6 and 5 of the chain. For example, teacher 2 gives
        // "3=1,8=2,4=1,6=600,5=1". Step 7, the stream, is left to the next line.
        ChainWalk::walk(m_form, QStringLiteral("3=1,8=%1,4=1,6=600,5=1").arg(teacher));
        // With stream 0, step 7 is never walked, so the load window keeps id_plamKrdt "0" (checked
        // in withoutAStream).
        if (stream > 0)
            ChainWalk::walk(m_form, QStringLiteral("7=%1").arg(stream));
        ChainWalk::closePopup();
        // Clearing here leaves only the statements sent by the stream window from its opening on.
        m_env->log->clear();
        // The stream window gets the load window both as its constructor argument and as its Qt
        // parent.
        m_streams = new TForm12(*m_form, m_form);
        m_streams->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_streams));
    }
    Query* counts() const { return m_streams->ADOQ_PLAM_krdt_kolst; }
    QAbstractItemModel* countModel() const { return m_streams->DBGridEh1->model(); }
    QStringList streamFields() const
    {
        // Order is number, kind of activity, stream name: for stream 2, "2", "Практические
        // занятия", "Эк, 2-курс".
        return {m_streams->DBEditEh3->text(), m_streams->DBEditEh1->text(), m_streams->DBEditEh2->text()};
    }
    QVariant stored(const QString& sql) { return m_env->scalar(sql); }
    // Expected text of the add dialog's insert. Text arguments are passed already quoted, e.g.
    // "'o''neil'". planFakt is 1 for fact and 0 for plan.
    static QString insertText(int subgroup, const QString& name, int kind, const QString& user, int planFakt)
    {
        return QStringLiteral("EXEC SP_PLAMkrdt_insert   @id_a_year =1, @id_w_s =1, @id_f_educ =1, @id_o_z = 1, "
                              "@id_kafedra =10, @id_teacher =1, @id_discipline =200, @kredit =5, @id_examination =1, "
                              "@subgroup =%1, @dop_potokname =%2, @id_vid_zaniatiy =%3, @ZEL_user =%4, @plan_fakt =%5")
            .arg(subgroup)
            .arg(name)
            .arg(kind)
            .arg(user)
            .arg(planFakt);
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_streams;
        delete m_form;
        m_env.reset();
    }

    void showsTheChosenStream()
    {
        openStreams(2);
        // Opening on stream 2 sends exactly three statements, in this order: the faculties, the
        // stream row, then its student counts.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("SP_PLAM_faculty_select @id_a_year =1, @id_w_s =1, @id_kafedra = 10, "
                                             "@Krdt = 5, @id_discipline =200, @isSelect = 1"),
                              QStringLiteral("SELECT subgroup,id_plamKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname "
                                             "FROM dbo.PLAMkrdt WHERE id_PLAMkrdt =2"),
                              QStringLiteral("SELECT * FROM PLAM_krdt_kolst WHERE id_PLAMkrdt =2")}));
        QCOMPARE(m_streams->cxTextEdit1->text(), QStringLiteral("Кафедра информатики"));
        QCOMPARE(m_streams->cxTextEdit6->text(), QStringLiteral("Web-программирование"));
        QCOMPARE(m_streams->cxTextEdit7->text(), QStringLiteral("Иванов И.И."));
        QCOMPARE(streamFields(), (QStringList{"2", "Практические занятия", "Эк, 2-курс"}));
        QCOMPARE(counts()->rowCount(), 2);
        QCOMPARE(countModel()->index(0, 0).data().toString(), QStringLiteral("Факультет информатики"));
        QCOMPARE(countModel()->index(0, 3).data().toString(), QStringLiteral("15"));
        // Footers sum the count columns: 17 + 3 = 20 for the total column.
        QCOMPARE(m_streams->DBGridEh1->footerText(1), QStringLiteral("17"));
        QCOMPARE(m_streams->DBGridEh1->footerText(2), QStringLiteral("3"));
        QCOMPARE(m_streams->DBGridEh1->footerText(3), QStringLiteral("20"));
    }

    // Without a stream the window is empty and every command asks for one first.
    void withoutAStream()
    {
        openStreams(0);
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("0"));
        QCOMPARE(streamFields(), (QStringList{"", "", ""}));
        QCOMPARE(counts()->rowCount(), 0);
        // Adding counts without a stream shows "Сначала создайте поток" and moves focus to
        // cxButton1.
        m_streams->RzBitBtn4->click();
        QCOMPARE(QApplication::focusWidget(), m_streams->cxButton1);
        m_streams->cxButton2->click();
        m_streams->RzBitBtn6->click();
        m_streams->RzBitBtn7->click();
        // One message per press, in the order of the four clicks above.
        QCOMPARE(m_env->messages.texts(), (QStringList{"Сначала создайте поток", "Нет данных для изменения",
                                                       "Нет данных для изменения", "Нет данных для удаления"}));
        QCOMPARE(counts()->rowCount(), 0);
    }

    void nextStreamNumber_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<QString>("number");
        // The number proposed is the year's highest subgroup of the teacher plus one. Teacher 2
        // has none, so ISNULL gives 0 and the proposal is 1.
        QTest::newRow("no stream in the year") << 2 << "1";
        // Teacher 1's highest subgroup is 5, so the proposal is 6.
        QTest::newRow("streams 1, 2 and 5 in two disciplines") << 1 << "6";
    }
    void nextStreamNumber()
    {
        QFETCH(int, teacher);
        QFETCH(QString, number);
        openStreams(0, teacher);
        TForm13 dialog(*m_streams, m_streams);
        dialog.show();
        QCOMPARE(dialog.RzNumericEdit1->text(), number);
        // Only the last two logged statements belong to the dialog; the earlier ones come from
        // openStreams.
        QCOMPARE(m_env->log->texts.mid(m_env->log->texts.size() - 2),
                 (QStringList{QStringLiteral("Exec GetVidZaniatiyFromEducSH  @id_a_year=1, @id_kafedra =10, "
                                             "@id_discipline=200"),
                              QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) "
                                             "MAX(subgroup) AS subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =1 and "
                                             "id_teacher =%1) AS TT")
                                  .arg(teacher)}));
        // Kinds with curriculum hours of the discipline, and those needing none.
        QCOMPARE(DM2->ADOQ_GetVidZaniatiyFromEducSH->rowCount(), 3);
    }

    void createRefusals_data()
    {
        QTest::addColumn<bool>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no kind of activity") << false << "Поток"
                                             << "Выберите поле «Вид занятий»";
        QTest::newRow("empty name") << true << ""
                                    << "Поле «Название потока» не должно быть пустым";
        // 301 characters is one over the 300 limit, and the message reports the current length.
        QTest::newRow("name too long") << true << QString(301, QLatin1Char('x'))
                                       << "Название потока не должно быть длиннее 300 символов (сейчас 301)";
    }
    void createRefusals()
    {
        QFETCH(bool, kind);
        QFETCH(QString, name);
        QFETCH(QString, message);
        openStreams(0);
        TForm13 dialog(*m_streams, m_streams);
        dialog.show();
        // Only the rows with kind set choose a kind of activity (key 1); the first row leaves it
        // empty.
        if (kind)
            dialog.DBLookupComboboxEh1->setKeyValue(1);
        dialog.Edit2->setText(name);
        m_env->log->clear();
        dialog.RzBitBtn2Click();
        QCOMPARE(m_env->messages.texts(), QStringList{message});
        // A refusal sends no statement, keeps the dialog and its input, and leaves the fixture's 4
        // streams.
        QVERIFY(m_env->log->texts.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Edit2->text(), name);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt")).toInt(), 4);
        ChainWalk::closePopup();
    }

    // A new stream, its name with quotes passed intact; closing the stream window leaves the
    // load window on the new stream with its new, empty credit load row.
    void createAStream_data()
    {
        QTest::addColumn<int>("security");
        // Security 1 (open period) stores a plan row, plan_fakt 0; security 0 stores a fact row,
        // plan_fakt 1.
        QTest::newRow("open period: plan") << 1;
        QTest::newRow("closed period: fact") << 0;
    }
    void createAStream()
    {
        QFETCH(int, security);
        openStreams(0);
        // The user context is set before the dialog opens, and the user name contains a quote.
        userContext().plamPermiss_security = security;
        userContext().ZEL_User = QStringLiteral("o'neil");
        TForm13 dialog(*m_streams, m_streams);
        dialog.show();
        dialog.DBLookupComboboxEh1->setKeyValue(2);
        // The name holds single quotes and statement text. The logged insert must double each
        // quote, and the stored name must equal this string.
        const QString name = QStringLiteral("Леч'1, 3-курс'); DROP TABLE PLAMkrdt; --");
        dialog.Edit2->setText(name);
        m_env->log->clear();
        dialog.RzBitBtn2Click();
        QCOMPARE(m_env->log->texts.value(0),
                 insertText(6, QStringLiteral("'Леч''1, 3-курс''); DROP TABLE PLAMkrdt; --'"), 2,
                            QStringLiteral("'o''neil'"), security == 0 ? 1 : 0));
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Добавлено")});
        QVERIFY(!dialog.isVisible());
        const QString key = m_form->id_plamKrdt;
        // The load window now holds the new row's key, which must be above 10.
        QVERIFY(key.toInt() > 10);
        QCOMPARE(stored(QStringLiteral("SELECT dop_potokname FROM PLAMkrdt WHERE id_plamKrdt = ") + key).toString(),
                 name);
        QCOMPARE(stored(QStringLiteral("SELECT ZEL_user FROM PLAMkrdt WHERE id_plamKrdt = ") + key).toString(),
                 QStringLiteral("o'neil"));
        QCOMPARE(stored(QStringLiteral("SELECT plan_fakt FROM PLAMkrdt WHERE id_plamKrdt = ") + key).toInt(),
                 security == 0 ? 1 : 0);
        // The stream window now shows the new stream 6, with no student-count rows yet.
        QCOMPARE(streamFields(), (QStringList{"6", "Практические занятия", name}));
        QCOMPARE(counts()->rowCount(), 0);

        QVERIFY(m_streams->close());
        // Combo 7 holds the stream number (6), while id_plamKrdt holds the row key.
        QCOMPARE(ChainWalk::combo(m_form, 7)->keyValue().toInt(), 6);
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
        QCOMPARE(m_form->id_plamKrdt, key);
        // The new stream's single credit load row starts with 0 hours.
        QCOMPARE(DM2->ADOQ_PLAMkrdt->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), 0.0);
    }

    // Another user takes the proposed number first: the server's refusal is shown, the input
    // stays and the next free number is proposed, so the second press succeeds.
    void duplicateNumberFromAnotherUser()
    {
        openStreams(0);
        TForm13 dialog(*m_streams, m_streams);
        dialog.show();
        QCOMPARE(dialog.RzNumericEdit1->text(), QStringLiteral("6"));
        // A second connection stands for the other user, inserting stream 6 before the dialog's
        // press.
        auto other = m_env->db->connect();
        other->execute(QStringLiteral("SET DATEFORMAT dmy"));
        other->execute(insertText(6, QStringLiteral("'Чужой'"), 1, QStringLiteral("'metodist'"), 0));
        dialog.DBLookupComboboxEh1->setKeyValue(1);
        dialog.Edit2->setText(QStringLiteral("Мой поток"));
        dialog.RzBitBtn2Click();
        QCOMPARE(m_env->messages.count(), 1);
        // The server's refusal reaches a box captioned "PLAM" that names stream 6.
        QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("PLAM"));
        QVERIFY2(m_env->messages.texts().first().contains(QStringLiteral("Поток номер 6")),
                 qPrintable(m_env->messages.texts().first()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Edit2->text(), QStringLiteral("Мой поток"));
        // The number is proposed again as 7, and the stream window still shows no stream.
        QCOMPARE(dialog.RzNumericEdit1->text(), QStringLiteral("7"));
        QCOMPARE(streamFields(), (QStringList{"", "", ""}));
        // The unchanged input is pressed again, and stream 7 is created.
        dialog.RzBitBtn2Click();
        QCOMPARE(m_env->messages.texts().last(), QStringLiteral("Добавлено"));
        QCOMPARE(streamFields().first(), QStringLiteral("7"));
    }

    // The edit dialog loads the kinds itself (no add dialog shown before), shows the number,
    // and writes the kind and the name; closing it without saving writes nothing.
    void editAStream()
    {
        openStreams(2);
        // The kinds query is closed, so the edit dialog must open it itself to show the kind.
        DM2->ADOQ_GetVidZaniatiyFromEducSH->close();
        {
            TForm14 dialog(*m_streams, m_streams);
            dialog.show();
            QCOMPARE(dialog.RzNumericEdit1->text(), QStringLiteral("2"));
            QCOMPARE(dialog.DBLookupComboboxEh1->text(), QStringLiteral("Практические занятия"));
            QCOMPARE(dialog.DBEditEh1->text(), QStringLiteral("Эк, 2-курс"));
            dialog.DBEditEh1->setText(QStringLiteral("не сохранять"));
            QVERIFY(dialog.close());
        }
        // Closing without saving left the shown name as it was.
        QCOMPARE(streamFields().last(), QStringLiteral("Эк, 2-курс"));
        TForm14 dialog(*m_streams, m_streams);
        dialog.show();
        // Kind 4 is "Прочее", as the stream fields show after saving.
        dialog.DBLookupComboboxEh1->setKeyValue(4);
        dialog.DBEditEh1->setText(QStringLiteral("Эк 'вечерний'"));
        dialog.RzBitBtn2Click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored(QStringLiteral("SELECT dop_potokname FROM PLAMkrdt WHERE id_plamKrdt = 2")).toString(),
                 QStringLiteral("Эк 'вечерний'"));
        QCOMPARE(stored(QStringLiteral("SELECT id_vid_zaniatiy FROM PLAMkrdt WHERE id_plamKrdt = 2")).toInt(), 4);
        QCOMPARE(streamFields(), (QStringList{"2", "Прочее", "Эк 'вечерний'"}));
        // The stream window also keeps the saved kind in its own field.
        QCOMPARE(m_streams->id_vid_zaniatiy, 4);
    }

    // A student-count row: stamped from the load window's selection and the stream's own kind
    // of activity; its total and the footers follow.
    void addStudentCounts()
    {
        openStreams(2);
        m_streams->RzBitBtn4->click();
        // The add button opens a new row for editing in the counts query.
        QCOMPARE(counts()->state(), Query::State::Insert);
        QAbstractItemModel* model = countModel();
        // The structural unit column takes its lookup key (faculty 2), not display text.
        QVERIFY(model->setData(model->index(counts()->currentRow(), 0), 2, QueryModel::LookupKeyRole));
        QVERIFY(model->setData(model->index(counts()->currentRow(), 1), QStringLiteral("12")));
        QVERIFY(model->setData(model->index(counts()->currentRow(), 2), QStringLiteral("3")));
        // The row total is computed as 12 + 3 = 15, and the footer total grows from 20 to 35.
        QCOMPARE(model->index(counts()->currentRow(), 3).data().toString(), QStringLiteral("15"));
        QCOMPARE(m_streams->DBGridEh1->footerText(3), QStringLiteral("35"));
        m_streams->RzBitBtn6->click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Сохранено")});
        // Read on the owner connection. The fixture has 3 count rows, so any key above 3 is the
        // new one.
        const ResultSet row = m_env->db->owner().execute(
            QStringLiteral("SELECT id_plamkrdt, id_faculty, kol_b, kol_k, id_a_year, id_kafedra, id_teacher, "
                           "id_discipline, subgroup, id_examination, id_w_s, id_vid_zaniatiy FROM PLAM_krdt_kolst "
                           "WHERE id_plam_krdt_kolst > 3"));
        QCOMPARE(row.rowCount(), 1);
        QStringList values;
        for (int c = 0; c < 12; ++c)
            values << row.at(0, c).toString();
        // In order: stream 2, faculty 2, counts 12 and 3, year 1, department 10, teacher 1,
        // discipline 200, subgroup 2, examination 1, half-year 1, and the stream's own kind 2.
        QCOMPARE(values, (QStringList{"2", "2", "12", "3", "1", "10", "1", "200", "2", "1", "1", "2"}));
        // Nothing more to save: nothing happens.
        m_env->messages.clear();
        // With no pending row, saving shows no message.
        m_streams->RzBitBtn6->click();
        QVERIFY(m_env->messages.texts().isEmpty());
    }

    void studentCountsRefused_data()
    {
        QTest::addColumn<bool>("faculty");
        QTest::addColumn<QString>("typed");
        QTest::newRow("negative") << true << "-2";
        QTest::newRow("fraction") << true << "2,5";
        QTest::newRow("no structural unit") << false << "4";
    }
    void studentCountsRefused()
    {
        QFETCH(bool, faculty);
        QFETCH(QString, typed);
        openStreams(2);
        m_streams->RzBitBtn4->click();
        QAbstractItemModel* model = countModel();
        const int row = counts()->currentRow();
        // The first two rows set a faculty (key 1); the last row leaves it empty.
        if (faculty)
            QVERIFY(model->setData(model->index(row, 0), 1, QueryModel::LookupKeyRole));
        QSignalSpy refused(m_streams->DBGridEh1, &DataGrid::inputRefused);
        // The grid refuses a negative or fractional count at once: setData returns false and
        // inputRefused fires once.
        const bool accepted = model->setData(model->index(row, 1), typed);
        if (faculty) {
            QVERIFY(!accepted);
            QCOMPARE(refused.count(), 1);
            return;
        }
        QVERIFY(accepted);
        // "4" is accepted without a faculty, but saving throws a DatabaseError. The row stays in
        // Insert with its value, nothing is inserted, and the table keeps 3 rows.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_streams->RzBitBtn6Click());
        QCOMPARE(counts()->state(), Query::State::Insert);
        QCOMPARE(counts()->fieldByName(QStringLiteral("kol_b")).asInteger(), 4);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst")).toInt(), 3);
        QVERIFY(m_env->log->texts.filter(QStringLiteral("INSERT")).isEmpty());
        // The unsaved row can be dropped.
        m_env->messages.answerNext(Messages::Ok);
        m_streams->RzBitBtn7->click();
        QCOMPARE(counts()->rowCount(), 2);
        QCOMPARE(counts()->state(), Query::State::Browse);
    }

    void deleteStudentCounts()
    {
        openStreams(2);
        // The second row is chosen, and the confirmation text ends with that row's faculty name.
        counts()->setCurrentRow(1);
        m_env->messages.answerNext(Messages::Ok);
        m_streams->RzBitBtn7->click();
        QCOMPARE(m_env->messages.texts(),
                 (QStringList{QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                                             "подтверждения отмена будет не возможна. Продолжить удаление? "
                                             "Экономический факультет"),
                              QStringLiteral("Удалено")}));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst WHERE id_plamkrdt = 2")).toInt(), 1);
        // Stream 2 keeps one row. The total footer falls from 20 to 15, so the deleted row's total
        // was 5.
        QCOMPARE(m_streams->DBGridEh1->footerText(3), QStringLiteral("15"));
    }

    // Closing after working on a stream, by the close box or by Escape, reloads the streams
    // and returns to it.
    void closeReturnsToTheStream_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Escape") << true;
    }
    void closeReturnsToTheStream()
    {
        QFETCH(bool, escape);
        openStreams(1);
        m_env->log->clear();
        // Escape and the close box must behave alike: the window hides and the load window
        // reloads.
        if (escape)
            QTest::keyClick(m_streams, Qt::Key_Escape);
        else
            QVERIFY(m_streams->close());
        QVERIFY(!m_streams->isVisible());
        // The load window is back on stream 1 after the reload.
        QCOMPARE(ChainWalk::combo(m_form, 7)->keyValue().toInt(), 1);
        // The reload's statements run from the EXEC GetKPVPLAM read to the SELECT of PLAMkrdt,
        // which leaves one load row.
        QVERIFY(m_env->log->texts.first().startsWith(QLatin1String("EXEC GetKPVPLAM")));
        QVERIFY(m_env->log->texts.last().startsWith(QLatin1String("SELECT * FROM PLAMkrdt")));
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
    }
};

QTEST_MAIN(TestStreamWindow)
#include "test_stream_window.moc"
