/*
 * Runs the program's T-SQL statements on an embedded SQLite file, acting as the database server.
 * open checks the login against sys_login, loads the catalog of procedures and functions, and
 * starts a session that reads grants and the time limit and creates per-row check triggers. Only
 * after that does it install the authorizer and the progress handler that enforce permissions and
 * the time limit. execute translates each text through TsqlAdapter, keeps translations and
 * prepared statements per text, and runs each one as a single query or as a catalog procedure
 * inside its own transaction or savepoint. collect fetches results column by column into typed
 * storage; owner handles skip the login and permissions and may run scripts and transactions
 * directly.
 */
#include "data/embedded/embedded_backend.h"

#include "data/database_error.h"
#include "data/embedded/embedded_database.h"
#include "data/md5.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The most statements prepareCached keeps for parameterized writes; beyond this the least recently
// used one is finalized.
constexpr int kStatementCacheSize = 64;
// How long a statement retries on another session's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 15000;
// Set as SQLITE_LIMIT_SQL_LENGTH in startSession, so a longer statement text fails to prepare.
constexpr int kMaxStatementBytes = 1000000;
constexpr int kProgressSteps = 1000; // virtual machine steps between two looks at the clock
constexpr int kScheduleProgram = 29; // program-list entry of the filling schedule

// One bit per right, so a table's grants combine into one byte: SELECT and UPDATE give 5.
enum Permission : quint8 { Select = 1, Insert = 2, Update = 4, Delete = 8, Execute = 16 };

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString timeLimitMessage(int limitMs)
{
    return QStringLiteral("Query timeout expired: the statement ran longer than %1 s and was stopped.")
        .arg(double(limitMs) / 1000.0, 0, 'g', 3);
}

// The error of a statement that stopped with rc.
QString stepError(sqlite3* db, int rc, int timeLimitMs)
{
    // The progress handler interrupts a statement past its deadline, so an interrupt is reported
    // as the time limit.
    if (rc == SQLITE_INTERRUPT)
        return timeLimitMessage(timeLimitMs);
    // SQLITE_TOOBIG results from the SQLITE_LIMIT_LENGTH set in startSession.
    if (rc == SQLITE_TOOBIG)
        return QStringLiteral("String or binary data would be too large: a value may hold at most %1 MB.")
            .arg(EmbeddedBackend::kMaxValueBytes / (1024 * 1024));
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

QString textOf(sqlite3_value* value)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// raise_error(text): aborts the statement with a server error carrying the text.
void raiseErrorFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // A NULL argument gives a fixed message rather than an empty one; sqlite3_result_error makes
    // the running statement fail with this text.
    const QByteArray text = sqlite3_value_type(argv[0]) == SQLITE_NULL
                                ? QByteArray("An error was raised.")
                                : QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    sqlite3_result_error(context, text.constData(), int(text.size()));
}

// The local date and time as text, composed once per second of the clock: a statement calls
// these for every row it reads (the filling periods' view for each of its rows).
struct ClockText
{
    std::time_t second = -1;
    QByteArray now;   // yyyy-MM-dd HH:mm:ss
    QByteArray today; // yyyy-MM-dd
};

const ClockText& clockText()
{
    // The cache is thread_local, so threads never share it. It is rebuilt only when the second
    // changes, so all the rows read within one second format the clock once.
    thread_local ClockText clock;
    const std::time_t second = std::time(nullptr);
    if (second != clock.second) {
        clock.second = second;
        clock.now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        // The date is the first ten characters of the date-time text.
        clock.today = clock.now.left(10);
    }
    return clock;
}

void getDateFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const QByteArray& now = clockText().now;
    sqlite3_result_text(context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

void todayFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const QByteArray& today = clockText().today;
    sqlite3_result_text(context, today.constData(), int(today.size()), SQLITE_TRANSIENT);
}

// Reads ISO date or date-time text as the engine stores it, straight from its bytes.
bool readIsoBytes(const char* text, qsizetype size, QDate& date, QTime& time)
{
    const auto digits = [text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // Fixed positions: yyyy-MM-dd at 0 to 9, then HH:mm:ss at 11 to 18 after a space or 'T';
    // digits() returns -1 on any non-digit.
    if (size < 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    date = QDate(y, m, d);
    if (!date.isValid())
        return false;
    time = QTime(0, 0);
    // Text of 10 to 18 characters, or text without the time separators, reads as midnight of its
    // date.
    if (size >= 19 && (text[10] == ' ' || text[10] == 'T') && text[13] == ':' && text[16] == ':') {
        const int h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
        if (h < 0 || mi < 0 || sec < 0)
            return false;
        time = QTime(h, mi, sec);
        if (!time.isValid())
            return false;
    }
    return true;
}

// Reads ISO date or date-time text as the engine stores it.
bool readIso(const QString& text, QDate& date, QTime& time)
{
    // The same layout as readIsoBytes, but the fields are read with toInt and the time part's
    // separators are not checked.
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    date = QDate(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!date.isValid())
        return false;
    time = QTime(0, 0);
    if (text.size() >= 19 && (text[10] == QLatin1Char(' ') || text[10] == QLatin1Char('T'))) {
        time = QTime(text.mid(11, 2).toInt(), text.mid(14, 2).toInt(), text.mid(17, 2).toInt());
        if (!time.isValid())
            return false;
    }
    return true;
}

// plam_to_text(value, style): CONVERT to text; date styles 104 (dd.MM.yyyy), 103 (dd/MM/yyyy),
// 120 (yyyy-MM-dd HH:mm:ss) and 108 (HH:mm:ss) apply to date text, other values keep their text.
void toTextFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = textOf(argv[0]);
    // Only text values take a style; a number keeps the text SQLite gives it.
    if (sqlite3_value_type(argv[1]) != SQLITE_NULL && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        QDate date;
        QTime time;
        // Text that is not an ISO date, or a style not listed, returns the text unchanged.
        if (readIso(text, date, time)) {
            switch (sqlite3_value_int(argv[1])) {
            case 104:
                resultText(context, date.toString(QStringLiteral("dd.MM.yyyy")));
                return;
            case 103:
                resultText(context, date.toString(QStringLiteral("dd/MM/yyyy")));
                return;
            case 120:
                resultText(context, QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                return;
            case 108:
                resultText(context, time.toString(QStringLiteral("HH:mm:ss")));
                return;
            default:
                break;
            }
        }
    }
    resultText(context, text);
}

void toDateFunctionImpl(sqlite3_context* context, sqlite3_value** argv, bool withTime)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The second argument is handed to TsqlAdapter::readDateText as the format; text it cannot
    // read fails the statement with the server's conversion message.
    const auto iso = TsqlAdapter::readDateText(textOf(argv[0]), textOf(argv[1]));
    if (!iso) {
        sqlite3_result_error(context, "Conversion failed when converting date and/or time from character string.", -1);
        return;
    }
    QString value = *iso;
    // For DATETIME a bare date gains midnight; for DATE a date-time is cut to its date.
    if (withTime && value.size() == 10)
        value += QStringLiteral(" 00:00:00");
    if (!withTime)
        value = value.left(10);
    resultText(context, value);
}

void toDateFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    toDateFunctionImpl(context, argv, false);
}

void toDateTimeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    toDateFunctionImpl(context, argv, true);
}

ResultSet::ColumnKind kindOfDeclaredType(const char* declared)
{
    if (!declared)
        return ResultSet::ColumnKind::Unknown;
    const QByteArray type = QByteArray(declared).toUpper();
    // DATETIME is tested before DATE, since every DATETIME type also starts with DATE.
    if (type.startsWith("DATETIME") || type.startsWith("SMALLDATETIME"))
        return ResultSet::ColumnKind::DateTime;
    if (type.startsWith("DATE"))
        return ResultSet::ColumnKind::Date;
    // BIT and BOOL are tested before the search for INT; "INT" anywhere covers INTEGER, BIGINT,
    // SMALLINT and TINYINT.
    if (type.startsWith("BIT") || type.startsWith("BOOL"))
        return ResultSet::ColumnKind::Boolean;
    if (type.contains("INT"))
        return ResultSet::ColumnKind::Integer;
    // DEC matches DECIMAL; MONEY counts as a float.
    if (type.contains("FLOA") || type.contains("REAL") || type.contains("DOUB") || type.contains("DEC") ||
        type.contains("NUMERIC") || type.contains("MONEY"))
        return ResultSet::ColumnKind::Float;
    if (type.contains("CHAR") || type.contains("TEXT") || type.contains("CLOB"))
        return ResultSet::ColumnKind::Text;
    if (type.contains("BLOB") || type.contains("BINARY"))
        return ResultSet::ColumnKind::Binary;
    return ResultSet::ColumnKind::Unknown;
}

// Gives a kind from a value's storage class, for expression columns that have no declared type.
ResultSet::ColumnKind kindOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER:
        return ResultSet::ColumnKind::Integer;
    case SQLITE_FLOAT:
        return ResultSet::ColumnKind::Float;
    case SQLITE_TEXT:
        return ResultSet::ColumnKind::Text;
    case SQLITE_BLOB:
        return ResultSet::ColumnKind::Binary;
    default:
        return ResultSet::ColumnKind::Unknown;
    }
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

