/*
 * Exercises the embedded engine through Connection, TestDatabase and EmbeddedBackend sessions.
 * makeDatabase builds an EngineOnly database holding the fixture tables plus the catalog objects
 * the tests call; each test makes its own, so none sees another's changes. The tests check how
 * connection text is composed and parsed, which openings fail and with what message, what service
 * logins and clients are refused, and how procedure arguments bind, fail and roll back. They also
 * cover dates under SET DATEFORMAT and in stored text, a per-session statement cache that never
 * shows in results, and two logins sharing one file, comparing failures as message text captured
 * by errorOf.
 */
#include "data/connection.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/query.h"
#include "error_of.h"
#include "fixture_schema.h"
#include "test_database.h"

#include <QTemporaryDir>
#include <QtTest>

// The embedded database engine behind the connection: logins, the T-SQL it accepts,
// procedures of the catalog, and what a client may not do.
namespace {
// Wraps a UTF-8 literal as a QString, to keep the statement lists short.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

class TestEmbeddedEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> makeDatabase()
    {
        // EngineOnly starts without the fixture tables, which are added next, followed by the
        // procedures and the table function the later tests call by name.
        auto db = std::make_unique<TestDatabase>(TestDatabase::Schema::EngineOnly);
        db->exec(FixtureSchema::tables());
        db->addCatalogObject(FixtureSchema::procedureAddKafedra());
        db->addCatalogObject(FixtureSchema::procedureEcho());
        db->addCatalogObject(FixtureSchema::procedureGetUser());
        db->addCatalogObject(FixtureSchema::functionTeachers());
        return db;
    }

private Q_SLOTS:
    void connectionTextIsComposedExactly()
    {
        // The whole text is compared, so the order of the parts and every fixed option after Data
        // Source must stay as they are.
        QCOMPARE(ConnectionParameters::compose(QStringLiteral("pw"), QStringLiteral("user"), QStringLiteral("ZEL"),
                                               QStringLiteral("srv\\inst")),
                 QStringLiteral("Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=user;"
                                "Initial Catalog=ZEL;Data Source=srv\\inst;Use Procedure for Prepare=1;"
                                "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
                                "Tag with column collation when possible=False"));
    }

    void connectionTextRoundTrips_data()
    {
        QTest::addColumn<QString>("password");
        // Each password, like the login u;x, holds a character that separates or quotes parts, or
        // blanks that trimming would lose; parse must return every part unchanged.
        QTest::newRow("plain") << "secret";
        QTest::newRow("semicolon") << "a;Data Source=evil";
        QTest::newRow("quotes") << "\"x\" 'y'";
        QTest::newRow("blanks") << " padded ";
        QTest::newRow("equals") << "=a=b";
        QTest::newRow("empty") << "";
    }
    void connectionTextRoundTrips()
    {
        QFETCH(QString, password);
        const auto p = ConnectionParameters::parse(ConnectionParameters::compose(
            password, QStringLiteral("u;x"), QStringLiteral("ZEL"), QStringLiteral("embedded")));
        QCOMPARE(p.password, password);
        QCOMPARE(p.login, QStringLiteral("u;x"));
        QCOMPARE(p.server, QStringLiteral("embedded"));
        QCOMPARE(p.database, QStringLiteral("ZEL"));
    }

