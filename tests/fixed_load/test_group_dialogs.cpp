/*
 * Tests the three group dialogs of the load window (TForm9 adds a group by copying the current
 * load row, TForm5 adds groups to a lecture stream, TForm6 changes a stream's lecture hours) and
 * the window commands that open them. Each test rebuilds the fixture university with openGroup,
 * then calls the dialog's handlers directly: FormShow fills the labels and lists, and the button
 * handlers ask a question whose answer is queued in advance. Checks compare list rows and ticks,
 * the exact statements in the log, the recorded message boxes and the rows left in PLAM. cleanup
 * destroys the form and the environment after every test, so no test sees another's inserts.
 * seenDialogOf runs a window command and closes the modal dialog it opens with a zero-delay timer.
 */
#include "data/user_context.h"
#include "fixed_load/add_group_dialog.h"
#include "fixed_load/add_groups_to_stream_dialog.h"
#include "fixed_load/load_window.h"
#include "fixed_load/stream_lecture_hours_dialog.h"
#include "load_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/group_check_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

// The group and stream dialogs of the fixed-discipline load window, driven by their handlers,
// on the fixture university (load_fixture.h) with the window open on group 1000 of line 500.
class TestGroupDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoadFixture::Environment> m_env;
    // Guarded pointer: it becomes null if the form is destroyed elsewhere, and cleanup's delete is
    // then a no-op.
    QPointer<TForm1> m_form;

    void openGroup(int row) { LoadFixture::openGroup(m_env, m_form, row); }
    // Texts of all rows in list order, so a comparison checks both the contents and the order.
    static QStringList items(const QListWidget* list)
    {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }
    // Checked state of each row, index for index with items().
    static QList<bool> ticks(const GroupCheckList* list)
    {
        QList<bool> result;
        for (int i = 0; i < list->count(); ++i)
            result << list->isChecked(i);
        return result;
    }
    // Reads one value from PLAM with the column and condition pasted into the text as given, e.g.
    // stored("n_lk", "id_plam = 1") runs SELECT n_lk FROM PLAM WHERE id_plam = 1.
    QVariant stored(const QString& column, const QString& where)
    {
        return m_env->scalar(QStringLiteral("SELECT %1 FROM PLAM WHERE %2").arg(column, where));
    }
    // The exact INSERT ... SELECT the add-group dialog sends: %1 is the new group (a quoted
    // literal), %2 the already quoted user, %3 the id_plam copied. n_lk and prov_reyt are absent
    // from the column list and irs is the literal '0', which is why a copy has no lectures, no
    // "Прием зачета" and ИРС 0.
    static QString copyStatement(int group, const QString& user, int row)
    {
        return QStringLiteral(
                   "INSERT INTO "
                   "[ZEL].[dbo].[PLAM]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],[manual_kp],[gr_"
                   "kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],[rukov_pr_pr] "
                   ",[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],[prochie] "
                   ",[ZEL_user],[ZEL_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] "
                   ",[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] "
                   ",[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, id_teacher,'%1', n_lb, "
                   "n_pr, n_sem, manual_kp, gr_kons, ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, "
                   "rukov_pr_pr, rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'0', prochie, "
                   "'%2','<now>',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, plan_fakt, "
                   "indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, interactive, [online], [offline], "
                   "beg_nedel, end_nedel,Vedomost FROM dbo.PLAM WHERE id_plam =%3")
            .arg(group)
            .arg(user)
            .arg(row);
    }
    // The statement with its time stamp (day.month.year hours:minutes:seconds) replaced by <now>.
    static QString withoutTimeStamp(QString statement)
    {
        // Matches only a stamp inside single quotes: two digits, dot, two digits, dot, four
        // digits, a blank and hh:mm:ss. Static, so it is compiled once for all calls.
        static const QRegularExpression stamp(QStringLiteral("'\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2}'"));
        // replace() swaps every match, quotes included, so the result matches the '<now>' in
        // copyStatement.
        statement.replace(stamp, QStringLiteral("'<now>'"));
        return statement;
    }

