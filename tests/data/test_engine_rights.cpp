/*
 * Runs each check against a fresh TestDatabase that init fills with two departments, 10 and 11,
 * each with a curriculum row, a load row, a stream, a staff row and a schedule row. Two personal
 * logins are tied only to department 10, so any row under department 11 lies outside their scope.
 * The tests run statements through these logins and read the result through the owner connection,
 * which the grants do not limit. cleanup drops the two connections before the database that serves
 * them. Some checks build their own database or files in temporary directories instead of using
 * the shared one.
 */
#include "data/connection.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/md5.h"
#include "data/query.h"
#include "data/settings_file.h"
#include "error_of.h"
#include "fixture_schema.h"
#include "test_database.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <unistd.h>

#include <limits>

// What the embedded engine lets a personal login do: the grants, the department scope, the
// identity and value rules, the time and size limits, and how its files are made and opened.
class TestEngineRights : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_personal; // works for department 10
    std::unique_ptr<Connection> m_schedule; // works for department 10 and may set the filling schedule

    // Builds the engine's grant refusal text; for example, denied("UPDATE", "Kafedra") gives "The
    // UPDATE permission was denied on the object 'Kafedra', database 'ZEL', schema 'dbo'.".
    static QString denied(const char* permission, const char* object)
    {
        return QStringLiteral("The %1 permission was denied on the object '%2', database 'ZEL', schema 'dbo'.")
            .arg(QLatin1String(permission), QLatin1String(object));
    }

    // A sign-in user id with the personal database login "login" (password "pw").
    void addUser(int id, const QString& login, bool schedule)
    {
        m_db->addLogin(login, QStringLiteral("pw"));
        // The sign-in row stores the hash of "x", not the database password, and records the
        // database login as ShiftCharsDown(login).
        m_db->owner().executeWithParameters(
            QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5, db_login) VALUES (?, ?, ?, ?)"),
            {id, login, Md5Hex(QStringLiteral("x")), ShiftCharsDown(login)});
        // Department 10 is the only department either user is tied to, so rows under department 11
        // bring the «Кафедра математики» refusal.
        m_db->exec(QStringLiteral("INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (%1, 10);").arg(id));
        // This grant row is what lets the schedule login change plamPermiss rows in the table rows
        // below, even for department 11.
        if (schedule)
            m_db->exec(QStringLiteral("INSERT INTO zel_login_prog VALUES (%1, 29, 1);").arg(id));
    }

    // Reads the first cell through the owner connection, so a check is never blocked by the grants
    // it is testing.
    qint64 scalar(const QString& statement) { return m_db->owner().execute(statement).at(0, 0).toLongLong(); }

private Q_SLOTS:
    // QtTest calls this before every test function. refusals also calls it to start over after a
    // statement has changed the data.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral(R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate) VALUES (1, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31');
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES (1, 'Осеннее полугодие', 1, 9, 1);
INSERT INTO semester (id_semester, p43, id_w_s, id_rate) VALUES (1, '1 семестр', 1, 1);
INSERT INTO Kafedra (id_kafedra, f1) VALUES (10, 'Кафедра информатики'), (11, 'Кафедра математики');
INSERT INTO discipline (id_discipline, discipline) VALUES (100, 'Программирование');
INSERT INTO specialityV (id_speciality, speciality, p108) VALUES (1, 'Информатика', 'очная');
INSERT INTO "group" (id_group, p20, id_speciality, id_sub_group_int) VALUES (1000, 'ИВТ-21', 1, 1);
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_discipline, isSelect)
    VALUES (500, 1, 10, 1, 1, 100, 0), (501, 1, 11, 1, 1, 100, 0);
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES (1, 'Иванов', 'Иван', 'Иванович');
INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk) VALUES (1, 500, 1, 1000, 2), (2, 501, 1, 1000, 4);
INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, subgroup)
    VALUES (1, 1, 10, 1, 100, 1), (2, 1, 11, 1, 100, 2);
INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, id_kassa) VALUES (1, 10, 1, 1), (1, 11, 1, 1);
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra) VALUES (1, 1, 10), (1, 1, 11);
)SQL"));
        addUser(1, QStringLiteral("plam_u1"), false);
        addUser(2, QStringLiteral("plam_u2"), true);
        m_personal = m_db->connect(QStringLiteral("plam_u1"), QStringLiteral("pw"));
        m_schedule = m_db->connect(QStringLiteral("plam_u2"), QStringLiteral("pw"));
    }

    // The connections are dropped before the database they were opened on.
    void cleanup()
    {
        m_personal.reset();
        m_schedule.reset();
        m_db.reset();
    }

    // Each statement under a personal login, a login with schedule rights and the owner: the
    // refusal each gets, or none.
    void refusals_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("personal");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("owner"); // "-": not run as the owner

        // An empty expected text means the statement must succeed.
        const QString ok;
        const QString math = QStringLiteral(
            "Нет прав на изменение данных кафедры «Кафедра математики»: пользователь за ней не закреплён.");
        // Adds a row where the personal and schedule logins expect the same result.
        const auto same = [&](const char* tag, const char* statement, const QString& refusal, const QString& owner) {
            QTest::newRow(tag) << QString::fromUtf8(statement) << refusal << refusal << owner;
        };
        same("version", "UPDATE prog_version SET version = 25", denied("UPDATE", "prog_version"), ok);
        same("rights", "INSERT INTO zel_login_prog (id_zel_login, id_prog_list, securitys) VALUES (1, 29, 1)",
             denied("INSERT", "zel_login_prog"), ok);
        same("read rights", "SELECT * FROM zel_login_prog", denied("SELECT", "zel_login_prog"), ok);
        same("departments of a user", "INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 11)",
             denied("INSERT", "User_Kafedra"), ok);
        same("teacher link", "UPDATE ZELTeacher SET id_zel_login = 1", denied("UPDATE", "ZELTeacher"), ok);
        same("reference", "UPDATE Kafedra SET f1 = 'x' WHERE id_kafedra = 11", denied("UPDATE", "Kafedra"), ok);
        same("new stream row",
             "INSERT INTO PLAMkrdt (id_a_year, id_kafedra, id_teacher, id_discipline, subgroup) "
             "VALUES (1, 10, 1, 100, 5)",
             denied("INSERT", "PLAMkrdt"), ok);
        same("staff row deleted", "DELETE FROM PLAM_pps", denied("DELETE", "PLAM_pps"), ok);
        // dbstat is refused while SQLite sets it up, at its schema entry.
        same("page layout", "SELECT * FROM dbstat", denied("UPDATE", "sqlite_master"), QStringLiteral("-"));
        // These rows touch engine internals, so they are marked "-" and are not run as the owner.
        same("tokenizer", "SELECT fts3_tokenizer('simple')", denied("EXECUTE", "fts3_tokenizer"), QStringLiteral("-"));
        same("schema", "SELECT name FROM sqlite_master", QStringLiteral("Invalid object name 'sqlite_master'."),
             QStringLiteral("-"));
        same("schema by its other name", "SELECT name FROM sqlite_schema",
             QStringLiteral("Invalid object name 'sqlite_schema'."), QStringLiteral("-"));
        same("sign-in log", "SELECT * FROM zel_login_log", denied("SELECT", "zel_login_log"), ok);

        // Only here do the two logins differ: the schedule grant lets the second login change
        // department 11's schedule, while the first is refused.
        QTest::newRow("schedule") << "UPDATE plamPermiss SET endDate = '2030-01-01' WHERE id_kafedra = 11"
                                  << denied("UPDATE", "plamPermiss") << ok << ok;
        QTest::newRow("schedule view") << "UPDATE V_plamPermiss SET endDate = '2030-01-01' WHERE id_kafedra = 11"
                                       << denied("UPDATE", "V_plamPermiss") << ok << ok;
        QTest::newRow("schedule procedure") << "exec SP_plamPermiss_insert @id_a_year = 1, @id_ws = 1"
                                            << denied("EXECUTE", "SP_plamPermiss_insert") << ok << ok;

        same("own load row", "UPDATE PLAM SET n_lk = 1 WHERE id_plam = 1", ok, ok);
        same("other department's load row", "UPDATE PLAM SET n_lk = 1 WHERE id_plam = 2", math, ok);
        // Moving row 1 under curriculum 501 is refused, so the scope is checked against the new
        // value as well as the old one.
        same("load row moved away", "UPDATE PLAM SET id_educ_sh = 501 WHERE id_plam = 1", math, ok);
        same("load row added", "INSERT INTO PLAM (id_educ_sh, id_teacher, id_group) VALUES (501, 1, 1000)", math, ok);
        same("load row deleted", "DELETE FROM PLAM WHERE id_plam = 2", math, ok);
        same("stream", "UPDATE PLAMkrdt SET n_lk = 1 WHERE id_plamKrdt = 2", math, ok);
        same("student counts", "INSERT INTO PLAM_krdt_kolst (id_plamkrdt, kol_b) VALUES (2, 5)", math, ok);
        same("additional load", "INSERT INTO PLAMDop (id_a_year, id_ws, id_kafedra, hour) VALUES (1, 1, 11, 2)", math,
             ok);
        same("staff row", "UPDATE PLAM_pps SET skor_stavka = 1 WHERE id_kafedra = 11", math, ok);
        same("stream through a procedure",
             "EXEC SP_PLAMkrdt_insert @id_a_year = 1, @id_w_s = 1, @id_f_educ = 1, @id_kafedra = 11, "
             "@id_teacher = 1, @id_discipline = 100, @id_examination = 1, @subgroup = 9, @dop_potokname = 'x', "
             "@id_vid_zaniatiy = 1, @ZEL_user = 'u'",
             math, ok);
        same("own stream through a procedure",
             "EXEC SP_PLAMkrdt_insert @id_a_year = 1, @id_w_s = 1, @id_f_educ = 1, @id_kafedra = 10, "
             "@id_teacher = 1, @id_discipline = 100, @id_examination = 1, @subgroup = 9, @dop_potokname = 'x', "
             "@id_vid_zaniatiy = 1, @ZEL_user = 'u'",
             ok, ok);
        // The largest 64-bit key, 9223372036854775807, is refused both as an inserted value and as
        // an update target.
        same("explicit identity",
             "INSERT INTO PLAM (id_plam, id_educ_sh, id_group) VALUES (9223372036854775807, 500, 1000)",
             QStringLiteral("Cannot insert explicit value for identity column in table 'PLAM' when IDENTITY_INSERT is "
                            "set to OFF."),
             ok);
        same("identity changed", "UPDATE PLAM SET id_plam = 9223372036854775807 WHERE id_plam = 1",
             QStringLiteral("Cannot update identity column 'id_plam'."), ok);
        // The literal 9e999 overflows a double to infinity, and the engine refuses to store that.
        same("infinite value", "UPDATE PLAM SET n_lk = 9e999 WHERE id_plam = 1",
             QStringLiteral("The value of a float column is out of range (infinite values are not allowed)."), ok);
    }
    // The statement runs as the personal login, then the schedule login, then the owner. When the
    // statement succeeds, init rebuilds the data so the next login starts from the same rows. The
    // owner runs last, so its change needs no rebuild.
    void refusals()
    {
        QFETCH(QString, statement);
        QFETCH(QString, personal);
        QFETCH(QString, schedule);
        QFETCH(QString, owner);
        // After a run that changed the database, the next one starts on a fresh one.
        QCOMPARE(errorOf([&] { m_personal->execute(statement); }), personal);
        if (personal.isEmpty())
            init();
        QCOMPARE(errorOf([&] { m_schedule->execute(statement); }), schedule);
        if (schedule.isEmpty())
            init();
        if (owner != QLatin1String("-"))
            QCOMPARE(errorOf([&] { m_db->owner().execute(statement); }), owner);
    }

    // Checks that a refused statement leaves no partial change behind.
    void refusedWritesChangeNothing()
    {
        const QString before =
            m_db->owner().execute(QStringLiteral("SELECT group_concat(n_lk) FROM PLAM")).at(0, 0).toString();
        // The update matches load row 2 in department 11, so the whole statement is refused. Row
        // 1, which is in scope, must keep its value too, and the comparison of all n_lk values
        // shows that.
        QVERIFY(!errorOf([&] { m_personal->execute(QStringLiteral("UPDATE PLAM SET n_lk = 7")); }).isEmpty());
        QCOMPARE(m_db->owner().execute(QStringLiteral("SELECT group_concat(n_lk) FROM PLAM")).at(0, 0).toString(),
                 before);
        // The refused rows from the table must not have reached the owner's data either: the
        // version stays 24 and user 1 has no grant row.
        QCOMPARE(scalar(QStringLiteral("SELECT version FROM prog_version")), 24);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM zel_login_prog WHERE id_zel_login = 1")), 0);
    }

    // An explicit key of the largest value would leave no key for any later row.
    void identityKeysStayTheEngines()
    {
        // Any explicit key is refused, -1 and 0 included (an omitted key reads -1 before the insert).
        for (const char* key : {"9223372036854775807", "-1", "0"})
            QVERIFY2(
                errorOf([&] {
                    m_personal->execute(
                        QStringLiteral("INSERT INTO PLAMDop (id_plam_dop, id_a_year, id_kafedra) VALUES (%1, 1, 10)")
                            .arg(QLatin1String(key)));
                }).startsWith(QLatin1String("Cannot insert explicit value for identity column in table 'PLAMDop'")),
                key);
        // No row with a key below 1 exists, so neither -1 nor 0 got in.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMDop WHERE id_plam_dop < 1")), 0);
        m_personal->execute(QStringLiteral("INSERT INTO PLAMDop (id_a_year, id_kafedra, hour) VALUES (1, 10, 2)"));
        // The key the engine assigned is small, which shows the largest possible value was never
        // taken.
        const qint64 key = scalar(QStringLiteral("SELECT MAX(id_plam_dop) FROM PLAMDop"));
        QVERIFY(key > 0 && key < 100);
        // Bound values: infinite and NaN floats are refused before the statement runs.
        for (const double value : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
            QVERIFY(errorOf([&] {
                        // The bad values go in as bound parameters, not literals, so the check
                        // applies to parameters as well.
                        m_personal->executeWithParameters(
                            QStringLiteral("UPDATE PLAMDop SET hour = ? WHERE id_plam_dop = ?"), {value, key});
                    }).contains(QLatin1String("not a valid instance of data type float")));
        // The row still holds the hour of 2 it was inserted with.
        QCOMPARE(scalar(QStringLiteral("SELECT hour FROM PLAMDop WHERE id_plam_dop = %1").arg(key)), 2);
    }

    // A statement that runs too long is stopped and rolled back, so other writers go on; a
    // huge value is refused at once.
    void longStatementsAreStopped()
    {
        // The 300 ms limit is stored before the slow connection opens. The 1000 extra disciplines
        // plus the fixture's one make the triple cross join about 1001³, roughly 10⁹ rows, far
        // past the limit.
        m_db->exec(
            QStringLiteral("INSERT INTO sys_setting (name, value) VALUES ('statement_time_limit_ms', 300);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                           "INSERT INTO discipline (id_discipline, discipline) SELECT 1000 + i, 'D' || i FROM n;"));
        // A new connection is opened after the limit is stored, rather than reusing m_personal.
        auto slow = m_db->connect(QStringLiteral("plam_u1"), QStringLiteral("pw"));
        QElapsedTimer timer;
        timer.start();
        const QString error = errorOf([&] {
            slow->execute(QStringLiteral("UPDATE PLAM SET n_lk = (SELECT COUNT(*) FROM discipline a, discipline b, "
                                         "discipline c) WHERE id_plam = 1"));
        });
        QVERIFY2(error.startsWith(QLatin1String("Query timeout expired")), qPrintable(error));
        // Allows a wide margin over the 300 ms limit for slow machines while still catching a
        // query that ran to the end.
        QVERIFY2(timer.elapsed() < 5000, "stopped near its limit");
        // Another login can write the same row right after the timeout, which shows the stopped
        // statement released its hold.
        m_schedule->execute(QStringLiteral("UPDATE PLAM SET n_lk = 3 WHERE id_plam = 1"));
        QCOMPARE(scalar(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")), 3);

        timer.restart();
        QVERIFY(errorOf([&] {
                    // A 300,000,000-byte blob must be refused, and the 2 s bound shows it is
                    // refused without being built.
                    slow->execute(QStringLiteral("SELECT length(randomblob(300000000))"));
                }).contains(QLatin1String("too large")));
        QVERIFY(timer.elapsed() < 2000);
    }

    // The database and its WAL and shared-memory files are readable by their owner only, even
    // when an older file was made readable to others; a pipe in the database's or the settings
    // file's place is refused, not waited on; a damaged file is reported as such.
    void filesAndTheirModes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ZEL.db"));
        // Gives the permission bits of a file, for example 0600, or -1 when stat fails.
        const auto mode = [](const QString& file) {
            struct stat st;
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        {
            auto owner = EmbeddedDatabase::create(path, false);
            owner->executeScript(FixtureSchema::tables());
            EmbeddedDatabase::setLogin(*owner, QStringLiteral("u"), QStringLiteral("p"), false);
        }
        // The newly created file is readable by its owner only. The chmod below then makes it
        // readable to others, so the next open has to tighten it again.
        QCOMPARE(mode(path), 0600);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        Connection connection;
        connection.setDataDirectory(dir.path());
        connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("p"), QStringLiteral("u"),
                                                                   QStringLiteral("ZEL"), QStringLiteral("embedded")));
        connection.open();
        // A write makes the engine create the -wal and -shm files, whose modes are checked next.
        connection.execute(QStringLiteral("UPDATE PLAM SET n_lk = 1"));
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(path + QStringLiteral("-wal")), 0600);
        QCOMPARE(mode(path + QStringLiteral("-shm")), 0600);
        connection.close();

        QTemporaryDir pipes;
        const QString fifo = pipes.filePath(QStringLiteral("ZEL.db"));
        // A named pipe stands where the database file should be. Opening a pipe for reading would
        // block, so the open must fail at once.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        connection.setDataDirectory(pipes.path());
        QVERIFY(errorOf([&] { connection.open(); }).contains(QLatin1String("is not a regular file")));
        const QString settings = pipes.filePath(QStringLiteral("ZEL"));
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        QVERIFY(errorOf([&] { SettingsFile::read(settings); }).contains(QLatin1String("is not a regular file")));

        QTemporaryDir damaged;
        QFile garbage(damaged.filePath(QStringLiteral("ZEL.db")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are not a valid database header.
        garbage.write(QByteArray(8192, 'x'));
        garbage.close();
        connection.setDataDirectory(damaged.path());
        const QString cause = errorOf([&] { connection.open(); });
        // The error must name the damaged file and must not be reported as a sign-in failure.
        QVERIFY2(cause.contains(QLatin1String("file is not a database")) && !cause.contains(QLatin1String("Login")),
                 qPrintable(cause));
        if (::geteuid() != 0) { // the superuser writes read-only files
            ::chmod(QFile::encodeName(path).constData(), 0400);
            connection.setDataDirectory(dir.path());
            const QString readOnly = errorOf([&] { connection.open(); });
            // With write permission removed, the open fails with a message saying the file cannot
            // be written.
            QVERIFY2(readOnly.contains(QLatin1String("cannot be written")), qPrintable(readOnly));
        }
    }

    // A delete names the values the row was read with: a row another user changed meanwhile
    // is not deleted.
    void deleteOfAChangedRowDeletesNothing()
    {
        // Starts from a database built with only the engine and the fixture tables, so rows come
        // from FixtureSchema alone and not from init.
        TestDatabase db(TestDatabase::Schema::EngineOnly);
        db.exec(FixtureSchema::tables());
        auto first = db.connect();
        auto second = db.connect();
        // The query's name, "ADOQ_PLAM", begins its error messages, as the expected text below
        // shows.
        Query rows(first.get(), QStringLiteral("ADOQ_PLAM"));
        rows.setSql(QStringLiteral("SELECT * FROM PLAM ORDER BY id_plam"));
        rows.open();
        const qint64 id = rows.fieldByName(QStringLiteral("id_plam")).asInteger();
        // The second connection changes the row after the first has read it, so the values the
        // first connection holds are now stale.
        second->execute(QStringLiteral("UPDATE PLAM SET n_lk = 99 WHERE id_plam = %1").arg(id));
        QCOMPARE(errorOf([&] { rows.remove(); }),
                 QStringLiteral("ADOQ_PLAM: Не удалось сохранить запись: её изменил или удалил другой пользователь. "
                                "Обновите данные и повторите изменение"));
        QCOMPARE(
            second->execute(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_plam = %1").arg(id)).at(0, 0).toInt(),
            1);
        // The failed delete also leaves the row in the query's own result set, so both of its rows
        // remain.
        QCOMPARE(rows.rowCount(), 2);
        // Read again, it is deleted.
        rows.close();
        // Reading again picks up the changed values, and the delete then matches the row.
        rows.open();
        rows.remove();
        QCOMPARE(
            second->execute(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_plam = %1").arg(id)).at(0, 0).toInt(),
            0);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestEngineRights)
#include "test_engine_rights.moc"
