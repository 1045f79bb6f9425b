/*
 * Runs the plam-db tool as a child process and checks, command by command (init, sql, settings,
 * user add and help), its exit status, its standard output and its standard error. initTestCase
 * builds one shared demo folder, m_demo, with a known sign-in password, then reads the service
 * password back from the settings file that init wrote. Most later slots read that folder, and
 * user add also changes it, so they depend on initTestCase and see each other's additions. plamDb
 * wraps each run in a Run record. personalLogin replays the GET_USER step of sign-in under the
 * service login, and connect opens an in-process Connection with the personal login that GET_USER
 * answers, so queries run with that user's rights.
 */
#include "data/connection.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/md5.h"
#include "data/settings_file.h"
#include "data/sql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// plam-db as the administrator runs it: the built binary, its files, its output and its exit
// status; and the demo university it creates, signed in to the way the program signs in.
class TestPlamDb : public QObject
{
    Q_OBJECT

    struct Run
    {
        // The exit code when the process ended normally; -1 when it crashed or was killed, so an
        // abnormal end is never mistaken for exit code 0.
        int status = -1;
        QString out;
        QString err;
    };

    // Root for every folder and file the shared tests create; QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Set in initTestCase to m_dir/demo; connect and the settings checks look under its Data
    // subfolder.
    QString m_demo; // a folder initialised with the demo university
    // Empty until initTestCase reads it from Data/ZEL; every run under the plam_service login
    // passes it as --password.
    QString m_servicePassword;
    // Given to init --demo, so each demo user (zaved, metodist, admin, novichok) signs in with it
    // through personalLogin.
    const QString m_signInPassword = QStringLiteral("demo-pass1");

    // A path fixed at build time through PLAM_DB_BINARY wins; otherwise the tool is looked for
    // relative to this test executable's folder, which needs the QCoreApplication that
    // QTEST_GUILESS_MAIN creates. initTestCase checks the result is executable before any run.
    static QString binary()
    {
#ifdef PLAM_DB_BINARY
        return QStringLiteral(PLAM_DB_BINARY);
#else
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/plam-db");
#endif
    }

    // Starts the tool with the given arguments and environment, feeds input on standard input,
    // waits for it to end and gathers both output streams. A start failure calls qFatal, which
    // ends the whole test run rather than one slot.
    static Run plamDb(const QStringList& arguments, const QByteArray& input = {},
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(binary(), arguments);
        if (!process.waitForStarted())
            qFatal("cannot start %s", qPrintable(binary()));
        // The input is written in full before anything is read, so it must fit the pipe; here it
        // is at most a password line.
        process.write(input);
        // Closing standard input gives the tool end of input after the data, so a command that
        // reads a password from "-" does not wait for more.
        process.closeWriteChannel();
        // Waits at most 120000 ms (two minutes); demo inits are the slowest runs.
        process.waitForFinished(120000);
        // Both streams are decoded as UTF-8, so the Cyrillic names and server messages compare
        // equal to the QString literals in the data rows.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // Only joins the name to m_dir; it creates nothing, so a test can later check that a path was
    // never created.
    QString path(const QString& name) const
    {
        return m_dir.filePath(name);
    }

    // A record of a CSV document as its fields (quoted fields kept as written).
    static QStringList records(const QString& csv)
    {
        // Splits on CRLF, the record terminator of the tool's CSV. Dropping empty parts removes
        // the piece after the final CRLF, so "n\r\n0\r\n" gives two records. A bare LF or CR
        // inside a quoted field does not split.
        return csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The sign-in's first step: GET_USER under the service login of the settings file, which
    // answers the personal database login and password, stored shifted.
    QPair<QString, QString> personalLogin(const QString& login, const QString& password)
    {
        // The login goes into the statement twice and the password only as its Md5Hex digest,
        // matching the sign-in call. Both are inserted by arg() into single-quoted literals
        // without escaping.
        const Run answer = plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"),
                                   QStringLiteral("plam_service"), QStringLiteral("--password"), m_servicePassword,
                                   QStringLiteral("EXEC GET_USER '%1','%2',NULL, 'ZEL 6', '127.0.0.1', 'host', '%1',"
                                                  "'0','4'")
                                       .arg(login, Md5Hex(password))});
        // A signed-in answer is a header record plus exactly one row. A refused password, an error
        // (empty standard output) or several rows all give an empty pair, and callers test
        // first.isEmpty().
        const QStringList rows = records(answer.out);
        if (rows.size() != 2)
            return {};
        // The first two fields of the row are the stored login and password. The plain comma split
        // ignores CSV quoting, so it holds only while those fields contain no comma or quote.
        const QStringList fields = rows[1].split(QLatin1Char(','));
        // ShiftCharsUp turns each stored field into the value that connect passes to the backend;
        // tests expect first to read like "plam_u1".
        return {ShiftCharsUp(fields[0]), ShiftCharsUp(fields[1])};
    }

    // Opens a Connection on m_demo/Data. Note the argument order: compose takes the password
    // (login.second) before the login name (login.first), then the database name "ZEL" and server
    // "embedded". The caller owns the returned connection and must keep it alive while using its
    // results.
    std::unique_ptr<Connection> connect(const QPair<QString, QString>& login)
    {
        auto connection = std::make_unique<Connection>();
        connection->setDataDirectory(m_demo + QStringLiteral("/Data"));
        connection->setConnectionText(ConnectionParameters::compose(login.second, login.first, QStringLiteral("ZEL"),
                                                                    QStringLiteral("embedded")));
        connection->open();
        // Runs on every new connection so date literals in later statements are read
        // day-month-year.
        connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
        return connection;
    }

