// Opening and fetching a dataset against raw sqlite3 prepare/step of the same translated
// statement, in the same run; and the adapter's translation time per statement against the
// time the statement takes.
#include "data/connection.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/embedded/tsql_adapter.h"
#include "data/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// PLAM_CALLGRIND is defined only when the valgrind header is found, so builds without it still
// compile and simply skip the instruction-count mode in main.
#define PLAM_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs work the given number of times, timing each run alone in milliseconds, then sorts and
// returns the element at size/2. With an even count that is the upper middle: 4 runs give index 2,
// the third smallest. With runs 1 it is just that single timing, which main uses to gather
// interleaved samples. The runs argument must be at least 1, because zero would index an empty
// vector.
double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// What a client that reads every value of every row does with the raw C API.
long long rawFetch(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    // Values are summed so the reads feed a result. Floats are truncated toward zero, text adds
    // its byte length plus one, and NULL and blob columns add nothing. A row of 7, 18.5 and a
    // 10-byte text adds 7 + 18 + 11 = 36.
    long long checksum = 0;
    const int columns = sqlite3_column_count(stmt);
    // The loop ends on anything but SQLITE_ROW, so SQLITE_DONE at the end and an error both stop
    // it without a report.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The type is read per row and column because an SQLite column's type belongs to each
            // value, not to the column.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                checksum += (long long)sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                checksum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return checksum;
}

// The same, reading each value once through its sqlite3_value (as the session does): the
// lightest way the engine offers to read every column.
long long rawFetchValues(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    long long checksum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Each value is fetched once and every later read goes through it, instead of indexing
            // the statement on each call as rawFetch does. The checksum rules match rawFetch, so
            // both return the same total for one statement.
            sqlite3_value* value = sqlite3_column_value(stmt, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                checksum += (long long)sqlite3_value_double(value);
                break;
            case SQLITE_TEXT:
                checksum += sqlite3_value_bytes(value) + (sqlite3_value_text(value) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return checksum;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    {
        // The owner handle lives only inside this block, so it is released before the Connection
        // below opens the same file.
        auto owner = EmbeddedDatabase::create(path, false);
        owner->executeScript(QStringLiteral(
            "CREATE TABLE PLAM (id_plam INTEGER PRIMARY KEY AUTOINCREMENT, id_educ_sh INT, id_teacher INT, "
            "id_group INT, n_lk FLOAT, n_lb FLOAT, n_pr FLOAT, n_sem FLOAT, manual_kp FLOAT, irs FLOAT, "
            "plan_fakt INT, id_type_chasov INT, Vedomost BIT, ZEL_user NVARCHAR(20), ZEL_update DATETIME);"
            "CREATE TABLE t_fio (id_teacher INTEGER PRIMARY KEY, t_fio NVARCHAR(50));"
            "CREATE INDEX PLAM_group ON PLAM (id_educ_sh, id_group); CREATE INDEX PLAM_teacher ON PLAM (id_teacher);"
            // The benchmark's login reads both tables, as every personal login does.
            "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'PLAM', 'SELECT'), "
            "('public', 't_fio', 'SELECT');"));
        owner->transaction([&] {
            // 100,000 rows are inserted in one transaction. Keys cycle (i % 500, i % 2000, i %
            // 4000), n_lb is NULL on every third row (i % 3 == 0), and ZEL_update advances 61
            // seconds per row.
            for (int i = 1; i <= 100000; ++i)
                owner->executeWithParameters(
                    QStringLiteral("INSERT INTO [PLAM] ([id_educ_sh], [id_teacher], [id_group], [n_lk], [n_lb], "
                                   "[n_pr], [irs], [plan_fakt], [id_type_chasov], [Vedomost], [ZEL_user], "
                                   "[ZEL_update]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {i % 500, i % 2000, i % 4000, double(i % 36), i % 3 ? QVariant(18.5) : QVariant(), 12.0, 0.5, 0, 1,
                     i % 2 == 0, QStringLiteral("Пользователь %1").arg(i % 7),
                     QDateTime(QDate(2026, 1, 2), QTime(10, 0)).addSecs(i * 61)});
            // One t_fio row for each teacher id from 1 to 2000.
            for (int i = 1; i <= 2000; ++i)
                owner->executeWithParameters(QStringLiteral("INSERT INTO [t_fio] VALUES (?, ?)"),
                                             {i, QStringLiteral("Преподаватель %1 И.О.").arg(i)});
        });
        // Sets the bench/bench login that the connection text below uses.
        EmbeddedDatabase::setLogin(*owner, QStringLiteral("bench"), QStringLiteral("bench"), false);
    }

    Connection connection;
    connection.setDataDirectory(dir.path());
    // Uses the same bench credentials and the database name ZEL; with the data directory set
    // above, this refers to the ZEL.db file created here.
    connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                               QStringLiteral("ZEL"), QStringLiteral("embedded")));
    connection.open();
    sqlite3* raw = nullptr;
    // A second handle to the same file for the raw C API runs. NOMUTEX is used since only this
    // thread touches it.
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);