    void badOpeningsRaiseClearErrors()
    {
        auto db = makeDatabase();
        db->addLogin(QStringLiteral("user1"), QStringLiteral("right"));
        Connection connection;
        connection.setDataDirectory(db->dataDirectory());

        // A key with no value is refused as malformed.
        connection.setConnectionText(QStringLiteral("Provider=SQLOLEDB.1;Password"));
        QVERIFY(errorOf([&] { connection.open(); }).contains(QLatin1String("Malformed connection text")));

        // A wrong password and an unknown login give the same message naming the login, and the
        // connection stays closed.
        connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("wrong"), QStringLiteral("user1"),
                                                                   QStringLiteral("ZEL"), QStringLiteral("embedded")));
        QCOMPARE(errorOf([&] { connection.open(); }), QStringLiteral("Login failed for user 'user1'."));
        connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("right"), QStringLiteral("nobody"),
                                                                   QStringLiteral("ZEL"), QStringLiteral("embedded")));
        QCOMPARE(errorOf([&] { connection.open(); }), QStringLiteral("Login failed for user 'nobody'."));
        QVERIFY(!connection.isOpen());

        QTemporaryDir dir;
        // An empty directory has no ZEL database, and a database name that climbs out of the
        // directory is refused as no database name.
        connection.setDataDirectory(dir.path());
        connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("right"), QStringLiteral("user1"),
                                                                   QStringLiteral("ZEL"), QStringLiteral("embedded")));
        QVERIFY(errorOf([&] { connection.open(); }).contains(QLatin1String("does not exist")));
        connection.setConnectionText(ConnectionParameters::compose(
            QStringLiteral("right"), QStringLiteral("user1"), QStringLiteral("../ZEL"), QStringLiteral("embedded")));
        QVERIFY(errorOf([&] { connection.open(); }).contains(QLatin1String("not a database name")));

        connection.setDataDirectory(db->dataDirectory());
        connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("right"), QStringLiteral("user1"),
                                                                   QStringLiteral("ZEL"), QStringLiteral("embedded")));
        // The same Connection opens once given right settings, so failed attempts leave it usable.
        connection.open();
        QVERIFY(connection.isOpen());
    }

    void serviceLoginMayCallGetUserOnly()
    {
        auto db = makeDatabase();
        // The third argument marks svc as a service login.
        db->addLogin(QStringLiteral("svc"), QStringLiteral("s"), true);
        auto connection = db->connect(QStringLiteral("svc"), QStringLiteral("s"));
        const ResultSet answer = connection->execute(
            QStringLiteral("EXEC GET_USER 'user1','D41D8CD98F00B204E9800998ECF8427E',NULL, 'ZEL 6', '127.0.0.1', "
                           "'host', 'user1','0','4'"));
        // GET_USER answers with one row of six columns; column 2 holds 5 for these arguments.
        QCOMPARE(answer.rowCount(), 1);
        QCOMPARE(answer.columnCount(), 6);
        QCOMPARE(answer.at(0, 2).toInt(), 5);
        // A select, another procedure, a SET and a DELETE, and below a parameterised DELETE, are
        // each refused for the service login.
        for (const char* statement :
             {"SELECT f1 FROM Kafedra", "exec SP_echo @a = 1", "SET DATEFORMAT dmy", "DELETE FROM PLAM"})
            QVERIFY2(errorOf([&] {
                         connection->execute(QString::fromLatin1(statement));
                     }).contains(QLatin1String("permission was denied")),
                     statement);
        QVERIFY(errorOf([&] {
                    connection->executeWithParameters(QStringLiteral("DELETE FROM [PLAM]"), {});
                }).contains(QLatin1String("permission was denied")));
    }

    void clientsCannotReachEngineTablesOrChangeTheSchema_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("read logins") << "SELECT * FROM sys_login";
        QTest::newRow("read catalog") << "SELECT source FROM sys_catalog";
        QTest::newRow("logins in a subquery") << "SELECT f1 FROM Kafedra WHERE f1 IN (SELECT login FROM sys_login)";
        QTest::newRow("change logins") << "UPDATE sys_login SET is_service = 0";
    }
    void clientsCannotReachEngineTablesOrChangeTheSchema()
    {
        QFETCH(QString, statement);
        auto db = makeDatabase();
        auto connection = db->connect();
        // Each statement on the engine tables fails for a client, including a read of sys_login
        // inside a subquery.
        QVERIFY(!errorOf([&] { connection->execute(statement); }).isEmpty());
        for (const char* bypass : {"INSERT INTO [sys_login] ([login]) VALUES (?)", "DROP TABLE [PLAM]"}) {
            QVERIFY2(!errorOf([&] {
                          // A value is passed only when the text has a placeholder, so a failure
                          // comes from the refused statement and not from a parameter count
                          // mismatch.
                          connection->executeWithParameters(QString::fromLatin1(bypass),
                                                            QString::fromLatin1(bypass).contains(QLatin1Char('?'))
                                                                ? QVariantList{QStringLiteral("x")}
                                                                : QVariantList{});
                      }).isEmpty(),
                     bypass);
        }
        // PLAM still has its 2 fixture rows, so the refused DROP TABLE left it in place.
        QCOMPARE(connection->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM")).at(0, 0).toInt(), 2);
    }

    void procedureCallsWithNamedPositionalAndDefaultArguments()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // A call that starts with the bare procedure name runs like the same call with exec.
        const ResultSet bare = connection->execute(QStringLiteral("SP_echo @a =5, @c ='y'"));
        const ResultSet exec = connection->execute(QStringLiteral("exec SP_echo @a =5, @c ='y'"));
        QCOMPARE(bare.rowCount(), exec.rowCount());
        for (int c = 0; c < bare.columnCount(); ++c)
            QCOMPARE(bare.at(0, c), exec.at(0, c));
        // Named arguments may skip @b, which arrives null; @c lands in column 2.
        QCOMPARE(bare.at(0, 0).toInt(), 5);
        QVERIFY(bare.at(0, 1).isNull());
        QCOMPARE(bare.at(0, 2).toString(), QStringLiteral("y"));

        // Positional arguments fill @a, @b and @c in order, and NULL passes as null.
        const ResultSet positional = connection->execute(QStringLiteral("EXEC SP_echo 7, 2.5, NULL"));
        QCOMPARE(positional.at(0, 0).toInt(), 7);
        QCOMPARE(positional.at(0, 1).toDouble(), 2.5);
        QVERIFY(positional.at(0, 2).isNull());

        // Under dmy the text '3' converts to int 3, and '05.03.2022' given to @d comes back in
        // column 3 as 2022-03-05.
        connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
        const ResultSet dated = connection->execute(QStringLiteral("Exec SP_echo @a='3', @d='05.03.2022'"));
        QCOMPARE(dated.at(0, 0).toInt(), 3);
        QCOMPARE(dated.at(0, 3).toString(), QStringLiteral("2022-03-05"));
    }

    void procedureArgumentErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("error");
        // Each row pairs a bad call with the text its error must contain: a required argument
        // missing, an unknown or repeated name, a fifth value, text that no int or float reads, 31
        // February, and a procedure not in the catalog.
        QTest::newRow("missing required") << "exec SP_echo @b = 1"
                                          << "Procedure or function 'SP_echo' expects parameter '@a', which was not "
                                             "supplied.";
        QTest::newRow("unknown name") << "exec SP_echo @a = 1, @zz = 2"
                                      << "@zz is not a parameter for procedure SP_echo.";
        QTest::newRow("too many") << "exec SP_echo 1, 2, 'c', '01.01.2020', 5"
                                  << "Procedure or function SP_echo has too many arguments specified.";
        QTest::newRow("text for int") << "exec SP_echo @a = 'abc'"
                                      << "Conversion failed when converting the varchar "
                                         "value 'abc' to data type int";
        QTest::newRow("text for float") << "exec SP_echo @a = 1, @b = '1,5'"
                                        << "Error converting data type varchar to "
                                           "float";
        QTest::newRow("bad date") << "exec SP_echo @a = 1, @d = '31.02.2022'"
                                  << "Conversion failed when converting "
                                     "date";
        QTest::newRow("unknown procedure") << "exec SP_nothing @a = 1"
                                           << "Could not find stored procedure "
                                              "'SP_nothing'.";
        QTest::newRow("twice") << "exec SP_echo @a = 1, @a = 2"
                               << "Parameter '@a' was supplied multiple times.";
    }
    void procedureArgumentErrors()
    {
        QFETCH(QString, statement);
        QFETCH(QString, error);
        auto db = makeDatabase();
        auto connection = db->connect();
        // dmy is set first so '31.02.2022' is read as day 31 of February and fails as a date.
        connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
        // The failure message is repeated as the diagnostic when the text does not match.
        QVERIFY2(errorOf([&] { connection->execute(statement); }).contains(error),
                 qPrintable(errorOf([&] { connection->execute(statement); })));
    }

    void procedureRunsInOneTransaction()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // In the SQL literal each quote of this name is written twice, so '' stands for ' and ''''
        // for ''; column 0 of the answer is the new id, column 1 the name as stored.
        const QString name = QStringLiteral("Кафедра 'О''Брайена'");
        const ResultSet added =
            connection->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'Кафедра ''О''''Брайена'''"));
        QCOMPARE(added.at(0, 1).toString(), name);
        const int id = added.at(0, 0).toInt();
        QCOMPARE(connection->execute(QStringLiteral("SELECT f1 FROM Kafedra WHERE id_kafedra = %1").arg(id)).at(0, 0),
                 QVariant(name));

        // A raised error rolls back what the procedure did before it.
        QCOMPARE(errorOf([&] { connection->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'Новая', @fail = 1")); }),
                 QStringLiteral("Отказано: Новая"));
        // The refusal text is Отказано followed by the name, and no Новая row remains after it.
        QCOMPARE(connection->execute(QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra WHERE f1 = 'Новая'"))
                     .at(0, 0)
                     .toInt(),
                 0);
    }

    void connectionTransactionIsOneUnit()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // Counts all Kafedra rows; each block below is judged by its change from before.
        const auto count = [&] {
            return connection->execute(QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")).at(0, 0).toInt();
        };
        const int before = count();

        // Committed: a statement and a procedure call (a savepoint inside the transaction).
        {
            // TransactionScope begins a transaction on the connection; commit keeps its work, and
            // leaving the block without commit rolls it back, as the second block shows.
            TransactionScope unit(connection.get());
            connection->execute(QStringLiteral("INSERT INTO Kafedra (f1) VALUES ('Первая')"));
            connection->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'Вторая'"));
            unit.commit();
        }
        // Both inserts are kept, and commit ends the transaction.
        QCOMPARE(count(), before + 2);
        QVERIFY(!connection->inTransaction());

        // A procedure refusing inside the unit undoes its own part only; leaving the block
        // without commit undoes the rest.
        try {
            TransactionScope unit(connection.get());
            connection->execute(QStringLiteral("INSERT INTO Kafedra (f1) VALUES ('Третья')"));
            QCOMPARE(errorOf([&] {
                         connection->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'Четвёртая', @fail = 1"));
                     }),
                     QStringLiteral("Отказано: Четвёртая"));
            // Worked count: before + 2 committed, + 1 for Третья, while Четвёртая was rolled back
            // to the procedure's savepoint, giving before + 3.
            QCOMPARE(count(), before + 3);
            connection->executeWithParameters(QStringLiteral("DELETE FROM [Kafedra] WHERE [f1] = ?"),
                                              {QStringLiteral("Первая")});
            // Throwing leaves the scope without commit, so Третья is undone and the deleted Первая
            // comes back: before + 2.
            throw DatabaseError(QStringLiteral("второй шаг отклонён"));
        } catch (const DatabaseError&) {
        }
        QCOMPARE(count(), before + 2);
        QVERIFY(!connection->inTransaction());

        // Nesting is refused; commit without a transaction too.
        connection->beginTransaction();
        // One transaction at a time: a second begin fails, and after rollback a commit has nothing
        // to end.
        QVERIFY(!errorOf([&] { connection->beginTransaction(); }).isEmpty());
        connection->rollbackTransaction();
        QVERIFY(!errorOf([&] { connection->commitTransaction(); }).isEmpty());
    }

    void tableValuedFunctionInFrom()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // A table-valued function is read in FROM with or without dbo.; (4, 11) returns two
        // teachers under the column name t_fio, (3, 1) none.
        const ResultSet teachers =
            connection->execute(QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 11)"));
        QCOMPARE(teachers.rowCount(), 2);
        QCOMPARE(teachers.columns[1].name, QStringLiteral("t_fio"));
        QCOMPARE(connection->execute(QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(3, 1)")).rowCount(),
                 0);
    }

    void datesFollowTheSessionDateFormat()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // dmy makes CONVERT read 05.03.2022 as 5 March; style 104 writes a date back as
        // dd.mm.yyyy.
        connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
        connection->execute(QStringLiteral("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '05.03.2022'), "
                                           "[endDate] = CONVERT(DATE, '06.03.2022') WHERE id_a_year =1"));
        connection->execute(
            QStringLiteral("INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES (1, 1, 1, "
                           "CONVERT(DATE, '05.03.2022'), CONVERT(DATE, '01.09.2022'))"));
        const ResultSet row = connection->execute(QStringLiteral(
            "SELECT begDate, Convert(nvarchar(10),endDate, 104) as endDate FROM plamPermiss WHERE id_a_year = 1"));
        QCOMPARE(row.at(0, 0).toDate(), QDate(2022, 3, 5));
        QCOMPARE(row.at(0, 1).toString(), QStringLiteral("01.09.2022"));

        // After mdy the same text is read month first, as 3 May.
        connection->execute(QStringLiteral("SET DATEFORMAT mdy"));
        const ResultSet mdy = connection->execute(QStringLiteral("SELECT CONVERT(DATE, '05.03.2022') AS d"));
        QCOMPARE(mdy.at(0, 0).toString(), QStringLiteral("2022-05-03"));
    }

    // Stored date text is read as the date or wall-clock date-time it spells, calendar rules
    // included; text that is no valid date stays text.
    void storedDatesAreReadExactly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("asDate");
        QTest::addColumn<QVariant>("asDateTime");
        // Expected date-times are UTC at the spelled wall-clock time, so no time zone shifts them.
        const auto at = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
            return QVariant(QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC));
        };
        QTest::newRow("leap day") << "2024-02-29 23:59:59" << QVariant(QDate(2024, 2, 29))
                                  << at(2024, 2, 29, 23, 59, 59);
        QTest::newRow("400-year leap") << "2000-02-29" << QVariant(QDate(2000, 2, 29)) << at(2000, 2, 29);
        QTest::newRow("century") << "1900-03-01T06:07:08" << QVariant(QDate(1900, 3, 1)) << at(1900, 3, 1, 6, 7, 8);
        QTest::newRow("before 1970") << "1969-12-31 12:00:00" << QVariant(QDate(1969, 12, 31)) << at(1969, 12, 31, 12);
        QTest::newRow("first day") << "0001-01-01" << QVariant(QDate(1, 1, 1)) << at(1, 1, 1);
        QTest::newRow("late") << "9999-12-31 23:59:59" << QVariant(QDate(9999, 12, 31)) << at(9999, 12, 31, 23, 59, 59);
        // Invalid texts: 29 February in 2023 and in 1900 (a century year not divisible by 400), 31
        // April, months 13 and 0, year 0, hour 24, minute 60, a one-digit month and a letter in
        // the day; each must come back as the same text.
        for (const char* bad : {"2023-02-29", "1900-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "0000-01-01",
                                "2026-01-02 24:00:00", "2026-01-02 10:60:00", "2026-1-02", "2026-01-0x"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << QVariant(QString::fromLatin1(bad))
                               << QVariant(QString::fromLatin1(bad));
    }

    void storedDatesAreReadExactly()
    {
        QFETCH(QString, stored);
        QFETCH(QVariant, asDate);
        QFETCH(QVariant, asDateTime);
        auto db = makeDatabase();
        // The table is granted to public through sys_grant so a client connection may read it; the
        // second row checks that nulls stay null in both columns.
        db->exec(QStringLiteral("CREATE TABLE stored_dates (d DATE, t DATETIME); INSERT INTO stored_dates VALUES "
                                "('%1', '%1'), (NULL, NULL); INSERT INTO sys_grant (grantee, object, permission) "
                                "VALUES ('public', 'stored_dates', 'SELECT')")
                     .arg(stored));
        auto connection = db->connect();
        const ResultSet rows = connection->execute(QStringLiteral("SELECT d, t FROM stored_dates"));
        QCOMPARE(rows.at(0, 0), asDate);
        QCOMPARE(rows.at(0, 1), asDateTime);
        QVERIFY(rows.at(1, 0).isNull() && rows.at(1, 1).isNull());
    }

    void periodEndingTodayIsStillOpen()
    {
        auto db = makeDatabase();
        // Today's end date must count as open and yesterday's not, although GETDATE carries a time
        // of day.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        db->exec(QStringLiteral("INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES "
                                "(1, 1, 1, '2000-01-01', '%1'), (1, 2, 2, '2000-01-01', '%2')")
                     .arg(today, yesterday));
        auto connection = db->connect();
        const auto count = [&](int kafedra) {
            return connection
                ->execute(QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE "
                                         "id_a_year = 1 AND id_kafedra = %1 AND endDate >= GETDATE()")
                              .arg(kafedra))
                .at(0, 0)
                .toInt();
        };
        QCOMPARE(count(1), 1);
        QCOMPARE(count(2), 0);
        // GETDATE's text has at least 19 characters, enough for a date and a time of day to the
        // second.
        QVERIFY(connection->execute(QStringLiteral("SELECT GETDATE()")).at(0, 0).toString().size() >= 19);
    }

    // Statements sent again reuse their translation and prepared statement, and that never
    // changes what they return: any other text is another entry, a new date format clears the
    // session's entries, a schema change or a failure drops them, and old texts make room.
    void statementCacheNeverChangesResults()
    {
        auto db = makeDatabase();
        db->addLogin(QStringLiteral("cache"), QStringLiteral("pw"));
        // A backend session is opened directly, and isCached is asked of it.
        const auto session =
            EmbeddedBackend::open(db->dataDirectory() + QStringLiteral("/ZEL"), QStringLiteral("cache"), u("pw"));
        const auto value = [&](const QString& statement) {
            return session->execute(statement).at(0, 0).toString();
        };

        // One character apart, in a string or a name's case or a blank inside quotes.
        const QStringList texts = {u("SELECT 'a' AS v"), u("SELECT 'A' AS v"), u("SELECT 'a ' AS v"),
                                   u("SELECT N'a' AS V"), u("SELECT 'a' AS v ")};
        // Round two runs every text again from the cache, and each must still give its own value
        // and column name.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(value(texts[0]), u("a"));
            QCOMPARE(value(texts[1]), u("A"));
            // 'a ' keeps its trailing blank, while the blank after the alias in texts[4] only
            // makes another entry.
            QCOMPARE(value(texts[2]), u("a "));
            QCOMPARE(session->execute(texts[3]).columns[0].name, u("V"));
            QCOMPARE(value(texts[4]), u("a"));
        }
        for (const QString& text : texts)
            QVERIFY(session->isCached(text));

        // The date format: the same text reads its date text in the new order.
        const QString date = u("SELECT CONVERT(DATE, '05.03.2022') AS d");
        session->execute(u("SET DATEFORMAT dmy"));
        QCOMPARE(value(date), u("2022-03-05"));
        // Setting the same format again keeps the entries; changing to mdy drops every entry of
        // the session, not only date statements.
        session->execute(u("SET DATEFORMAT dmy"));
        QVERIFY(session->isCached(date));
        session->execute(u("SET DATEFORMAT mdy"));
        QVERIFY(!session->isCached(date));
        QVERIFY(!session->isCached(texts[0]));
        QCOMPARE(value(date), u("2022-05-03"));

        // Date text given to a date column is read with the column's type each time.
        const QString insert = u("INSERT INTO plamPermiss (id_a_year, begDate) VALUES (7, '03.05.2022')");
        // An insert of date text into a date column is not kept, as its text is read with the
        // column's type on each run.
        session->execute(insert);
        QVERIFY(!session->isCached(insert));

        // A schema change made by another session.
        const QString all = u("SELECT * FROM t_fio");
        QCOMPARE(session->execute(all).columnCount(), 2);
        QVERIFY(session->isCached(all));
        // db changes t_fio from its own session: the next run returns the new column and drops the
        // stale entry, and the run after keeps it again.
        db->exec(u("ALTER TABLE t_fio ADD COLUMN extra INT"));
        QCOMPARE(session->execute(all).columnCount(), 3);
        QVERIFY(!session->isCached(all));
        QCOMPARE(session->execute(all).columnCount(), 3);
        QVERIFY(session->isCached(all));

        // A statement that fails is dropped, and runs afresh once its cause is gone.
        db->exec(u("UPDATE plamPermiss SET begDate = 'not a date' WHERE id_a_year = 7"));
        // The read fails while begDate holds 'not a date', is not kept, and succeeds once the row
        // is fixed.
        const QString read = u("SELECT CONVERT(DATE, begDate) AS d FROM plamPermiss WHERE id_a_year = 7");
        QCOMPARE(errorOf([&] { session->execute(read); }),
                 u("Conversion failed when converting date and/or time from character string."));
        QVERIFY(!session->isCached(read));
        db->exec(u("UPDATE plamPermiss SET begDate = '2022-03-05' WHERE id_a_year = 7"));
        QCOMPARE(value(read), u("2022-03-05"));
        QVERIFY(session->isCached(read));
        const QString call = u("exec SP_echo @a = 'x'");
        // SP_echo gets 'x' for its int argument, fails and is not kept either.
        QVERIFY(!errorOf([&] { session->execute(call); }).isEmpty());
        QVERIFY(!session->isCached(call));

        // Bounded: the least recently used texts make room for new ones.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(value(u("SELECT %1 AS v").arg(i)), QString::number(i));
        // Three hundred new texts push out the least recently used: SELECT 0 and the earlier read
        // are gone, SELECT 299 stays.
        QVERIFY(!session->isCached(u("SELECT 0 AS v")));
        QVERIFY(session->isCached(u("SELECT 299 AS v")));
        QVERIFY(!session->isCached(read));
    }

    // A kept statement's storage is sized from its last run; each run still gives exactly its
    // own rows, whether it returns more, fewer or none, and whatever kinds turn up mid-result.
    void keptStatementGivesExactlyTheNewRows()
    {
        auto db = makeDatabase();
        db->exec(u("CREATE TABLE fetch_rows (id INT, n FLOAT, s NVARCHAR(20), d DATETIME, b BIT); "
                   "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'fetch_rows', 'SELECT')"));
        db->addLogin(u("rows"), u("pw"));
        const auto session = EmbeddedBackend::open(db->dataDirectory() + u("/ZEL"), u("rows"), u("pw"));
        const auto fill = [&](int from, int to) {
            // Inserts ids from..to with a recursive query: n is null at multiples of 4, else i ×
            // 0.5; s null at multiples of 6, else r followed by i; d null at multiples of 5; b is
            // i mod 2.
            db->exec(u("WITH RECURSIVE k(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM k WHERE i < %2) "
                       "INSERT INTO fetch_rows SELECT i, CASE WHEN i % 4 = 0 THEN NULL ELSE i * 0.5 END, "
                       "CASE WHEN i % 6 = 0 THEN NULL ELSE 'r' || i END, "
                       "CASE WHEN i % 5 = 0 THEN NULL ELSE '2026-01-02 10:00:00' END, i % 2 FROM k")
                         .arg(from)
                         .arg(to));
        };
        // The expression column is null, then whole numbers, then (row 700) a text.
        const QString statement = u("SELECT id, n, s, d, b, CASE WHEN id % 3 = 0 THEN NULL WHEN id = 700 THEN "
                                    "'seven hundred' ELSE id END AS e FROM fetch_rows ORDER BY id");
        // The stored date-time text comes back as this UTC value.
        const QDateTime at(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
        // Expects row r to hold id r + 1, so the table must hold exactly the ids 1..count; for
        // example id 12 has n, s and e null, d set and b false.
        const auto check = [&](int count) {
            const ResultSet rows = session->execute(statement);
            QCOMPARE(rows.columnCount(), 6);
            QCOMPARE(rows.rowCount(), count);
            for (int r = 0; r < count; ++r) {
                const int i = r + 1;
                // Integers come back as qlonglong and the bit column as a bool.
                QCOMPARE(rows.at(r, 0), QVariant(qlonglong(i)));
                QCOMPARE(rows.at(r, 1).isNull(), i % 4 == 0);
                if (i % 4 != 0)
                    QCOMPARE(rows.at(r, 1), QVariant(i * 0.5));
                QCOMPARE(rows.at(r, 2).toString(), i % 6 == 0 ? QString() : u("r%1").arg(i));
                QCOMPARE(rows.at(r, 2).isNull(), i % 6 == 0);
                QCOMPARE(rows.at(r, 3).isNull(), i % 5 == 0);
                if (i % 5 != 0)
                    QCOMPARE(rows.at(r, 3), QVariant(at));
                QCOMPARE(rows.at(r, 4), QVariant(i % 2 == 1));
                QCOMPARE(rows.at(r, 5).isNull(), i % 3 == 0);
                // Row 700 is the first non-null text in e: 700 % 3 is 1, so the CASE reaches its
                // second branch.
                if (i % 3 != 0)
                    QCOMPARE(rows.at(r, 5).toString(), i == 700 ? u("seven hundred") : QString::number(i));
            }
            QVERIFY(session->isCached(statement));
        };
        fill(1, 300);
        check(300); // past the first room made for a statement not seen before
        // Deleting ids above 5 leaves 1..5, and refilling from 6 keeps the ids contiguous as check
        // needs.
        db->exec(u("DELETE FROM fetch_rows WHERE id > 5"));
        check(5); // fewer than last time
        fill(6, 1500);
        check(1500); // many more: grown while fetching, the expression column turned to texts
        check(1500);
        db->exec(u("DELETE FROM fetch_rows"));
        // After deleting all rows the kept statement returns none, and then exactly 3.
        check(0);
        fill(1, 3);
        check(3);
    }

    void statementsAreObservedInOrder()
    {
        auto db = makeDatabase();
        auto connection = db->connect();
        // StatementLog records each text sent, in order, procedure calls included.
        StatementLog log(connection.get());
        connection->execute(QStringLiteral("SELECT 1 AS one"));
        connection->execute(QStringLiteral("exec SP_echo @a = 1"));
        QCOMPARE(log.texts, (QStringList{QStringLiteral("SELECT 1 AS one"), QStringLiteral("exec SP_echo @a = 1")}));
    }

    void severalClientsShareOneFile()
    {
        QTemporaryDir dir;
        {
            // The owner is scoped to this block: it creates ZEL.db, installs SP_add_kafedra,
            // grants it to public and adds logins a and b, and is gone before the clients open the
            // file.
            auto owner = EmbeddedDatabase::create(dir.filePath(QStringLiteral("ZEL.db")), false);
            owner->executeScript(FixtureSchema::tables());
            EmbeddedDatabase::installCatalogObject(*owner, FixtureSchema::procedureAddKafedra());
            owner->executeScript(QStringLiteral(
                "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'SP_add_kafedra', 'EXECUTE')"));
            EmbeddedDatabase::setLogin(*owner, QStringLiteral("a"), QStringLiteral("pa"), false);
            EmbeddedDatabase::setLogin(*owner, QStringLiteral("b"), QStringLiteral("pb"), false);
        }
        // create refuses a path that already holds a database rather than overwriting it.
        QVERIFY2(errorOf([&] {
                     EmbeddedDatabase::create(dir.filePath(QStringLiteral("ZEL.db")));
                 }).contains(QLatin1String("already exists")),
                 "an existing database is never overwritten");
        const auto open = [&](const QString& login, const QString& password) {
            auto c = std::make_unique<Connection>();
            c->setDataDirectory(dir.path());
            // Connection finds the file through the data directory and the database name ZEL.
            c->setConnectionText(
                ConnectionParameters::compose(password, login, QStringLiteral("ZEL"), QStringLiteral("embedded")));
            c->open();
            return c;
        };
        auto first = open(QStringLiteral("a"), QStringLiteral("pa"));
        auto second = open(QStringLiteral("b"), QStringLiteral("pb"));
        // Each login adds one Kafedra row; both connections then count 4, the fixture's rows plus
        // A and B.
        first->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'A'"));
        second->execute(QStringLiteral("exec SP_add_kafedra @f1 = 'B'"));
        QCOMPARE(first->execute(QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")).at(0, 0).toInt(), 4);
        QCOMPARE(second->execute(QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")).at(0, 0).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedEngine)
#include "test_embedded_engine.moc"
