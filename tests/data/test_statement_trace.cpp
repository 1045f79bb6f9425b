#include "data/connection.h"
#include "data/database_error.h"
#include "data/statement_trace.h"
#include "test_database.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool inForkedChild = false;
} // namespace

// A forked child holds the parent's heap without the parent's other threads, whose stacks and
// thread data referred to some of it: the leak checker's end-of-process check would report those
// live objects as leaks and end the child with an error. The checker asks this function first.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off()
{
    return inForkedChild ? 1 : 0;
}

// The statement trace: one JSON record a line per statement a connection sends, secrets masked,
// a file for its owner only, nothing at all while it is off.
class TestStatementTrace : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    QList<QJsonObject> records() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QJsonObject> result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError)
                qFatal("not a JSON record: %s", line.constData());
            result.append(document.object());
        }
        return result;
    }

    // The event loop waits for events once, as it does after every user action.
    static void letTheLoopWait()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_file = m_dir->filePath(QStringLiteral("trace.jsonl"));
    }
    void cleanup()
    {
        StatementTrace::stop();
        m_dir.reset();
    }

    void masked_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        // The sign-in call as the sign-in window composes it, and other spellings of the call.
        QTest::newRow("sign-in") << QStringLiteral("EXEC GET_USER 'zaved','5ebe2294ecd0e0f08eab7690d2a6ee69',NULL, "
                                                   "'ZEL 6', '10.0.0.1', 'PC', 'zaved','0','4'")
                                 << QStringLiteral("EXEC GET_USER ***");
        QTest::newRow("sign-in, new password")
            << QStringLiteral("exec GET_USER 'a','b','c', 'ZEL 6', 'ip', 'pc', 'a','0','34'")
            << QStringLiteral("exec GET_USER ***");
        QTest::newRow("bracketed, schema")
            << QStringLiteral("  EXECUTE [dbo].[GET_USER] 'a','b'") << QStringLiteral("  EXECUTE [dbo].[GET_USER] ***");
        QTest::newRow("no arguments") << QStringLiteral("EXEC GET_USER") << QStringLiteral("EXEC GET_USER ***");
        QTest::newRow("another procedure")
            << QStringLiteral("EXEC GET_USERS 'a'") << QStringLiteral("EXEC GET_USERS 'a'");
        QTest::newRow("a password column") << QStringLiteral("UPDATE zel_login SET password_md5 = 'x''y' WHERE "
                                                             "login = N'zaved' AND [it's] = 1")
                                           << QStringLiteral("UPDATE zel_login SET password_md5 = '***' WHERE "
                                                             "login = N'***' AND [it's] = 1");
        QTest::newRow("an unterminated literal")
            << QStringLiteral("SELECT 'Password") << QStringLiteral("SELECT '***'");
        QTest::newRow("plain") << QStringLiteral("SELECT 'it''s' FROM Kafedra")
                               << QStringLiteral("SELECT 'it''s' FROM Kafedra");
    }
    void masked()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(StatementTrace::masked(statement), expected);
    }

    // Records of a connection: text, duration, rows returned or changed, the error of a failure
    // (which the caller still gets), in order; the file is its owner's alone.
    void recordsEveryStatement()
    {
        TestDatabase db;
        // The trace records a write-back; departments are reference data the personal logins may
        // not change, so this test's own database grants it.
        db.exec(QStringLiteral("INSERT INTO Kafedra (id_kafedra, f1) VALUES (1, 'Кафедра \"А\"'), (2, 'Б'); "
                               "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'Kafedra', "
                               "'UPDATE')"));
        auto connection = db.connect();
        QCOMPARE(StatementTrace::start(m_file), QString());

        QCOMPARE(connection->execute(QStringLiteral("SELECT f1 FROM Kafedra ORDER BY f1")).rowCount(), 2);
        QCOMPARE(
            connection->executeWithParameters(QStringLiteral("UPDATE [Kafedra] SET [f1] = ? WHERE [id_kafedra] = ?"),
                                              {QStringLiteral("В\n"), 2}),
            1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 connection->execute(QStringLiteral("SELECT no_such_column FROM Kafedra")));
        connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
        letTheLoopWait();

        const QList<QJsonObject> lines = records();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0][QStringLiteral("statement")].toString(),
                 QStringLiteral("SELECT f1 FROM Kafedra ORDER BY f1"));
        QCOMPARE(lines[0][QStringLiteral("rows")].toInt(), 2);
        QVERIFY(lines[0][QStringLiteral("ms")].toDouble() >= 0);
        QVERIFY(QDateTime::fromString(lines[0][QStringLiteral("time")].toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(!lines[0].contains(QStringLiteral("error")));
        QCOMPARE(lines[1][QStringLiteral("rows")].toInt(), 1);
        QVERIFY(lines[2][QStringLiteral("error")].toString().contains(QStringLiteral("no_such_column")));
        QVERIFY(!lines[2].contains(QStringLiteral("rows")));
        QVERIFY(!lines[3].contains(QStringLiteral("rows")));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);

        // Person-readable: one line a record, Cyrillic as it is.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("UPDATE [Kafedra]"));
    }

    // The time and the duration are written as Qt writes them (ISO 8601 with milliseconds in UTC,
    // three decimals), records of one second and of the next alike.
    void timeAndDurationText_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<double>("milliseconds");
        QTest::newRow("start of a second") << Q_INT64_C(1772442904000) << 0.0;
        QTest::newRow("same second") << Q_INT64_C(1772442904120) << 0.0004;
        QTest::newRow("end of it") << Q_INT64_C(1772442904999) << 0.4126;
        QTest::newRow("next second") << Q_INT64_C(1772442905001) << 1.5;
        QTest::newRow("long") << Q_INT64_C(1772442905001) << 123456.7894;
        QTest::newRow("rounded up") << Q_INT64_C(1772442905001) << 9.9996;
        QTest::newRow("before 1970") << Q_INT64_C(-1001) << 2.0;
    }
    void timeAndDurationText()
    {
        QFETCH(qint64, msecs);
        QFETCH(double, milliseconds);
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        const QJsonObject record =
            QJsonDocument::fromJson(
                StatementTrace::recordLine(time, QStringLiteral("SELECT 1"), milliseconds, std::nullopt, QString()))
                .object();
        QCOMPARE(record[QStringLiteral("time")].toString(), time.toString(Qt::ISODateWithMs));
        const QByteArray line =
            StatementTrace::recordLine(time, QStringLiteral("SELECT 1"), milliseconds, std::nullopt, QString());
        QVERIFY2(line.contains("\"ms\":" + QByteArray::number(milliseconds, 'f', 3) + ","), line.constData());
    }

    // The sign-in call's arguments never reach the file, neither from the statement nor from a
    // quoted value in its error text.
    void signInSecretsNeverRecorded()
    {
        const QByteArray digest = "5ebe2294ecd0e0f08eab7690d2a6ee69";
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray line = StatementTrace::recordLine(
            now, QStringLiteral("EXEC GET_USER 'zaved','%1',NULL").arg(QString::fromLatin1(digest)), 1.5, std::nullopt,
            QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                .arg(QString::fromLatin1(digest)));
        QVERIFY(!line.contains(digest));
        QVERIFY(!line.contains("zaved"));
        QVERIFY(line.contains("varchar value '***'"));
    }

    // A transaction's begin, commit and rollback are sent on the connection too: each is a
    // record in its place among the statements, a refused begin with the server's reason.
    void recordsTransactions()
    {
        TestDatabase db;
        auto connection = db.connect();
        db.addLogin(QStringLiteral("svc"), QStringLiteral("svc_pw"), true);
        auto service = db.connect(QStringLiteral("svc"), QStringLiteral("svc_pw"));
        QCOMPARE(StatementTrace::start(m_file), QString());
        {
            TransactionScope unit(connection.get());
            connection->execute(QStringLiteral("SELECT 1"));
            unit.commit();
        }
        {
            TransactionScope unit(connection.get());
            connection->execute(QStringLiteral("SELECT 2"));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, service->beginTransaction());

        const QList<QJsonObject> lines = records();
        QStringList statements;
        for (const QJsonObject& line : lines)
            statements << line[QStringLiteral("statement")].toString();
        QCOMPARE(statements, (QStringList{"BEGIN TRANSACTION", "SELECT 1", "COMMIT TRANSACTION", "BEGIN TRANSACTION",
                                          "SELECT 2", "ROLLBACK TRANSACTION", "BEGIN TRANSACTION"}));
        for (int i : {0, 2, 3, 5}) {
            QVERIFY(lines[i][QStringLiteral("ms")].toDouble() >= 0);
            QVERIFY(!lines[i].contains(QStringLiteral("rows")));
            QVERIFY(!lines[i].contains(QStringLiteral("error")));
        }
        QVERIFY(!lines[6][QStringLiteral("error")].toString().isEmpty());
        QVERIFY(!connection->inTransaction());
    }

    void appendsAndStops()
    {
        TestDatabase db;
        auto connection = db.connect();
        QCOMPARE(StatementTrace::start(m_file), QString());
        connection->execute(QStringLiteral("SELECT 1"));
        QCOMPARE(StatementTrace::start(m_file), QString());
        connection->execute(QStringLiteral("SELECT 2"));
        StatementTrace::stop();
        QVERIFY(!StatementTrace::active());
        connection->execute(QStringLiteral("SELECT 3"));
        QCOMPARE(records().size(), 2);
    }

    // A file that cannot be written: the reason comes back, the trace stays off and the
    // connection works on.
    void unwritableFile()
    {
        const QString inMissingFolder = m_dir->filePath(QStringLiteral("no/such/folder/trace"));
        QVERIFY(!StatementTrace::start(inMissingFolder).isEmpty());
        QVERIFY(!StatementTrace::active());
        QVERIFY(!StatementTrace::start(m_dir->path()).isEmpty()); // a folder
        TestDatabase db;
        QCOMPARE(db.connect()->execute(QStringLiteral("SELECT 1")).rowCount(), 1);
        QVERIFY(!QFile::exists(inMissingFolder));
    }

    // Records are held and written together when the event loop next waits, except a failure's
    // record, which is written at once with those before it.
    void heldUntilTheLoopWaits()
    {
        TestDatabase db;
        auto connection = db.connect();
        QCOMPARE(StatementTrace::start(m_file), QString());
        connection->execute(QStringLiteral("SELECT 1"));
        QCOMPARE(records().size(), 0);
        letTheLoopWait();
        QCOMPARE(records().size(), 1);
        connection->execute(QStringLiteral("SELECT 2"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, connection->execute(QStringLiteral("SELECT no_such_column")));
        QCOMPARE(records().size(), 3);
    }

    // A process that ends without stopping the trace, or crashes, still leaves every record it
    // held, whole.
    void recordsKeptAtTheEnd_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("exit") << false;
        QTest::newRow("crash") << true;
    }
    void recordsKeptAtTheEnd()
    {
        QFETCH(bool, crash);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            inForkedChild = true;
            if (!StatementTrace::start(m_file).isEmpty())
                _exit(3);
            for (int i = 0; i < 3; ++i)
                StatementTrace::active()->run(QStringLiteral("SELECT %1").arg(i), [] { return 1; });
            if (crash) {
                // The test framework's own crash report would read as this test's failure.
                const int nothing = ::open("/dev/null", O_WRONLY);
                dup2(nothing, STDOUT_FILENO);
                dup2(nothing, STDERR_FILENO);
                raise(SIGSEGV);
            }
            std::exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Ended by the crash, or a normal exit.
        QCOMPARE(WIFEXITED(status) && WEXITSTATUS(status) == 0, !crash);
        QStringList statements;
        for (const QJsonObject& line : records())
            statements << line[QStringLiteral("statement")].toString();
        QCOMPARE(statements, (QStringList{"SELECT 0", "SELECT 1", "SELECT 2"}));
    }

    void requestedFile()
    {
        qputenv(StatementTrace::kVariable, "/tmp/from-environment");
        QCOMPARE(StatementTrace::requestedFile(), QStringLiteral("/tmp/from-environment"));
        QCOMPARE(StatementTrace::requestedFile(QStringLiteral("given")), QStringLiteral("given"));
        qunsetenv(StatementTrace::kVariable);
        QCOMPARE(StatementTrace::requestedFile(), QString());
    }
};

QTEST_GUILESS_MAIN(TestStatementTrace)
#include "test_statement_trace.moc"