QVariant readValue(sqlite3_stmt* stmt, int column, int storage, ResultSet::ColumnKind kind)
{
    // A NULL is returned as nullOfKind of the column's kind.
    if (storage == SQLITE_NULL)
        return nullOfKind(kind);
    switch (kind) {
    case ResultSet::ColumnKind::Integer:
        // Text in an integer column is parsed: " 12 " gives 12, while "abc" stays text.
        if (storage == SQLITE_TEXT) {
            bool ok = false;
            const qlonglong v = columnText(stmt, column).trimmed().toLongLong(&ok);
            return ok ? QVariant(v) : QVariant(columnText(stmt, column));
        }
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case ResultSet::ColumnKind::Float:
        if (storage == SQLITE_TEXT) {
            bool ok = false;
            const double v = columnText(stmt, column).trimmed().toDouble(&ok);
            return ok ? QVariant(v) : QVariant(columnText(stmt, column));
        }
        return QVariant(sqlite3_column_double(stmt, column));
    case ResultSet::ColumnKind::Boolean:
        // A Boolean column reads any non-zero number as true.
        return QVariant(sqlite3_column_int64(stmt, column) != 0);
    case ResultSet::ColumnKind::Date:
    case ResultSet::ColumnKind::DateTime: {
        QDate date;
        QTime time;
        // Date text that readIsoBytes rejects is returned as it is.
        if (!readIsoBytes(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                          sqlite3_column_bytes(stmt, column), date, time))
            return QVariant(columnText(stmt, column));
        // The server's date-time has no time zone: keep the wall-clock value as it is stored
        // (a UTC-spec value, which also spares a time-zone lookup for every row).
        return kind == ResultSet::ColumnKind::Date ? QVariant(date) : QVariant(QDateTime(date, time, Qt::UTC));
    }
    case ResultSet::ColumnKind::Binary:
        return QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    case ResultSet::ColumnKind::Text:
        return QVariant(columnText(stmt, column));
    case ResultSet::ColumnKind::Unknown:
        break;
    }
    // A column of unknown kind takes each value by its storage class; text and blobs both read as
    // text here.
    switch (storage) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    default:
        return QVariant(columnText(stmt, column));
    }
}

// Day number and wall-clock milliseconds of ISO date text, straight from its bytes: the same
// dates and times readIsoBytes accepts, counted without building a QDate and a QTime.
bool isoNumbers(const char* text, qsizetype size, qint64& julianDay, qint64& wallClockMs)
{
    const auto digits = [text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // Accepts the same layout as readIsoBytes, but checks the ranges itself: days per month with
    // leap years, hours up to 23, minutes and seconds up to 59.
    if (size < 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1) // there is no year 0
        return false;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Divisible by 4 but not by 100, or divisible by 400: the year 2000 is a leap year, 1900 is
    // not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    qint64 ms = 0;
    if (size >= 19 && (text[10] == ' ' || text[10] == 'T') && text[13] == ':' && text[16] == ':') {
        const int h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
        if (h < 0 || mi < 0 || sec < 0 || h > 23 || mi > 59 || sec > 59)
            return false;
        // For 13:45:30: ((13*60+45)*60+30)*1000 = 49530000 ms.
        ms = ((h * 60 + mi) * 60 + sec) * 1000;
    }
    // The proleptic Gregorian day number, as QDate counts it.
    const int a = (14 - m) / 12;
    // Months are counted from March, with a = 1 for January and February, so the leap day falls at
    // the end of the counted year.
    const qint64 years = y + 4800 - a;
    const int months = m + 12 * a - 3;
    // For the Unix epoch day: a = 1, years = 6769, months = 10, and 1 + 306 + 2470685 + 1692 - 67
    // + 16 - 32045 = 2440588, matching kEpochJulianDay.
    julianDay = d + (153 * months + 2) / 5 + 365 * years + years / 4 - years / 100 + years / 400 - 32045;
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    // Milliseconds since the epoch of the wall-clock value, taken as UTC, as readValue does.
    wallClockMs = (julianDay - kEpochJulianDay) * 86400000 + ms;
    return true;
}

// How the fetch stores a column's values: by its kind while the column is typed, through a
// QVariant otherwise, or (an expression column) by the kind of its first non-null value.
enum class Reader : std::uint8_t { Integer, Boolean, Float, Date, DateTime, Text, Variant, Undecided };

Reader readerOf(ResultSet::ColumnKind kind, const ValueColumn& column)
{
    // A column with no known kind is decided by its first non-null value.
    if (kind == ResultSet::ColumnKind::Unknown)
        return Reader::Undecided;
    // A column that already holds QVariants keeps taking them.
    if (!column.typed())
        return Reader::Variant;
    switch (kind) {
    case ResultSet::ColumnKind::Integer:
        return Reader::Integer;
    case ResultSet::ColumnKind::Boolean:
        return Reader::Boolean;
    case ResultSet::ColumnKind::Float:
        return Reader::Float;
    case ResultSet::ColumnKind::Date:
        return Reader::Date;
    case ResultSet::ColumnKind::DateTime:
        return Reader::DateTime;
    case ResultSet::ColumnKind::Text:
        return Reader::Text;
    default:
        return Reader::Variant;
    }
}

// Steps a prepared statement to its end and collects what it returns, column by column.
// expectedRows (what the same statement returned last time, 0 when unknown) sizes the columns
// before the first row, so a statement run again fills storage of the right size at once.
ResultSet collect(sqlite3* db, sqlite3_stmt* stmt, int timeLimitMs = 0, qsizetype expectedRows = 0)
{
    ResultSet result;
    // The columns are read after the first step: a kept statement whose tables changed is
    // prepared again by that step, and may return other columns than before.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    // hasResult marks a statement that returns columns, even when it returns no rows.
    result.hasResult = columns > 0;
    result.columns.resize(columns);
    result.data.reserve(columns);
    std::vector<Reader> readers(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        result.columns[c].name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        result.columns[c].kind = kindOfDeclaredType(sqlite3_column_decltype(stmt, c));
        result.data.append(ValueColumn(result.columns[c].kind));
        // Each column's reader starts from its declared kind and may change during the fetch.
        readers[size_t(c)] = readerOf(result.columns[c].kind, result.data[c]);
    }
    ValueColumn* data = result.data.data();
    const Reader* reader = readers.data();
    size_t rows = 0, opened = 0;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt), ++rows) {
        if (rows == opened) {
            // Room for the rows ahead: what the statement returned last time, then four times
            // as many at a time (fewer copies of what was already fetched).
            opened = opened == 0 ? (expectedRows > 0 ? size_t(expectedRows) : 256) : std::max<size_t>(256, opened * 4);
            for (int c = 0; c < columns; ++c)
                data[c].openRows(qsizetype(opened));
        }
        for (int c = 0; c < columns; ++c) {
            ValueColumn& column = data[c];
            // Each value is read once through its sqlite3_value: one call into the engine (and
            // one lock of the connection) per value, the type and the value then read directly.
            sqlite3_value* value = sqlite3_column_value(stmt, c);
            const int storage = sqlite3_value_type(value);
            if (storage == SQLITE_NULL) {
                // A null never changes a column's reader, so an undecided column stays undecided.
                column.putNull(rows);
                continue;
            }
            Reader mode = reader[c];
            if (mode == Reader::Undecided) {
                // An expression column takes the kind of its first non-null value (the rows
                // before were null).
                result.columns[c].kind = kindOfStorage(storage);
                // The column is closed at its current length, switched to the found kind, and
                // opened again to the same room.
                column.closeRows(qsizetype(rows));
                column.setKind(result.columns[c].kind);
                column.openRows(qsizetype(opened));
                readers[size_t(c)] = mode = readerOf(result.columns[c].kind, column);
            }
            switch (mode) {
            case Reader::Integer:
                if (storage == SQLITE_INTEGER) {
                    // Each typed case stores the value and moves on to the next column; a mismatch
                    // breaks out to the QVariant path below.
                    column.putInteger(rows, sqlite3_value_int64(value));
                    continue;
                }
                break;
            case Reader::Boolean:
                if (storage == SQLITE_INTEGER) {
                    column.putInteger(rows, sqlite3_value_int64(value) != 0 ? 1 : 0);
                    continue;
                }
                if (storage == SQLITE_FLOAT) {
                    // In a Boolean column a float is stored as 0 or 1.
                    column.putInteger(rows, sqlite3_value_double(value) != 0.0 ? 1 : 0);
                    continue;
                }
                break;
            case Reader::Float:
                if (storage == SQLITE_FLOAT) {
                    column.putFloat(rows, sqlite3_value_double(value));
                    continue;
                }
                if (storage == SQLITE_INTEGER) {
                    column.putFloat(rows, double(sqlite3_value_int64(value)));
                    continue;
                }
                break;
            case Reader::Date:
            case Reader::DateTime:
                if (storage == SQLITE_TEXT) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    qint64 day = 0, ms = 0;
                    if (text && isoNumbers(text, sqlite3_value_bytes(value), day, ms)) {
                        // Dates are stored as day numbers and date-times as epoch milliseconds,
                        // both from isoNumbers; text it rejects falls through to readValue.
                        column.putInteger(rows, mode == Reader::Date ? day : ms);
                        continue;
                    }
                }
                break;
            case Reader::Text:
                if (storage == SQLITE_TEXT) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    if (!text)
                        break;
                    column.putUtf8(rows, text, size_t(sqlite3_value_bytes(value)));
                    continue;
                }
                break;
            case Reader::Variant:
            case Reader::Undecided:
                break;
            }
            // A value of another kind than the column's: stored as a QVariant, which may turn
            // the whole column into one of QVariants.
            column.closeRows(qsizetype(rows));
            // readValue converts by kind, so the text "12" in an integer column still becomes a
            // number.
            column.append(readValue(stmt, c, storage, result.columns[c].kind));
            column.openRows(qsizetype(opened));
            // The reader is worked out again, since the column may no longer be typed.
            readers[size_t(c)] = readerOf(result.columns[c].kind, column);
        }
    }
    // Every column is closed at the same row count before the end code is checked, so an error
    // never leaves a column open.
    for (int c = 0; c < columns; ++c)
        data[c].closeRows(qsizetype(rows));
    // Any end other than SQLITE_DONE throws: an engine error, an interrupt by the time limit, or a
    // value that is too big.
    if (rc != SQLITE_DONE)
        throw DatabaseError(stepError(db, rc, timeLimitMs));
    // A result much smaller than last time's does not keep the room reserved for that one.
    if (opened > 4096 && rows < opened / 4)
        for (int c = 0; c < columns; ++c)
            data[c].shrink();
    return result;
}

