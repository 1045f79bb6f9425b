#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

class DatabaseError;

// The statement trace: one record per statement sent on a connection, appended to a file as
// one JSON object a line, in order:
//
//   {"time":"2026-03-02T09:15:04.120Z","ms":0.412,"rows":3,"statement":"SELECT ..."}
//   {"time":"...","ms":1.2,"statement":"EXEC ...","error":"the server's text"}
//
// "rows" is the number of rows a statement returned (or changed, for a write-back); it is left
// out when the back end reports neither. A transaction's begin, commit and rollback are records
// too: "BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION". Secrets never reach the file: the sign-in
// procedure's arguments become ***, and so does every string literal of a statement that names a password (and every
// quoted value in the error text of such a statement). The file is created readable and writable by its owner only.
//
// The trace is process-wide and off unless start() opened a file: a connection checks one
// pointer per statement and does nothing more while it is off.
//
// Records are held in memory and written whole, several in one write: when the program's event
// loop next waits (so after every user action), at once after a failed statement, when 64 KiB are
// held, at stop() and at the process's exit — and on a fatal signal (a crash), when the records
// held are written before the program ends. A file several processes append to keeps every
// record whole.
class StatementTrace
{
public:
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    // The environment variable that names the trace file.
    static constexpr const char* kVariable = "PLAM_SQL_TRACE";

    // The file named by the command line (when not empty), else by PLAM_SQL_TRACE; empty: off.
    static QString requestedFile(const QString& commandLineFile = QString());

    // Starts tracing into the file (appending). Returns an empty text when tracing runs, or
    // the system's reason it cannot; tracing stays off then. An empty path turns it off.
    static QString start(const QString& path);
    static void stop();
    static StatementTrace* active() { return s_active; }
    // Writes the records held (see above for when this happens by itself).
    void flush();

    // Runs a statement through call (the back end), timing it, and records it: the rows of a
    // ResultSet or the count an int reports; the error text of a failure, which is rethrown.
    // A call that returns nothing (a transaction's begin, commit or rollback) records no rows.
    template <typename Call> auto run(const QString& statement, Call&& call) -> std::invoke_result_t<Call>
    {
        const QDateTime time = QDateTime::currentDateTimeUtc();
        const auto started = std::chrono::steady_clock::now();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
                call();
                record(time, statement, elapsedMs(started), std::nullopt, QString());
            } else {
                auto result = call();
                record(time, statement, elapsedMs(started), rowsOf(result), QString());
                return result;
            }
        } catch (const std::exception& error) {
            record(time, statement, elapsedMs(started), std::nullopt, errorText(error));
            throw;
        }
    }

    // Appends one record (a failed write turns the trace off; the program goes on).
    void record(const QDateTime& time, const QString& statement, double milliseconds, std::optional<qint64> rows,
                const QString& error);

    // The record line as written (with its line end).
    static QByteArray recordLine(const QDateTime& time, const QString& statement, double milliseconds,
                                 std::optional<qint64> rows, const QString& error);
    // The statement with its secrets replaced by ***.
    static QString masked(const QString& statement);

private:
    explicit StatementTrace(int descriptor);
    // Writes bytes whole (one write unless the system splits it); a failure turns the trace off.
    void writeOut(const char* data, qsizetype size);

    static double elapsedMs(std::chrono::steady_clock::time_point started);
    static QString errorText(const std::exception& error);
    template <typename Result> static std::optional<qint64> rowsOf(const Result& result)
    {
        if constexpr (std::is_integral_v<Result>)
            return qint64(result);
        else if constexpr (requires { result.hasResult; })
            return result.hasResult ? std::optional<qint64>(result.rowCount()) : std::nullopt;
        else
            return std::nullopt;
    }

    static constexpr qsizetype kHeldCapacity = 64 * 1024;

    static StatementTrace* s_active;
    int m_descriptor;
    // Complete records not yet written: m_held bytes of m_buffer. A fixed buffer, never
    // reallocated, so that a crash handler can write it.
    std::unique_ptr<char[]> m_buffer;
    volatile qsizetype m_held = 0;
};