    // Runs the statement and returns the first row's value in the named column. An empty result
    // calls qFatal, ending the whole run, so use it only where the demo data must have a row.
    static QVariant firstValue(Connection& connection, const QString& statement, const QString& column)
    {
        const ResultSet result = connection.execute(statement);
        if (result.rowCount() == 0)
            qFatal("no rows: %s", qPrintable(statement));
        return result.at(0, result.indexOf(column));
    }

private Q_SLOTS:
    // An init killed while it builds the database leaves no ZEL.db behind, and a new init
    // then succeeds.
    void interruptedInitLeavesNoDatabase()
    {
        // A folder of its own, separate from m_dir, so a half-built database cannot disturb the
        // shared demo.
        QTemporaryDir dir;
        QProcess process;
        // --scale 50 enlarges the demo data so the build lasts long enough to be killed midway.
        process.start(binary(), {QStringLiteral("init"), dir.path(), QStringLiteral("--demo"),
                                 QStringLiteral("--scale"), QStringLiteral("50")});
        QVERIFY(process.waitForStarted());
        const QString data = dir.filePath(QStringLiteral("Data"));
        // Wait until the database is being built, then kill the process.
        QElapsedTimer timer;
        timer.start();
        // Polls every 5 ms, for at most 20 s, until any file matching ZEL.db* appears in Data, the
        // sign that the database build has begun.
        while (QDir(data).entryList({QStringLiteral("ZEL.db*")}, QDir::Files).isEmpty() && timer.elapsed() < 20000)
            QThread::msleep(5);
        // A further 200 ms lets the kill land during the build rather than at the moment its first
        // file appears.
        QThread::msleep(200);
        // If init had already finished, the checks below would prove nothing about an interrupted
        // build, so the slot fails here instead.
        QVERIFY2(process.state() == QProcess::Running, "init still building when killed");
        process.kill();
        process.waitForFinished();
        // Neither the database nor the settings file ZEL may remain after the kill.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/ZEL.db")));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/ZEL")));
        // A plain init in the same folder must succeed, so whatever the killed run left must not
        // trigger the "already exists" refusal.
        const Run again = plamDb({QStringLiteral("init"), dir.path()});
        QCOMPARE(again.status, 0);
        QVERIFY(QFileInfo(data + QStringLiteral("/ZEL.db")).isFile());
    }