QString formatDateTime(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // A null QVariant binds NULL whatever its type.
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Infinity and NaN are refused with the server's float message before binding.
            if (!std::isfinite(value.toDouble()))
                throw DatabaseError(QStringLiteral("The supplied value %1 is not a valid instance of data type float.")
                                        .arg(value.toDouble()));
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDate: {
            // Dates and date-times are bound as ISO text, the form readIsoBytes and isoNumbers
            // read back.
            const QByteArray text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text = formatDateTime(value.toDateTime()).toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Any other type is bound as its string form.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Finalizes a statement when the scope ends.
struct StatementGuard
{
    sqlite3_stmt* stmt = nullptr;
    // sqlite3_finalize does nothing for a null statement, so the guard of a failed or empty
    // prepare may hold null.
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

bool onlyBlanks(const char* tail)
{
    if (!tail)
        return true;
    // Only whitespace and semicolons may follow; anything else, even a comment, counts as a second
    // statement.
    for (; *tail; ++tail)
        if (!(*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n' || *tail == ';'))
            return false;
    return true;
}

QString databaseNameOf(const QString& location)
{
    // "memory:tests/ZEL" gives "ZEL"; a file path gives its file name without the last suffix, so
    // ZEL.db gives ZEL.
    if (location.startsWith(QLatin1String("memory:")))
        return location.section(QLatin1Char('/'), -1);
    return QFileInfo(location).completeBaseName();
}

QString permissionDenied(const QString& action, const QString& object)
{
    return QStringLiteral("The %1 permission was denied on the object '%2', database 'ZEL', schema 'dbo'.")
        .arg(action, object);
}

} // namespace

// ---------------------------------------------------------------------------------------------

EmbeddedBackend::EmbeddedBackend(sqlite3* db, Role role, QString login, QString databaseName)
    : m_db(db), m_role(role), m_login(std::move(login)), m_databaseName(std::move(databaseName))
{
}

EmbeddedBackend::~EmbeddedBackend()
{
    // Every kept statement is finalized before the handle closes.
    finalizeCache();
    m_cache.clear();
    finalizeProcedureStatements();
    // Keeps the index statistics fresh for the tables this session used: the engine's own
    // maintenance, bounded in work and never waiting for a lock another session holds.
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_exec(m_db, "PRAGMA analysis_limit=1000; PRAGMA optimize", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

void EmbeddedBackend::registerSqlFunctions(sqlite3* db)
{
    // Each function is registered with the UTF-8 text encoding.
    const int utf8Flags = SQLITE_UTF8;
    sqlite3_create_function_v2(db, "raise_error", 1, utf8Flags, nullptr, raiseErrorFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "plam_getdate", 0, utf8Flags, nullptr, getDateFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "plam_today", 0, utf8Flags, nullptr, todayFunction, nullptr, nullptr, nullptr);
    // The conversion functions are marked deterministic; plam_getdate and plam_today are not,
    // since their value follows the clock.
    sqlite3_create_function_v2(db, "plam_to_text", 2, utf8Flags | SQLITE_DETERMINISTIC, nullptr, toTextFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "plam_to_date", 2, utf8Flags | SQLITE_DETERMINISTIC, nullptr, toDateFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "plam_to_datetime", 2, utf8Flags | SQLITE_DETERMINISTIC, nullptr, toDateTimeFunction,
                               nullptr, nullptr, nullptr);
}

// The database and its WAL and shared-memory files hold the sign-in digests: only their owner
// may read them. SQLite gives the WAL and shared-memory files the database's own mode; files
// that an earlier version left readable to others are narrowed.
static void keepPrivate(const QString& location)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // The database file and its -wal and -shm files are checked by appending each suffix to
        // the path.
        const QByteArray path = QFile::encodeName(location) + suffix;
        struct stat st;
        // Only a regular file owned by this user and open to group or others is changed: mode 0644
        // becomes 0600.
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
            st.st_uid == ::geteuid())
            ::chmod(path.constData(), st.st_mode & 0700);
    }
}

sqlite3* EmbeddedBackend::openHandle(const QString& location, bool create)
{
    QByteArray target;
    // NOMUTEX drops the handle's own mutex, so the handle must not be used by two threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const bool memory = location.startsWith(QLatin1String("memory:"));
    const QString name = databaseNameOf(location);
    const auto cannotOpen = [&](const QString& cause) {
        return DatabaseError(QStringLiteral("Cannot open database \"%1\": %2.").arg(name, cause));
    };
    if (memory) {
        // A shared in-memory database lives as long as one connection to it is open.
        target = "file:" + QUrl::toPercentEncoding(location.mid(7)) + "?mode=memory&cache=shared";
        // An in-memory database is created on first open; a file is created only when create is
        // true.
        flags |= SQLITE_OPEN_CREATE;
    } else {
        const QByteArray path = QFile::encodeName(location);
        struct stat st;
        if (::stat(path.constData(), &st) == 0) {
            // A pipe or a device would be waited on for ever, or read as garbage.
            if (!S_ISREG(st.st_mode))
                throw cannotOpen(QStringLiteral("%1 is not a regular file").arg(location));
        } else if (!create) {
            throw DatabaseError(
                QStringLiteral("Cannot open database \"%1\": the file %2 does not exist.").arg(name, location));
        } else {
            // O_EXCL with mode 0600 creates the file only when it is absent, and fails instead of
            // opening a file that appeared after the stat.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                throw cannotOpen(
                    QStringLiteral("cannot create %1: %2").arg(location, QString::fromLocal8Bit(std::strerror(errno))));
            ::close(fd);
        }
        // Narrowed before the engine opens the file, and again after the switch to WAL below.
        keepPrivate(location);
        // Percent-encoded except '/', so characters such as '?' or '#' in the path are not read as
        // parts of the URI.
        target = "file:" + QUrl::toPercentEncoding(location, "/");
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // Without a handle there is no message to read: sqlite3_open_v2 returns a null handle only
        // when it cannot allocate one.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw cannotOpen(message);
    }
    // Plain result codes, so stepError can compare sqlite3_errcode directly with SQLITE_INTERRUPT
    // and SQLITE_TOOBIG.
    sqlite3_extended_result_codes(db, 0);
    // "x" always names a column: never read an unknown name as the string 'x'.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Up to 15 s of retries on a busy lock before a statement fails.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!memory) {
        // A damaged, unreadable or unwritable file is reported with its cause here, before any
        // login is checked against it.
        QString cause;
        // Switching to WAL and counting the schema force the file to be read, so a file that is
        // not a database fails here.
        if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
            cause =
                QStringLiteral("the file %1 cannot be used (%2)").arg(location, QString::fromUtf8(sqlite3_errmsg(db)));
        else if (sqlite3_db_readonly(db, "main") == 1)
            cause = QStringLiteral("the file %1 cannot be written").arg(location);
        if (!cause.isEmpty()) {
            sqlite3_close_v2(db);
            throw cannotOpen(cause);
        }
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        keepPrivate(location);
    }
    // Every handle gets raise_error and the plam_ functions, owner handles included.
    registerSqlFunctions(db);
    return db;
}

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::open(const QString& location, const QString& login,
                                                       const QString& password)
{
    // Opening never creates a file: a missing database fails before any login is checked.
    sqlite3* db = openHandle(location, false);
    std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend(db, Role::User, login, databaseNameOf(location)));
    // The login is checked before the catalog is parsed, startSession then reads grants and builds
    // checks, and the authorizer and progress handler are installed last. None of these setup
    // statements is therefore checked against the user's grants or the time limit.
    backend->checkLogin(login, password);
    backend->reloadCatalog();
    backend->startSession();
    // Both callbacks get the backend as their context pointer; the object lives on the heap, so
    // moving the unique_ptr does not change its address.
    sqlite3_set_authorizer(db, &EmbeddedBackend::authorize, backend.get());
    sqlite3_progress_handler(db, kProgressSteps, &EmbeddedBackend::progress, backend.get());
    return backend;
}

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::openAsOwner(const QString& location)
{
    std::unique_ptr<EmbeddedBackend> backend(
        new EmbeddedBackend(openHandle(location, false), Role::Owner, {}, databaseNameOf(location)));
    backend->reloadCatalog();
    return backend;
}

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::createAsOwner(const QString& location)
{
    // The file is created and no catalog is read, so procedures and functions are known only after
    // reloadCatalog.
    return std::unique_ptr<EmbeddedBackend>(
        new EmbeddedBackend(openHandle(location, true), Role::Owner, {}, databaseNameOf(location)));
}

