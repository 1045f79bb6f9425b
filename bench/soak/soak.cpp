// Concurrent users on one embedded database: several client processes, each signed in under a
// login of its own through the program's data layer (Connection and Query write-back), edit
// shared and separate load rows (PLAM), credit load rows (PLAMkrdt) and staff rows (PLAM_pps),
// insert load rows and delete them again, for a set time. Then every acknowledged write must be
// in the database, every refused post ("changed by another user") must have been reported to its
// client and left no trace, the file must pass PRAGMA integrity_check and no client may hang.
//
//   plam-soak [--seconds S] [--clients N]      prints edits/s, lost updates, refused posts
//
// Every value written is unique (client and sequence number), so the acknowledged posts on a row
// must form one chain from its first value to its last: two posts acknowledged on the same old
// value, or a final value off the chain, is a lost update.
#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/md5.h"
#include "data/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSharedRows = 3;   // per table, ids 1..3
constexpr int kOwnRowBase = 100; // a client's own row of each table: 100 + client

struct Table
{
    const char* name;
    const char* key;
    const char* column; // the edited value
};
const Table kTables[] = {
    {"PLAM", "id_plam", "n_lk"}, {"PLAMkrdt", "id_plamKrdt", "n_lk"}, {"PLAM_pps", "id_plam_pps", "skor_stavka"}};

QString optionValue(const QStringList& arguments, const QString& name, const QString& fallback = QString())
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

QString loginOf(int client)
{
    return QStringLiteral("soak%1").arg(client);
}

// --- A client ------------------------------------------------------------------------------

// Journal lines: "E table id old new" (post acknowledged), "R table id new" (refused as changed
// by another user), "I id group" (insert acknowledged), "D id" (deletion acknowledged),
// "X message" (any other failure).
int runClient(int client, const QString& folder, int seconds)
{
    Connection connection;
    connection.setDataDirectory(folder);
    connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("pw"), loginOf(client),
                                                               QStringLiteral("ZEL"), QStringLiteral("embedded")));
    try {
        connection.open();
    } catch (const DatabaseError& error) {
        std::printf("X %s\n", qPrintable(error.message()));
        return 1;
    }
    QRandomGenerator random(quint32(client) * 7919u + 17u);
    std::vector<qint64> inserted;
    QElapsedTimer clock;
    clock.start();
    for (qint64 sequence = 1; clock.elapsed() < seconds * 1000; ++sequence) {
        const double value = double(client) * 1e7 + double(sequence);
        const int choice = int(random.bounded(100));
        try {
            if (choice < 70) {
                // A post: to a shared row (most) or to the client's own row of a table.
                const Table& table = kTables[random.bounded(3)];
                const int id = choice < 45 ? 1 + int(random.bounded(kSharedRows)) : kOwnRowBase + client;
                Query query(&connection, QStringLiteral("ADOQ_Soak"));
                query.setSql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = %4")
                                 .arg(QLatin1String(table.key), QLatin1String(table.column), QLatin1String(table.name))
                                 .arg(id));
                query.open();
                const double old = query.value(0, 1).toDouble();
                query.edit();
                query.setFloatValue(1, value);
                // A user's moment between reading and saving: room for another to come between.
                if (random.bounded(4) == 0)
                    QThread::usleep(random.bounded(2000));
                try {
                    query.post();
                    std::printf("E %s %d %.0f %.0f\n", table.name, id, old, value);
                } catch (const DatabaseError& error) {
                    if (!error.message().contains(QStringLiteral("другой пользователь")))
                        throw;
                    query.cancel();
                    std::printf("R %s %d %.0f\n", table.name, id, value);
                }
            } else if (choice < 85 || inserted.empty()) {
                Query rows(&connection, QStringLiteral("ADOQ_PLAM"));
                rows.setSql(QStringLiteral("SELECT * FROM PLAM WHERE id_teacher = %1 AND id_group = %2")
                                .arg(1000 + client)
                                .arg(sequence));
                rows.open();
                rows.append();
                rows.fieldByName(QStringLiteral("id_educ_sh")).setAsInteger(700);
                rows.fieldByName(QStringLiteral("id_teacher")).setAsInteger(1000 + client);
                rows.fieldByName(QStringLiteral("id_group")).setAsInteger(sequence);
                rows.fieldByName(QStringLiteral("ZEL_user")).setAsString(loginOf(client));
                rows.post();
                const qint64 id = rows.fieldByName(QStringLiteral("id_plam")).asInteger();
                inserted.push_back(id);
                std::printf("I %lld %lld\n", static_cast<long long>(id), static_cast<long long>(sequence));
            } else {
                const qsizetype at = qsizetype(random.bounded(int(inserted.size())));
                const qint64 id = inserted[size_t(at)];
                Query rows(&connection, QStringLiteral("ADOQ_PLAM"));
                rows.setSql(QStringLiteral("SELECT * FROM PLAM WHERE id_plam = %1").arg(id));
                rows.open();
                rows.remove();
                inserted.erase(inserted.begin() + at);
                std::printf("D %lld\n", static_cast<long long>(id));
            }
        } catch (const DatabaseError& error) {
            QString message = error.message();
            message.replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::printf("X %s\n", qPrintable(message));
        }
        std::fflush(stdout);
    }
    return 0;
}