#ifdef PLAM_CALLGRIND
    // Under callgrind (--instr-atstart=no): the instructions of one plain fetch and one Query
    // open of 100,000 rows, each in its own dump ("plain", "query"), after a warming run of each.
    if (app.arguments().contains(QStringLiteral("--instructions"))) {
        // The statement is translated once, outside any counted region, so the raw path runs
        // exactly the SQL the adapter produces.
        const QString statement = QStringLiteral("SELECT * FROM dbo.PLAM WHERE id_plam <= 100000");
        const QByteArray translated = TsqlAdapter::translate(statement, {}).sql.toUtf8();
        rawFetch(raw, translated);
        {
            // The warming Query lives in its own block, so its rows are freed before counting
            // begins.
            Query warm(&connection, QStringLiteral("ADOQ_PLAM"));
            warm.setSql(statement);
            warm.open();
        }
        // Construction and setSql happen before instrumentation starts, so only open() is counted
        // for the Query.
        Query query(&connection, QStringLiteral("ADOQ_PLAM"));
        query.setSql(statement);
        CALLGRIND_START_INSTRUMENTATION;
        // Counts are zeroed right after starting. Each dump then holds only the work since the
        // previous dump, because dumping resets the counters.
        CALLGRIND_ZERO_STATS;
        rawFetch(raw, translated);
        CALLGRIND_DUMP_STATS_AT("plain");
        query.open();
        CALLGRIND_DUMP_STATS_AT("query");
        // A third dump, not named above, counts the sqlite3_value path after the Query.
        rawFetchValues(raw, translated);
        CALLGRIND_DUMP_STATS_AT("plain through values");
        CALLGRIND_STOP_INSTRUMENTATION;
        // The instruction mode ends here and skips the timing runs.
        sqlite3_close(raw);
        return 0;
    }
#endif

    std::printf("Query open+fetch against raw sqlite3 prepare/step (median of runs, ms)\n");
    for (int rows : {10000, 100000}) {
        const QString statement = QStringLiteral("SELECT * FROM dbo.PLAM WHERE id_plam <= %1").arg(rows);
        const QByteArray translated = TsqlAdapter::translate(statement, {}).sql.toUtf8();
        // 9 samples for the 100,000-row statement and 31 for the 10,000-row one.
        const int runs = rows > 50000 ? 9 : 31;
        double queryMs = 0, rawMs = 0;
        // Interleave them so that all see the same machine load.
        std::vector<double> q, r, v;
        for (int i = 0; i < runs; ++i) {
            // Each medianMs(1, …) call is a single timing. The median is taken over the
            // interleaved samples after the loop.
            r.push_back(medianMs(1, [&] { rawFetch(raw, translated); }));
            v.push_back(medianMs(1, [&] { rawFetchValues(raw, translated); }));
            // Only opening (sending, fetching, holding the rows) is timed; freeing them is not.
            Query query(&connection, QStringLiteral("ADOQ_PLAM"));
            query.setSql(statement);
            // Only open() is inside the timed lambda. The Query is destroyed at the end of the
            // iteration, outside the timing.
            q.push_back(medianMs(1, [&] { query.open(); }));
        }
        std::sort(q.begin(), q.end());
        std::sort(r.begin(), r.end());
        std::sort(v.begin(), v.end());
        // Index size/2 is the true median for these odd counts: the 5th of 9, or the 16th of 31.
        queryMs = q[q.size() / 2];
        rawMs = r[r.size() / 2];
        const double valuesMs = v[v.size() / 2];
        // A ratio above 1 means the Query path took longer than the raw fetch.
        std::printf("  %6d rows: Query %.2f ms, raw %.2f ms, ratio %.2f; raw through sqlite3_value %.2f ms, "
                    "ratio %.2f\n",
                    rows, queryMs, rawMs, queryMs / rawMs, valuesMs, queryMs / valuesMs);
    }

    // The statements are in T-SQL form (dbo. prefixes, TOP, ISNULL, mixed case), so the adapter
    // has real rewriting to do on each.
    const QStringList statements = {
        QStringLiteral("Select * From plam Where id_educ_sh=7 AND id_group =100"),
        QStringLiteral("SELECT id_teacher, t_fio FROM t_fio WHERE id_teacher = 12"),
        QStringLiteral("SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
                       "dbo.PLAM.id_teacher FROM dbo.PLAM GROUP BY dbo.PLAM.id_teacher HAVING dbo.PLAM.id_teacher "
                       "=5 ORDER BY dbo.PLAM.id_teacher) AS TT"),
        QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(id_group) AS "
                       "subgroup_max FROM dbo.PLAM WHERE id_educ_sh =3 and id_teacher =5) AS TT"),
    };
    std::printf("Adapter translation against the statement's whole run (median, microseconds)\n");
    for (const QString& statement : statements) {
        // 2001 samples in milliseconds, times 1000 to give microseconds. The translated result is
        // discarded.
        const double translateUs = medianMs(2001, [&] { TsqlAdapter::translate(statement, {}); }) * 1000;
        // The whole run covers constructing the Query, setting its SQL, opening it and destroying
        // it, so the translate time is shown as a share of that.
        const double runUs = medianMs(201,
                                      [&] {
                                          Query query(&connection, QStringLiteral("q"));
                                          query.setSql(statement);
                                          query.open();
                                      }) *
                             1000;
        // Only the first 60 characters of each statement are printed.
        std::printf("  translate %.1f us of %.1f us (%.1f%%): %s\n", translateUs, runUs, 100 * translateUs / runUs,
                    qPrintable(statement.left(60)));
    }
    sqlite3_close(raw);
    return 0;
}