void EmbeddedBackend::checkLogin(const QString& login, const QString& password)
{
    const QString failed = QStringLiteral("Login failed for user '%1'.").arg(login);
    sqlite3_stmt* raw = nullptr;
    const char* sql = "SELECT password_hash, salt, iterations, is_service FROM sys_login WHERE login = ?1";
    // A file that cannot be read (read-only without its shared-memory file, damaged, not a
    // database) says so with the file and the engine's reason, never as a failed login.
    const auto unreadable = [&] {
        return DatabaseError(QStringLiteral("Cannot open database \"%1\" requested by the login: the file %2 cannot "
                                            "be used (%3).")
                                 .arg(m_databaseName, QString::fromUtf8(sqlite3_db_filename(m_db, "main")),
                                      QString::fromUtf8(sqlite3_errmsg(m_db))));
    };
    // A failed prepare means sys_login cannot be read.
    if (sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        // Not a ZEL database, or one that cannot be read: say why, the login is not at fault.
        sqlite3_finalize(raw);
        throw unreadable();
    }
    StatementGuard guard{raw};
    bindValue(m_db, raw, 1, login);
    const int step = sqlite3_step(raw);
    // A step error is the file's fault. Only a missing row is a failed login, with the same
    // message as a wrong password, so the text does not tell whether the login exists.
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        throw unreadable();
    if (step != SQLITE_ROW)
        throw DatabaseError(failed);
    const QString stored = columnText(raw, 0);
    // The salt is stored as hex text.
    const QByteArray salt = QByteArray::fromHex(columnText(raw, 1).toLatin1());
    const int iterations = sqlite3_column_int(raw, 2);
    // The password is hashed with the row's own salt and iteration count.
    const QString computed = EmbeddedDatabase::hashLoginPassword(password, salt, iterations);
    // Compare every character so the time taken says nothing about the stored hash.
    int difference = stored.size() ^ computed.size();
    // The sizes are XORed into difference first, so hashes of different length never compare equal
    // even when one is a prefix of the other.
    for (int i = 0; i < qMin(stored.size(), computed.size()); ++i)
        difference |= stored[i].unicode() ^ computed[i].unicode();
    if (difference != 0)
        throw DatabaseError(failed);
    // is_service gives the Service role, which runTranslation limits to GET_USER and which may not
    // write.
    m_role = sqlite3_column_int(raw, 3) != 0 ? Role::Service : Role::User;
}

void EmbeddedBackend::startSession()
{
    // m_internal marks the setup statements as the backend's own; it is cleared at the end.
    m_internal = true;
    const auto each = [this](const char* sql, const QVariantList& parameters,
                             const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return; // a database without that table: nothing granted by it
        }
        StatementGuard guard{raw};
        for (int i = 0; i < parameters.size(); ++i)
            bindValue(m_db, raw, i + 1, parameters[i]);
        // Rows are handed to the callback one at a time; a step error just ends the loop.
        while (sqlite3_step(raw) == SQLITE_ROW)
            row(raw);
    };
    m_timeLimitMs = kDefaultTimeLimitMs;
    each("SELECT value FROM sys_setting WHERE name = 'statement_time_limit_ms'", {},
         [this](sqlite3_stmt* r) { m_timeLimitMs = qMax(0, sqlite3_column_int(r, 0)); });
    // Values longer than kMaxValueBytes fail with SQLITE_TOOBIG, which stepError reports in MB.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, kMaxStatementBytes);

    if (m_role == Role::User) {
        // A personal login belongs to the sign-in user whose zel_login row holds it (shifted).
        each("SELECT id_zel_login FROM zel_login WHERE db_login = ?1", {ShiftCharsDown(m_login)},
             [this](sqlite3_stmt* r) { m_userId = sqlite3_column_int64(r, 0); });
        // Schedule rights need a linked sign-in user with a positive securitys entry for program
        // kScheduleProgram; without a user id they stay off.
        if (m_userId != 0)
            each("SELECT 1 FROM zel_login_prog WHERE id_zel_login = ?1 AND id_prog_list = ?2 AND securitys > 0",
                 {m_userId, kScheduleProgram}, [this](sqlite3_stmt*) { m_scheduleRights = true; });
        // Grants to 'public' always apply; grants to 'schedule' apply only when ?1 is 1.
        each("SELECT object, permission FROM sys_grant WHERE grantee = 'public' OR (grantee = 'schedule' AND ?1)",
             {m_scheduleRights ? 1 : 0}, [this](sqlite3_stmt* r) {
                 const QByteArray permission =
                     QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(r, 1))).toUpper();
                 // A permission word not listed adds no right.
                 const quint8 bit = permission == "SELECT"    ? Select
                                    : permission == "INSERT"  ? Insert
                                    : permission == "UPDATE"  ? Update
                                    : permission == "DELETE"  ? Delete
                                    : permission == "EXECUTE" ? Execute
                                                              : 0;
                 // Object names are lower-cased, as rightsOf looks them up; several rows for one
                 // object OR their bits together.
                 m_grants[columnText(r, 0).toLower()] |= bit;
             });
        // Row checks are made only for personal logins; service logins get none.
        createRowChecks();
    }
    // The list of trigger names includes the TEMP check triggers just created, so authorize treats
    // their bodies as owner code.
    loadTriggersAndViews();
    m_internal = false;
}

