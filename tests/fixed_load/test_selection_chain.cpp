/*
 * Tests the load window's cascading selection combos. Each test builds a fixture environment for a
 * login, opens a TForm1 and clears the statement log. It then walks the combos with
 * comma-separated "component=key" steps and checks the keys, which data-module queries are open,
 * the label texts and the exact SQL text logged. The static helpers rebuild the expected
 * statements character for character. cleanup deletes the form and then drops the environment, so
 * every test and data row starts from a fresh pair.
 */
#include "fixed_load/load_window.h"
#include "load_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The selection chain of the fixed-discipline load window: initial selection, the single-entry
// pick at each level, the resets, the labels and the exact statements, on the fixture
// university (load_fixture.h).
class TestSelectionChain : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoadFixture::Environment> m_env;
    // QPointer goes null if the form is destroyed elsewhere, so the delete in cleanup is then a
    // no-op rather than a double delete.
    QPointer<TForm1> m_form;

    LookupCombo* combo(int component) const { return ChainWalk::combo(m_form, component); }
    static void closePopup() { ChainWalk::closePopup(); }
    void walk(const QString& path) { ChainWalk::walk(m_form, path); }
    // The log is cleared after the window opens, so statements sent by the window's own initial
    // selection never appear in a test's later comparisons.
    void start(int login)
    {
        m_env = std::make_unique<LoadFixture::Environment>(login);
        m_form = new TForm1;
        QVERIFY(ChainWalk::openWindow(m_form, Form1, 1100, 700));
        m_env->log->clear();
    }
    // Order matters: curriculumHourLabels and noFinalResetsBelowTheStructuralUnit compare this
    // list of five texts position by position.
    QStringList curriculumLabels() const
    {
        return {m_form->RzLabel14->text(), m_form->RzLabel20->text(), m_form->RzLabel16->text(),
                m_form->RzLabel17->text(), m_form->RzLabel18->text()};
    }

    // The placeholders are filled in argument order, so grafic(1, 1, 10) yields "... WHERE
    // id_a_year = 1 and id_ws = 1 and id_kafedra= 10". QCOMPARE checks the whole string, so the
    // doubled spaces must stay exactly as they are.
    static QString grafic(int year, int halfYear, int department)
    {
        return QStringLiteral(
                   "SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, 104) "
                   "as endDate  FROM V_plamPermiss  WHERE id_a_year = %1 and id_ws = %2 and id_kafedra= %3")
            .arg(year)
            .arg(halfYear)
            .arg(department);
    }
    // The parameter order here is year, department, half-year, unlike grafic and permission; it
    // follows the placeholder order in the text, so semesters(1, 10, 1) puts 10 into id_kafedra.
    static QString semesters(int year, int department, int halfYear)
    {
        return QStringLiteral("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN "
                              "dbo.semester ON dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE "
                              "dbo.educ_sh.id_a_year =%1 AND dbo.educ_sh.id_kafedra =%2 AND dbo.semester.id_w_s =%3 "
                              "AND dbo.educ_sh.isSelect = 0 GROUP BY dbo.semester.id_semester, dbo.semester.p43, "
                              "dbo.semester.id_w_s")
            .arg(year)
            .arg(department)
            .arg(halfYear);
    }
    static QString permission(int year, int halfYear, int department)
    {
        return QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =%1 and id_ws =%2 and id_kafedra=%3")
            .arg(year)
            .arg(halfYear)
            .arg(department);
    }
    static QString faculties(int year, int halfYear, int semester, int department)
    {
        // The tab after the second comma is part of the compared text; replacing it with a space
        // makes initialSelection fail.
        return QStringLiteral("exec SP_plam_faculty @id_a_year =%1, @id_w_s =%2,\t@id_semester =%3, @id_kafedra =%4")
            .arg(year)
            .arg(halfYear)
            .arg(semester)
            .arg(department);
    }
    static QString disciplines(int year, int semester, int faculty, int department)
    {
        return QStringLiteral("exec SP_plam_discipline @id_a_year = %1, @id_semester = %2, @id_faculty =%3, "
                              "@id_kafedra =%4")
            .arg(year)
            .arg(semester)
            .arg(faculty)
            .arg(department);
    }