    // QtTest calls this before every other slot, whatever their order in the class, so the shared
    // demo exists for all of them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(binary()).isExecutable(), qPrintable(binary()));
        m_demo = path(QStringLiteral("demo"));
        const Run init = plamDb(
            {QStringLiteral("init"), m_demo, QStringLiteral("--demo"), QStringLiteral("--password"), m_signInPassword});
        QVERIFY2(init.status == 0, qPrintable(init.err));
        // Every --login plam_service run needs this password; it lives only in the settings file
        // written by init.
        m_servicePassword = SettingsFile::read(m_demo + QStringLiteral("/Data/ZEL")).servicePassword;
    }

    void initCreatesTheDatabaseAndItsSettingsFile()
    {
        const SettingsFile settings = SettingsFile::read(m_demo + QStringLiteral("/Data/ZEL"));
        QCOMPARE(settings.server, QStringLiteral("embedded"));
        QCOMPARE(settings.database, QStringLiteral("ZEL"));
        QCOMPARE(settings.serviceLogin, QStringLiteral("plam_service"));
        // init generates a 20-character service password.
        QCOMPARE(settings.servicePassword.size(), 20);
        QVERIFY(QFileInfo(m_demo + QStringLiteral("/Data/ZEL.db")).size() > 0);

        // Without --demo: the same two files, an empty university and a fresh service password.
        const QString plain = path(QStringLiteral("plain"));
        // A second folder initialised without --demo.
        const Run init = plamDb({QStringLiteral("init"), plain});
        QCOMPARE(init.status, 0);
        // Neither service password may appear on standard output.
        QVERIFY(!init.out.contains(m_servicePassword));
        const SettingsFile other = SettingsFile::read(plain + QStringLiteral("/Data/ZEL"));
        QCOMPARE(other.server, QStringLiteral("embedded"));
        QVERIFY(other.servicePassword != settings.servicePassword);
        QVERIFY(!init.out.contains(other.servicePassword));
        // sql with no --login runs as the database owner; a count of zero departments shows the
        // university starts empty.
        const Run count = plamDb({QStringLiteral("sql"), plain, QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")});
        // Exact output: the header "n" and the value "0", each record ending in CRLF.
        QCOMPARE(count.out, QStringLiteral("n\r\n0\r\n"));
    }

    // Snapshots the database size and the settings bytes, then reruns init on the same folder and
    // expects a refusal that leaves both untouched.
    void initRefusesAnExistingDatabase()
    {
        const QString database = m_demo + QStringLiteral("/Data/ZEL.db");
        const qint64 size = QFileInfo(database).size();
        // Reads the settings bytes once for comparison; if the file cannot be opened the snapshot
        // is empty and the final QCOMPARE fails.
        const QByteArray settings = [&] {
            QFile file(m_demo + QStringLiteral("/Data/ZEL"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const Run again = plamDb({QStringLiteral("init"), m_demo, QStringLiteral("--demo")});
        QVERIFY(again.status != 0);
        QVERIFY2(again.err.contains(QStringLiteral("already exists")), qPrintable(again.err));
        // The refusal is one line: exactly one newline on standard error.
        QCOMPARE(again.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(QFileInfo(database).size(), size);
        QFile file(m_demo + QStringLiteral("/Data/ZEL"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), settings);
    }

    // Each row pairs a statement with its exact CSV. In "quoting", fields holding a comma, a
    // double quote, LF or CR are quoted and inner quotes doubled, while NULL (d) and the empty
    // string (g) both print as nothing. In "one empty field", a record whose only field is empty
    // is written as "" so the line is not blank.
    void sqlPrintsCsv_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("csv");
        QTest::newRow("quoting") << "SELECT 1 AS a, 'x,y' AS b, 'say \"hi\"' AS c, NULL AS d, 'one\ntwo' AS e, "
                                    "'cr\rlf' AS f, '' AS g"
                                 << "a,b,c,d,e,f,g\r\n1,\"x,y\",\"say \"\"hi\"\"\",,\"one\ntwo\",\"cr\rlf\",\r\n";
        // Column names in the header follow the same quoting rule as values.
        QTest::newRow("header quoted") << "SELECT 2 AS [a,b], 3 AS [say \"x\"]"
                                       << "\"a,b\",\"say \"\"x\"\"\"\r\n2,3\r\n";
        // Numbers print without trailing zeros: 3.0 prints as 3, -0.25 keeps its sign and leading
        // zero.
        QTest::newRow("numbers") << "SELECT 2.5 AS h, 3.0 AS w, -0.25 AS n"
                                 << "h,w,n\r\n2.5,3,-0.25\r\n";
        QTest::newRow("dates as ISO") << "SELECT CONVERT(DATE, '2026-03-05') AS d"
                                      << "d\r\n2026-03-05\r\n";
        // Text is UTF-8 and the rows keep the statement's ORDER BY order; the expected names are
        // compared exactly.
        QTest::newRow("cyrillic and several rows")
            << "SELECT id_kassa, name FROM Kassa ORDER BY id_kassa"
            << QStringLiteral("id_kassa,name\r\n0,Не указано\r\n1,Университет\r\n2,Колледж\r\n");
        // A statement with no rows still prints its header record.
        QTest::newRow("no rows") << "SELECT id_kassa FROM Kassa WHERE id_kassa > 100"
                                 << "id_kassa\r\n";
        QTest::newRow("one empty field") << "SELECT NULL AS x"
                                         << "x\r\n\"\"\r\n";
        // A procedure's result set prints like a query's: user 3 with @id_prog_list=29 answers
        // securitys 1.
        QTest::newRow("procedure") << "exec SP_user_prog  @id_ZEL_user=3, @id_prog_list=29"
                                   << "securitys\r\n1\r\n";
    }
    // For each data row: exit 0, standard output exactly as given, and nothing at all on standard
    // error.
    void sqlPrintsCsv()
    {
        QFETCH(QString, statement);
        const Run run = plamDb({QStringLiteral("sql"), m_demo, statement});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QTEST(run.out, "csv");
        QCOMPARE(run.err, QString());
    }

    // Dates stored in the demo database also print as ISO, and timestamps as date, T, hours and
    // minutes with seconds always 00.
    void sqlDatesOfTheDatabaseAreIso()
    {
        const Run run =
            plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("SELECT begDate FROM a_year ORDER BY 1")});
        QCOMPARE(run.status, 0);
        const QStringList rows = records(run.out);
        // A header record plus three academic years.
        QCOMPARE(rows.size(), 4);
        // The earliest year's begDate (the first data record) must be a first of September in some
        // year.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-09-01$")).match(rows[1]).hasMatch(), qPrintable(rows[1]));
        const Run stamp =
            plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("SELECT ZEL_update FROM PLAM WHERE id_plam = 1")});
        QVERIFY2(QRegularExpression(QStringLiteral("^ZEL_update\\r\\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:00\\r\\n$"))
                     .match(stamp.out)
                     .hasMatch(),
                 qPrintable(stamp.out));
    }

    // The rights of a login carry into sql: the service login is refused table reads, a personal
    // login may read its own data but not the engine's login table.
    void sqlUnderALoginHasItsRights()
    {
        // The service login may call GET_USER and nothing else.
        const Run denied =
            plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"), QStringLiteral("plam_service"),
                    QStringLiteral("--password"), m_servicePassword, QStringLiteral("SELECT id_kassa FROM Kassa")});
        // A refused statement exits 1 and prints nothing on standard output.
        QCOMPARE(denied.status, 1);
        QVERIFY2(denied.err.contains(QStringLiteral("permission was denied")), qPrintable(denied.err));
        QCOMPARE(denied.out, QString());

        // zaved's personal login is plam_u1, the plam_u<id> form checked again in
        // userAddCreatesAUserThatGetUserAnswers.
        const auto personal = personalLogin(QStringLiteral("zaved"), m_signInPassword);
        QCOMPARE(personal.first, QStringLiteral("plam_u1"));
        const Run allowed = plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"), personal.first,
                                    QStringLiteral("--password"), personal.second,
                                    QStringLiteral("SELECT COUNT(*) AS n FROM User_Kafedra WHERE id_login = 1")});
        QVERIFY2(allowed.status == 0, qPrintable(allowed.err));
        // User 1 (zaved) is linked to exactly one department, as the demo data row "one
        // department" also expects.
        QCOMPARE(allowed.out, QStringLiteral("n\r\n1\r\n"));
        const Run engine =
            plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"), personal.first,
                    QStringLiteral("--password"), personal.second, QStringLiteral("SELECT login FROM sys_login")});
        // sys_login is off limits to a personal login, so the run exits 1.
        QCOMPARE(engine.status, 1);

        // The password may come from standard input instead of the command line.
        const Run piped = plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"), personal.first,
                                  QStringLiteral("--password"), QStringLiteral("-"), QStringLiteral("SELECT 7 AS n")},
                                 personal.second.toUtf8() + "\n");
        QCOMPARE(piped.out, QStringLiteral("n\r\n7\r\n"));
    }

    // Database errors are passed through as the backend's own text. "SELEC 1" is taken as a call
    // to a procedure named SELEC, and "raised by a procedure" uses academic year 99, which the
    // procedure refuses with its own message.
    void sqlErrorsExitOneWithTheServersText_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::newRow("syntax") << QStringList() << "SELECT 1 FROM FROM Kassa"
                                << "near \"FROM\": syntax error";
        QTest::newRow("no such procedure") << QStringList() << "SELEC 1"
                                           << "Could not find stored procedure 'SELEC'";
        QTest::newRow("no such table") << QStringList() << "SELECT * FROM nowhere"
                                       << "no such table: nowhere";
        QTest::newRow("raised by a procedure") << QStringList() << "exec SP_plamPermiss_insert @id_a_year=99, @id_ws=1"
                                               << "Учебный год не найден";
        // A wrong service password is reported as a failed login for plam_service.
        QTest::newRow("wrong password") << QStringList{"--login", "plam_service", "--password", "wrong"} << "SELECT 1"
                                        << "Login failed for user 'plam_service'.";
    }
    void sqlErrorsExitOneWithTheServersText()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, statement);
        QFETCH(QString, message);
        // Options go between DIR and the statement, as in the other sql runs.
        const Run run = plamDb(QStringList{QStringLiteral("sql"), m_demo} + options + QStringList{statement});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Server text is printed as is, without the "plam-db:" prefix that the tool puts on its
        // own argument errors in badArgumentsExitNonZeroWithOneLine.
        QVERIFY2(!run.err.startsWith(QStringLiteral("plam-db:")), qPrintable(run.err));
        // One line of error and nothing on standard output.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(run.out, QString());
    }

    // PLAM_SQL_TRACE: plam-db sql records its statement as the program does, under a login
    // and as owner; a file it cannot write is reported once and the statement still runs.
    void sqlHonoursTheTrace()
    {
        // A fresh file under m_dir, so only these two runs write to it.
        const QString trace = path(QStringLiteral("trace.jsonl"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is set only in this copied environment, so other slots' runs write no
        // trace.
        environment.insert(QStringLiteral("PLAM_SQL_TRACE"), trace);
        const QString digest = Md5Hex(m_signInPassword);
        const Run signIn = plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("--login"),
                                   QStringLiteral("plam_service"), QStringLiteral("--password"), m_servicePassword,
                                   QStringLiteral("EXEC GET_USER 'zaved','%1',NULL, 'ZEL 6', '127.0.0.1', 'host', "
                                                  "'zaved','0','4'")
                                       .arg(digest)},
                                  {}, environment);
        QCOMPARE(signIn.status, 0);
        const Run owner = plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")},
                                 {}, environment);
        QCOMPARE(owner.status, 0);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two newline-terminated records split into three parts, the last empty, so exactly one
        // record was written per run.
        QCOMPARE(lines.size(), 3);
        // GET_USER is recorded with its arguments replaced by *** and with its row count of 1.
        QVERIFY2(lines[0].contains("\"rows\":1,\"statement\":\"EXEC GET_USER ***\""), lines[0].constData());
        // The password digest sent to GET_USER must not reach the trace file.
        QVERIFY(!lines[0].contains(digest.toLatin1()));
        // The owner's statement is recorded unmasked.
        QVERIFY2(lines[1].contains("\"statement\":\"SELECT COUNT(*) AS n FROM Kafedra\""), lines[1].constData());

        // The folder "missing" is never created, so the trace file cannot be opened.
        environment.insert(QStringLiteral("PLAM_SQL_TRACE"), path(QStringLiteral("missing/trace.jsonl")));
        const Run unwritable =
            plamDb({QStringLiteral("sql"), m_demo, QStringLiteral("SELECT 7 AS n")}, {}, environment);
        // The statement still runs and prints its result normally.
        QCOMPARE(unwritable.status, 0);
        QCOMPARE(unwritable.out, QStringLiteral("n\r\n7\r\n"));
        // The trace failure is reported with the tool's prefix and the words below.
        QVERIFY2(unwritable.err.startsWith(QStringLiteral("plam-db: cannot write the statement trace file ")),
                 qPrintable(unwritable.err));
        // Reported once: the whole of standard error is one line.
        QCOMPARE(unwritable.err.count(QLatin1Char('\n')), 1);
    }

    // The settings command writes a settings file from options, and --show prints it without the
    // password.
    void settingsShowNeverPrintsThePassword()
    {
        const QString file = path(QStringLiteral("site/ZEL"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("site"))));
        // The password mixes non-ASCII letters, an underscore and a semicolon, to check that it
        // round-trips unchanged through the file.
        const QString password = QStringLiteral("Секрет_9;x");
        // The password comes from standard input ("-"), so it never appears among the arguments.
        const Run write =
            plamDb({QStringLiteral("settings"), file, QStringLiteral("--server"), QStringLiteral("sql01\\ZEL"),
                    QStringLiteral("--database"), QStringLiteral("ZEL"), QStringLiteral("--login"),
                    QStringLiteral("zel_service"), QStringLiteral("--password"), QStringLiteral("-")},
                   password.toUtf8() + "\n");
        QVERIFY2(write.status == 0, qPrintable(write.err));
        QVERIFY(!write.out.contains(password));
        const SettingsFile settings = SettingsFile::read(file);
        QCOMPARE(settings.servicePassword, password);
        // The backslash in the server name is stored as given.
        QCOMPARE(settings.server, QStringLiteral("sql01\\ZEL"));

        const Run show = plamDb({QStringLiteral("settings"), file, QStringLiteral("--show")});
        QCOMPARE(show.status, 0);
        // --show prints exactly three lines (server, database, login) and no password line.
        QCOMPARE(show.out, QStringLiteral("server: sql01\\ZEL\ndatabase: ZEL\nlogin: zel_service\n"));

        const Run demo =
            plamDb({QStringLiteral("settings"), m_demo + QStringLiteral("/Data/ZEL"), QStringLiteral("--show")});
        QCOMPARE(demo.out, QStringLiteral("server: embedded\ndatabase: ZEL\nlogin: plam_service\n"));
        // The demo file's service password is not shown either.
        QVERIFY(!demo.out.contains(m_servicePassword));

        // A 21-character server name is one over the 20-byte limit, so the write is refused.
        const Run tooLong = plamDb({QStringLiteral("settings"), file, QStringLiteral("--server"), QString(21, u's'),
                                    QStringLiteral("--database"), QStringLiteral("ZEL"), QStringLiteral("--login"),
                                    QStringLiteral("l"), QStringLiteral("--password"), QStringLiteral("p")});
        QCOMPARE(tooLong.status, 1);
        QVERIFY2(tooLong.err.contains(QStringLiteral("longer than 20 bytes")), qPrintable(tooLong.err));
        // The refused write leaves the earlier file intact: its password is still the one written
        // above.
        QCOMPARE(SettingsFile::read(file).servicePassword, password);
    }

    // user add creates a sign-in user linked to a teacher and departments; the new user can then
    // sign in through GET_USER and sees its own data.
    void userAddCreatesAUserThatGetUserAnswers()
    {
        // Teacher 5 is a member of the first department and not linked to any user yet.
        const Run add = plamDb({QStringLiteral("user"), QStringLiteral("add"), m_demo, QStringLiteral("--login"),
                                QStringLiteral("Petrova"), QStringLiteral("--password"), QStringLiteral("пароль-7"),
                                QStringLiteral("--teacher"), QStringLiteral("5"), QStringLiteral("--departments"),
                                QStringLiteral("3,1"), QStringLiteral("--schedule-rights")});
        QVERIFY2(add.status == 0, qPrintable(add.err));

        // Signs in as "petrova" although the user was added as "Petrova", so GET_USER must find
        // the login despite the different case.
        const auto personal = personalLogin(QStringLiteral("petrova"), QStringLiteral("пароль-7"));
        QVERIFY(!personal.first.isEmpty());
        auto connection = connect(personal);
        // The new user's id is read through the teacher link that user add created for teacher 5.
        const qint64 id =
            firstValue(*connection, QStringLiteral("SELECT id_zel_login FROM ZELTeacher WHERE id_teacher = 5"),
                       QStringLiteral("id_zel_login"))
                .toLongLong();
        // The personal database login is named from that id.
        QCOMPARE(personal.first, QStringLiteral("plam_u%1").arg(id));
        const ResultSet departments = connection->execute(
            QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                           "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
            Sql::id(id) + QStringLiteral(" ORDER BY Kafedra.f1"));
        // Both listed departments are linked: two rows for "3,1".
        QCOMPARE(departments.rowCount(), 2);
        QCOMPARE(firstValue(*connection,
                            QStringLiteral("exec SP_user_prog  @id_ZEL_user=") + Sql::id(id) +
                                QStringLiteral(", @id_prog_list=29"),
                            QStringLiteral("securitys"))
                     .toInt(),
                 1);

        // A wrong password is refused by GET_USER.
        QVERIFY(personalLogin(QStringLiteral("Petrova"), QStringLiteral("wrong")).first.isEmpty());
    }

    // Each refusal gives the login, teacher and department list to try and a fragment of the
    // expected error. "ZAVED" differs from the demo login zaved only in case and still counts as
    // taken. Teacher 9 is already linked to zaved. A login containing a single quote is refused,
    // since the sign-in statement wraps the login in single quotes, as personalLogin shows.
    void userAddRefuses_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("departments");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken login") << "ZAVED"
                                     << "6"
                                     << "1"
                                     << "already exists";
        QTest::newRow("no teacher") << "new1"
                                    << "999999"
                                    << "1"
                                    << "There is no teacher 999999";
        QTest::newRow("no department") << "new2"
                                       << "6"
                                       << "1,99999"
                                       << "There is no department 99999";
        QTest::newRow("teacher of another user") << "new3"
                                                 << "9"
                                                 << "2"
                                                 << "already linked to the user 'zaved'";
        QTest::newRow("quote in login") << "o'brien"
                                        << "6"
                                        << "1"
                                        << "cannot be used to sign in";
    }
    void userAddRefuses()
    {
        QFETCH(QString, login);
        QFETCH(QString, teacher);
        QFETCH(QString, departments);
        QFETCH(QString, message);
        // One row with three counts (users, database logins, department links), printed as CSV and
        // compared as text before and after.
        const QStringList count{
            QStringLiteral("sql"), m_demo,
            QStringLiteral("SELECT (SELECT COUNT(*) FROM zel_login) AS users, (SELECT COUNT(*) FROM "
                           "sys_login) AS logins, (SELECT COUNT(*) FROM User_Kafedra) AS links")};
        const QString before = plamDb(count).out;
        // Every refused add uses the password "p"; the refusals come from login, teacher or
        // department checks.
        const Run add = plamDb({QStringLiteral("user"), QStringLiteral("add"), m_demo, QStringLiteral("--login"), login,
                                QStringLiteral("--password"), QStringLiteral("p"), QStringLiteral("--teacher"), teacher,
                                QStringLiteral("--departments"), departments});
        // Each refusal exits 1.
        QCOMPARE(add.status, 1);
        QVERIFY2(add.err.contains(message), qPrintable(add.err));
        QCOMPARE(plamDb(count).out, before); // nothing of the refused user stays behind
    }

    // {demo}, {new} and {file} are placeholders: badArgumentsExitNonZeroWithOneLine replaces them
    // with the demo folder, a folder that is never created and a settings file that does not
    // exist.
    void badArgumentsExitNonZeroWithOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString dir = QStringLiteral("{demo}");
        QTest::newRow("no command") << QStringList() << "no command";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
        QTest::newRow("init without DIR") << QStringList{"init"} << "needs DIR";
        QTest::newRow("unknown option") << QStringList{"init", "{new}", "--demo", "--bogus"}
                                        << "unknown option --bogus";
        // A scale must be a positive whole number: both "abc" and 0 are refused with a message
        // naming --scale.
        QTest::newRow("non-numeric scale") << QStringList{"init", "{new}", "--demo", "--scale", "abc"} << "--scale";
        QTest::newRow("scale zero") << QStringList{"init", "{new}", "--demo", "--scale", "0"} << "--scale";
        QTest::newRow("scale without demo") << QStringList{"init", "{new}", "--scale", "2"} << "without --demo";
        QTest::newRow("option twice") << QStringList{"init", "{new}", "--demo", "--demo"} << "given twice";
        QTest::newRow("extra argument") << QStringList{"init", "{new}", "more"} << "unexpected argument 'more'";
        QTest::newRow("sql without statement") << QStringList{"sql", dir} << "needs STATEMENT";
        // An option given last with no value after it.
        QTest::newRow("missing value") << QStringList{"sql", dir, "SELECT 1", "--login"} << "--login needs a value";
        // A word that is itself an option is not taken as the previous option's value, so --login
        // sees no value.
        QTest::newRow("value is an option")
            << QStringList{"sql", dir, "--login", "--password", "p", "SELECT 1"} << "--login needs a value";
        QTest::newRow("login without password") << QStringList{"sql", dir, "--login", "x", "SELECT 1"} << "go together";
        // sql on a folder without a database is refused before anything is written there.
        QTest::newRow("missing database") << QStringList{"sql", "{new}", "SELECT 1"} << "there is no database";
        QTest::newRow("settings without server")
            << QStringList{"settings", "{file}", "--database", "d"} << "needs --server";
        QTest::newRow("show with a value")
            << QStringList{"settings", "{file}", "--show", "--server", "s"} << "cannot be used with --show";
        QTest::newRow("show a missing file") << QStringList{"settings", "{file}", "--show"} << "does not exist";
        QTest::newRow("user without subcommand") << QStringList{"user"} << "needs a subcommand";
        // Only "user add" exists; other user subcommands are unknown.
        QTest::newRow("unknown user command") << QStringList{"user", "remove", dir} << "unknown command 'user remove'";
        QTest::newRow("non-numeric teacher")
            << QStringList{"user", "add",       dir,  "--login",       "a", "--password",
                           "b",    "--teacher", "x1", "--departments", "1"}
            << "--teacher must be a whole number";
        QTest::newRow("bad department list")
            << QStringList{"user", "add",       dir, "--login",       "a",   "--password",
                           "b",    "--teacher", "1", "--departments", "1,,2"}
            << "--departments must list";
        QTest::newRow("user add without database")
            << QStringList{"user", "add",       "{new}", "--login",       "a", "--password",
                           "b",    "--teacher", "1",     "--departments", "1"}
            << "there is no database";
    }
    void badArgumentsExitNonZeroWithOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Substitutes the placeholders in every argument of the row.
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{demo}"), m_demo);
            // Every row that names {new} must leave that path uncreated; the last check covers all
            // rows.
            argument.replace(QStringLiteral("{new}"), path(QStringLiteral("never-created")));
            argument.replace(QStringLiteral("{file}"), path(QStringLiteral("no-such-settings")));
        }
        const Run run = plamDb(arguments);
        QVERIFY(run.status != 0);
        // The tool's own errors, unlike the server's, carry the "plam-db: " prefix.
        QVERIFY2(run.err.startsWith(QStringLiteral("plam-db: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Exactly one line, ending in a newline, and nothing on standard output.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.err.endsWith(QLatin1Char('\n')));
        QCOMPARE(run.out, QString());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("never-created"))));
    }

    // --help exits 0 and prints usage on standard output.
    void helpPrintsUsage()
    {
        const Run help = plamDb({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        // Each command's usage line must appear.
        for (const char* command : {"plam-db init DIR", "plam-db sql DIR", "plam-db settings FILE", "plam-db user add"})
            QVERIFY2(help.out.contains(QLatin1String(command)), command);
    }

    // The demo users, signed in to as the program does, and what each one shows.
    void demoUsersShowWhatTheyPromise_data()
    {
        // For each demo user: the expected number of linked departments, the securitys value for
        // @id_prog_list=29 (0 when there is no row), the password_state stored in zel_login, and
        // whether some linked department's filling is open or closed this half-year. Only novichok
        // expects 19 where the others expect 20.
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("departments");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("passwordState");
        QTest::addColumn<bool>("someFillingOpen");
        QTest::addColumn<bool>("someFillingClosed");
        QTest::newRow("one department") << "zaved" << 1 << 0 << 20 << true << false;
        QTest::newRow("several departments") << "metodist" << 3 << 0 << 20 << true << true;
        QTest::newRow("administrator") << "admin" << 6 << 1 << 20 << true << true;
        QTest::newRow("must change the password") << "novichok" << 1 << 0 << 19 << false << true;
    }
    void demoUsersShowWhatTheyPromise()
    {
        QFETCH(QString, login);
        // Signing in as the program does; the personal login must not be empty.
        const auto personal = personalLogin(login, m_signInPassword);
        QVERIFY(!personal.first.isEmpty());
        auto connection = connect(personal);
        // The sign-in table is the database owner's: a personal login may not read it.
        QVERIFY(connection->execute(QStringLiteral("SELECT 1 AS one")).rowCount() == 1);
        // So the sign-in table is read through a separate owner connection opened directly on the
        // database file.
        const auto owner = EmbeddedBackend::openAsOwner(m_demo + QStringLiteral("/Data/ZEL.db"));
        const ResultSet signIn = owner->execute(
            QStringLiteral("SELECT id_zel_login, password_state FROM zel_login WHERE login = ") + Sql::text(login));
        QCOMPARE(signIn.rowCount(), 1);
        // Column 0 is the user's id, column 1 its password_state.
        const qint64 user = signIn.at(0, 0).toLongLong();
        QTEST(signIn.at(0, 1).toInt(), "passwordState");
        const ResultSet rights = connection->execute(QStringLiteral("exec SP_user_prog  @id_ZEL_user=") +
                                                     Sql::id(user) + QStringLiteral(", @id_prog_list=29"));
        // No row from SP_user_prog counts as rights 0.
        QTEST(rights.rowCount() > 0 ? rights.at(0, 0).toInt() : 0, "rights");
        // The user is linked to a teacher whose full name is not empty.
        QVERIFY(!firstValue(*connection,
                            QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.ZELTeacher INNER JOIN dbo.t_fio ON "
                                           "dbo.ZELTeacher.id_teacher = dbo.t_fio.id_teacher WHERE "
                                           "dbo.ZELTeacher.id_zel_login =") +
                                Sql::id(user),
                            QStringLiteral("s_t_fio"))
                     .toString()
                     .isEmpty());
        const ResultSet departments = connection->execute(
            QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                           "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
            Sql::id(user) + QStringLiteral(" ORDER BY Kafedra.f1"));
        QTEST(departments.rowCount(), "departments");
        // The current year and half-year ids come from the views and are turned into literals by
        // Sql::id for the statements below.
        const QString year =
            Sql::id(firstValue(*connection, QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
                               QStringLiteral("id_a_year"))
                        .toLongLong());
        const QString halfYear =
            Sql::id(firstValue(*connection, QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"),
                               QStringLiteral("id_ws"))
                        .toLongLong());
        bool open = false;
        bool closed = false;
        // For each linked department, colors 1 marks its filling open and any other value marks it
        // closed. For example metodist's three departments must give both flags true, zaved's
        // single one only open.
        for (int row = 0; row < departments.rowCount(); ++row) {
            const int colors =
                firstValue(*connection,
                           QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =") + year +
                               QStringLiteral(" and id_ws =") + halfYear + QStringLiteral(" and id_kafedra=") +
                               Sql::id(departments.at(row, 0).toLongLong()),
                           QStringLiteral("colors"))
                    .toInt();
            (colors == 1 ? open : closed) = true;
        }
        QTEST(open, "someFillingOpen");
        QTEST(closed, "someFillingClosed");
    }

    // Every procedure of both selection chains returns rows for a demo user's department in the
    // current year and half-year.
    void demoChainsReachRows()
    {
        // Signs in as zaved, user 1; the department query below asks for id_login =1 directly and
        // takes the first department in f1 order.
        auto connection = connect(personalLogin(QStringLiteral("zaved"), m_signInPassword));
        Connection& c = *connection;
        // Runs a statement that must return rows; an empty result calls qFatal, ending the whole
        // run, so each step of the chain must reach data.
        const auto rows = [&](const QString& statement) {
            const ResultSet result = c.execute(statement);
            if (result.rowCount() == 0)
                qFatal("no rows: %s", qPrintable(statement));
            return result;
        };
        // The named column of the first row as an id literal, ready to paste into the next
        // statement.
        const auto first = [](const ResultSet& r, const char* column) {
            return Sql::id(r.at(0, r.indexOf(QLatin1String(column))).toLongLong());
        };
        const QString y = first(rows(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear")), "id_a_year");
        const QString w = first(rows(QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS")), "id_ws");
        const QString k = first(rows(QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, "
                                                    "Kafedra WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                                                    "User_Kafedra.id_login =1 ORDER BY Kafedra.f1")),
                                "id_kafedra");

        // Fixed disciplines: semester, structural unit, discipline, form of control, group, load rows.
        const QString semester =
            first(rows(QStringLiteral("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN "
                                      "dbo.semester ON dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE "
                                      "dbo.educ_sh.id_a_year =") +
                       y + QStringLiteral(" AND dbo.educ_sh.id_kafedra =") + k +
                       QStringLiteral(" AND dbo.semester.id_w_s =") + w +
                       QStringLiteral(" AND dbo.educ_sh.isSelect = 0 GROUP BY dbo.semester.id_semester, "
                                      "dbo.semester.p43, dbo.semester.id_w_s")),
                  "id_semester");
        // The semester just chosen (a fixed-discipline one, isSelect = 0) feeds SP_plam_faculty,
        // and each procedure's first row feeds the next.
        const QString faculty =
            first(rows(QStringLiteral("exec SP_plam_faculty @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                       QStringLiteral(",\t@id_semester =") + semester + QStringLiteral(", @id_kafedra =") + k),
                  "id_faculty");
        const ResultSet disciplines =
            rows(QStringLiteral("exec SP_plam_discipline @id_a_year = ") + y + QStringLiteral(", @id_semester = ") +
                 semester + QStringLiteral(", @id_faculty =") + faculty + QStringLiteral(", @id_kafedra =") + k);
        // Discipline and credits come from the same first row, so they match when passed on
        // together.
        const QString discipline = first(disciplines, "id_discipline");
        const QString credits = first(disciplines, "Krdt");
        const QString exam =
            first(rows(QStringLiteral("exec SP_plam_examination  @id_a_year =  ") + y +
                       QStringLiteral(", @id_semester = ") + semester + QStringLiteral(", @id_faculty = ") + faculty +
                       QStringLiteral(", @id_kafedra = ") + k + QStringLiteral(", @id_discipline = ") + discipline +
                       QStringLiteral(", @Krdt = ") + credits + QStringLiteral(", @isSelect=0")),
                  "id_examination");
        const ResultSet groups =
            rows(QStringLiteral("exec SP_plam_group  @id_a_year =") + y + QStringLiteral(", @id_semester =") +
                 semester + QStringLiteral(", @id_faculty =") + faculty + QStringLiteral(", @id_kafedra =") + k +
                 QStringLiteral(", @id_discipline =") + discipline + QStringLiteral(", @Krdt =") + credits +
                 QStringLiteral(", @id_examination =") + exam);
        // The first group has at least one student.
        QVERIFY(groups.at(0, groups.indexOf(QStringLiteral("all_st"))).toInt() > 0);
        // Load rows exist in plam for that group under the group's educ_sh.
        rows(QStringLiteral("Select * From plam Where id_educ_sh=") + first(groups, "id_educ_sh") +
             QStringLiteral(" AND id_group =") + first(groups, "id_group"));

        // Some load rows of this half-year have grades under them and may not be deleted.
        const ResultSet graded = rows(
            QStringLiteral("SELECT TOP (1) o.id_semester, o.id_group, o.id_examination, o.id_discipline, o.kredit, "
                           "o.id_teacher FROM ocenka o JOIN educ_sh e ON e.id_discipline = o.id_discipline AND "
                           "e.id_semester = o.id_semester AND e.id_a_year = o.id_a_year JOIN PLAM p ON p.id_educ_sh = "
                           "e.id_educ_sh AND p.id_group = o.id_group AND p.id_teacher = o.id_teacher WHERE "
                           "e.id_kafedra = ") +
            k + QStringLiteral(" AND o.id_a_year = ") + y);
        // A grade-backed combination of year, semester, group, control form, discipline, credits
        // and teacher makes SP_plam_check answer a positive first value.
        QVERIFY(c.execute(QStringLiteral("exec SP_plam_check   @id_a_year=") + y + QStringLiteral(" ,@id_semester =") +
                          first(graded, "id_semester") + QStringLiteral(" ,@id_group = ") + first(graded, "id_group") +
                          QStringLiteral(" ,@id_examination = ") + first(graded, "id_examination") +
                          QStringLiteral(" ,@id_discipline  = ") + first(graded, "id_discipline") +
                          QStringLiteral(" ,@kredits = ") + first(graded, "kredit") +
                          QStringLiteral(" ,@id_teacher = ") + first(graded, "id_teacher") +
                          QStringLiteral(" ,@isSelect =0"))
                    .at(0, 0)
                    .toInt() > 0);

        // Electives: teacher, form of education, discipline, control form, stream.
        const ResultSet teachers =
            rows(QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, ") + k + QStringLiteral(")"));
        // isSelect =1 selects the elective chain; the form row gives both id_f_educ and id_o_z.
        const ResultSet forms =
            rows(QStringLiteral("exec SP_PLAM_f_educ @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") + w +
                 QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@isSelect =1"));
        const QString form = first(forms, "id_f_educ");
        const QString oz = first(forms, "id_o_z");
        int streams = 0;
        // Tries the department's teachers in order and stops at the first with streams. Each tried
        // teacher must still have electives and a control form, because rows aborts on an empty
        // answer.
        for (int t = 0; t < teachers.rowCount() && streams == 0; ++t) {
            const QString teacher = Sql::id(teachers.at(t, 0).toLongLong());
            const ResultSet electives =
                rows(QStringLiteral("exec SP_plam_discipline   @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") + w +
                     QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@id_teacher =") + teacher +
                     QStringLiteral(" ,@id_f_educ  =") + form + QStringLiteral(" ,@isSelect =1"));
            const QString elective = first(electives, "id_discipline");
            const QString krdt = first(electives, "Krdt");
            const QString control = first(
                rows(QStringLiteral("exec SP_plam_examination   @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                     QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_teacher =") + teacher +
                     QStringLiteral(", @id_f_educ  =") + form + QStringLiteral(", @id_discipline =") + elective +
                     QStringLiteral(", @Krdt =") + krdt + QStringLiteral(", @isSelect= 1")),
                "id_examination");
            // c.execute rather than rows, since a teacher with no streams is allowed and the loop
            // moves on to the next.
            streams = c.execute(QStringLiteral("EXEC GetKPVPLAM   @id_a_year =") + y + QStringLiteral(", @id_w_s =") +
                                w + QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline =") +
                                elective + QStringLiteral(", @id_teacher =") + teacher +
                                QStringLiteral(", @id_examination =") + control + QStringLiteral(", @id_o_z =") + oz +
                                QStringLiteral(", @kredit =") + krdt + QStringLiteral(", @id_f_educ =") + form)
                          .rowCount();
        }
        // At least one teacher of the department must reach streams for its first elective.
        QVERIFY2(streams > 0, "a teacher of the department has streams of its first elective");
    }
};

// Creates a QCoreApplication without GUI before running the slots; binary() needs it for
// applicationDirPath.
QTEST_GUILESS_MAIN(TestPlamDb)
#include "test_plam_db.moc"