// Checks of every row a personal login writes, directly or through a procedure, as TEMP
// triggers of its own session: an identity key takes no explicit value and never changes; a
// float takes no infinite value; a row of a department-scoped table (sys_department_scope)
// belongs, before and after the change, to a department the user works for (User_Kafedra).
void EmbeddedBackend::createRowChecks()
{
    QHash<QString, QString> scopes; // table → expression of a row's department over ROW
    QStringList tables;
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT object, department FROM sys_department_scope", -1, &raw, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(raw) == SQLITE_ROW) {
                scopes.insert(columnText(raw, 0).toLower(), columnText(raw, 1));
                tables << columnText(raw, 0);
            }
        }
        sqlite3_finalize(raw);
    }
    // A table granted INSERT or UPDATE gets identity and float checks even without a department
    // scope; a scoped table is already listed.
    for (auto it = m_grants.cbegin(); it != m_grants.cend(); ++it)
        if ((it.value() & (Insert | Update)) != 0 && !scopes.contains(it.key()))
            tables << it.key();

    const auto quoted = [](const QString& text) {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    const auto bracketed = [](const QString& name) {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    int number = 0;
    for (const QString& table : tables) {
        // Columns: the identity key (a sole INTEGER PRIMARY KEY of an AUTOINCREMENT table) and the floats.
        QString identity;
        QStringList floats;
        bool autoIncrement = false;
        QString realName = table;
        {
            sqlite3_stmt* raw = nullptr;
            // The real spelling, and whether the table is AUTOINCREMENT, come from its CREATE
            // text; no row means a view or no such table.
            if (sqlite3_prepare_v2(m_db,
                                   "SELECT name, sql LIKE '%AUTOINCREMENT%' FROM main.sqlite_schema WHERE type = "
                                   "'table' AND name = ?1 COLLATE NOCASE",
                                   -1, &raw, nullptr) == SQLITE_OK) {
                bindValue(m_db, raw, 1, table);
                if (sqlite3_step(raw) == SQLITE_ROW) {
                    realName = columnText(raw, 0);
                    autoIncrement = sqlite3_column_int(raw, 1) != 0;
                } else {
                    realName.clear(); // a view: its INSTEAD OF triggers write the table
                }
            }
            sqlite3_finalize(raw);
        }
        if (realName.isEmpty())
            continue;
        {
            sqlite3_stmt* raw = nullptr;
            const QByteArray sql = "PRAGMA main.table_info(" + bracketed(realName).toUtf8() + ")";
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &raw, nullptr) == SQLITE_OK) {
                int keys = 0;
                while (sqlite3_step(raw) == SQLITE_ROW) {
                    const QString column = columnText(raw, 1);
                    const auto kind = kindOfDeclaredType(reinterpret_cast<const char*>(sqlite3_column_text(raw, 2)));
                    // pk > 0 marks key columns; a composite key counts each of its columns, so
                    // keys > 1 clears the identity.
                    if (sqlite3_column_int(raw, 5) > 0) {
                        ++keys;
                        identity = column;
                    }
                    if (kind == ResultSet::ColumnKind::Float)
                        floats << column;
                }
                if (keys != 1 || !autoIncrement)
                    identity.clear();
            }
            sqlite3_finalize(raw);
        }
        const QString scope = scopes.value(table.toLower());
        const auto departmentCheck = [&](const QString& row) {
            // The scope expression names the row as ROW.: "ROW.id_kafedra" becomes
            // "NEW.id_kafedra" for the new row.
            const QString department = QString(scope).replace(QLatin1String("ROW."), row + QLatin1Char('.'));
            // The raise fires only when the department is not among the user's User_Kafedra rows.
            // The message names the department from Kafedra, or shows the raw id, or "(не
            // указана)" for a null id. m_userId is written in as a number, so a user without a
            // zel_login row is checked as id 0.
            return QStringLiteral(
                       "SELECT raise_error('Нет прав на изменение данных кафедры «' || "
                       "ifnull((SELECT f1 FROM main.Kafedra WHERE id_kafedra = d), ifnull(d, '(не указана)')) || "
                       "'»: пользователь за ней не закреплён.') FROM (SELECT %1 AS d) "
                       "WHERE NOT EXISTS (SELECT 1 FROM main.User_Kafedra WHERE id_login = %2 AND id_kafedra = d);\n")
                .arg(department, QString::number(m_userId));
        };
        const auto floatCheck = [&] {
            QStringList conditions;
            for (const QString& column : floats)
                conditions << QStringLiteral("abs(NEW.%1) > 1.7976931348623157e308").arg(bracketed(column));
            // Anything beyond the largest finite double is infinite, so abs(x) >
            // 1.7976931348623157e308 catches both infinities.
            return QStringLiteral(
                       "SELECT raise_error('The value of a float column is out of range (infinite values are "
                       "not allowed).') WHERE %1;\n")
                .arg(conditions.join(QLatin1String(" OR ")));
        };
        const QString on = QStringLiteral(" ON main.") + bracketed(realName);
        QString insert, inserted, update, remove;
        if (!identity.isEmpty()) {
            // Before the insert an omitted key reads -1; after it, a key the engine gave is
            // positive. So an explicit key is refused before, and an explicit -1 (or 0) after.
            const QString explicitKey = quoted(QStringLiteral("Cannot insert explicit value for identity column in "
                                                              "table '%1' when IDENTITY_INSERT is set to OFF.")
                                                   .arg(realName));
            // An insert that names id 7 is refused here, because NEW reads 7 rather than -1.
            insert +=
                QStringLiteral("SELECT raise_error(%1) WHERE NEW.%2 <> -1;\n").arg(explicitKey, bracketed(identity));
            // An explicit -1 passes the check before the insert, but the engine keeps it, so the
            // stored key below 1 is refused after the insert.
            inserted +=
                QStringLiteral("SELECT raise_error(%1) WHERE NEW.%2 < 1;\n").arg(explicitKey, bracketed(identity));
            // IS NOT also catches a change to or from NULL.
            update += QStringLiteral("SELECT raise_error(%1) WHERE NEW.%2 IS NOT OLD.%2;\n")
                          .arg(quoted(QStringLiteral("Cannot update identity column '%1'.").arg(identity)),
                               bracketed(identity));
        }
        if (!floats.isEmpty()) {
            insert += floatCheck();
            update += floatCheck();
        }
        if (!scope.isEmpty()) {
            insert += departmentCheck(QStringLiteral("NEW"));
            // An update checks both the old and the new department, so a row can be neither edited
            // in, nor moved to, a department the user lacks.
            update += departmentCheck(QStringLiteral("OLD")) + departmentCheck(QStringLiteral("NEW"));
            remove += departmentCheck(QStringLiteral("OLD"));
        }
        QString script;
        // Empty bodies make no trigger; the numbers run on across tables, so trigger names never
        // collide within the session.
        const auto trigger = [&](const char* event, const QString& body) {
            if (!body.isEmpty())
                script += QStringLiteral("CREATE TEMP TRIGGER plam_check_%1 %2%3 BEGIN\n%4END;\n")
                              .arg(++number)
                              .arg(QLatin1String(event), on, body);
        };
        trigger("BEFORE INSERT", insert);
        trigger("AFTER INSERT", inserted);
        trigger("BEFORE UPDATE", update);
        trigger("BEFORE DELETE", remove);
        char* error = nullptr;
        // One script per table; the first failure throws out of startSession and so out of open,
        // naming the table.
        if (!script.isEmpty() &&
            sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            throw DatabaseError(QStringLiteral("Cannot set up the checks of table %1: %2").arg(realName, message));
        }
    }
}

void EmbeddedBackend::loadTriggersAndViews()
{
    // Cleared first, so a reload lists only the current triggers of main and temp, lower-cased for
    // authorize.
    m_triggers.clear();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT name FROM main.sqlite_schema WHERE type = 'trigger' "
                           "UNION ALL SELECT name FROM temp.sqlite_schema WHERE type = 'trigger'",
                           -1, &raw, nullptr) == SQLITE_OK)
        while (sqlite3_step(raw) == SQLITE_ROW)
            m_triggers.insert(columnText(raw, 0).toLower());
    sqlite3_finalize(raw);
}

quint8 EmbeddedBackend::rightsOf(const char* object)
{
    // The authorizer asks once per column: the same table comes many times in a row.
    if (!m_lastObject.isNull() && qstricmp(m_lastObject.constData(), object) == 0)
        return m_lastRights;
    // The last object's name and rights are remembered; the name compares without case.
    m_lastObject = QByteArray(object);
    m_lastRights = m_grants.value(QString::fromUtf8(object).toLower(), 0);
    return m_lastRights;
}

int EmbeddedBackend::deny(const QString& message)
{
    // The message is kept for fail(), since the engine's own error for a denial names neither the
    // right nor the object.
    m_denied = message;
    return SQLITE_DENY;
}

int EmbeddedBackend::authorize(void* self, int action, const char* a, const char* b, const char* db,
                               const char* context)
{
    auto* backend = static_cast<EmbeddedBackend*>(self);
    const auto isEngineTable = [](const char* name) {
        // Names starting with sys_ in any case are the engine's own tables.
        return name && qstrnicmp(name, "sys_", 4) == 0;
    };
    switch (action) {
    case SQLITE_READ:
    case SQLITE_UPDATE:
    case SQLITE_INSERT:
    case SQLITE_DELETE: {
        const QString permission = action == SQLITE_READ     ? QStringLiteral("SELECT")
                                   : action == SQLITE_UPDATE ? QStringLiteral("UPDATE")
                                   : action == SQLITE_INSERT ? QStringLiteral("INSERT")
                                                             : QStringLiteral("DELETE");
        if (!a)
            return SQLITE_DENY;
        // Checked before any exemption: while the authorizer is installed, no statement, whether
        // internal, inside a procedure or inside a trigger, reads or writes a sys_ table.
        if (isEngineTable(a))
            return backend->deny(permissionDenied(permission, QString::fromUtf8(a)));
        // Tables of secrets (sign-in digests, personal database passwords) are reached only
        // through the procedures that need them, never by a client's own statement.
        if (!backend->m_inProcedure && backend->m_protected.contains(QString::fromUtf8(a).toLower()))
            return backend->deny(permissionDenied(permission, QString::fromUtf8(a)));
        // The engine's own statements, catalog procedures (their EXECUTE permission was
        // checked) and trigger bodies are the owner's code.
        if (backend->m_internal || backend->m_inProcedure || backend->m_role != Role::User)
            return SQLITE_OK;
        // Statements inside a known trigger pass; the statement that fired the trigger was checked
        // on its own.
        if (context && backend->m_triggers.contains(QString::fromUtf8(context).toLower()))
            return SQLITE_OK;
        // Only the main schema belongs to the user: temp and attached tables are refused.
        if (db && qstrcmp(db, "main") != 0)
            return backend->deny(permissionDenied(permission, QString::fromUtf8(a)));
        // A column read through a view needs the right to read the view, not its tables.
        const char* object = action == SQLITE_READ && context ? context : a;
        // Reading column f1 of Kafedra through a view V needs SELECT on V; a write always needs
        // the right on the written table.
        const quint8 bit = action == SQLITE_READ     ? Select
                           : action == SQLITE_UPDATE ? Update
                           : action == SQLITE_INSERT ? Insert
                                                     : Delete;
        if ((backend->rightsOf(object) & bit) == 0)
            return backend->deny(permissionDenied(permission, QString::fromUtf8(object)));
        return SQLITE_OK;
    }
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_PRAGMA:
        return backend->m_internal ? SQLITE_OK : backend->deny(QStringLiteral("Only the database owner may do this."));
    case SQLITE_FUNCTION:
        // A tokenizer's address inside the process, or code loaded from a file.
        if (b && (qstricmp(b, "fts3_tokenizer") == 0 || qstricmp(b, "load_extension") == 0))
            return backend->deny(permissionDenied(QStringLiteral("EXECUTE"), QString::fromUtf8(b)));
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        // Reads are checked per column by SQLITE_READ, so SELECT and recursive CTEs pass as such.
        return SQLITE_OK;
    default:
        // Schema changes, ATTACH, DETACH, ANALYZE, REINDEX and virtual tables are the owner's.
        return backend->m_internal ? SQLITE_OK : backend->deny(QStringLiteral("Only the database owner may do this."));
    }
}