private Q_SLOTS:
    // Runs once before all tests, not per data row.
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    void initialSelection_data()
    {
        QTest::addColumn<int>("login");
        QTest::addColumn<QVariant>("department");
        QTest::addColumn<QVariant>("semester");
        QTest::addColumn<bool>("facultiesOpen");
        QTest::addColumn<QStringList>("statements");
        // One department: chosen by itself; the half-year loads the semesters, the single
        // semester is chosen and loads its single structural unit, which loads the disciplines;
        // then the half-year's own resets clear the structural unit again.
        QTest::newRow("one department") << 1 << QVariant(10) << QVariant(1) << true
                                        << QStringList{QStringLiteral(
                                                           "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 10)"),
                                                       grafic(1, 1, 10),
                                                       semesters(1, 10, 1),
                                                       permission(1, 1, 10),
                                                       faculties(1, 1, 1, 10),
                                                       disciplines(1, 1, 1, 10)};
        // Several departments: the half-year's handler stops, nothing below it loads.
        QTest::newRow("several departments") << 2 << QVariant() << QVariant() << false << QStringList{};
    }
    // Unlike start(), this clears the log before the window is shown, so the statements sent while
    // the first selection is made are captured and compared in order.
    void initialSelection()
    {
        QFETCH(int, login);
        QFETCH(QVariant, department);
        QFETCH(QVariant, semester);
        QFETCH(bool, facultiesOpen);
        QFETCH(QStringList, statements);

        m_env = std::make_unique<LoadFixture::Environment>(login);
        m_form = new TForm1;
        m_env->log->clear();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Single-entry picks can leave a combo's popup open; it is closed before keys and focus
        // are read.
        closePopup();

        // For one department the order is teacher list, filling period, semesters, permission,
        // structural units, disciplines; for several departments nothing is logged at all.
        QCOMPARE(m_env->log->texts, statements);
        // sameKey is used because the expected key may be a null QVariant, as in the "several
        // departments" row.
        QVERIFY(LookupCombo::sameKey(combo(1)->keyValue(), department));
        QCOMPARE(combo(2)->keyValue().toInt(), 1);
        QCOMPARE(combo(3)->keyValue().toInt(), 1);
        QVERIFY(LookupCombo::sameKey(combo(4)->keyValue(), semester));
        QVERIFY(combo(5)->keyValue().isNull());
        QVERIFY(combo(6)->keyValue().isNull());
        // The structural-unit list stays open only for one department, while the disciplines and
        // load rows are closed in both rows.
        QCOMPARE(DM->ADOQ_faculty->isOpen(), facultiesOpen);
        QVERIFY(!DM->ADOQ_discipline->isOpen());
        QVERIFY(!DM->ADOQ_PLAM->isOpen());
        // The half-year's handler filled the filling period; the initial selection empties it.
        QCOMPARE(m_form->RzLabel35->text(), QString());
        QCOMPARE(m_form->RzLabel36->text(), QString());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Расчет распределение нагрузки"));
    }

    // Each path ends on the step whose handler fills the period labels, and permission is the
    // value Form4 must hold afterwards.
    void fillingPeriod_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("permission");
        QTest::newRow("open period") << "3=2,4=2,3=1"
                                     << "01.01.2000"
                                     << "31.12.2999" << 1;
        QTest::newRow("closed period") << "3=2,4=2"
                                       << "01.01.2000"
                                       << "30.06.2000" << 0;
        QTest::newRow("no period") << "1=11,3=2"
                                   << ""
                                   << "" << 0;
    }
    void fillingPeriod()
    {
        QFETCH(QString, path);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, permission);
        start(1);
        // Seeding -1 means a final 0 proves the semester handler wrote the value, instead of the
        // field simply keeping an earlier 0.
        Form4->plamPermiss_security = -1;
        walk(path);
        QCOMPARE(m_form->RzLabel35->text(), from);
        QCOMPARE(m_form->RzLabel36->text(), to);
        // Choosing a semester refreshes the filling permission (none is 0).
        QCOMPARE(Form4->plamPermiss_security, permission);
    }

    // drops counts droppedDown signals from the checked combo after the last step: 0 for a list
    // with none or one entry, 1 for two or more. focused is true only where a single semester,
    // structural unit or discipline is picked.
    void singleEntryPick_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("component");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<int>("drops");
        QTest::addColumn<bool>("focused");
        const QVariant none;
        QTest::newRow("semester: none") << "1=11,3=1" << 4 << none << 0 << false;
        QTest::newRow("semester: one") << "1=10,3=1" << 4 << QVariant(1) << 0 << true;
        QTest::newRow("semester: two") << "1=10,3=2" << 4 << none << 1 << false;
        QTest::newRow("structural unit: none") << "1=11,3=2" << 5 << none << 0 << false;
        QTest::newRow("structural unit: one") << "1=10,3=2,4=4" << 5 << QVariant(1) << 0 << true;
        QTest::newRow("structural unit: two") << "1=10,3=2,4=2" << 5 << none << 1 << false;
        QTest::newRow("discipline: one") << "1=10,3=2,4=2,5=2" << 6 << QVariant(102) << 0 << true;
        QTest::newRow("discipline: three") << "1=10,3=1,5=1" << 6 << none << 1 << false;
        QTest::newRow("form of control: none") << "1=10,3=1,5=1,6=103" << 8 << none << 0 << false;
        QTest::newRow("form of control: one") << "1=10,3=1,5=1,6=100" << 8 << QVariant(1) << 0 << false;
        QTest::newRow("form of control: two") << "1=10,3=1,5=1,6=101" << 8 << none << 1 << false;
        QTest::newRow("group: none") << "1=10,3=1,5=1,6=101,8=2" << 7 << none << 0 << false;
        QTest::newRow("group: one") << "1=10,3=2,4=2,5=2" << 7 << QVariant(1002) << 0 << false;
        QTest::newRow("group: three") << "1=10,3=1,5=1,6=100" << 7 << none << 1 << false;
    }
    void singleEntryPick()
    {
        QFETCH(QString, path);
        QFETCH(int, component);
        QFETCH(QVariant, key);
        QFETCH(int, drops);
        QFETCH(bool, focused);
        start(2);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        const QStringList steps = path.split(QLatin1Char(','));
        // All steps but the last are walked first; for "1=10,3=2,4=2" that is "1=10,3=2". The spy
        // made next then sees only what the final step causes.
        walk(steps.mid(0, steps.size() - 1).join(QLatin1Char(',')));
        QSignalSpy dropped(combo(component), &LookupCombo::droppedDown);
        const QString last = steps.last();
        // The last step is split at '='. For "4=2", section 0 gives combo 4 and section 1 gives
        // key 2, which is set directly instead of through walk.
        combo(last.section(QLatin1Char('='), 0, 0).toInt())->setKeyValue(last.section(QLatin1Char('='), 1).toInt());
        QCOMPARE(dropped.count(), drops);
        closePopup();
        // On failure the message prints the key actually found.
        QVERIFY2(LookupCombo::sameKey(combo(component)->keyValue(), key),
                 qPrintable(combo(component)->keyValue().toString()));
        if (focused)
            QCOMPARE(QApplication::focusWidget(), combo(component));
        // The load rows are open exactly when a group is chosen.
        QCOMPARE(DM->ADOQ_PLAM->isOpen(), combo(7)->isChosen());
    }

    // From the structural unit down there are no final resets: one discipline, form of control
    // and group open the load rows without further clicks, and the labels show that group.
    void noFinalResetsBelowTheStructuralUnit()
    {
        // With the walk stopping at structural unit 2, the single discipline, form of control and
        // group must cascade by themselves to 102, 2 and 1002.
        start(2);
        walk(QStringLiteral("1=10,3=2,4=2,5=2"));
        QCOMPARE(combo(6)->keyValue().toInt(), 102);
        QCOMPARE(combo(8)->keyValue().toInt(), 2);
        QCOMPARE(combo(7)->keyValue().toInt(), 1002);
        QVERIFY(DM->ADOQ_PLAM->isOpen());
        QCOMPARE(curriculumLabels(), (QStringList{QStringLiteral("16"), QStringLiteral("0"), QStringLiteral("32"),
                                                  QStringLiteral("60"), QStringLiteral("108")}));
    }

    // walk calls accumulate: the second walk continues from the state left by the first.
    void semesterResets()
    {
        start(2);
        // A semester with one structural unit: the unit is chosen and its single discipline
        // loads the rest of the chain; the semester's own resets then clear discipline and group.
        walk(QStringLiteral("1=10,3=2,4=4"));
        QCOMPARE(combo(5)->keyValue().toInt(), 1);
        QVERIFY(combo(6)->keyValue().isNull());
        QVERIFY(combo(7)->keyValue().isNull());
        QVERIFY(DM->ADOQ_discipline->isOpen());
        QVERIFY(!DM->ADOQ_group->isOpen());
        QVERIFY(!DM->ADOQ_PLAM->isOpen());
        // A semester with two units keeps the unit's key and the old discipline list in place.
        walk(QStringLiteral("4=2"));
        QCOMPARE(combo(5)->keyValue().toInt(), 1);
        QVERIFY(DM->ADOQ_discipline->isOpen());
        QCOMPARE(DM->ADOQ_discipline->fieldByName(QStringLiteral("id_discipline")).asInteger(), 102);
        QVERIFY(combo(8)->keyValue().isNull());
    }

    void departmentOrYearClearsFromHalfYearDown_data()
    {
        QTest::addColumn<int>("component");
        QTest::addColumn<int>("key");
        QTest::newRow("department") << 1 << 11;
        QTest::newRow("year") << 2 << 2;
    }
    // Starts from a fully chosen chain with load rows open, then changes only the department or
    // the year.
    void departmentOrYearClearsFromHalfYearDown()
    {
        QFETCH(int, component);
        QFETCH(int, key);
        start(2);
        walk(QStringLiteral("1=10,3=1,5=1,6=100,7=1000"));
        QVERIFY(DM->ADOQ_PLAM->isOpen());
        // Cleared so only the statements caused by the single change are compared. A department
        // change reloads the teacher list for department 11, while a year change logs nothing.
        m_env->log->clear();
        combo(component)->setKeyValue(key);
        // The message names the component whose key was not cleared.
        for (int c : {3, 4, 5, 6, 7})
            QVERIFY2(combo(c)->keyValue().isNull(), qPrintable(QString::number(c)));
        for (Query* list : {DM->ADOQ_semestr, DM->ADOQ_faculty, DM->ADOQ_discipline, DM->ADOQ_group, DM->ADOQ_PLAM})
            QVERIFY2(!list->isOpen(), qPrintable(list->objectName()));
        // The form of control and its list are left as they were.
        QCOMPARE(combo(8)->keyValue().toInt(), 1);
        QVERIFY(DM->ADOQ_examination->isOpen());
        const QStringList expected =
            component == 1 ? QStringList{QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 11)")}
                           : QStringList{};
        QCOMPARE(m_env->log->texts, expected);
    }

    void curriculumHourLabels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("labels");
        // "0" texts mark labels reset by a change higher in the chain, which differ from the empty
        // texts expected when the chosen form of control has no groups.
        const QStringList zeros(5, QStringLiteral("0"));
        QTest::newRow("group list loaded")
            << "1=10,3=1,5=1,6=100"
            << QStringList{QStringLiteral("36"), QStringLiteral("18"), QStringLiteral("18"), QStringLiteral("72,5"),
                           QStringLiteral("144")};
        QTest::newRow("discipline changed") << "1=10,3=1,5=1,6=100,6=101" << zeros;
        // Path "…,6=101,8=2" reaches a form of control with no group list, and all five labels end
        // up empty rather than "0".
        QTest::newRow("form of control without groups") << "1=10,3=1,5=1,6=101,8=2" << QStringList(5, QString());
        QTest::newRow("semester changed") << "1=10,3=1,5=1,6=100,3=2,4=2" << zeros;
        QTest::newRow("structural unit changed") << "1=10,3=2,4=2,5=2,5=1" << zeros;
    }
    void curriculumHourLabels()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, labels);
        start(2);
        walk(path);
        QCOMPARE(curriculumLabels(), labels);
    }

    // current and planned are the three student counts, whose last entry is the sum of the first
    // two (3+2=5, 20+5=25). A group without a plan leaves the planned labels empty.
    void studentLabels_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("planned");
        QTest::newRow("with a plan") << 1000
                                     << QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("5")}
                                     << QStringList{QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("25")};
        QTest::newRow("without a plan") << 1001
                                        << QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}
                                        << QStringList{QString(), QString(), QString()};
    }
    void studentLabels()
    {
        QFETCH(int, group);
        QFETCH(QStringList, current);
        QFETCH(QStringList, planned);
        start(2);
        // The first current-count label already holds this text before any walk.
        QCOMPARE(m_form->RzLabel24->text(), QStringLiteral("Б"));
        walk(QStringLiteral("1=10,3=1,5=1,6=100,7=%1").arg(group));
        QCOMPARE((QStringList{m_form->RzLabel24->text(), m_form->RzLabel25->text(), m_form->RzLabel26->text()}),
                 current);
        QCOMPARE((QStringList{m_form->RzLabel30->text(), m_form->RzLabel31->text(), m_form->RzLabel32->text()}),
                 planned);
        // No other handler resets them.
        walk(QStringLiteral("6=101,1=11"));
        QCOMPARE(m_form->RzLabel26->text(), current.last());
        QCOMPARE(m_form->RzLabel32->text(), planned.last());
    }

    // The statements of the chain below the half-year, in order, as the server receives them.
    void statementsDownToTheGroup()
    {
        // The first walk stops at the structural unit; clearing afterwards isolates the statements
        // sent by choosing discipline 100.
        start(2);
        walk(QStringLiteral("1=10,3=1,5=1"));
        m_env->log->clear();
        walk(QStringLiteral("6=100"));
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("exec SP_plam_examination  @id_a_year =  1, @id_semester = 1, "
                                             "@id_faculty = 1, @id_kafedra = 10, @id_discipline = 100, @Krdt = 5, "
                                             "@isSelect=0"),
                              QStringLiteral("exec SP_plam_group  @id_a_year =1, @id_semester =1, @id_faculty =1, "
                                             "@id_kafedra =10, @id_discipline =100, @Krdt =5, @id_examination =1")}));
        m_env->log->clear();
        walk(QStringLiteral("7=1000"));
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("SELECT dbo.PLAM_gr_kolst.kol_b , dbo.PLAM_gr_kolst.kol_k, "
                                             "(dbo.PLAM_gr_kolst.kol_b+dbo.PLAM_gr_kolst.kol_k) As kol_vsego_plan, "
                                             "dbo.PLAM_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.PLAM_gr_kolst "
                                             "INNER JOIN   dbo.g_r_y  ON dbo.PLAM_gr_kolst.id_rate = dbo.g_r_y.id_rate "
                                             "AND dbo.PLAM_gr_kolst.id_group = dbo.g_r_y.id_group WHERE "
                                             "dbo.g_r_y.id_a_year =1 AND  dbo.PLAM_gr_kolst.id_group =1000"),
                              QStringLiteral("Select * From plam Where id_educ_sh=500 AND id_group =1000")}));
        // The fixture holds three load rows for group 1000 on that line.
        QCOMPARE(DM->ADOQ_PLAM->rowCount(), 3);
    }

    // A discipline without credits: the discipline's handler passes 0, the form of control's
    // passes NULL (the server would refuse an empty "@Krdt =").
    void disciplineWithoutCredits()
    {
        // Discipline 101 is the one reached without credits; its statement carries "@Krdt = 0"
        // while the group statement carries "@Krdt =NULL".
        start(2);
        walk(QStringLiteral("1=10,3=1,5=1"));
        m_env->log->clear();
        walk(QStringLiteral("6=101,8=1"));
        QCOMPARE(
            m_env->log->texts,
            (QStringList{QStringLiteral("exec SP_plam_examination  @id_a_year =  1, @id_semester = 1, "
                                        "@id_faculty = 1, @id_kafedra = 10, @id_discipline = 101, @Krdt = 0, "
                                        "@isSelect=0"),
                         QStringLiteral("exec SP_plam_group  @id_a_year =1, @id_semester =1, @id_faculty =1, "
                                        "@id_kafedra =10, @id_discipline =101, @Krdt =NULL, @id_examination =1")}));
        // The group list still opens with three rows despite the missing credits.
        QCOMPARE(DM->ADOQ_group->rowCount(), 3);
    }

    // Handlers other than the year's stop at once when their own key is cleared.
    void clearingRunsNothing()
    {
        start(2);
        walk(QStringLiteral("1=10,3=1,5=1,6=100,7=1000"));
        m_env->log->clear();
        // Clearing the group and then the form of control must send no statement and leave the
        // load rows open.
        combo(7)->clearKey();
        combo(8)->clearKey();
        QVERIFY(m_env->log->texts.isEmpty());
        QVERIFY(DM->ADOQ_PLAM->isOpen());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestSelectionChain)
#include "test_selection_chain.moc"
