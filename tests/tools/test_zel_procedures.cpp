/*
 * Checks the database's stored procedures and views on the demo university. init rebuilds and
 * refills the database before each test slot, so every test starts from the same data. getUser
 * composes the text of the sign-in call, service() opens a connection under a service login added
 * for that call, and scalar reads the first cell of a result as a number. The sign-in tests
 * compare digests and refusal texts. The stream test offers one number from two connections, the
 * insert test runs procedures more than once to show nothing doubles, and the colour test moves
 * one permission's dates around today.
 */
#include "data/database_error.h"
#include "data/field.h"
#include "data/md5.h"
#include "data/sql.h"
#include "demo_university.h"
#include "error_of.h"
#include "test_database.h"

#include <QtTest>

// What the ZEL database's procedures and views do, on the demo university.
class TestZelProcedures : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Result of the demo fill; the sign-in tests take their logins from its users list.
    DemoSummary m_demo;
    // Every demo user gets this password from the fill options; getUser sends only its Md5Hex
    // digest, never the text itself.
    const QString m_password = QStringLiteral("demo-pass");

    // Argument order: the login, the password digest, the new password's digest or NULL, fixed
    // client fields, the login again, then a last argument of '4' without a change and '34' with
    // one. Only a null newPassword gives NULL and '4'; an empty but non-null one is digested and
    // counts as a change. The login goes through Sql::text, which the quoted-login check relies
    // on.
    QString getUser(const QString& login, const QString& password, const QString& newPassword = QString())
    {
        return QStringLiteral("EXEC GET_USER ") + Sql::text(login) + QStringLiteral(",") + Sql::text(Md5Hex(password)) +
               QStringLiteral(",") + (newPassword.isNull() ? QStringLiteral("NULL") : Sql::text(Md5Hex(newPassword))) +
               QStringLiteral(", 'ZEL 6', '127.0.0.1', 'host', ") + Sql::text(login) + QStringLiteral(",'0','") +
               (newPassword.isNull() ? QStringLiteral("4") : QStringLiteral("34")) + QStringLiteral("'");
    }
    // init gives each test a new database, so every test that signs in adds the service login
    // itself before connecting under it.
    std::unique_ptr<Connection> service()
    {
        m_db->addLogin(QStringLiteral("plam_service"), QStringLiteral("svc"), true);
        return m_db->connect(QStringLiteral("plam_service"), QStringLiteral("svc"));
    }
    // Reads row 0, column 0 as a 64-bit integer; callers pass only statements that answer one row,
    // such as COUNT, MIN or the subgroup query.
    qint64 scalar(Connection& c, const QString& statement) { return c.execute(statement).at(0, 0).toLongLong(); }