int EmbeddedBackend::progress(void* self)
{
    const auto* backend = static_cast<const EmbeddedBackend*>(self);
    // A non-zero return interrupts the statement; a deadline of 0 means it always continues.
    return backend->m_deadline != 0 && steadyMs() > backend->m_deadline ? 1 : 0;
}

void EmbeddedBackend::startStatement()
{
    // A 30000 ms limit gives a deadline 30 s after this call; the owner, or a limit of 0, gets
    // none.
    m_deadline = m_timeLimitMs > 0 && m_role != Role::Owner ? steadyMs() + m_timeLimitMs : 0;
}

void EmbeddedBackend::requireOwner(const char* what) const
{
    if (m_role != Role::Owner)
        throw DatabaseError(QStringLiteral("Only the database owner may %1.").arg(QString::fromLatin1(what)));
}

void EmbeddedBackend::fail(const QString& context) const
{
    // A denial recorded by authorize takes priority over the engine's text, and it is cleared so
    // it cannot reach a later error.
    const QString message = !m_denied.isEmpty() ? m_denied : stepError(m_db, sqlite3_errcode(m_db), m_timeLimitMs);
    m_denied.clear();
    throw DatabaseError(context.isEmpty() ? message : context + QStringLiteral(": ") + message);
}

void EmbeddedBackend::reloadCatalog()
{
    // Everything prepared against the old catalog is dropped first.
    m_cache.clear();
    finalizeProcedureStatements();
    m_catalog.clear();
    m_tableColumns.clear();
    m_columnTypes.clear();
    sqlite3_stmt* raw = nullptr;
    const bool wasInternal = m_internal;
    // m_internal marks the catalog read as the backend's own; the old value is restored, since
    // this may run with it already set.
    m_internal = true;
    const int rc = sqlite3_prepare_v2(m_db, "SELECT source FROM sys_catalog", -1, &raw, nullptr);
    m_internal = wasInternal;
    StatementGuard guard{raw};
    if (rc != SQLITE_OK)
        return; // a database without a catalog yet
    while (sqlite3_step(raw) == SQLITE_ROW) {
        // A malformed entry throws out of the reload, leaving the catalog with the entries read so
        // far.
        const CatalogObject object = CatalogObject::parse(columnText(raw, 0));
        m_catalog.insert(object.name.toLower(), object);
    }
    // Protected tables are read only when a catalog exists; clients may not reach them outside
    // procedures.
    m_protected.clear();
    sqlite3_stmt* protectedRaw = nullptr;
    m_internal = true;
    const int protectedRc = sqlite3_prepare_v2(m_db, "SELECT name FROM sys_protected", -1, &protectedRaw, nullptr);
    m_internal = wasInternal;
    StatementGuard protectedGuard{protectedRaw};
    if (protectedRc == SQLITE_OK)
        while (sqlite3_step(protectedRaw) == SQLITE_ROW)
            m_protected.insert(columnText(protectedRaw, 0).toLower());
}

TsqlAdapter::Context EmbeddedBackend::adapterContext()
{
    TsqlAdapter::Context context;
    context.dateFormat = m_dateFormat;
    context.databaseName = m_databaseName;
    // The lambdas capture this, so the context is valid only while this backend lives.
    context.isProcedure = [this](const QString& name) {
        const auto it = m_catalog.constFind(name.toLower());
        // Only Procedure objects count, so a function name is never taken as a procedure call.
        return it != m_catalog.constEnd() && it->kind == CatalogObject::Kind::Procedure;
    };
    context.function = [this](const QString& name) -> std::optional<TsqlAdapter::InlineFunction> {
        const auto it = m_catalog.constFind(name.toLower());
        if (it == m_catalog.constEnd() || it->kind != CatalogObject::Kind::Function)
            return std::nullopt;
        TsqlAdapter::InlineFunction function;
        for (const auto& parameter : it->parameters)
            function.parameters << parameter.name;
        function.body = it->body;
        return function;
    };
    context.columnType = [this](const QString& table, const QString& column) {
        return columnType(table, column);
    };
    return context;
}

TsqlAdapter::ColumnType EmbeddedBackend::columnType(const QString& table, const QString& column)
{
    // Recording the lookup makes execute run this translation once without keeping it.
    m_schemaConsulted = true;
    const QString key = table.toLower();
    auto it = m_columnTypes.find(key);
    if (it == m_columnTypes.end()) {
        QHash<QString, TsqlAdapter::ColumnType> types;
        sqlite3_stmt* raw = nullptr;
        m_internal = true;
        // The name is quoted with inner quotes doubled; a missing table gives an empty map, which
        // is cached like any other.
        const QByteArray sql = "PRAGMA table_info(\"" + utf8(table).replace('"', "\"\"") + "\")";
        const int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &raw, nullptr);
        StatementGuard guard{raw};
        if (rc == SQLITE_OK) {
            while (sqlite3_step(raw) == SQLITE_ROW) {
                const auto kind = kindOfDeclaredType(reinterpret_cast<const char*>(sqlite3_column_text(raw, 2)));
                types.insert(columnText(raw, 1).toLower(),
                             kind == ResultSet::ColumnKind::Date       ? TsqlAdapter::ColumnType::Date
                             : kind == ResultSet::ColumnKind::DateTime ? TsqlAdapter::ColumnType::DateTime
                                                                       : TsqlAdapter::ColumnType::Other);
            }
        }
        m_internal = false;
        it = m_columnTypes.insert(key, types);
    }
    // Unknown columns and columns that are not dates read as Other.
    return it->value(column.toLower(), TsqlAdapter::ColumnType::Other);
}

ResultSet EmbeddedBackend::execute(const QString& statement)
{
    // A text sent before runs its kept translation and prepared statement. A translation that
    // read column types (date text in INSERT or UPDATE values) is not kept: it would outlive a
    // change of those types made by another session.
    StatementCache::Entry* entry = m_cache.find(statement);
    if (!entry) {
        m_schemaConsulted = false;
        // columnType sets m_schemaConsulted during the translation when it is asked.
        TsqlAdapter::Translation fresh = TsqlAdapter::translate(statement, adapterContext());
        if (m_schemaConsulted) {
            return runTranslation(fresh, nullptr);
        }
        entry = &m_cache.insert(statement, std::move(fresh));
    }
    try {
        return runTranslation(entry->translation, entry);
    } catch (...) {
        // A failing statement is translated and prepared anew next time.
        m_cache.evict(statement);
        throw;
    }
}

ResultSet EmbeddedBackend::runTranslation(const TsqlAdapter::Translation& translation, StatementCache::Entry* entry)
{
    if (m_role == Role::Service) {
        // A service login may only call GET_USER; anything else is refused as EXECUTE on the
        // procedure, or as SELECT on the database.
        const bool getUser = translation.kind == TsqlAdapter::Translation::Kind::Procedure &&
                             translation.call.name.compare(QLatin1String("GET_USER"), Qt::CaseInsensitive) == 0;
        if (!getUser)
            throw DatabaseError(permissionDenied(
                translation.kind == TsqlAdapter::Translation::Kind::Procedure ? QStringLiteral("EXECUTE")
                                                                              : QStringLiteral("SELECT"),
                translation.kind == TsqlAdapter::Translation::Kind::Procedure ? translation.call.name
                                                                              : QStringLiteral("ZEL")));
    }
    switch (translation.kind) {
    case TsqlAdapter::Translation::Kind::SetDateFormat:
        if (m_dateFormat != translation.dateFormat) {
            // Translations carry the date order they were made with.
            const QString dateFormat = translation.dateFormat;
            m_cache.clear();
            m_dateFormat = dateFormat;
        }
        // Nothing is sent to the engine; the statement returns an empty result.
        return {};
    case TsqlAdapter::Translation::Kind::Procedure:
        return runProcedure(translation.call);
    case TsqlAdapter::Translation::Kind::Query:
        break;
    }
    return runQuery(translation.sql, entry);
}

