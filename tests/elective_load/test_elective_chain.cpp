/*
 * Drives the elective load window's selection chain through ChainWalk paths of component=key
 * pairs. After each step it checks which drop-downs are chosen, the statements the fixture's log
 * recorded, the window's working values and the eleven value labels. Each test starts a fresh
 * Environment and window through start(), which empties the log, and cleanup() destroys both, so
 * no statement or chosen level carries over into the next test. Department 10 gives several
 * entries at most levels and department 11 one at each, which separates the waiting cases from the
 * self-choosing ones.
 */
#include "data/database_error.h"
#include "elective_fixture.h"
#include "elective_load/elective_window.h"

#include <QLabel>
#include <QtTest>

// The selection chain of the elective load window: the window's start, the single-entry pick
// (none at the control form), the resets, the eleven value labels and the exact statements,
// on the fixture university (elective_fixture.h).
class TestElectiveChain : public QObject
{
    Q_OBJECT

    std::unique_ptr<ElectiveFixture::Environment> m_env;
    // A QPointer, so the checks and cleanup see null once the window has been destroyed.
    QPointer<TForm10> m_form;

    // Component numbers are those of the walk paths: 1 department, 2 year, 3 half-year, 8 teacher,
    // 4 form of education, 6 discipline, 5 control form, 7 stream.
    LookupCombo* combo(int component) const { return ChainWalk::combo(m_form, component); }
    void walk(const QString& path) { ChainWalk::walk(m_form, path); }
    void start(int login, const QString& user)
    {
        ElectiveFixture::openWindow(m_env, m_form, login, user);
        // Opening the window already logs statements; clearing afterwards leaves only those of the
        // test's own steps.
        m_env->log->clear();
    }
    QStringList valueLabels() const
    {
        QStringList texts;
        // As the expected lists show, the first eight labels follow the curriculum columns p51,
        // p52, p53, seminar, srs, rzr, ind_z and p54 of the chosen educ_sh line, and the last
        // three the stream's student counts.
        for (const char* name : {"RzLabel14", "RzLabel16", "RzLabel17", "RzLabel20", "RzLabel27", "RzLabel30",
                                 "RzLabel32", "RzLabel18", "RzLabel24", "RzLabel25", "RzLabel26"})
            texts << m_form->findChild<QLabel*>(QString::fromLatin1(name))->text();
        return texts;
    }
    // The eleven labels as they stand before a control form is chosen, or after a reset.
    static QStringList zeros() { return QStringList(11, QStringLiteral("0")); }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }

    void cleanup()
    {
        // The form goes first, while the environment it reads from still exists; deleting a null
        // QPointer does nothing.
        delete m_form;
        m_env.reset();
    }

    void windowStart_data()
    {
        QTest::addColumn<int>("login");
        QTest::addColumn<QVariant>("department");
        // Login 1 belongs only to department 10 in User_Kafedra, so the department is preset;
        // login 2 belongs to 10 and 11, so the department waits and the expected key is an empty
        // QVariant.
        QTest::newRow("one department") << 1 << QVariant(10);
        QTest::newRow("several departments") << 2 << QVariant();
    }
    void windowStart()
    {
        QFETCH(int, login);
        QFETCH(QVariant, department);
        start(login, login == 1 ? QStringLiteral("zaved") : QStringLiteral("metodist"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Нагрузка на дисциплины по выбору (регистрируемые предметы)"));
        QVERIFY(LookupCombo::sameKey(combo(1)->keyValue(), department));
        // The year is preset to 1, the fixture's current year.
        QCOMPARE(combo(2)->keyValue().toInt(), 1);
        QVERIFY(!combo(3)->isChosen());
        QCOMPARE(m_form->RzLabel35->text(), QString());
        QCOMPARE(m_form->RzLabel36->text(), QString());
        QCOMPARE(valueLabels(), zeros());
        // Nothing is loaded before a half-year is chosen.
        QVERIFY(!m_form->ADOQ_GetTFIO_with_pps->isOpen());
    }

    void halfYearWithoutDepartmentLoadsNothing()
    {
        start(2, QStringLiteral("metodist"));
        // No step here sets 7, so finding it unchanged shows that a half-year without a department
        // read no filling period.
        userContext().plamPermiss_security = 7;
        walk(QStringLiteral("3=1"));
        // Nothing at all is logged.
        QCOMPARE(m_env->log->texts, QStringList());
        QVERIFY(!m_form->ADOQ_GetTFIO_with_pps->isOpen());
        QCOMPARE(userContext().plamPermiss_security, 7);
    }

    // Department 10 has two teachers, two forms and two disciplines: each level waits for the
    // user, with the exact statements of each step.
    void chainWithSeveralEntries()
    {
        start(1, QStringLiteral("zaved"));
        walk(QStringLiteral("3=1"));
        // Half-year 1 reads department 10's filling period, then its teachers, then the period's
        // colors, in this order.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("SELECT Convert(nvarchar(10),begDate, 104) as begDate, "
                                             "Convert(nvarchar(10),endDate, 104) as endDate  FROM V_plamPermiss  "
                                             "WHERE id_a_year = 1 and id_ws = 1 and id_kafedra= 10"),
                              QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, 10)"),
                              QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =1 and id_ws =1 and "
                                             "id_kafedra=10")}));
        QCOMPARE(m_form->RzLabel35->text(), QStringLiteral("01.01.2000"));
        QCOMPARE(m_form->RzLabel36->text(), QStringLiteral("31.12.2999"));
        // The department's period for half-year 1 is open, so the permission level becomes 1.
        QCOMPARE(userContext().plamPermiss_security, 1);
        QCOMPARE(m_form->ADOQ_GetTFIO_with_pps->rowCount(), 2);
        // With two teachers listed, the teacher level waits for the user.
        QVERIFY(!combo(8)->isChosen());

        m_env->log->clear();
        walk(QStringLiteral("8=1"));
        // The forms of education depend on year, half-year and department only, not on the
        // teacher.
        QCOMPARE(m_env->log->texts,
                 (QStringList{
                     QStringLiteral("exec SP_PLAM_f_educ @id_a_year =1 ,@id_w_s =1 ,@id_kafedra =10 ,@isSelect =1")}));
        QVERIFY(!combo(4)->isChosen());

        m_env->log->clear();
        walk(QStringLiteral("4=1"));
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("exec SP_plam_discipline   @id_a_year =1 ,@id_w_s =1 ,@id_kafedra =10 "
                                             ",@id_teacher =1 ,@id_f_educ  =1 ,@isSelect =1")}));
        QCOMPARE(m_form->ADOQ_PLAM_discipline->rowCount(), 2);

        m_env->log->clear();
        walk(QStringLiteral("6=600"));
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("exec SP_plam_examination   @id_a_year =1, @id_w_s =1, @id_kafedra =10, "
                                             "@id_teacher =1, @id_f_educ  =1, @id_discipline =200, @Krdt =5, "
                                             "@isSelect= 1")}));
        // List key 600 is the curriculum line; its discipline 200 and its 5 credits become the
        // working values passed to the control-form procedure.
        QCOMPARE(m_form->id_discipline, QStringLiteral("200"));
        QCOMPARE(m_form->Krdt, QStringLiteral("5"));

        m_env->log->clear();
        walk(QStringLiteral("5=1"));
        // @id_o_z =1 comes from form 1's id_o_z in f_educ; both statements run before any stream
        // is chosen.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("EXEC GetKPVPLAM   @id_a_year =1, @id_w_s =1, @id_kafedra =10, "
                                             "@id_discipline =200, @id_teacher =1, @id_examination =1, @id_o_z =1, "
                                             "@kredit =5, @id_f_educ =1"),
                              QStringLiteral("exec SP_plam_chas_educSh  @id_a_year =1, @id_w_s =1, @id_kafedra =10, "
                                             "@id_discipline  =200, @id_examination =1, @kredit=5, @id_f_educ =1, "
                                             "@isSelect =1")}));
        QCOMPARE(m_form->id_examination, QStringLiteral("1"));
        // Two streams: the user chooses. Curriculum hours with the decimal comma, an empty
        // seminar column shown empty.
        QVERIFY(!combo(7)->isChosen());
        QCOMPARE(valueLabels(), (QStringList{"36", "18", "18", "", "72,5", "4", "2", "150", "0", "0", "0"}));

        m_env->log->clear();
        walk(QStringLiteral("7=1"));
        // The row query filters on subGroup=1, the chosen stream, and finds credit load row 1.
        QCOMPARE(m_env->log->texts,
                 (QStringList{QStringLiteral("exec SP_PLAM_kol_st   @id_a_year=1, @id_w_s=1, @id_teacher=1, "
                                             "@subgroup=1, @id_f_educ=1, @id_discipline=200, @id_examination=1, "
                                             "@isSelect=1"),
                              QStringLiteral("SELECT * FROM PLAMkrdt Where id_a_year =1 AND id_w_s =1 AND id_f_educ "
                                             "=1 AND id_o_z =1 AND id_kafedra =10 AND id_teacher =1 AND "
                                             "id_discipline =200 AND kredit =5 AND id_examination =1 AND "
                                             "subGroup=1")}));
        // Students 1 and 2 are budget (bk 1) and student 3 is contract (bk 2): 2, 1 and 3 in all,
        // with student 3's two registration rows counted once.
        QCOMPARE(valueLabels().mid(8), (QStringList{"2", "1", "3"}));
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("1"));
    }

    // Department 11: one teacher, one form, one discipline; the chain stops at the control
    // form even though its list has one entry.
    void singleEntriesStopAtTheControlForm()
    {
        start(2, QStringLiteral("metodist"));
        // Login 2 may choose department 11; only the half-year has to be picked by hand.
        walk(QStringLiteral("1=11,3=1"));
        QCOMPARE(combo(8)->keyValue().toInt(), 3);
        QCOMPARE(combo(4)->keyValue().toInt(), 1);
        QCOMPARE(combo(6)->keyValue().toInt(), 610);
        QCOMPARE(m_form->ADOQ_PLAM_Examination->rowCount(), 1);
        QVERIFY(!combo(5)->isChosen());

        // One stream: chosen by itself, its students shown and its row loaded.
        walk(QStringLiteral("5=2"));
        // Teacher 3 has only stream 1 in "Зачёт", so it is chosen by itself.
        QCOMPARE(combo(7)->keyValue().toInt(), 1);
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
        QCOMPARE(m_form->id_plamKrdt, QStringLiteral("10"));
        QCOMPARE(valueLabels(), (QStringList{"18", "0", "0", "18", "36", "", "", "72", "0", "0", "0"}));
    }

    // Changing a level clears every level after it, the labels and the grid.
    void changesResetWhatFollows_data()
    {
        // A walk path that changes exactly one level after stream 2 has been reached.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("firstCleared"); // chain position: 3 half-year, 4 teacher, ..., 8 stream
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("discipline");
        const QStringList zeros = TestElectiveChain::zeros();
        // Changing the department or the year clears from the half-year on.
        QTest::newRow("department") << "1=11" << 3 << zeros << "200";
        QTest::newRow("year") << "2=2" << 3 << zeros << "200";
        QTest::newRow("half-year") << "3=2" << 4 << zeros << "200";
        QTest::newRow("teacher") << "8=2" << 5 << zeros << "200";
        // The other form has one discipline, chosen by itself; its control form waits.
        QTest::newRow("form of education") << "4=2" << 7 << zeros << "200";
        QTest::newRow("discipline") << "6=602" << 7 << zeros << "201";
        // The other control form has no stream: its curriculum hours are shown, the rest is empty.
        QTest::newRow("control form") << "5=2" << 8
                                      << QStringList{"18", "0", "18", "", "36", "", "", "72", "0", "0", "0"} << "200";
    }
    void changesResetWhatFollows()
    {
        QFETCH(QString, change);
        QFETCH(int, firstCleared);
        QFETCH(QStringList, labels);
        QFETCH(QString, discipline);
        start(2, QStringLiteral("metodist"));
        // Reaching stream 2 first means every level is chosen and the labels hold non-zero values
        // before the change.
        walk(ElectiveFixture::kStream2);
        QCOMPARE(DM2->ADOQ_PLAMkrdt->rowCount(), 1);
        QVERIFY(valueLabels() != zeros());
        walk(change);
        // Chain position p is component order[p-1]; for "teacher" (firstCleared 5) the test checks
        // that components 4, 6, 5 and 7 are cleared and component 8 is still chosen.
        const QList<int> order = {1, 2, 3, 8, 4, 6, 5, 7};
        for (int position = firstCleared; position <= 8; ++position)
            QVERIFY2(!combo(order[position - 1])->isChosen(), qPrintable(QString::number(order[position - 1])));
        // The level just before the first cleared one stays chosen; for "form of education" this
        // is the discipline the single-entry pick made.
        QVERIFY(combo(order[firstCleared - 2])->isChosen());
        // The grid's query is closed by every change, even when a single entry is picked again.
        QVERIFY(!DM2->ADOQ_PLAMkrdt->isOpen());
        QCOMPARE(valueLabels(), labels);
        // The working values stay until their levels are chosen again.
        QCOMPARE(m_form->id_discipline, discipline);
    }

    // A failing statement ends the handler there: the later levels stay cleared.
    void failingStatementStopsTheHandler()
    {
        start(1, QStringLiteral("zaved"));
        walk(QStringLiteral("3=1,8=1,4=1"));
        // Without the examination table, the control-form procedure fails when the discipline is
        // chosen.
        m_env->db->exec(QStringLiteral("DROP TABLE examination"));
        // The DatabaseError leaves walk() itself, so nothing after the failing statement runs.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, walk(QStringLiteral("6=600")));
        // The control form is never filled, and the labels keep their reset zeros.
        QVERIFY(!combo(5)->isChosen());
        QCOMPARE(valueLabels(), zeros());
    }
};

QTEST_MAIN(TestElectiveChain)
#include "test_elective_chain.moc"