private Q_SLOTS:
    // Runs once before the first test function.
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    // Runs after every test function and after each data row of a data-driven one.
    void cleanup()
    {
        // The form goes first, while the environment it was built in still exists.
        delete m_form;
        m_env.reset();
    }

    // --- Add-group dialog --------------------------------------------------------------------

    void addGroupShows()
    {
        // Teacher 2's fact row, so the labels name Петрова and both statements carry @id_teacher
        // =2.
        openGroup(1);
        TForm9 dialog(m_form);
        dialog.FormShow();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавить группу"));
        QCOMPARE(dialog.RzLabel1->text(), QStringLiteral("Петрова А.С."));
        QCOMPARE(dialog.RzLabel2->text(), QStringLiteral("  Дисциплина:   Программирование"));
        QCOMPARE(dialog.RzLabel3->text(), QStringLiteral("  Учебный год: 2024-2025"));
        QCOMPARE(dialog.RzLabel4->text(), QStringLiteral("  Семестр: 1 семестр"));
        QCOMPARE(dialog.RzLabel5->text(), QStringLiteral("  Деканат:           Факультет информатики"));
        // Lectures 36 and laboratory 18 come from id_plam 2; its n_pr is NULL, so the practicals
        // label ends after its caption.
        QCOMPARE(dialog.RzLabel7->text(), QStringLiteral(" Лекций:       36"));
        QCOMPARE(dialog.RzLabel8->text(), QStringLiteral(" Практические: "));
        QCOMPARE(dialog.RzLabel9->text(), QStringLiteral(" Лабораторные: 18"));
        // FormShow sends exactly two statements: the procedure for candidate groups and the select
        // of the teacher's present groups, ordered by name here.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("SP_plam_group_educ_sh_select @id_educ_sh =500, @id_teacher =2"),
                              QStringLiteral("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] ON "
                                             "PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh =500 AND "
                                             "PLAM.id_teacher =2 ORDER BY [group].p20")}));
        QCOMPARE(items(dialog.CheckListBox1), (QStringList{QStringLiteral("ИВТ-22"), QStringLiteral("ИВТ-23")}));
        QCOMPARE(ticks(dialog.CheckListBox1), (QList<bool>{false, false}));
        // GroupsFromList keeps the group ids as text, index for index with the check list.
        QCOMPARE(dialog.GroupsFromList, (QStringList{QStringLiteral("1001"), QStringLiteral("1004")}));
        // The present groups: only group 1000 (ИВТ-21).
        QCOMPARE(items(dialog.ListBox1), QStringList{QStringLiteral("ИВТ-21")});
    }

    // Each user name comes with its SQL-literal form, in which a single quote is doubled.
    void addGroupCopiesTheRow_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain name") << "zaved"
                                    << "zaved";
        QTest::newRow("name with a quote") << "O'Brien"
                                           << "O''Brien";
    }
    void addGroupCopiesTheRow()
    {
        QFETCH(QString, user);
        QFETCH(QString, quoted);
        // Teacher 1 already has groups 1000 and 1001, so ИВТ-23 (1004) is the only candidate.
        openGroup(0); // teacher 1's plan row: lectures 36, practicals 18, "Прием зачета" 2, ИРС 1.5
        // The name stamped into ZEL_user of the copy is read from Form4 at click time.
        Form4->ZEL_User = user;
        TForm9 dialog(m_form);
        dialog.FormShow();
        QCOMPARE(items(dialog.CheckListBox1), QStringList{QStringLiteral("ИВТ-23")});
        dialog.CheckListBox1->setChecked(0, true);
        // Cleared after FormShow, so only the click's statements are counted.
        m_env->log->clear();
        // Queues the answer to the confirmation box that the click raises.
        m_env->messages.answerNext(Messages::Yes);
        // Taken a second early so a stamp cut to whole seconds still falls inside the window.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        dialog.RzBitBtn1Click();

        QCOMPARE(m_env->messages.texts(), (QStringList{QStringLiteral("Вы действительно хотите добавить группу(ы)?"),
                                                       QStringLiteral("Добавлено")}));
        const MessageRecorder::Box& question = m_env->messages.boxes().first();
        QCOMPARE(question.caption, QStringLiteral("Уведомление"));
        QCOMPARE(question.icon, Messages::Icon::Question);
        QCOMPARE(question.buttons, Messages::Yes | Messages::No);
        QCOMPARE(m_env->messages.boxes().last().caption, QString());
        // Two statements: the copy of id_plam 1 for the one ticked group and a reload of the
        // present groups, this time ordered by id_sub_group_int.
        QCOMPARE(m_env->log->texts.size(), 2);
        QCOMPARE(withoutTimeStamp(m_env->log->texts[0]), copyStatement(1004, quoted, 1));
        QCOMPARE(m_env->log->texts[1],
                 QStringLiteral("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] "
                                "ON PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh =500 "
                                "AND PLAM.id_teacher =1 ORDER BY id_sub_group_int"));
        // After the reload the present groups follow sub-group order 1, 2, 3.
        QCOMPARE(items(dialog.ListBox1),
                 (QStringList{QStringLiteral("ИВТ-21"), QStringLiteral("ИВТ-22"), QStringLiteral("ИВТ-23")}));
        // A completed add closes the dialog as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The copy: the same teacher, line, other hours, type of hours and plan mark; no lectures,
        // no "Прием зачета", ИРС 0, stamped with the user and the moment.
        const QString copy = QStringLiteral("id_group = 1004");
        // Exactly one row now exists for group 1004, so the copy was not repeated.
        QCOMPARE(stored(QStringLiteral("COUNT(*)"), copy).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("id_teacher"), copy).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("id_educ_sh"), copy).toInt(), 500);
        QVERIFY(stored(QStringLiteral("n_lk"), copy).isNull());
        QVERIFY(stored(QStringLiteral("prov_reyt"), copy).isNull());
        // irs comes from the literal '0', not from the source's 1.5.
        QCOMPARE(stored(QStringLiteral("irs"), copy).toDouble(), 0.0);
        QCOMPARE(stored(QStringLiteral("n_pr"), copy).toDouble(), 18.0);
        // manual_kp and n_pr are copied unchanged from id_plam 1.
        QCOMPARE(stored(QStringLiteral("manual_kp"), copy).toDouble(), 4.0);
        QCOMPARE(stored(QStringLiteral("plan_fakt"), copy).toInt(), 0);
        QCOMPARE(stored(QStringLiteral("id_type_chasov"), copy).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("ZEL_user"), copy).toString(), user);
        const QDateTime stamp = stored(QStringLiteral("ZEL_update"), copy).toDateTime();
        // On failure the message prints the stored stamp as text.
        QVERIFY2(stamp >= before.addSecs(-1) && stamp <= QDateTime::currentDateTime().addSecs(1),
                 qPrintable(stored(QStringLiteral("ZEL_update"), copy).toString()));
        // The load grid shows the new rows only after the next reload.
        QCOMPARE(DM->ADOQ_PLAM->rowCount(), 3);
    }

    void addGroupCopiesFlagsAndScale()
    {
        // Source id_plam 2 carries plan_fakt 1, type of hours 2, Vedomost 1, scale 5 and online 2.
        openGroup(1); // teacher 2's fact row: type of hours 2, grade sheet ticked, scale 5
        TForm9 dialog(m_form);
        dialog.FormShow();
        // Ticks both candidates, 1001 and 1004, so two copies are made.
        dialog.CheckListBox1->setAllChecked(true);
        m_env->messages.answerNext(Messages::Yes);
        dialog.RzBitBtn1Click();
        // Each copy must repeat every flag of the source row, not only the first one.
        for (const int group : {1001, 1004}) {
            const QString copy = QStringLiteral("id_teacher = 2 AND id_group = %1").arg(group);
            QCOMPARE(stored(QStringLiteral("plan_fakt"), copy).toInt(), 1);
            QCOMPARE(stored(QStringLiteral("id_type_chasov"), copy).toInt(), 2);
            QCOMPARE(stored(QStringLiteral("Vedomost"), copy).toInt(), 1);
            QCOMPARE(stored(QStringLiteral("id_ebe_var"), copy).toInt(), 5);
            QCOMPARE(stored(QStringLiteral("online"), copy).toDouble(), 2.0);
        }
    }

    // Covers the two ways a click adds nothing: Yes with no group ticked, and No.
    void addGroupAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("statements");
        QTest::addColumn<int>("result");
        // Nothing ticked: the list is reloaded and "Добавлено" still shown.
        QTest::newRow("yes, nothing ticked")
            << int(Messages::Yes)
            << QStringList{QStringLiteral("Вы действительно хотите добавить группу(ы)?"), QStringLiteral("Добавлено")}
            << 1 << int(QDialog::Accepted);
        // No: only the question is shown, no statement runs and the dialog is rejected.
        QTest::newRow("no") << int(Messages::No)
                            << QStringList{QStringLiteral("Вы действительно хотите добавить группу(ы)?")} << 0
                            << int(QDialog::Rejected);
    }
    void addGroupAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, statements);
        QFETCH(int, result);
        openGroup(1);
        TForm9 dialog(m_form);
        dialog.FormShow();
        m_env->log->clear();
        m_env->messages.answerNext(answer);
        // A result no handler sets, so the check proves the click itself set Accepted or Rejected.
        dialog.setResult(-1);
        dialog.RzBitBtn1Click();
        QCOMPARE(m_env->messages.texts(), messages);
        QCOMPARE(m_env->log->texts.size(), statements);
        QCOMPARE(dialog.result(), result);
        // PLAM still holds the fixture's four rows in both cases.
        QCOMPARE(stored(QStringLiteral("COUNT(*)"), QStringLiteral("1 = 1")).toInt(), 4);
    }

    // --- Add-groups-to-stream dialog -------------------------------------------------------------

    void streamShows()
    {
        // Teacher 1's plan row, lectures 36.
        openGroup(0);
        TForm5 dialog(m_form);
        dialog.FormShow();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавить группы"));
        QCOMPARE(dialog.RzLabel2->text(), QStringLiteral("Кафедра информатики"));
        // Year and semester are joined by five blanks.
        QCOMPARE(dialog.RzLabel4->text(), QStringLiteral("2024-2025     1 семестр"));
        QCOMPARE(dialog.RzLabel6->text(), QStringLiteral("Факультет информатики"));
        QCOMPARE(dialog.RzLabel8->text(), QStringLiteral("Программирование"));
        QCOMPARE(dialog.RzLabel10->text(), QStringLiteral("Иванов И.И."));
        QCOMPARE(dialog.RzLabel12->text(), QStringLiteral("36"));
        // Both statements take the curriculum line (500), not the discipline (100).
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =500 ,@id_teacher=1"),
                              QStringLiteral("SELECT dbo.PLAM.id_group, dbo.[group].p20 FROM dbo.PLAM INNER JOIN "
                                             "dbo.[group] ON dbo.PLAM.id_group = dbo.[group].id_group WHERE "
                                             "dbo.PLAM.id_educ_sh =500 AND dbo.PLAM.id_teacher =1 GROUP BY "
                                             "dbo.PLAM.id_group, dbo.[group].id_sub_group_int, dbo.[group].p20 "
                                             "ORDER BY dbo.[group].id_sub_group_int")}));
        // The lecture stream reaches the other speciality's group of the same discipline.
        QCOMPARE(items(dialog.CheckListBox1), (QStringList{QStringLiteral("ЭК-21"), QStringLiteral("ИВТ-23")}));
        // The stream dialog starts with every candidate ticked and "Выбрать все группы" set.
        QCOMPARE(ticks(dialog.CheckListBox1), (QList<bool>{true, true}));
        QCOMPARE(dialog.GroupsFromList, (QStringList{QStringLiteral("1002"), QStringLiteral("1004")}));
        QVERIFY(dialog.CheckBox1->isChecked());
        // Present groups 1000 and 1001, in sub-group order.
        QCOMPARE(items(dialog.ListBox1), (QStringList{QStringLiteral("ИВТ-21"), QStringLiteral("ИВТ-22")}));

        // "Выбрать все группы" unticks and ticks them all.
        dialog.CheckBox1->click();
        // The first click clears the box and unticks every row; the second ticks them all again.
        QCOMPARE(ticks(dialog.CheckListBox1), (QList<bool>{false, false}));
        dialog.CheckBox1->click();
        QCOMPARE(ticks(dialog.CheckListBox1), (QList<bool>{true, true}));
    }

    // Here the expected literal includes its surrounding quotes, since the procedure call is
    // checked as one string.
    void streamAddsGroups_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain name") << "zaved"
                                    << "'zaved'";
        QTest::newRow("name with a quote") << "O'Brien"
                                           << "'O''Brien'";
    }
    void streamAddsGroups()
    {
        QFETCH(QString, user);
        QFETCH(QString, quoted);
        openGroup(0);
        Form4->ZEL_User = user;
        TForm5 dialog(m_form);
        dialog.FormShow();
        // Unticks ЭК-21, so only group 1004 is added.
        dialog.CheckListBox1->setChecked(0, false);
        m_env->log->clear();
        m_env->messages.answerNext(Messages::Yes);
        // Kept at -1 to show the handler leaves the dialog open.
        dialog.setResult(-1);
        dialog.RzBitBtn1Click();
        QCOMPARE(m_env->messages.texts(), QStringList{QStringLiteral("Вы действительно хотите добавить группы?")});
        QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("Уведомление"));
        // Three statements: the CreateGroupsPLAM call for group 1004 and two reloads, the first of
        // which is SP_Group_all.
        QCOMPARE(m_env->log->texts.size(), 3);
        QCOMPARE(m_env->log->texts[0], QStringLiteral("EXEC [CreateGroupsPLAM]  @id_educ_sh =500 ,@id_teacher =1 "
                                                      ",@id_group =1004 ,@ZEL_user=") +
                                           quoted);
        QVERIFY(m_env->log->texts[1].startsWith(QLatin1String("EXEC [dbo].[SP_Group_all]")));
        // Both lists are reloaded; the dialog stays open.
        QCOMPARE(items(dialog.CheckListBox1), QStringList{QStringLiteral("ЭК-21")});
        QCOMPARE(items(dialog.ListBox1),
                 (QStringList{QStringLiteral("ИВТ-21"), QStringLiteral("ИВТ-22"), QStringLiteral("ИВТ-23")}));
        // The result is unchanged: adding to a stream does not close the dialog.
        QCOMPARE(dialog.result(), -1);
        const QString added = QStringLiteral("id_group = 1004");
        // Unlike the add-group copy, the stream row keeps the lecture hours, 36.
        QCOMPARE(stored(QStringLiteral("n_lk"), added).toDouble(), 36.0);
        QCOMPARE(stored(QStringLiteral("ZEL_user"), added).toString(), user);

        // No: nothing happens.
        m_env->log->clear();
        // A No after a successful add sends nothing, and group 1002 never gets a row.
        m_env->messages.answerNext(Messages::No);
        dialog.RzBitBtn1Click();
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(stored(QStringLiteral("COUNT(*)"), QStringLiteral("id_group = 1002")).toInt(), 0);
    }

    // --- Stream lecture-hours dialog ---------------------------------------------------------------

    void lectureHoursShows()
    {
        // Teacher 1's plan row, whose lectures are 36.
        openGroup(0);
        TForm6 dialog(m_form);
        dialog.FormShow();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Изменить лекционные часы"));
        QCOMPARE(dialog.RzLabel10->text(), QStringLiteral("Иванов И.И."));
        QCOMPARE(dialog.RzLabel4->text(), QStringLiteral("2024-2025     1 семестр"));
        // RzEdit1 shows the current hours and cannot be edited; RzEdit2, for the new hours, starts
        // at "0".
        QCOMPARE(dialog.RzEdit1->text(), QStringLiteral("36"));
        QVERIFY(dialog.RzEdit1->isReadOnly());
        QCOMPARE(dialog.RzEdit2->text(), QStringLiteral("0"));
        QVERIFY(dialog.RzBitBtn6->isDefault());
        // The stream is the teacher's rows of the line with the same lecture hours: n_lk=36 picks
        // groups 1000 and 1001.
        QCOMPARE(m_env->log->texts,
                 QStringList{QStringLiteral("SELECT PLAM.id_educ_sh, PLAM.id_teacher, PLAM.id_group, [group].p20, "
                                            "PLAM.n_lk FROM PLAM INNER JOIN [group] ON PLAM.id_group = "
                                            "[group].id_group WHERE PLAM.id_educ_sh =500 AND PLAM.id_teacher =1 AND "
                                            "PLAM.n_lk=36")});
        QCOMPARE(items(dialog.CheckListBox1), (QStringList{QStringLiteral("ИВТ-21"), QStringLiteral("ИВТ-22")}));
        QCOMPARE(ticks(dialog.CheckListBox1), (QList<bool>{true, true}));
        QVERIFY(dialog.CheckBox1->isChecked());
    }

    // The new-hours box lets through digits and one comma only: "1,2,3" keeps its first comma and
    // becomes "1,23"; letters, blanks, a full stop and a minus sign are dropped.
    void newHoursBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits and a comma") << "12,5"
                                            << "12,5";
        QTest::newRow("second comma") << "1,2,3"
                                      << "1,23";
        QTest::newRow("letters, blanks and a full stop") << "a1 b.5"
                                                         << "15";
        QTest::newRow("negative sign") << "-3"
                                       << "3";
    }
    void newHoursBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        openGroup(0);
        TForm6 dialog(m_form);
        // Cleared so the box holds only the typed keys.
        dialog.RzEdit2->clear();
        QTest::keyClicks(dialog.RzEdit2, typed);
        QCOMPARE(dialog.RzEdit2->text(), text);
        // Backspace still passes the filter and removes the last character, e.g. "12,5" becomes
        // "12,".
        QTest::keyClick(dialog.RzEdit2, Qt::Key_Backspace);
        QCOMPARE(dialog.RzEdit2->text(), text.chopped(1));
    }

    void changeLectureHours()
    {
        openGroup(0);
        TForm6 dialog(m_form);
        dialog.FormShow();
        // Unticks ИВТ-22 (1001), so only group 1000 changes.
        dialog.CheckListBox1->setChecked(1, false);
        // Typed with a decimal comma; the statement carries 40.5 with a full stop.
        dialog.RzEdit2->setText(QStringLiteral("40,5"));
        m_env->log->clear();
        m_env->messages.answerNext(Messages::Yes);
        dialog.RzBitBtn6Click();
        QCOMPARE(m_env->messages.texts(),
                 QStringList{QStringLiteral("Вы действительно хотите изменить лекционные часы?")});
        QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("Уведомление"));
        // One update call for the ticked group, then a reload of the current group's rows of the
        // line.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("EXEC [UpdateGroupsPLAM_n_lk]  @id_educ_sh =500 ,@id_teacher =1 "
                                             ",@id_group =1000 ,@ZEL_user='zaved' ,@n_lk=40.5"),
                              QStringLiteral("Select * From plam Where id_educ_sh=500 AND id_group =1000")}));
        // The current-hours box takes the new value.
        QCOMPARE(dialog.RzEdit1->text(), QStringLiteral("40,5"));
        // The load grid's current row shows the new hours after that reload.
        QCOMPARE(DM->ADOQ_PLAM->value(0, DM->ADOQ_PLAM->fieldIndex(QStringLiteral("n_lk"))).toDouble(), 40.5);
        // The dialog's list still shows the stream as it was.
        QCOMPARE(dialog.CheckListBox1->count(), 2);
        // Only the ticked group's row changed; id_plam 4 (group 1001) keeps 36.
        QCOMPARE(stored(QStringLiteral("n_lk"), QStringLiteral("id_plam = 1")).toDouble(), 40.5);
        QCOMPARE(stored(QStringLiteral("n_lk"), QStringLiteral("id_plam = 4")).toDouble(), 36.0);

        // No: nothing is sent.
        m_env->log->clear();
        // No: nothing is sent.
        m_env->messages.answerNext(Messages::No);
        dialog.RzBitBtn6Click();
        QVERIFY(m_env->log->texts.isEmpty());
    }

    // Texts that are no number; setText bypasses the keystroke filter, so "12a" gets through.
    void newHoursThatAreNoNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("comma alone") << ",";
        QTest::newRow("pasted letters") << "12a";
    }
    void newHoursThatAreNoNumber()
    {
        QFETCH(QString, text);
        openGroup(0);
        TForm6 dialog(m_form);
        dialog.FormShow();
        dialog.RzEdit2->setText(text);
        m_env->log->clear();
        dialog.RzBitBtn6Click();
        // Exactly one box, an information message, and no statement; the current hours stay at 36.
        QCOMPARE(m_env->messages.count(), 1);
        QCOMPARE(m_env->messages.boxes().first().caption, QStringLiteral("Информационное сообщение"));
        QVERIFY(m_env->log->texts.isEmpty());
        QCOMPARE(dialog.RzEdit1->text(), QStringLiteral("36"));
    }

    // A row without lecture hours: its stream is the teacher's rows of the line without any.
    void rowWithoutLectures()
    {
        openGroup(0);
        // Teacher 3 gets three rows: lectures NULL, 0 and 8.
        m_env->db->exec(QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_pr, plan_fakt) "
                                       "VALUES (500, 3, 1000, NULL, 2, 1), (500, 3, 1001, 0, 2, 1), "
                                       "(500, 3, 1004, 8, 2, 1)"));
        // The new rows reach the load grid only after this reload, which locate depends on.
        m_form->RzBitBtn4Click();
        DM->ADOQ_PLAM->locate(QStringLiteral("id_teacher"), 3);
        m_env->log->clear();
        TForm6 dialog(m_form);
        dialog.FormShow();
        // ISNULL(n_lk, 0)=0 matches both NULL and 0, so groups 1000 and 1001 form the stream and
        // 1004 with 8 hours does not.
        QCOMPARE(m_env->log->texts.value(0),
                 QStringLiteral("SELECT PLAM.id_educ_sh, PLAM.id_teacher, PLAM.id_group, [group].p20, PLAM.n_lk FROM "
                                "PLAM INNER JOIN [group] ON PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh "
                                "=500 AND PLAM.id_teacher =3 AND ISNULL(PLAM.n_lk, 0)=0"));
        QCOMPARE(items(dialog.CheckListBox1), (QStringList{QStringLiteral("ИВТ-21"), QStringLiteral("ИВТ-22")}));
        // Without lecture hours the current-hours box is empty.
        QCOMPARE(dialog.RzEdit1->text(), QString());
    }

    // --- Opening from the load window --------------------------------------------------------------

    void openedModally_data()
    {
        // The command run, the dialog class expected and its title.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("Добавить группу") << "RzBitBtn6Click"
                                         << "TForm9"
                                         << "Добавить группу";
        QTest::newRow("Добавить группы/у в поток") << "N2Click"
                                                   << "TForm5"
                                                   << "Добавить группы";
        QTest::newRow("Изменить часы лекций потока") << "N1Click"
                                                     << "TForm6"
                                                     << "Изменить лекционные часы";
    }
    void openedModally()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        openGroup(0);
        // seenDialogOf returns "class/title", e.g. "TForm9/Добавить группу".
        QCOMPARE(seenDialogOf(command), dialog + QLatin1Char('/') + title);
    }

    // After the filling period the dialogs change no plan row: each command is refused for a plan
    // row while the permission is 0, and opens its dialog for a fact row or an open period.
    void refusedAfterFillingPeriod_data()
    {
        // A refusal is expected exactly when the data row's refused column is true.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("teacherHasPlanRowInLine");
        QTest::addColumn<bool>("refused");
        for (const char* command : {"RzBitBtn6Click", "N2Click", "N1Click"}) {
            // Row 0 is a plan row; permission 0 is the closed period.
            QTest::addRow("%s plan row, closed", command) << command << 0 << 0 << false << true;
            QTest::addRow("%s fact row, closed", command) << command << 1 << 0 << false << false;
            QTest::addRow("%s plan row, open", command) << command << 0 << 1 << false << false;
            // The stream commands change or copy the teacher's other rows of the line; adding a
            // group copies the current fact row only.
            QTest::addRow("%s fact row, plan row in the line, closed", command)
                << command << 1 << 0 << true << (QByteArray(command) != "RzBitBtn6Click");
        }
    }
    void refusedAfterFillingPeriod()
    {
        QFETCH(QString, command);
        QFETCH(int, row);
        QFETCH(int, permission);
        QFETCH(bool, teacherHasPlanRowInLine);
        QFETCH(bool, refused);
        openGroup(row);
        // Gives teacher 2 a plan row in group 1001, so the stream of its fact row includes a plan
        // row.
        if (teacherHasPlanRowInLine)
            m_env->db->exec(QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, plan_fakt) "
                                           "VALUES (500, 2, 1001, 36, 0)"));
        // Set directly, overriding the permission the fixture loaded.
        userContext().plamPermiss_security = permission;
        // Counted before the command, to prove a refusal writes nothing.
        const qint64 before = m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM")).toLongLong();
        const QString seen = seenDialogOf(command);
        // An empty result means no dialog opened.
        QCOMPARE(seen.isEmpty(), refused);
        if (!refused)
            return;
        QCOMPARE(m_env->messages.texts(),
                 QStringList{QStringLiteral("Время составления расчета нагрузки окончено по графику")});
        const MessageRecorder::Box& box = m_env->messages.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Внимание!!!"));
        // The refusal is a warning with no icon and an OK button only.
        QCOMPARE(box.icon, Messages::Icon::None);
        QCOMPARE(box.buttons, Messages::Buttons(Messages::Ok));
        QCOMPARE(m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM")).toLongLong(), before);
    }