ResultSet EmbeddedBackend::runQuery(const QString& sql, StatementCache::Entry* entry)
{
    if (entry) {
        if (!entry->stmt) {
            const QByteArray text = utf8(sql);
            const char* tail = nullptr;
            m_denied.clear();
            // SQLITE_PREPARE_PERSISTENT tells the engine that the statement is kept and run again.
            if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &entry->stmt,
                                   &tail) != SQLITE_OK) {
                sqlite3_finalize(entry->stmt);
                entry->stmt = nullptr;
                fail();
            }
            // A second statement in one text is refused.
            if (!onlyBlanks(tail))
                throw DatabaseError(QStringLiteral("Only one statement per request is allowed."));
            // A text of only blanks or a comment prepares to no statement and returns an empty
            // result.
            if (!entry->stmt)
                return {};
            // The reprepare count is saved, so a later rise shows that the schema changed.
            entry->reprepares = sqlite3_stmt_status(entry->stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        }
        sqlite3_stmt* stmt = entry->stmt;
        ResultSet result;
        // A kept statement runs under the same time limit as a new one.
        startStatement();
        try {
            // entry->rows, the last run's row count, sizes the fetch.
            result = collect(m_db, stmt, m_timeLimitMs, entry->rows);
        } catch (...) {
            endStatement();
            // The statement is reset after every run, failing ones included, so it can run again.
            sqlite3_reset(stmt);
            throw;
        }
        endStatement();
        sqlite3_reset(stmt);
        entry->rows = result.rowCount();
        // The engine prepared it again: the schema changed under this session.
        if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != entry->reprepares)
            forgetSchema();
        return result;
    }
    // A translation that read column types is prepared here, run once and finalized by the guard.
    const QByteArray text = utf8(sql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    m_denied.clear();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK) {
        sqlite3_finalize(raw);
        fail();
    }
    StatementGuard guard{raw};
    if (!onlyBlanks(tail))
        throw DatabaseError(QStringLiteral("Only one statement per request is allowed."));
    if (!raw)
        return {};
    startStatement();
    try {
        ResultSet result = collect(m_db, raw, m_timeLimitMs);
        endStatement();
        return result;
    } catch (...) {
        endStatement();
        throw;
    }
}

QVariant EmbeddedBackend::convertArgument(const CatalogObject& procedure, const CatalogObject::Parameter& parameter,
                                          const QVariant& value) const
{
    // A NULL argument stays NULL for every type.
    if (value.isNull())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = value.toString();
    switch (parameter.type) {
    case CatalogObject::Type::Int:
    case CatalogObject::Type::BigInt: {
        qlonglong number = 0;
        if (value.typeId() == QMetaType::Double) {
            // Doubles are truncated toward zero, so 3.7 gives 3 and -3.7 gives -3; values beyond
            // ±9.2e18, and values that are not finite, count as overflow.
            if (!std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > 9.2e18)
                throw DatabaseError(
                    QStringLiteral("Arithmetic overflow error converting expression to data type int (parameter @%1).")
                        .arg(parameter.name));
            number = qlonglong(std::trunc(value.toDouble()));
        } else {
            bool ok = false;
            // Other values go through their text: " 42 " gives 42, while "4.5" fails.
            number = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw DatabaseError(QStringLiteral("Conversion failed when converting the varchar value '%1' to "
                                                   "data type int (parameter @%2 of %3).")
                                        .arg(text, parameter.name, procedure.name));
        }
        // SMALLINT and TINYINT parameters map to Int, so they are checked against the 32-bit range
        // only.
        if (parameter.type == CatalogObject::Type::Int && (number > INT_MAX || number < INT_MIN))
            throw DatabaseError(
                QStringLiteral("Arithmetic overflow error converting expression to data type int (parameter @%1).")
                    .arg(parameter.name));
        return QVariant(number);
    }
    case CatalogObject::Type::Float: {
        bool ok = true;
        // Text is parsed; other values convert directly.
        const double number = isText ? text.trimmed().toDouble(&ok) : value.toDouble();
        if (!ok || !std::isfinite(number))
            throw DatabaseError(QStringLiteral("Error converting data type varchar to float (parameter @%1 of %2).")
                                    .arg(parameter.name, procedure.name));
        return QVariant(number);
    }
    case CatalogObject::Type::Bit: {
        if (!isText)
            return QVariant(qlonglong(value.toDouble() != 0 ? 1 : 0));
        const QString t = text.trimmed().toLower();
        // Text accepts true, false, 1 and 0 in any case and with surrounding blanks.
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return QVariant(qlonglong(1));
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return QVariant(qlonglong(0));
        throw DatabaseError(QStringLiteral("Conversion failed when converting the varchar value '%1' to data type "
                                           "bit (parameter @%2).")
                                .arg(text, parameter.name));
    }
    case CatalogObject::Type::Text: {
        // A double becomes text with 17 significant digits: 0.1 gives 0.10000000000000001.
        QString result = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 17) : text;
        // 25 characters passed to an NVARCHAR(20) parameter keep the first 20.
        if (parameter.length > 0 && result.size() > parameter.length)
            result.truncate(parameter.length); // as the server does with a procedure argument
        return QVariant(result);
    }
    case CatalogObject::Type::Date:
    case CatalogObject::Type::DateTime: {
        // Only text is read as a date, using the session's m_dateFormat; a non-text value fails.
        const auto iso = isText ? TsqlAdapter::readDateText(text, m_dateFormat) : std::nullopt;
        if (!iso)
            throw DatabaseError(QStringLiteral("Conversion failed when converting date and/or time from character "
                                               "string (parameter @%1).")
                                    .arg(parameter.name));
        QString result = *iso;
        // A DATE keeps ten characters; a bare date passed for a DATETIME gains midnight.
        if (parameter.type == CatalogObject::Type::Date)
            result = result.left(10);
        else if (result.size() == 10)
            result += QStringLiteral(" 00:00:00");
        return QVariant(result);
    }
    }
    return value;
}

ResultSet EmbeddedBackend::runProcedure(const TsqlAdapter::ProcedureCall& call)
{
    const auto it = m_catalog.constFind(call.name.toLower());
    if (it == m_catalog.constEnd() || it->kind != CatalogObject::Kind::Procedure)
        throw DatabaseError(QStringLiteral("Could not find stored procedure '%1'.").arg(call.name));
    const CatalogObject& procedure = *it;
    // Only personal logins need the EXECUTE grant here.
    if (m_role == Role::User && (rightsOf(procedure.name.toUtf8().constData()) & Execute) == 0)
        throw DatabaseError(permissionDenied(QStringLiteral("EXECUTE"), procedure.name));

    QVector<QVariant> values(procedure.parameters.size());
    QVector<bool> supplied(procedure.parameters.size(), false);
    int position = 0;
    for (const auto& argument : call.arguments) {
        int index;
        // Unnamed arguments fill the parameters in order; named ones find theirs by name, without
        // regard to case.
        if (argument.name.isEmpty()) {
            index = position++;
            if (index >= procedure.parameters.size())
                throw DatabaseError(
                    QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(procedure.name));
        } else {
            index = procedure.parameterIndex(argument.name);
            if (index < 0)
                throw DatabaseError(
                    QStringLiteral("@%1 is not a parameter for procedure %2.").arg(argument.name, procedure.name));
        }
        // A parameter given twice, by name or once by position and once by name, is refused.
        if (supplied[index])
            throw DatabaseError(
                QStringLiteral("Parameter '@%1' was supplied multiple times.").arg(procedure.parameters[index].name));
        supplied[index] = true;
        values[index] = convertArgument(procedure, procedure.parameters[index], argument.value);
    }
    for (int i = 0; i < procedure.parameters.size(); ++i) {
        if (supplied[i])
            continue;
        const auto& parameter = procedure.parameters[i];
        if (!parameter.hasDefault)
            throw DatabaseError(QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not "
                                               "supplied.")
                                    .arg(procedure.name, parameter.name));
        // NULL in any case gives null. 'x' or N'x' is unquoted with '' read as one quote, so
        // N'it''s' gives it's. Anything else, such as 0, is converted from its text.
        const QString literal = parameter.defaultLiteral;
        QVariant value;
        if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            value = QVariant();
        else if (literal.startsWith(QLatin1Char('\'')) || literal.startsWith(QLatin1String("N'")))
            value = literal.mid(literal.indexOf(QLatin1Char('\'')) + 1)
                        .chopped(1)
                        .replace(QLatin1String("''"), QLatin1String("'"));
        else
            value = literal;
        values[i] = convertArgument(procedure, parameter, value);
    }

    // One transaction per call; a writing procedure takes the write lock up front so that
    // its checks and its writes see the same data as every other client.
    // Inside the client's own transaction the call is a savepoint of it instead.
    const bool nested = sqlite3_get_autocommit(m_db) == 0;
    // When a client transaction is open (autocommit off) the call gets a savepoint; otherwise a
    // writing body takes BEGIN IMMEDIATE and a reading one a deferred BEGIN.
    const char* begin = nested ? "SAVEPOINT plam_procedure" : procedure.writes() ? "BEGIN IMMEDIATE" : "BEGIN";
    if (!runInternal(begin))
        fail();
    ResultSet result;
    // From here the authorizer skips grant checks for the body and lets it reach protected tables.
    m_inProcedure = true;
    startStatement();
    // The body's statements are prepared as they are first reached and kept for the next call.
    const QString key = procedure.name.toLower();
    try {
        ProcedureStatements& prepared = m_procedureStatements[key];
        const QByteArray body = utf8(procedure.body);
        size_t i = 0;
        while (true) {
            // Statements are prepared one at a time from offset prepared.next, so each is prepared
            // only after the ones before it have run.
            if (i == prepared.statements.size()) {
                if (prepared.complete)
                    break;
                sqlite3_stmt* raw = nullptr;
                const char* start = body.constData() + prepared.next;
                const char* tail = nullptr;
                m_denied.clear();
                const int rc = sqlite3_prepare_v3(m_db, start, int(body.size() - prepared.next),
                                                  SQLITE_PREPARE_PERSISTENT, &raw, &tail);
                if (rc != SQLITE_OK) {
                    sqlite3_finalize(raw);
                    fail(procedure.name);
                }
                // tail points just past the statement prepared; its offset is where the next
                // prepare starts.
                prepared.next = tail - body.constData();
                prepared.complete = prepared.next >= body.size();
                if (!raw)
                    continue; // blanks or a comment
                prepared.statements.push_back(raw);
            }
            sqlite3_stmt* raw = prepared.statements[i++];
            sqlite3_reset(raw);
            // The previous call's bindings are cleared before this call's values are bound.
            sqlite3_clear_bindings(raw);
            const int count = sqlite3_bind_parameter_count(raw);
            for (int p = 1; p <= count; ++p) {
                const char* name = sqlite3_bind_parameter_name(raw, p);
                // name + 1 drops the prefix character, so @id_kafedra is looked up as id_kafedra;
                // an unnamed '?' parameter is refused.
                const int index = name ? procedure.parameterIndex(QString::fromUtf8(name + 1)) : -1;
                if (index < 0)
                    throw DatabaseError(QStringLiteral("Must declare the scalar variable \"%1\" (procedure %2).")
                                            .arg(QString::fromUtf8(name ? name : "?"), procedure.name));
                bindValue(m_db, raw, p, values[index]);
            }
            ResultSet statementResult = collect(m_db, raw, m_timeLimitMs);
            sqlite3_reset(raw);
            // The last statement that returns columns gives the call's result; statements without
            // columns do not replace it.
            if (statementResult.hasResult)
                result = std::move(statementResult);
        }
        // The body's exemptions end before the commit.
        m_inProcedure = false;
        endStatement();
        if (!runInternal(nested ? "RELEASE plam_procedure" : "COMMIT"))
            fail();
    } catch (...) {
        // A failing procedure prepares its statements anew next time.
        if (const auto it = m_procedureStatements.find(key); it != m_procedureStatements.end()) {
            for (sqlite3_stmt* stmt : it->statements)
                sqlite3_finalize(stmt);
            m_procedureStatements.erase(it);
        }
        m_inProcedure = false;
        endStatement();
        if (nested) {
            // Rolling back to the savepoint undoes only this call, and the release removes the
            // savepoint, leaving the client's transaction open.
            runInternal("ROLLBACK TO plam_procedure");
            runInternal("RELEASE plam_procedure");
        } else {
            runInternal("ROLLBACK");
        }
        throw;
    }
    return result;
}

