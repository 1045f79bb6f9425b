#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "error_of.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

// Faults on a database file: a client killed (-9) in the middle of its actions, a database that
// is read-only, locked past the busy timeout or full. The database stays whole, the error is
// said, and nothing saved before is lost. The killed clients are this program run again as a
// child (PLAM_FAULT_CHILD names its action).
namespace {

const char* const kData = R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate)
    VALUES (1, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31');
INSERT INTO Kafedra (id_kafedra, f1) VALUES (10, 'Кафедра информатики');
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_discipline)
    VALUES (500, 1, 10, 1, 1, 100);
-- The personal login u1 belongs to sign-in user 1, who works for department 10.
INSERT INTO zel_login (id_zel_login, login, password_md5, db_login) VALUES (1, 'u1', '-', 't0');
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 10);
INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk, plan_fakt, id_type_chasov, Vedomost, ZEL_user)
    VALUES (1, 500, 1, 1000, 36, 0, 1, 0, 'zaved');
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000)
INSERT INTO "group" (id_group, p20, id_speciality, id_sub_group_int) SELECT 10000 + x, 'G' || x, 1, 1 FROM n;
)SQL";

std::unique_ptr<Connection> connectTo(const QString& folder)
{
    auto connection = std::make_unique<Connection>();
    connection->setDataDirectory(folder);
    connection->setConnectionText(ConnectionParameters::compose(QStringLiteral("pw"), QStringLiteral("u1"),
                                                                QStringLiteral("ZEL"), QStringLiteral("embedded")));
    connection->open();
    return connection;
}