// --- The run -------------------------------------------------------------------------------

QString plainValue(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        value = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return value;
}

void createDatabase(const QString& path, int clients)
{
    auto owner = EmbeddedDatabase::create(path);
    // The load rows' curriculum lines belong to department 10, for which every client's sign-in
    // user works (the engine lets a user change only the rows of his departments).
    QString script = QStringLiteral(
        "INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_discipline) VALUES "
        "(700, 1, 10, 1, 1, 100), (701, 1, 10, 1, 1, 100);\n");
    for (int id = 1; id <= kSharedRows; ++id)
        script += QStringLiteral("INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk) VALUES (%1, 700, "
                                 "%1, 1, 0);\n"
                                 "INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, "
                                 "subgroup, n_lk) VALUES (%1, 1, 10, %1, 100, %1, 0);\n"
                                 "INSERT INTO PLAM_pps (id_plam_pps, id_a_year, id_kafedra, id_teacher, id_kassa, "
                                 "skor_stavka) VALUES (%1, 1, 10, %1, 1, 0);\n")
                      .arg(id);
    for (int client = 1; client <= clients; ++client) {
        script += QStringLiteral("INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk) VALUES (%1, 701, "
                                 "%1, 1, 0);\n"
                                 "INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, "
                                 "subgroup, n_lk) VALUES (%1, 1, 10, %1, 100, 1, 0);\n"
                                 "INSERT INTO PLAM_pps (id_plam_pps, id_a_year, id_kafedra, id_teacher, id_kassa, "
                                 "skor_stavka) VALUES (%1, 1, 10, %1, 1, 0);\n")
                      .arg(kOwnRowBase + client);
        EmbeddedDatabase::setLogin(*owner, loginOf(client), QStringLiteral("pw"), false);
        script +=
            QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5, db_login) VALUES (%1, '%2', "
                           "'-', '%3');\nINSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (%1, 10);\n")
                .arg(client)
                .arg(loginOf(client), ShiftCharsDown(loginOf(client)));
    }
    owner->executeScript(script);
}