private Q_SLOTS:
    // QtTest runs this before every test slot, so writes made by one test never reach the next.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        DemoOptions options;
        options.password = m_password;
        m_demo = fillDemoUniversity(m_db->owner(), options);
    }

    void getUserChecksTheDigestAndAnswersSixColumns()
    {
        // The first demo user signs in with the fill password and no new one, so getUser sends
        // NULL and the final '4'.
        auto svc = service();
        const QString login = m_demo.users.first().login;
        const ResultSet answer = svc->execute(getUser(login, m_password));
        QCOMPARE(answer.columnCount(), 6);
        QCOMPARE(answer.at(0, 5).toInt(), 24);
        // The personal login it answers (stored shifted) opens the database.
        auto personal =
            m_db->connect(ShiftCharsUp(answer.at(0, 0).toString()), ShiftCharsUp(answer.at(0, 1).toString()));
        // The two answered columns, shifted back, must form a login and password the server
        // accepts.
        QVERIFY(personal->isOpen());
        // An unknown login and a wrong password are refused with the same text.
        const QString wrongPassword = errorOf([&] { svc->execute(getUser(login, QStringLiteral("nope"))); });
        // The checks below treat an empty text from errorOf as meaning no error was raised.
        const QString unknownLogin = errorOf([&] { svc->execute(getUser(QStringLiteral("nobody"), m_password)); });
        // Without this check, two empty texts would compare equal and the next comparison would
        // pass even if both calls had succeeded.
        QVERIFY(!wrongPassword.isEmpty());
        // Equal texts mean the answer does not reveal whether the login exists.
        QCOMPARE(unknownLogin, wrongPassword);
        // A login with quotes is one argument: it cannot change the statement.
        QCOMPARE(errorOf([&] { svc->execute(getUser(QStringLiteral("x' OR '1'='1"), m_password)); }), wrongPassword);
        // A personal login cannot read the sign-in secrets itself.
        const QString denied = errorOf([&] { personal->execute(QStringLiteral("SELECT db_password FROM zel_login")); });
        // The match is on the server's own message wording, which is printed when the check fails.
        QVERIFY2(denied.contains(QLatin1String("permission was denied")), qPrintable(denied));
    }

    // Finds a demo user whose sign-in answer has column 3 below 20 and changes that user's
    // password. It then checks that the value reaches 20 or more, that the old password is refused
    // and that the new one signs in.
    void passwordChangeReplacesTheDigestAndLiftsTheDemand()
    {
        auto svc = service();
        QString newcomer;
        // Every user is signed in; when several match, the last one in the list is kept.
        for (const DemoUser& user : m_demo.users)
            if (svc->execute(getUser(user.login, m_password)).at(0, 3).toInt() < 20)
                newcomer = user.login;
        QVERIFY2(!newcomer.isEmpty(), "the demo has a user who must change the password");
        // A non-null new password makes getUser send its digest and the final '34'.
        const ResultSet changed = svc->execute(getUser(newcomer, m_password, QStringLiteral("new_pass1")));
        QVERIFY(changed.at(0, 3).toInt() >= 20);
        QVERIFY(!errorOf([&] { svc->execute(getUser(newcomer, m_password)); }).isEmpty());
        QCOMPARE(svc->execute(getUser(newcomer, QStringLiteral("new_pass1"))).at(0, 3).toInt() >= 20, true);
        // The old password must be right for a change.
        QVERIFY(!errorOf([&] {
                     // The old password is wrong here, so the call must raise an error even though
                     // a valid new password is given.
                     svc->execute(getUser(newcomer, QStringLiteral("wrong"), QStringLiteral("x123456")));
                 }).isEmpty());
    }

    // Copies the key columns of the first PLAMkrdt row and asks for the next stream number for
    // that year and teacher. It then inserts with that number from two connections, so only the
    // first insert may succeed.
    void streamNumbersAreUniquePerTeacherAndYear()
    {
        auto c = m_db->connect();
        const ResultSet row = c->execute(QStringLiteral(
            "SELECT TOP (1) id_a_year, id_w_s, id_f_educ, id_o_z, id_kafedra, id_teacher, id_discipline, kredit, "
            "id_examination FROM PLAMkrdt ORDER BY id_plamKrdt"));
        QCOMPARE(row.rowCount(), 1);
        // v holds the nine selected values as text in select order: v[0] is id_a_year, v[5]
        // id_teacher and v[8] id_examination. Both lambdas index it by that order.
        QStringList v;
        for (int i = 0; i < row.columnCount(); ++i)
            v << Field::textOf(row.at(0, i));
        // Takes MAX(subgroup) for the year and teacher, with ISNULL turning no rows into 0, and
        // adds one. No rows gives 1; a highest stream of 4 gives 5.
        const auto next = [&] {
            return scalar(*c, QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) "
                                             "MAX(subgroup) AS subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =") +
                                  v[0] + QStringLiteral(" and id_teacher =") + v[5] + QStringLiteral(") AS TT")) +
                   1;
        };
        // The ids are spliced in as plain text; only the stream name and the user name go through
        // Sql::text, because they contain quotes.
        const auto insert = [&](Connection& on, qint64 number, const QString& name) {
            return on.execute(QStringLiteral("EXEC SP_PLAMkrdt_insert   @id_a_year =") + v[0] +
                              QStringLiteral(", @id_w_s =") + v[1] + QStringLiteral(", @id_f_educ =") + v[2] +
                              QStringLiteral(", @id_o_z = ") + v[3] + QStringLiteral(", @id_kafedra =") + v[4] +
                              QStringLiteral(", @id_teacher =") + v[5] + QStringLiteral(", @id_discipline =") + v[6] +
                              QStringLiteral(", @kredit =") + v[7] + QStringLiteral(", @id_examination =") + v[8] +
                              QStringLiteral(", @subgroup =") + QString::number(number) +
                              QStringLiteral(", @dop_potokname =") + Sql::text(name) +
                              QStringLiteral(", @id_vid_zaniatiy =1, @ZEL_user =") +
                              Sql::text(QStringLiteral("o'neil")) + QStringLiteral(", @plan_fakt =0"));
        };
        // Two users are offered the same number; only the first insert succeeds.
        auto other = m_db->connect();
        const qint64 offered = next();
        // The name holds an apostrophe and a comma; the read-back below shows Sql::text stores
        // them intact.
        const ResultSet created = insert(*c, offered, QStringLiteral("Леч'1, 3-курс"));
        // The key is found by the column name id_PLAMkrdt, not by its position in the answer.
        const qint64 id = created.at(0, created.indexOf(QStringLiteral("id_PLAMkrdt"))).toLongLong();
        QVERIFY(id > 0);
        QVERIFY(
            errorOf([&] { insert(*other, offered, QStringLiteral("другой")); }).contains(QStringLiteral("уже есть")));
        // After one successful insert the next offer moves past the taken number: an offer of 5
        // leaves next() at 6.
        QCOMPARE(next(), offered + 1);
        const ResultSet stored = c->execute(
            QStringLiteral("SELECT dop_potokname, ZEL_user, subgroup FROM PLAMkrdt WHERE id_plamKrdt = %1").arg(id));
        QCOMPARE(stored.at(0, 0).toString(), QStringLiteral("Леч'1, 3-курс"));
        QCOMPARE(stored.at(0, 1).toString(), QStringLiteral("o'neil"));
    }

    // Runs the permission and staff insert procedures twice, then checks that the counts show
    // nothing added twice and that a third staff run changes nothing.
    void insertProceduresAddOnlyWhatIsMissing()
    {
        auto c = m_db->connect();
        const QString year =
            QString::number(scalar(*c, QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear")));
        const QString kafedra = QString::number(scalar(*c, QStringLiteral("SELECT MIN(id_kafedra) FROM Kafedra")));
        // The first round may add rows; the second must find them present and add none.
        for (int round = 0; round < 2; ++round) {
            c->execute(QStringLiteral("SP_plamPermiss_insert @id_a_year=") + year + QStringLiteral(", @id_ws=2"));
            c->execute(QStringLiteral("exec SP_PLAM_pps_insert @id_a_year =") + year +
                       QStringLiteral(", @id_kafedra =") + kafedra + QStringLiteral(" ,@id_kassa  =1"));
        }
        const qint64 permits = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM plamPermiss WHERE id_a_year = ") + year +
                                              QStringLiteral(" AND id_ws = 2"));
        // The permission count for the year and half-year 2 must equal the number of departments.
        QCOMPARE(permits, scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Kafedra")));
        const qint64 staff = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM PLAM_pps WHERE id_a_year = ") + year +
                                            QStringLiteral(" AND id_kafedra = ") + kafedra);
        // A third run on its own, so that its effect on the count can be measured.
        c->execute(QStringLiteral("exec SP_PLAM_pps_insert @id_a_year =") + year + QStringLiteral(", @id_kafedra =") +
                   kafedra + QStringLiteral(" ,@id_kassa  =1"));
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM PLAM_pps WHERE id_a_year = ") + year +
                                QStringLiteral(" AND id_kafedra = ") + kafedra),
                 staff);
        // With no staff rows the unchanged count would pass trivially; this check makes it
        // meaningful.
        QVERIFY(staff > 0);
    }

    // Each row gives day offsets from today for the begin and end dates, and the colors value
    // V_plamPermiss must report. The rows test both edges: a range that ends or starts today gives
    // 1, and one that ended yesterday or starts tomorrow gives 0.
    void permissionColoursFollowToday_data()
    {
        QTest::addColumn<int>("beginOffset");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<int>("colors");
        QTest::newRow("ends today") << -10 << 0 << 1;
        QTest::newRow("ended yesterday") << -10 << -1 << 0;
        QTest::newRow("starts tomorrow") << 1 << 10 << 0;
        QTest::newRow("starts today") << 0 << 10 << 1;
    }
    void permissionColoursFollowToday()
    {
        QFETCH(int, beginOffset);
        QFETCH(int, endOffset);
        QFETCH(int, colors);
        auto c = m_db->connect();
        // The session reads date text day first; the CONVERTs below parse what Sql::date writes
        // under that setting.
        c->execute(QStringLiteral("SET DATEFORMAT dmy"));
        // Uses the lowest permission id, so the demo fill must already hold at least one
        // plamPermiss row.
        const qint64 id = scalar(*c, QStringLiteral("SELECT MIN(id_plamPermiss) FROM plamPermiss"));
        const QDate today = QDate::currentDate();
        c->execute(QStringLiteral("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '") +
                   Sql::date(today.addDays(beginOffset)) + QStringLiteral("'), [endDate] = CONVERT(DATE, '") +
                   Sql::date(today.addDays(endOffset)) + QStringLiteral("') WHERE id_plamPermiss = ") +
                   QString::number(id));
        // Only the one updated row is read back, by its id.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT colors FROM V_plamPermiss WHERE id_plamPermiss = ") +
                                QString::number(id)),
                 qint64(colors));
    }
};

// Builds a main function that runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestZelProcedures)
#include "test_zel_procedures.moc"