private:
    // Runs a command of the load window and closes the modal dialog it opens; returns the dialog's
    // class and title ("" when none opened).
    QString seenDialogOf(const QString& command)
    {
        // Filled by the timer's handler only if a modal dialog was active.
        QString seenClass;
        QString seenTitle;
        QPointer<QWidget> seen;
        // A timer of this call only: when no dialog opens it must not fire in a later test.
        QTimer timer;
        // Fires once, closing at most one dialog.
        timer.setSingleShot(true);
        // Runs inside the modal dialog's own event loop; closing the dialog ends that loop, so the
        // command call below returns.
        connect(&timer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // No modal widget means the timer fired with no dialog open; nothing is recorded.
            if (!modal)
                return;
            seen = modal;
            seenClass = QString::fromLatin1(modal->metaObject()->className());
            seenTitle = modal->windowTitle();
            modal->close();
        });
        // Zero delay: it fires on the first pass of an event loop, which is the dialog's when one
        // opens.
        timer.start(0);
        if (command == QLatin1String("RzBitBtn6Click"))
            m_form->RzBitBtn6Click();
        else if (command == QLatin1String("N2Click"))
            m_form->N2Click();
        else
            m_form->N1Click();
        // The handler never found a modal dialog.
        if (seenClass.isEmpty())
            return QString();
        // QVERIFY returns from a void function, so it is wrapped in a lambda inside this function
        // that returns QString.
        [&] {
            QVERIFY(seen.isNull());
        }(); // freed when it closed
        return seenClass + QLatin1Char('/') + seenTitle;
    }
};

// Creates the application and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestGroupDialogs)
#include "test_group_dialogs.moc"