int runSoak(int seconds, int clients)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    createDatabase(path, clients);

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int client = 1; client <= clients; ++client) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--client"), QString::number(client), QStringLiteral("--folder"), dir.path(),
                        QStringLiteral("--seconds"), QString::number(seconds)});
        processes.push_back(std::move(process));
    }
    // Each client's journal, read as it comes (a full pipe would stall a client).
    std::vector<QByteArray> journals(static_cast<size_t>(clients));
    int hung = 0;
    int failedClients = 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(seconds) * 1000 + 60000;
    for (int i = 0; i < clients; ++i) {
        QProcess& process = *processes[size_t(i)];
        while (process.state() != QProcess::NotRunning && clock.elapsed() < limit) {
            process.waitForFinished(200);
            for (int j = 0; j < clients; ++j)
                journals[size_t(j)] += processes[size_t(j)]->readAllStandardOutput();
        }
        if (process.state() != QProcess::NotRunning) {
            ++hung;
            process.kill();
            process.waitForFinished(5000);
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ++failedClients;
        }
        journals[size_t(i)] += process.readAllStandardOutput();
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            std::fprintf(stderr, "client %d: %s\n", i + 1, errors.constData());
    }
    const double elapsed = clock.elapsed() / 1000.0;

    // What the clients were told.
    struct Post
    {
        double old;
        double value;
    };
    QHash<QString, std::vector<Post>> posts; // "table id"
    QSet<QString> refusedValues;             // "table id value"
    QHash<qint64, qint64> inserted;          // id -> group
    QSet<qint64> deleted;
    qint64 acknowledged = 0;
    qint64 refused = 0;
    QStringList unexpected;
    for (const QByteArray& journal : journals) {
        for (const QByteArray& line : journal.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (line.isEmpty())
                continue;
            if (f[0] == "E" && f.size() == 5) {
                posts[QString::fromLatin1(f[1] + ' ' + f[2])].push_back({f[3].toDouble(), f[4].toDouble()});
                ++acknowledged;
            } else if (f[0] == "R" && f.size() == 4) {
                refusedValues.insert(QString::fromLatin1(line.mid(2)));
                ++refused;
            } else if (f[0] == "I" && f.size() == 3) {
                inserted.insert(f[1].toLongLong(), f[2].toLongLong());
                ++acknowledged;
            } else if (f[0] == "D" && f.size() == 2) {
                deleted.insert(f[1].toLongLong());
                ++acknowledged;
            } else {
                unexpected << QString::fromUtf8(line);
            }
        }
    }

    // What the database holds.
    auto owner = EmbeddedBackend::openAsOwner(path);
    qint64 lost = 0;
    qint64 refusedLeftTrace = 0;
    for (const Table& table : kTables) {
        const ResultSet rows =
            owner->execute(QStringLiteral("SELECT %1, %2 FROM %3")
                               .arg(QLatin1String(table.key), QLatin1String(table.column), QLatin1String(table.name)));
        for (int r = 0; r < rows.rowCount(); ++r) {
            const qint64 id = rows.at(r, 0).toLongLong();
            if (QLatin1String(table.name) == QLatin1String("PLAM") && id > kOwnRowBase + clients)
                continue; // inserted rows: below
            const QString row = QString::fromLatin1(table.name) + QLatin1Char(' ') + QString::number(id);
            const double final = rows.at(r, 1).toDouble();
            const std::vector<Post>& chain = posts.value(row);
            // Follow the acknowledged posts from the first value: each old value once.
            QHash<double, double> next;
            for (const Post& post : chain) {
                if (next.contains(post.old))
                    ++lost; // two posts acknowledged on the same value: one overwrote the other
                next.insert(post.old, post.value);
            }
            double value = 0;
            int steps = 0;
            while (next.contains(value) && steps <= int(chain.size())) {
                value = next.value(value);
                ++steps;
            }
            if (value != final || steps != int(chain.size()))
                ++lost;
            if (refusedValues.contains(row + QLatin1Char(' ') + QString::number(final, 'f', 0)))
                ++refusedLeftTrace;
        }
    }
    qint64 missingInserts = 0;
    for (auto it = inserted.constBegin(); it != inserted.constEnd(); ++it) {
        const ResultSet row =
            owner->execute(QStringLiteral("SELECT id_group FROM PLAM WHERE id_plam = %1").arg(it.key()));
        const bool present = row.rowCount() == 1 && row.at(0, 0).toLongLong() == it.value();
        if (present == deleted.contains(it.key()))
            ++missingInserts;
    }
    const qint64 strayRows =
        owner->execute(QStringLiteral("SELECT COUNT(*) FROM PLAM WHERE id_plam > %1").arg(kOwnRowBase + clients))
            .at(0, 0)
            .toLongLong() -
        (inserted.size() - deleted.size());
    owner.reset();
    const QString integrity = plainValue(path, "PRAGMA integrity_check");

    std::printf("%d clients for %d s (%.1f s in all): %lld edits acknowledged (posts, inserts, deletions), "
                "%.0f edits/s\n",
                clients, seconds, elapsed, static_cast<long long>(acknowledged), acknowledged / double(seconds));
    std::printf("refused posts (changed by another user, reported to the client): %lld, of which left a trace: %lld\n",
                static_cast<long long>(refused), static_cast<long long>(refusedLeftTrace));
    std::printf("lost updates: %lld\n", static_cast<long long>(lost + missingInserts + qAbs(strayRows)));
    std::printf("integrity_check: %s; hung clients: %d; failed clients: %d; other errors: %lld\n",
                qPrintable(integrity), hung, failedClients, static_cast<long long>(unexpected.size()));
    for (const QString& line : unexpected.mid(0, 10))
        std::printf("  %s\n", qPrintable(line));
    const bool sound = lost == 0 && missingInserts == 0 && strayRows == 0 && refusedLeftTrace == 0 &&
                       integrity == QLatin1String("ok") && hung == 0 && failedClients == 0 && unexpected.isEmpty() &&
                       acknowledged > 0 && refused >= 0;
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int seconds = optionValue(arguments, QStringLiteral("--seconds"), QStringLiteral("30")).toInt();
    if (arguments.contains(QStringLiteral("--client")))
        return runClient(optionValue(arguments, QStringLiteral("--client")).toInt(),
                         optionValue(arguments, QStringLiteral("--folder")), seconds);
    const int clients = optionValue(arguments, QStringLiteral("--clients"), QStringLiteral("4")).toInt();
    if (seconds <= 0 || clients < 1) {
        std::fprintf(stderr, "usage: plam-soak [--seconds S] [--clients N]\n");
        return 2;
    }
    return runSoak(seconds, clients);
}