// The child: repeats its action from number start on, acknowledging each on standard output
// once the database has answered, until it is killed.
int runChild(const QString& action, const QString& folder, int start)
{
    try {
        auto connection = connectTo(folder);
        if (action == QLatin1String("write")) {
            connection->execute(QStringLiteral("UPDATE Kafedra SET f1 = 'changed' WHERE id_kafedra = 10"));
            return 0;
        }
        for (int n = start;; ++n) {
            if (action == QLatin1String("delete stream")) {
                // The elective load window's deletion unit: the stream's student counts, then its
                // credit load row. A pause inside the unit lets the kill land between the two.
                TransactionScope unit(connection.get());
                connection->execute(
                    QStringLiteral("DELETE FROM [ZEL].[dbo].[PLAM_krdt_kolst] WHERE id_plamkrdt =%1").arg(n));
                QThread::usleep(500);
                connection->executeWithParameters(QStringLiteral("DELETE FROM [PLAMkrdt] WHERE [id_plamKrdt] = ?"),
                                                  {n});
                unit.commit();
            } else if (action == QLatin1String("stream"))
                connection->execute(
                    QStringLiteral("EXEC SP_PLAMkrdt_insert @id_a_year=1, @id_w_s=1, @id_f_educ=1, @id_kafedra=10, "
                                   "@id_teacher=1, @id_discipline=100, @kredit=5, @id_examination=1, @subgroup=%1, "
                                   "@dop_potokname='Поток %1', @id_vid_zaniatiy=1, @ZEL_user='zaved', @plan_fakt=0")
                        .arg(n));
            else
                connection->execute(QStringLiteral("EXEC [CreateGroupsPLAM]  @id_educ_sh =500 ,@id_teacher =1 "
                                                   ",@id_group =%1 ,@ZEL_user='zaved'")
                                        .arg(10000 + n));
            std::printf("%d\n", n);
            std::fflush(stdout);
        }
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;

    std::unique_ptr<EmbeddedBackend> owner() { return EmbeddedBackend::openAsOwner(m_database); }

    QVariant scalar(const QString& statement)
    {
        const ResultSet result = owner()->execute(statement);
        return result.rowCount() > 0 ? result.at(0, 0) : QVariant();
    }

    // A pragma's first value, read with plain SQLite.
    QString pragma(const char* name)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(m_database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* statement = nullptr;
        QString value;
        if (sqlite3_prepare_v2(db, (QByteArray("PRAGMA ") + name).constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            value = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        return value;
    }

    static QProcess* child(const QString& action, const QString& folder, int start, bool asNobody = false)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PLAM_FAULT_CHILD"), action);
        environment.insert(QStringLiteral("PLAM_FAULT_FOLDER"), folder);
        environment.insert(QStringLiteral("PLAM_FAULT_START"), QString::number(start));
        process->setProcessEnvironment(environment);
        const QString self = QCoreApplication::applicationFilePath();
        if (asNobody)
            process->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), self});
        else
            process->start(self, QStringList());
        return process;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_database = m_dir->filePath(QStringLiteral("ZEL.db"));
        auto created = EmbeddedDatabase::create(m_database);
        created->executeScript(QString::fromUtf8(kData));
        EmbeddedDatabase::setLogin(*created, QStringLiteral("u1"), QStringLiteral("pw"), false);
    }
    void cleanup() { m_dir.reset(); }

    // Killed in the middle of a run of stream inserts, group inserts or stream deletions, five
    // times over: every acknowledged row is there and whole (or, deleted, gone with all its
    // student counts), no row is there twice, no stream is left with part of its counts, the
    // file is sound, and the next client writes at once (no lock is left behind).
    void killedMidAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("stream insert (SP_PLAMkrdt_insert)") << "stream";
        QTest::newRow("group insert (CreateGroupsPLAM)") << "groups";
        QTest::newRow("stream deletion (student counts and credit load row)") << "delete stream";
    }
    void killedMidAction()
    {
        QFETCH(QString, action);
        int start = 1;
        if (action == QLatin1String("delete stream")) {
            // 2000 streams of department 10, each with 10 student-count rows.
            owner()->executeScript(QStringLiteral(R"SQL(
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000)
INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, subgroup, id_w_s, ZEL_user)
    SELECT x, 1, 10, 1, 100, x, 1, 'zaved' FROM n;
WITH RECURSIVE f(y) AS (SELECT 1 UNION ALL SELECT y + 1 FROM f WHERE y < 10)
INSERT INTO PLAM_krdt_kolst (id_plamkrdt, id_faculty, kol_b, kol_k, id_a_year, id_kafedra, id_teacher, subgroup)
    SELECT id_plamKrdt, y, 5, 1, 1, 10, 1, subgroup FROM PLAMkrdt, f;
)SQL"));
        }
        for (int round = 0; round < 5; ++round) {
            std::unique_ptr<QProcess> process(child(action, m_dir->path(), start));
            QVERIFY(process->waitForStarted());
            const int wanted = QRandomGenerator::global()->bounded(5, 60);
            QByteArray out;
            QElapsedTimer clock;
            clock.start();
            while (out.count('\n') < wanted && clock.elapsed() < 60000) {
                process->waitForReadyRead(100);
                out += process->readAllStandardOutput();
                QVERIFY2(process->state() == QProcess::Running, process->readAllStandardError().constData());
            }
            // A moment more, to land inside a statement rather than between acknowledgements.
            QThread::usleep(QRandomGenerator::global()->bounded(0, 3000));
            ::kill(pid_t(process->processId()), SIGKILL);
            QVERIFY(process->waitForFinished(10000));
            out += process->readAllStandardOutput();
            const QList<QByteArray> acknowledged = out.trimmed().split('\n');
            const int last = acknowledged.last().toInt();
            QVERIFY(last >= start + wanted - 1);

            QCOMPARE(pragma("integrity_check"), QStringLiteral("ok"));
            if (action == QLatin1String("delete stream")) {
                QCOMPARE(
                    scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE id_plamKrdt <= %1").arg(last)).toInt(),
                    0);
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt k WHERE (SELECT COUNT(*) FROM "
                                               "PLAM_krdt_kolst s WHERE s.id_plamkrdt = k.id_plamKrdt) <> 10"))
                             .toInt(),
                         0);
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM_krdt_kolst WHERE id_plamkrdt NOT IN "
                                               "(SELECT id_plamKrdt FROM PLAMkrdt)"))
                             .toInt(),
                         0);
                start = scalar(QStringLiteral("SELECT MIN(id_plamKrdt) FROM PLAMkrdt")).toInt();
                QVERIFY(start > last);
            } else if (action == QLatin1String("stream")) {
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE subgroup BETWEEN %1 AND %2")
                                    .arg(start)
                                    .arg(last))
                             .toInt(),
                         last - start + 1);
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAMkrdt WHERE ZEL_user IS NULL OR ZEL_update IS "
                                               "NULL OR id_type_chasov IS NULL OR dop_potokname NOT LIKE 'Поток %'"))
                             .toInt(),
                         0);
                start = scalar(QStringLiteral("SELECT MAX(subgroup) FROM PLAMkrdt")).toInt() + 1;
            } else {
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_group BETWEEN %1 AND %2")
                                    .arg(10000 + start)
                                    .arg(10000 + last))
                             .toInt(),
                         last - start + 1);
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT id_group FROM PLAM GROUP BY id_educ_sh, "
                                               "id_teacher, id_group HAVING COUNT(*) > 1)"))
                             .toInt(),
                         0);
                QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_plam > 1 AND (n_lk IS NULL OR n_lk "
                                               "<> 36 OR ZEL_update IS NULL)"))
                             .toInt(),
                         0);
                start = scalar(QStringLiteral("SELECT MAX(id_group) FROM PLAM")).toInt() - 10000 + 1;
            }
        }
        // The load row written before any of it is as it was.
        QCOMPARE(scalar(QStringLiteral("SELECT ZEL_user FROM PLAM WHERE id_plam = 1")).toString(),
                 QStringLiteral("zaved"));
    }

    // Another client holds the write lock longer than the busy timeout: the waiting write fails
    // with the engine's reason, the holder's work and everything before it stay.
    void lockedPastTheBusyTimeout()
    {
        auto connection = connectTo(m_dir->path());
        auto holder = owner();
        QString error;
        holder->transaction([&] {
            holder->execute(QStringLiteral("UPDATE Kafedra SET f1 = 'held' WHERE id_kafedra = 10"));
            error = errorOf([&] { connection->execute(QStringLiteral("UPDATE PLAM SET n_lk = 1 WHERE id_plam = 1")); });
        });
        QCOMPARE(error, QStringLiteral("database is locked"));
        QCOMPARE(scalar(QStringLiteral("SELECT f1 FROM Kafedra")).toString(), QStringLiteral("held"));
        QCOMPARE(scalar(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")).toInt(), 36);
        // Once free, the same write goes through.
        connection->execute(QStringLiteral("UPDATE PLAM SET n_lk = 1 WHERE id_plam = 1"));
        QCOMPARE(scalar(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")).toInt(), 1);
    }

    // Full (the engine's page limit): the write that does not fit fails with the reason, what
    // was saved before stays, the file is sound.
    void full()
    {
        auto writer = owner();
        writer->executeScript(QStringLiteral("PRAGMA max_page_count = %1").arg(pragma("page_count").toInt() + 2));
        int saved = 0;
        const QString error = errorOf([&] {
            for (;; ++saved)
                writer->executeWithParameters(
                    QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, ZEL_user) VALUES (?, ?, ?, ?)"),
                    {600, 2, 1000 + saved, QString(500, QLatin1Char('x'))});
        });
        QCOMPARE(error, QStringLiteral("database or disk is full"));
        QVERIFY(saved > 0);
        writer.reset();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_educ_sh = 600")).toInt(), saved);
        QCOMPARE(pragma("integrity_check"), QStringLiteral("ok"));
    }

    // A database file its user may not write: the write fails with the reason, nothing changes.
    // (The superuser writes every file: its client runs as nobody.)
    void readOnly()
    {
        const bool superuser = geteuid() == 0;
        if (superuser && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("The superuser writes every file and setpriv is missing to run the client as another user.");
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                         QFileDevice::ExeGroup));
        QVERIFY(QFile::setPermissions(m_database,
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        std::unique_ptr<QProcess> process(child(QStringLiteral("write"), m_dir->path(), 0, superuser));
        QVERIFY(process->waitForFinished(30000));
        const QString error = QString::fromUtf8(process->readAllStandardError()).trimmed();
        QCOMPARE(process->exitCode(), 1);
        // Said as it is, with the file, never as a failed login.
        QVERIFY2(error.contains(m_database), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("readonly")) || error.contains(QLatin1String("unable to open")),
                 qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("Login failed")), qPrintable(error));
        QCOMPARE(scalar(QStringLiteral("SELECT f1 FROM Kafedra")).toString(), QStringLiteral("Кафедра информатики"));
    }
};

int main(int argc, char** argv)
{
    const QString action = qEnvironmentVariable("PLAM_FAULT_CHILD");
    if (!action.isEmpty()) {
        QCoreApplication application(argc, argv);
        return runChild(action, qEnvironmentVariable("PLAM_FAULT_FOLDER"),
                        qEnvironmentVariableIntValue("PLAM_FAULT_START"));
    }
    QCoreApplication application(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