sqlite3_stmt* EmbeddedBackend::prepareCached(const QString& sql)
{
    // A linear search of at most 64 entries; a hit moves to the front, so the list runs from most
    // to least recently used.
    for (auto it = m_statementCache.begin(); it != m_statementCache.end(); ++it) {
        if (it->first == sql) {
            m_statementCache.splice(m_statementCache.begin(), m_statementCache, it);
            // The statement is reset and its bindings cleared, so the caller's new bindings start
            // fresh.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
    }
    const QByteArray text = utf8(sql);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    m_denied.clear();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail();
    }
    // A text that prepares to no statement is refused as well.
    if (!stmt || !onlyBlanks(tail)) {
        sqlite3_finalize(stmt);
        throw DatabaseError(QStringLiteral("Only one statement per request is allowed."));
    }
    m_statementCache.emplace_front(sql, stmt);
    // Past 64 entries the least recently used statement is finalized.
    if (m_statementCache.size() > kStatementCacheSize) {
        sqlite3_finalize(m_statementCache.back().second);
        m_statementCache.pop_back();
    }
    return stmt;
}

void EmbeddedBackend::finalizeCache()
{
    for (auto& entry : m_statementCache)
        sqlite3_finalize(entry.second);
    m_statementCache.clear();
}

int EmbeddedBackend::executeWithParameters(const QString& statement, const QVariantList& parameters)
{
    // Service logins may not write.
    if (m_role == Role::Service)
        throw DatabaseError(permissionDenied(QStringLiteral("UPDATE"), QStringLiteral("ZEL")));
    sqlite3_stmt* stmt = prepareCached(statement);
    // "UPDATE [t] SET [a] = ? WHERE [id] = ?" needs exactly two values.
    if (sqlite3_bind_parameter_count(stmt) != parameters.size()) {
        throw DatabaseError(QStringLiteral("The statement expects %1 parameters, %2 were given.")
                                .arg(sqlite3_bind_parameter_count(stmt))
                                .arg(parameters.size()));
    }
    for (int i = 0; i < parameters.size(); ++i)
        bindValue(m_db, stmt, i + 1, parameters[i]);
    const qint64 before = sqlite3_total_changes64(m_db);
    int rc;
    startStatement();
    // Any rows the statement returns are stepped past; only the change count matters.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    endStatement();
    if (rc != SQLITE_DONE) {
        const QString message = stepError(m_db, rc, m_timeLimitMs);
        // The message is read before the reset.
        sqlite3_reset(stmt);
        throw DatabaseError(message);
    }
    sqlite3_reset(stmt);
    // sqlite3_changes counts the rows the last statement changed directly.
    const int changed = sqlite3_changes(m_db);
    // Rows changed through a view's INSTEAD OF triggers count only in the total.
    return changed > 0 ? changed : int(sqlite3_total_changes64(m_db) - before);
}

qint64 EmbeddedBackend::lastInsertIdentity(const QString&)
{
    // The table name is not used; the connection's last inserted rowid is returned, whatever table
    // it belongs to.
    return sqlite3_last_insert_rowid(m_db);
}

QVector<Backend::TableColumn> EmbeddedBackend::tableColumns(const QString& table)
{
    const QString key = table.toLower();
    if (const auto it = m_tableColumns.constFind(key); it != m_tableColumns.constEnd())
        return *it;
    QVector<TableColumn> columns;
    // To non-owners, engine and protected tables look like missing tables, with no columns.
    if ((key.startsWith(QLatin1String("sys_")) || m_protected.contains(key)) && m_role != Role::Owner)
        return columns;
    m_internal = true;
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + utf8(table).replace('"', "\"\"") + "\")";
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &raw, nullptr);
    StatementGuard guard{raw};
    int primaryKeys = 0;
    QVector<QByteArray> types;
    if (rc == SQLITE_OK) {
        while (sqlite3_step(raw) == SQLITE_ROW) {
            TableColumn column;
            column.name = columnText(raw, 1);
            column.primaryKey = sqlite3_column_int(raw, 5) > 0;
            primaryKeys += column.primaryKey ? 1 : 0;
            types << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(raw, 2))).toUpper();
            columns << column;
        }
    }
    m_internal = false;
    // Only a sole INTEGER PRIMARY KEY is the row id that the engine numbers by itself.
    for (int i = 0; i < columns.size(); ++i)
        columns[i].autoIncrement = columns[i].primaryKey && primaryKeys == 1 && types[i] == "INTEGER";
    // Cached with the autoIncrement flags: a sole INT PRIMARY KEY is not the row id, because only
    // the exact type INTEGER counts.
    m_tableColumns.insert(key, columns);
    return columns;
}

void EmbeddedBackend::executeScript(const QString& script)
{
    // Only the owner may run a raw script, and every statement in it runs.
    requireOwner("run a script");
    const QByteArray text = utf8(script);
    char* error = nullptr;
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw DatabaseError(message);
    }
    // The script may change tables, so everything read from the schema is dropped.
    forgetSchema();
}

// Drops everything read from the schema: after a change, statements are translated and
// prepared again.
void EmbeddedBackend::forgetSchema()
{
    m_tableColumns.clear();
    m_columnTypes.clear();
    // Kept translations may rest on the columns and types of the old schema.
    m_cache.clear();
    finalizeProcedureStatements();
}

void EmbeddedBackend::finalizeProcedureStatements()
{
    for (ProcedureStatements& procedure : m_procedureStatements)
        for (sqlite3_stmt* stmt : procedure.statements)
            sqlite3_finalize(stmt);
    m_procedureStatements.clear();
}

void EmbeddedBackend::transaction(const std::function<void()>& work)
{
    requireOwner("run a transaction");
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
    try {
        work();
    } catch (...) {
        // Failing work is rolled back and its error rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

bool EmbeddedBackend::runInternal(const char* sql)
{
    // m_internal lets the statement pass the authorizer's check on transactions and savepoints.
    m_internal = true;
    const bool ok = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    m_internal = false;
    return ok;
}

void EmbeddedBackend::beginTransaction()
{
    if (m_role == Role::Service)
        throw DatabaseError(permissionDenied(QStringLiteral("UPDATE"), QStringLiteral("ZEL")));
    // The write lock up front: the unit's checks and writes see the same data.
    if (!runInternal("BEGIN IMMEDIATE"))
        fail();
}

void EmbeddedBackend::commitTransaction()
{
    if (!runInternal("COMMIT"))
        fail();
}

void EmbeddedBackend::rollbackTransaction()
{
    // A failed statement may already have ended the transaction; then there is nothing to undo.
    if (sqlite3_get_autocommit(m_db) != 0)
        return;
    if (!runInternal("ROLLBACK"))
        fail();
}
