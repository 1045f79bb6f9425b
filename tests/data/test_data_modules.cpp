/*
 * Tests handlers of the TDM and TDM2 data modules on a TestDatabase. init seeds PLAM, educ_sh,
 * PLAMkrdt and plamPermiss, adds login u with its zel_login row and a User_Kafedra link to
 * department 3, opens TDM's ADOCon, builds TDM2 on TDM and points ADOQ_PLAM and ADOQ_PLAMkrdt at
 * their tables; cleanup frees them in reverse order. The tests check the vsegoChasov total kept
 * while editing, the plan_fakt and other defaults set on append from the count of open plamPermiss
 * periods, and the values and stamps written on post.
 */
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/user_context.h"
#include "test_database.h"

#include <QtTest>

#include <memory>

// The handlers of the two data modules on a real embedded database: the row total of the 29
// kinds of hours, plan or fact of a new load row, and the stamp of a posted row.
class TestDataModules : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDM> m_dm;
    // Built on m_dm and reset before it in cleanup.
    std::unique_ptr<TDM2> m_dm2;

    Query* dataset(const QString& name)
    {
        // Any name other than ADOQ_PLAM gives the credit dataset, so the data rows name exactly
        // these two.
        return name == QLatin1String("ADOQ_PLAM") ? m_dm->ADOQ_PLAM : m_dm2->ADOQ_PLAMkrdt;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral(
            "INSERT INTO PLAM (id_plam, id_educ_sh, id_group) VALUES (1, 10, 20);"
            // The curriculum lines of the load row before and after stamping, of department 3.
            "INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_discipline) "
            "VALUES (55, 7, 3, 1, 1, 40), (10, 7, 3, 1, 1, 40);"
            "INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, subgroup) "
            "VALUES (1, 7, 3, 11, 40, 1);"
            "INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES "
            "(7, 1, 3, '2000-01-01', '2000-06-30'),"                 // department 3: ended
            "(7, 2, 4, '2000-01-01', date(plam_today(), '+1 day'))," // department 4: open until tomorrow, half-year 2
            "(8, 1, 3, '2000-01-01', '2100-12-31'),"                 // department 3, another year: open
            "(7, 1, 5, '2000-01-01', plam_today());"))               // department 5: ends today, still open
            ;
        m_dm = std::make_unique<TDM>();
        // The data directory is set before open, and the login is added and linked before the
        // connection text signs in with it.
        m_dm->ADOCon->setDataDirectory(m_db->dataDirectory());
        m_db->addLogin(QStringLiteral("u"), QStringLiteral("p"));
        // The login's sign-in user works for department 3.
        m_db->owner().executeWithParameters(
            QStringLiteral(
                "INSERT INTO zel_login (id_zel_login, login, password_md5, db_login) VALUES (1, 'u', '-', ?)"),
            {ShiftCharsDown(QStringLiteral("u"))});
        m_db->exec(QStringLiteral("INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 3);"));
        m_dm->ADOCon->setConnectionText(ConnectionParameters::compose(
            QStringLiteral("p"), QStringLiteral("u"), QStringLiteral("ZEL"), QStringLiteral("embedded")));
        m_dm->ADOCon->open();
        m_dm2 = std::make_unique<TDM2>(m_dm.get());
        // Reset in each init so no test sees another's user values; the ZEL_User set here is what
        // stampingBeforePost expects in ZEL_user.
        userContext().reset();
        userContext().ZEL_User = QStringLiteral("MetoDist");
        m_dm->ADOQ_PLAM->setSql(QStringLiteral("SELECT * FROM PLAM"));
        m_dm2->ADOQ_PLAMkrdt->setSql(QStringLiteral("SELECT * FROM PLAMkrdt"));
    }

    void cleanup()
    {
        m_dm2.reset();
        m_dm.reset();
        m_db.reset();
    }

    void totals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("load row") << "ADOQ_PLAM";
        QTest::newRow("credit load row") << "ADOQ_PLAMkrdt";
    }
    void totals()
    {
        QFETCH(QString, name);
        Query* rows = dataset(name);
        rows->open();
        const Field total = rows->fieldByName(QStringLiteral("vsegoChasov"));
        // With every hour field null the total is 0.0, not null.
        QCOMPARE(total.value(), QVariant(0.0)); // every hour field null
        rows->edit();
        rows->fieldByName(QStringLiteral("n_lk")).setAsFloat(2);
        QCOMPARE(total.asFloat(), 2.0);
        rows->fieldByName(QStringLiteral("online")).setAsFloat(3);
        QCOMPARE(total.asFloat(), 5.0); // recalculated on every change of the row being edited
        // All 29 count, also those without a grid column.
        double expected = 0;
        // Field i gets 0.25 × (i + 1), so the 29 fields sum to 0.25 × 435 = 108.75.
        for (int i = 0; i < TDM::hourFields().size(); ++i) {
            rows->fieldByName(TDM::hourFields()[i]).setAsFloat(0.25 * (i + 1));
            expected += 0.25 * (i + 1);
        }
        QCOMPARE(TDM::hourFields().size(), 29);
        QCOMPARE(total.asFloat(), expected);
        // Clearing rec_ruk_kontrrab lowers the total by 7.25, the value given to the last hour
        // field, leaving 101.5.
        rows->fieldByName(QStringLiteral("rec_ruk_kontrrab")).clear();
        QCOMPARE(total.asFloat(), expected - 0.25 * 29);
    }

    void planOrFact_data()
    {
        QTest::addColumn<int>("department");
        QTest::addColumn<int>("planFakt");
        // Department 3 has only a year-7 period that ended in 2000 (its open one is in year 8), so
        // the count is 0 and the row becomes fact, 1.
        QTest::newRow("only an ended period: fact") << 3 << 1;
        // Department 4's period ends tomorrow and counts though it is for half-year 2, since the
        // count query does not filter on id_ws.
        QTest::newRow("open period of the other half-year: plan") << 4 << 0;
        QTest::newRow("period ending today: plan") << 5 << 0;
        QTest::newRow("no period: fact") << 6 << 1;
    }
    void planOrFact()
    {
        QFETCH(int, department);
        QFETCH(int, planFakt);
        m_dm->loadKeys.department = department;
        m_dm->loadKeys.year = 7;
        m_dm->ADOQ_PLAM->open();
        // Attached after open, so the log holds only what append sends: the single count of open
        // periods.
        StatementLog log(m_dm->ADOCon);
        m_dm->ADOQ_PLAM->append();
        QCOMPARE(log.texts,
                 QStringList{QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss "
                                            "WHERE id_a_year = 7 AND id_kafedra = %1 AND endDate >= GETDATE()")
                                 .arg(department)});
        QCOMPARE(m_dm->ADOQ_PLAM->fieldByName(QStringLiteral("plan_fakt")).value().toInt(), planFakt);
        // append also sets id_type_chasov to 1, leaves id_teacher null and leaves ADOQ_Exec open.
        QCOMPARE(m_dm->ADOQ_PLAM->fieldByName(QStringLiteral("id_type_chasov")).value().toInt(), 1);
        QVERIFY(m_dm->ADOQ_PLAM->fieldByName(QStringLiteral("id_teacher")).isNull());
        QVERIFY(m_dm->ADOQ_Exec->isOpen());
    }

    void newRowWithoutYearFails()
    {
        m_dm->loadKeys.department = 3;
        m_dm->ADOQ_PLAM->open();
        // With loadKeys.year never set, append raises DatabaseError instead of adding a row.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_dm->ADOQ_PLAM->append());
    }

    void stampingBeforePost()
    {
        // A one-row group with id_educ_sh 55 and id_group 20; post takes id_educ_sh from it but
        // id_group from loadKeys.group, 21.
        m_dm->ADOQ_group->setSql(QStringLiteral("SELECT 20 AS id_group, 'Г-1' AS p20, 55 AS id_educ_sh, 0 AS o_z, "
                                                "0 AS all_st, 0 AS b_st, 0 AS k_st, 0.0 AS p51, 0.0 AS p52, "
                                                "0.0 AS p53, 0.0 AS srs, 0 AS p54"));
        m_dm->ADOQ_group->open();
        m_dm->loadKeys.group = 21;
        m_dm->ADOQ_PLAM->open();
        m_dm->ADOQ_PLAM->edit();
        m_dm->ADOQ_PLAM->fieldByName(QStringLiteral("n_lk")).setAsFloat(4);
        // One second back so a stamp stored without fractions of a second is not earlier than
        // before.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_dm->ADOQ_PLAM->post();
        const QDateTime after = QDateTime::currentDateTime();

        // Read through a separate query, so the values come from the table and not from the posted
        // dataset's buffer.
        Query stored(m_dm->ADOCon, QStringLiteral("stored"));
        stored.setSql(QStringLiteral("SELECT id_educ_sh, id_group, ZEL_user, ZEL_update, n_lk FROM PLAM"));
        stored.open();
        QCOMPARE(stored.fieldByName(QStringLiteral("id_educ_sh")).asInteger(), 55);
        QCOMPARE(stored.fieldByName(QStringLiteral("id_group")).asInteger(), 21);
        // ZEL_user carries the ZEL_User set on userContext in init.
        QCOMPARE(stored.fieldByName(QStringLiteral("ZEL_user")).asString(), QStringLiteral("MetoDist"));
        const QDateTime stamp = stored.fieldByName(QStringLiteral("ZEL_update")).asDateTime();
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString(Qt::ISODate)));
        QCOMPARE(stored.fieldByName(QStringLiteral("n_lk")).asFloat(), 4.0);
    }
};

QTEST_GUILESS_MAIN(TestDataModules)
#include "test_data_modules.moc"
