/*
 * Runs SQL through the ODBC C API for OdbcBackend: it picks a driver, builds the connection string
 * and connects, then executes plain or parameterised statements and reads table metadata through
 * catalog functions. Each operation builds an Odbc value that fixes whether text goes through the
 * narrow (UTF-8) or wide (UTF-16) API functions and that masks the password in error text. A
 * Statement owns one statement handle for one operation and frees it on scope exit. Parameterised
 * inserts store the new identity in member state for lastInsertIdentity. Transactions work by
 * switching autocommit off and back on.
 */
#include "data/odbc/odbc_backend.h"

#include "data/connection_parameters.h"
#include "data/database_error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <vector>

// The wide calls get QString's UTF-16 buffer through reinterpret_cast, which only works when
// SQLWCHAR is two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR must be UTF-16");

namespace {

// Looked up among the drivers registered with the driver manager.
const QString freeTdsName = QStringLiteral("FreeTDS");
// Used as DRIVER directly when no driver is registered under freeTdsName.
const QString freeTdsLibrary = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");

// Characters read per SQLGetData call for long text and binary values.
constexpr SQLLEN chunkCharacters = 4096;
// Longest nvarchar / varbinary parameter before the driver must send it as a long value.
constexpr SQLULEN longTextThreshold = 4000;
// Counted in bytes, whereas longTextThreshold counts UTF-16 characters.
constexpr SQLULEN longBinaryThreshold = 8000;

// Null-terminated UTF-16 copy of a string for the ODBC wide-character calls.
std::vector<SQLWCHAR> toWide(const QString& text)
{
    // The extra zero-initialised element is the terminator that SQL_NTS relies on.
    std::vector<SQLWCHAR> wide(size_t(text.size()) + 1, 0);
    std::copy_n(reinterpret_cast<const SQLWCHAR*>(text.utf16()), text.size(), wide.begin());
    return wide;
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    // length counts UTF-16 code units, not bytes.
    return QString(reinterpret_cast<const QChar*>(text), length);
}

// A string on its way into the driver manager: UTF-16 for the wide functions, UTF-8 for the narrow.
class ApiText
{
public:
    // Only the buffer matching narrow is filled, so callers must pick the accessor with the same
    // flag and keep the object alive for the whole API call.
    ApiText(const QString& text, bool narrow)
    {
        if (narrow)
            m_utf8 = text.toUtf8();
        else
            m_wide = toWide(text);
    }
    SQLWCHAR* wide() { return m_wide.data(); }
    // QByteArray keeps a terminating '\0', so SQL_NTS can be passed with this pointer.
    SQLCHAR* narrow() { return reinterpret_cast<SQLCHAR*>(m_utf8.data()); }

private:
    std::vector<SQLWCHAR> m_wide;
    QByteArray m_utf8;
};

QString braced(QString value)
{
    // Doubles every '}' so the value cannot close the braces early, e.g. "a}b" becomes "{a}}b}".
    return QLatin1Char('{') + value.replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

bool isFreeTds(const QString& driver)
{
    // Matches any name or path containing "tds", including freeTdsLibrary.
    return driver.contains(QLatin1String("tds"), Qt::CaseInsensitive);
}

bool isSqliteDriver(const QString& driver)
{
    return driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

bool succeeded(SQLRETURN code)
{
    // SQL_SUCCESS_WITH_INFO counts as success; its warnings are not read.
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

// The leading "[vendor][component]" tags of a diagnostic; the server's own text follows them.
QString withoutVendorTags(const QString& message)
{
    // E.g. "[unixODBC][FreeTDS][SQL Server]Login failed" yields "Login failed"; a '[' without a
    // matching ']' stops the stripping and is kept.
    qsizetype start = 0;
    while (start < message.size() && message[start] == QLatin1Char('[')) {
        const qsizetype end = message.indexOf(QLatin1Char(']'), start);
        if (end < 0)
            break;
        start = end + 1;
    }
    return message.mid(start).trimmed();
}

// One diagnostic record's message; nothing when there is no such record.
std::optional<QString> diagnosticMessage(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, bool narrow)
{
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (narrow) {
        SQLCHAR state[6] = {};
        QByteArray text(1024, '\0');
        SQLRETURN code = SQLGetDiagRec(handleType, handle, record, state, &native,
                                       reinterpret_cast<SQLCHAR*>(text.data()), SQLSMALLINT(text.size()), &length);
        // A message that did not fit reports its full length; the buffer grows to that plus a
        // terminator and the same record is read again. Narrow lengths count bytes, wide ones
        // characters.
        if (code == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(qsizetype(length) + 1);
            code = SQLGetDiagRec(handleType, handle, record, state, &native, reinterpret_cast<SQLCHAR*>(text.data()),
                                 SQLSMALLINT(text.size()), &length);
        }
        if (!succeeded(code))
            return std::nullopt;
        const QString message =
            withoutVendorTags(QString::fromUtf8(text.constData(), std::min<qsizetype>(length, text.size() - 1)));
        // When the message held nothing but vendor tags, the five-character SQLSTATE stands in for
        // it.
        return message.isEmpty() ? QStringLiteral("SQLSTATE ") + QString::fromLatin1(reinterpret_cast<char*>(state))
                                 : message;
    }
    SQLWCHAR state[6] = {};
    std::vector<SQLWCHAR> text(1024);
    SQLRETURN code =
        SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    if (code == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
        text.resize(size_t(length) + 1);
        code =
            SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    }
    if (!succeeded(code))
        return std::nullopt;
    const QString message =
        withoutVendorTags(fromWide(text.data(), std::min<qsizetype>(length, qsizetype(text.size()) - 1)));
    // state holds five characters and a terminator.
    return message.isEmpty() ? QStringLiteral("SQLSTATE ") + fromWide(state, 5) : message;
}

// What every call on one connection shares: which functions carry text (wide or narrow), and the
// password to keep out of the messages of DatabaseError.
class Odbc
{
public:
    // Keeps only a reference to the password, so the string passed in must outlive this object;
    // OdbcBackend passes its m_password member.
    Odbc(const QString& password, bool narrow) : m_password(password), m_narrow(narrow) {}

    bool narrow() const { return m_narrow; }

    // Every diagnostic record of a failed call, joined by line breaks, the password blanked out
    // (as given and as escaped into the connection string).
    [[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle) const
    {
        QStringList messages;
        // Records are numbered from 1; the loop ends at the first record that cannot be read.
        for (SQLSMALLINT record = 1;; ++record) {
            const std::optional<QString> message = diagnosticMessage(handleType, handle, record, m_narrow);
            if (!message)
                break;
            messages << *message;
        }
        if (messages.isEmpty())
            messages << QStringLiteral("The ODBC driver reported a failure without a message.");
        throw DatabaseError(scrubbed(messages.join(QLatin1Char('\n'))));
    }

    void check(SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle) const
    {
        if (!succeeded(code))
            raise(handleType, handle);
    }

    // The escaped form is replaced first, so a password of "}" written as "}}" becomes one "***"
    // instead of two.
    QString scrubbed(QString text) const
    {
        if (m_password.isEmpty())
            return text;
        const QString hidden = QStringLiteral("***");
        QString escaped = m_password;
        escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
        text.replace(escaped, hidden);
        text.replace(m_password, hidden);
        return text;
    }

private:
    const QString& m_password;
    bool m_narrow;
};

// A statement handle, freed (and so its cursor closed) when it goes out of scope.
class Statement
{
public:
    // A failed allocation leaves its diagnostics on the connection handle, so they are read from
    // there. When this throws, the destructor does not run and nothing is freed.
    Statement(SQLHDBC connection, const Odbc& odbc) : m_odbc(odbc)
    {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_handle)))
            odbc.raise(SQL_HANDLE_DBC, connection);
    }
    ~Statement()
    {
        // SQL_CLOSE discards any pending results before the handle is released.
        SQLFreeStmt(m_handle, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT handle() const { return m_handle; }
    const Odbc& odbc() const { return m_odbc; }
    void check(SQLRETURN code) const { m_odbc.check(code, SQL_HANDLE_STMT, m_handle); }

    // Returns the raw code so callers can accept SQL_NO_DATA before checking it.
    SQLRETURN executeDirect(const QString& text) const
    {
        ApiText api(text, m_odbc.narrow());
        return m_odbc.narrow() ? SQLExecDirect(m_handle, api.narrow(), SQL_NTS)
                               : SQLExecDirectW(m_handle, api.wide(), SQL_NTS);
    }

    void prepare(const QString& text) const
    {
        ApiText api(text, m_odbc.narrow());
        check(m_odbc.narrow() ? SQLPrepare(m_handle, api.narrow(), SQL_NTS)
                              : SQLPrepareW(m_handle, api.wide(), SQL_NTS));
    }

    SQLSMALLINT columnCount() const
    {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(m_handle, &count));
        return count;
    }

    // Advances to the next result of a batch; false when there is none.
    bool moreResults() const
    {
        // SQL_NO_DATA means the batch has no further results, which is not an error.
        const SQLRETURN code = SQLMoreResults(m_handle);
        if (code == SQL_NO_DATA)
            return false;
        check(code);
        return true;
    }

    bool fetch() const
    {
        const SQLRETURN code = SQLFetch(m_handle);
        // SQL_NO_DATA marks the end of the rows.
        if (code == SQL_NO_DATA)
            return false;
        check(code);
        return true;
    }

    // Reads a fixed-size value; false for NULL.
    template <typename T> bool readFixed(SQLUSMALLINT column, SQLSMALLINT cType, T& value) const
    {
        SQLLEN indicator = 0;
        check(SQLGetData(m_handle, column, cType, &value, sizeof(T), &indicator));
        return indicator != SQL_NULL_DATA;
    }

    // Reads a character value of any length in chunks; a null QString for NULL.
    QString readText(SQLUSMALLINT column) const
    {
        // The driver always writes a terminator, so each truncated chunk yields exactly
        // chunkCharacters (4096) characters.
        std::vector<SQLWCHAR> buffer(size_t(chunkCharacters) + 1);
        const SQLLEN bufferBytes = SQLLEN(buffer.size() * sizeof(SQLWCHAR));
        // A non-null empty string keeps an empty value apart from NULL, which returns QString().
        QString text(QLatin1String("")); // empty, not null
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN code = SQLGetData(m_handle, column, SQL_C_WCHAR, buffer.data(), bufferBytes, &indicator);
            // SQL_NO_DATA on a later call means every chunk has been read.
            if (code == SQL_NO_DATA)
                break;
            check(code);
            if (indicator == SQL_NULL_DATA)
                return QString();
            // A truncated chunk fills the buffer less its terminator; the last one says its length.
            const bool truncated =
                code == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= bufferBytes);
            const qsizetype characters =
                truncated ? qsizetype(buffer.size()) - 1 : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
            text.append(reinterpret_cast<const QChar*>(buffer.data()), characters);
            if (!truncated)
                break;
        }
        return text;
    }

    // Reads a binary value of any length in chunks; nothing for NULL.
    std::optional<QByteArray> readBinary(SQLUSMALLINT column) const
    {
        // Binary data has no terminator, so a chunk fills all 8192 bytes.
        QByteArray chunk(chunkCharacters * 2, Qt::Uninitialized);
        QByteArray bytes("");
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN code =
                SQLGetData(m_handle, column, SQL_C_BINARY, chunk.data(), SQLLEN(chunk.size()), &indicator);
            if (code == SQL_NO_DATA)
                break;
            check(code);
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            const bool truncated =
                code == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > SQLLEN(chunk.size()));
            bytes.append(chunk.constData(), truncated ? chunk.size() : qsizetype(indicator));
            if (!truncated)
                break;
        }
        return bytes;
    }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    const Odbc& m_odbc;
};

// Keeps the driver's SQL type next to the kind derived from it.
struct ColumnDescription
{
    ResultSet::Column column;
    SQLSMALLINT sqlType = 0;
};

// DECIMAL and NUMERIC map to Float and so are read as double; GUIDs are read as text.
ResultSet::ColumnKind kindOfSqlType(SQLSMALLINT type)
{
    using Kind = ResultSet::ColumnKind;
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return Kind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return Kind::Float;
    case SQL_BIT:
        return Kind::Boolean;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
        return Kind::Text;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return Kind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return Kind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Kind::Binary;
    default:
        return Kind::Unknown; // read as text
    }
}

std::vector<ColumnDescription> describeColumns(const Statement& statement, SQLSMALLINT count)
{
    // One entry per result column; ODBC numbers columns from 1, so entry i - 1 describes column i.
    std::vector<ColumnDescription> columns(static_cast<size_t>(count));
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        QString name;
        if (statement.odbc().narrow()) {
            QByteArray buffer(256, '\0');
            // At most two tries: 256 units first, then the reported name length plus a terminator.
            for (int attempt = 0; attempt < 2; ++attempt) {
                statement.check(SQLDescribeCol(statement.handle(), i, reinterpret_cast<SQLCHAR*>(buffer.data()),
                                               SQLSMALLINT(buffer.size()), &nameLength, &type, &size, &digits,
                                               &nullable));
                if (nameLength < buffer.size())
                    break;
                buffer.resize(qsizetype(nameLength) + 1);
            }
            // The min cuts to the buffer when the second try was still too short.
            name = QString::fromUtf8(buffer.constData(), std::min<qsizetype>(nameLength, buffer.size() - 1));
        } else {
            std::vector<SQLWCHAR> buffer(256);
            for (int attempt = 0; attempt < 2; ++attempt) {
                statement.check(SQLDescribeColW(statement.handle(), i, buffer.data(), SQLSMALLINT(buffer.size()),
                                                &nameLength, &type, &size, &digits, &nullable));
                if (nameLength < SQLSMALLINT(buffer.size()))
                    break;
                buffer.resize(size_t(nameLength) + 1);
            }
            name = fromWide(buffer.data(), std::min<qsizetype>(nameLength, qsizetype(buffer.size()) - 1));
        }
        ColumnDescription& column = columns[i - 1];
        column.column.name = name;
        column.column.kind = kindOfSqlType(type);
        column.sqlType = type;
    }
    return columns;
}

QVariant readValue(const Statement& statement, SQLUSMALLINT column, ResultSet::ColumnKind kind)
{
    using Kind = ResultSet::ColumnKind;
    switch (kind) {
    case Kind::Integer: {
        qint64 value = 0;
        return statement.readFixed(column, SQL_C_SBIGINT, value) ? QVariant(qlonglong(value)) : nullOfKind(kind);
    }
    case Kind::Float: {
        double value = 0;
        return statement.readFixed(column, SQL_C_DOUBLE, value) ? QVariant(value) : nullOfKind(kind);
    }
    case Kind::Boolean: {
        unsigned char value = 0;
        return statement.readFixed(column, SQL_C_BIT, value) ? QVariant(value != 0) : nullOfKind(kind);
    }
    case Kind::Date: {
        SQL_DATE_STRUCT value = {};
        if (!statement.readFixed(column, SQL_C_TYPE_DATE, value))
            return nullOfKind(kind);
        return QVariant(QDate(value.year, value.month, value.day));
    }
    case Kind::DateTime: {
        SQL_TIMESTAMP_STRUCT value = {};
        if (!statement.readFixed(column, SQL_C_TYPE_TIMESTAMP, value))
            return nullOfKind(kind);
        return QVariant(QDateTime(QDate(value.year, value.month, value.day),
                                  QTime(value.hour, value.minute, value.second, int(value.fraction / 1000000))));
    }
    case Kind::Binary: {
        const std::optional<QByteArray> bytes = statement.readBinary(column);
        return bytes ? QVariant(*bytes) : nullOfKind(kind);
    }
    case Kind::Text:
    case Kind::Unknown:
        break;
    }
    // Text, Unknown and any kind not handled above are read as wide text.
    const QString text = statement.readText(column);
    return text.isNull() ? nullOfKind(kind) : QVariant(text);
}

// Fetches every row of the current result set.
ResultSet fetchAll(const Statement& statement, SQLSMALLINT columnCount)
{
    ResultSet result;
    // Marks a result set even when it has no rows.
    result.hasResult = true;
    const std::vector<ColumnDescription> columns = describeColumns(statement, columnCount);
    for (const ColumnDescription& column : columns) {
        result.columns << column.column;
        // One data column per result column, set up before any row is read.
        result.data << ValueColumn(column.column.kind);
    }
    // Columns are read in ascending order in each row, the order SQLGetData allows under every
    // driver.
    while (statement.fetch()) {
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columnCount); ++i)
            result.append(i - 1, readValue(statement, i, columns[i - 1].column.kind));
    }
    return result;
}

bool isInsert(const QString& statement)
{
    const QString text = statement.trimmed();
    static const QLatin1String keyword("insert");
    // "insert" must be the whole first word: "INSERT INTO" and "insert(" match, but
    // "inserted_rows" and text led by a comment do not.
    return text.startsWith(keyword, Qt::CaseInsensitive) &&
           (text.size() == keyword.size() || !(text[keyword.size()].isLetterOrNumber() || text[keyword.size()] == '_'));
}

// One bound parameter: its value storage must stay put until the statement has run.
struct Parameter
{
    // Each default describes a NULL text parameter; makeParameter overwrites them for other types.
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT decimalDigits = 0;
    SQLLEN indicator = 0;
    // Storage for each C type; only the member chosen by cType is bound.
    qint64 integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT timestamp = {};
    SQL_DATE_STRUCT date = {};
    std::vector<SQLWCHAR> text;
    QByteArray bytes;

    // The pointer is bound by address, so this Parameter must not move between SQLBindParameter
    // and SQLExecute.
    SQLPOINTER buffer()
    {
        switch (cType) {
        case SQL_C_SBIGINT:
            return &integer;
        case SQL_C_DOUBLE:
            return &real;
        case SQL_C_BIT:
            return &bit;
        case SQL_C_TYPE_TIMESTAMP:
            return &timestamp;
        case SQL_C_TYPE_DATE:
            return &date;
        case SQL_C_BINARY:
            return bytes.data();
        default:
            return text.data();
        }
    }
    // Fixed-size types report 0, since ODBC takes their size from the C type; text counts its
    // terminator.
    SQLLEN bufferLength() const
    {
        switch (cType) {
        case SQL_C_BINARY:
            return SQLLEN(bytes.size());
        case SQL_C_WCHAR:
            return SQLLEN(text.size() * sizeof(SQLWCHAR));
        default:
            return 0;
        }
    }
};

void setTimestampType(Parameter& parameter)
{
    parameter.cType = SQL_C_TYPE_TIMESTAMP;
    parameter.sqlType = SQL_TYPE_TIMESTAMP;
    parameter.columnSize = 23; // yyyy-mm-dd hh:mm:ss.fff
    // Three fraction digits send milliseconds.
    parameter.decimalDigits = 3;
}

// A date goes as a date, not as a time stamp at midnight: a driver may store the latter with its
// time, and then it no longer equals the same date.
void setDateType(Parameter& parameter)
{
    parameter.cType = SQL_C_TYPE_DATE;
    parameter.sqlType = SQL_TYPE_DATE;
    parameter.columnSize = 10; // yyyy-mm-dd
    parameter.decimalDigits = 0;
}

void setTimestamp(Parameter& parameter, const QDate& date, const QTime& time)
{
    parameter.timestamp.year = SQLSMALLINT(date.year());
    parameter.timestamp.month = SQLUSMALLINT(date.month());
    parameter.timestamp.day = SQLUSMALLINT(date.day());
    parameter.timestamp.hour = SQLUSMALLINT(time.hour());
    parameter.timestamp.minute = SQLUSMALLINT(time.minute());
    parameter.timestamp.second = SQLUSMALLINT(time.second());
    // Milliseconds to nanoseconds, e.g. 123 becomes 123000000.
    parameter.timestamp.fraction = SQLUINTEGER(time.msec()) * 1000000u;
}

// Chooses the C and SQL types of a parameter from the value's metatype; false for a type that
// has no ODBC counterpart here.
bool setType(Parameter& parameter, int typeId)
{
    switch (typeId) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Every integer type goes as signed 64-bit; 19 is the digit count of the largest qint64.
        parameter.cType = SQL_C_SBIGINT;
        parameter.sqlType = SQL_BIGINT;
        parameter.columnSize = 19;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        parameter.cType = SQL_C_DOUBLE;
        parameter.sqlType = SQL_DOUBLE;
        // 15 digits, the decimal precision a double keeps.
        parameter.columnSize = 15;
        return true;
    case QMetaType::Bool:
        parameter.cType = SQL_C_BIT;
        parameter.sqlType = SQL_BIT;
        parameter.columnSize = 1;
        return true;
    case QMetaType::QString:
        parameter.cType = SQL_C_WCHAR;
        parameter.sqlType = SQL_WVARCHAR;
        // 1 is a placeholder; makeParameter sets the real length for a non-null value.
        parameter.columnSize = 1;
        return true;
    case QMetaType::QDate:
        setDateType(parameter);
        return true;
    case QMetaType::QDateTime:
        setTimestampType(parameter);
        return true;
    case QMetaType::QByteArray:
        parameter.cType = SQL_C_BINARY;
        parameter.sqlType = SQL_VARBINARY;
        // 1 is a placeholder; makeParameter sets the real byte count for a non-null value.
        parameter.columnSize = 1;
        return true;
    default:
        return false;
    }
}

Parameter makeParameter(const QVariant& value, int position)
{
    Parameter parameter;
    const int typeId = value.typeId();
    // An invalid date or date-time goes as a NULL of its type, like a null QVariant.
    const bool invalidDate = (typeId == QMetaType::QDate && !value.toDate().isValid()) ||
                             (typeId == QMetaType::QDateTime && !value.toDateTime().isValid());
    if (value.isNull() || invalidDate) {
        // Typed NULL where the type is known: some servers refuse to convert a text NULL.
        if (!value.metaType().isValid() || !setType(parameter, typeId)) {
            parameter.cType = SQL_C_WCHAR;
            parameter.sqlType = SQL_WVARCHAR;
            parameter.columnSize = 1;
        }
        parameter.indicator = SQL_NULL_DATA;
        if (parameter.cType == SQL_C_WCHAR)
            parameter.text.assign(1, 0);
        return parameter;
    }
    // A non-null value of a type setType rejects aborts the whole statement before anything is
    // bound.
    if (!setType(parameter, typeId))
        throw DatabaseError(QStringLiteral("Parameter %1 has a type that cannot be sent to the database: %2")
                                .arg(position)
                                .arg(QString::fromLatin1(value.metaType().name())));
    switch (parameter.cType) {
    case SQL_C_SBIGINT:
        parameter.integer = value.toLongLong();
        break;
    case SQL_C_DOUBLE:
        parameter.real = value.toDouble();
        break;
    case SQL_C_BIT:
        parameter.bit = value.toBool() ? 1 : 0;
        break;
    case SQL_C_TYPE_DATE: {
        const QDate date = value.toDate();
        parameter.date.year = SQLSMALLINT(date.year());
        parameter.date.month = SQLUSMALLINT(date.month());
        parameter.date.day = SQLUSMALLINT(date.day());
        break;
    }
    case SQL_C_TYPE_TIMESTAMP:
        setTimestamp(parameter, value.toDateTime().date(), value.toDateTime().time());
        break;
    case SQL_C_BINARY: {
        parameter.bytes = value.toByteArray();
        const SQLULEN size = SQLULEN(parameter.bytes.size());
        // The indicator gives the byte count sent; zero bytes still get column size 1.
        parameter.indicator = SQLLEN(size);
        parameter.columnSize = std::max<SQLULEN>(size, 1);
        // More than 8000 bytes, e.g. 9000, goes as a long binary value.
        if (size > longBinaryThreshold)
            parameter.sqlType = SQL_LONGVARBINARY;
        break;
    }
    default: {
        const QString text = value.toString();
        parameter.text = toWide(text);
        const SQLULEN length = SQLULEN(text.size());
        // E.g. "abc": indicator 6 bytes, column size 3, buffer 8 bytes with the terminator.
        parameter.indicator = SQLLEN(length * sizeof(SQLWCHAR));
        parameter.columnSize = std::max<SQLULEN>(length, 1);
        // More than 4000 characters goes as a long text value.
        if (length > longTextThreshold)
            parameter.sqlType = SQL_WLONGVARCHAR;
        break;
    }
    }
    return parameter;
}

// A table name as the data layer writes it ("t", "dbo.t", "[ZEL].[dbo].[t]") split into its parts.
struct QualifiedName
{
    QString catalog;
    QString schema;
    QString table;
};

// Splits on dots outside brackets, drops the brackets and reads "]]" inside them as one ']'. E.g.
// "[ZEL].[dbo].[t]" gives ZEL, dbo and t; "[a.b]" is one table name; "w.x.y.z" keeps only x, y and
// z.
QualifiedName splitName(const QString& name)
{
    QStringList parts;
    QString current;
    bool inBrackets = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (inBrackets) {
            if (c == QLatin1Char(']')) {
                if (i + 1 < name.size() && name[i + 1] == QLatin1Char(']')) {
                    current += c;
                    ++i;
                } else {
                    inBrackets = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('[')) {
            inBrackets = true;
        } else if (c == QLatin1Char('.')) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    QualifiedName result;
    // parts holds at least one element, because the last segment is always appended.
    result.table = parts.takeLast().trimmed();
    if (!parts.isEmpty())
        result.schema = parts.takeLast().trimmed();
    if (!parts.isEmpty())
        result.catalog = parts.takeLast().trimmed();
    return result;
}

// Runs a catalog function (SQLColumns, SQLPrimaryKeys) on a name; an empty part is left out.
template <typename Narrow, typename Wide>
void callCatalog(const Statement& statement, const QualifiedName& name, Narrow narrow, Wide wide)
{
    ApiText catalog(name.catalog, statement.odbc().narrow()), schema(name.schema, statement.odbc().narrow()),
        table(name.table, statement.odbc().narrow());
    // A part that is left out gets a null pointer and length 0, so the catalog function does not
    // filter on it.
    const SQLSMALLINT catalogLength = name.catalog.isEmpty() ? 0 : SQL_NTS;
    const SQLSMALLINT schemaLength = name.schema.isEmpty() ? 0 : SQL_NTS;
    if (statement.odbc().narrow())
        statement.check(narrow(statement.handle(), name.catalog.isEmpty() ? nullptr : catalog.narrow(), catalogLength,
                               name.schema.isEmpty() ? nullptr : schema.narrow(), schemaLength, table.narrow(),
                               SQL_NTS));
    else
        statement.check(wide(statement.handle(), name.catalog.isEmpty() ? nullptr : catalog.wide(), catalogLength,
                             name.schema.isEmpty() ? nullptr : schema.wide(), schemaLength, table.wide(), SQL_NTS));
}

// Looks through the driver manager's registered driver descriptions, ignoring case. Any failure,
// including the failure to allocate an environment, reports false; SQL_NO_DATA after the last
// driver ends the loop.
bool driverRegistered(const QString& name)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return false;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    std::vector<SQLWCHAR> description(256);
    std::vector<SQLWCHAR> attributes(1024);
    for (;;) {
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        const SQLRETURN code =
            SQLDriversW(environment, direction, description.data(), SQLSMALLINT(description.size()), &descriptionLength,
                        attributes.data(), SQLSMALLINT(attributes.size()), &attributesLength);
        if (!succeeded(code))
            break;
        direction = SQL_FETCH_NEXT;
        // A description longer than the buffer is compared in its cut form.
        const qsizetype length = std::min<qsizetype>(descriptionLength, qsizetype(description.size()) - 1);
        if (fromWide(description.data(), length).compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return found;
}

} // namespace

QString OdbcBackend::configuredDriver()
{
    // The environment variable wins; otherwise the registered FreeTDS name, else the library path.
    const QString named = qEnvironmentVariable("PLAM_ODBC_DRIVER").trimmed();
    if (!named.isEmpty())
        return named;
    return driverRegistered(freeTdsName) ? freeTdsName : freeTdsLibrary;
}

QString OdbcBackend::connectionString(const ConnectionParameters& parameters)
{
    return connectionString(parameters, configuredDriver());
}

bool OdbcBackend::narrowText(const QString& driver)
{
    // "narrow" or "wide" in any case overrides the choice; otherwise only SQLite drivers use the
    // narrow functions.
    const QString chosen = qEnvironmentVariable("PLAM_ODBC_TEXT").trimmed().toLower();
    if (chosen == QLatin1String("narrow"))
        return true;
    if (chosen == QLatin1String("wide"))
        return false;
    return isSqliteDriver(driver);
}

QString OdbcBackend::connectionString(const ConnectionParameters& parameters, const QString& driver)
{
    QString text = QStringLiteral("DRIVER=") + braced(driver) + QLatin1Char(';');
    if (isSqliteDriver(driver)) {
        // The SQLite driver knows no braces: it reads a value up to the next ';'. A leading '{'
        // would make the driver manager read the rest of the text differently.
        if (parameters.database.contains(QLatin1Char(';')) || parameters.database.startsWith(QLatin1Char('{')))
            throw DatabaseError(QStringLiteral("The database file path cannot contain ';' or start with '{'."));
        // SQLite gets only DRIVER and DATABASE, with the path unbraced.
        return text + QStringLiteral("DATABASE=") + parameters.database + QLatin1Char(';');
    }
    if (isFreeTds(driver)) {
        // FreeTDS ends a braced value at the first "};" and keeps doubled braces doubled, so a
        // value with '}' would reach the server changed, or end early and add attributes.
        const QList<QPair<QString, QString>> values = {{QStringLiteral("server name"), parameters.server},
                                                       {QStringLiteral("database name"), parameters.database},
                                                       {QStringLiteral("login"), parameters.login},
                                                       {QStringLiteral("password"), parameters.password}};
        for (const auto& [what, value] : values) {
            if (value.contains(QLatin1Char('}')))
                throw DatabaseError(QStringLiteral("The %1 cannot contain '}' with the FreeTDS driver.").arg(what));
        }
    }
    // Each value is braced, so ';' or '=' inside it cannot start a new attribute.
    text += QStringLiteral("SERVER=") + braced(parameters.server) + QLatin1Char(';');
    text += QStringLiteral("DATABASE=") + braced(parameters.database) + QLatin1Char(';');
    text += QStringLiteral("UID=") + braced(parameters.login) + QLatin1Char(';');
    text += QStringLiteral("PWD=") + braced(parameters.password) + QLatin1Char(';');
    if (isFreeTds(driver))
        text += QStringLiteral("TDS_Version={7.4};ClientCharset={UTF-8};");
    return text;
}

// m_password is set before connect runs, so the Odbc values created later refer to a member that
// lives as long as the backend.
OdbcBackend::OdbcBackend(const ConnectionParameters& parameters) : m_password(parameters.password)
{
    try {
        connect(parameters);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
        SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
        throw;
    }
}

void OdbcBackend::connect(const ConnectionParameters& parameters)
{
    const QString driver = configuredDriver();
    // m_narrow must be set before the Odbc value copies it.
    m_narrow = narrowText(driver);
    const Odbc diagnostics(m_password, m_narrow);
    // Without an environment handle there are no diagnostics to read, hence a fixed message.
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment)))
        throw DatabaseError(QStringLiteral("The ODBC driver manager could not allocate an environment."));
    diagnostics.check(
        SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, m_environment);
    // A failed connection allocation leaves its diagnostics on the environment handle.
    diagnostics.check(SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection), SQL_HANDLE_ENV, m_environment);
    // Bounds the connect and the login, so an unreachable or silent server cannot hang the program.
    diagnostics.check(SQLSetConnectAttr(m_connection, SQL_ATTR_LOGIN_TIMEOUT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0),
                      SQL_HANDLE_DBC, m_connection);

    SQLRETURN code;
    {
        // The block limits the ApiText holding the password to the connect call.
        ApiText text(connectionString(parameters, driver), m_narrow);
        code = m_narrow ? SQLDriverConnect(m_connection, nullptr, text.narrow(), SQL_NTS, nullptr, 0, nullptr,
                                           SQL_DRIVER_NOPROMPT)
                        : SQLDriverConnectW(m_connection, nullptr, text.wide(), SQL_NTS, nullptr, 0, nullptr,
                                            SQL_DRIVER_NOPROMPT);
    }
    diagnostics.check(code, SQL_HANDLE_DBC, m_connection);
    // Tells the destructor that SQLDisconnect is needed.
    m_connected = true;

    SQLSMALLINT nameBytes = 0;
    if (m_narrow) {
        QByteArray name(256, '\0');
        // If SQLGetInfo fails, m_dbmsName stays empty and m_dbms keeps its earlier value.
        if (succeeded(SQLGetInfo(m_connection, SQL_DBMS_NAME, name.data(), SQLSMALLINT(name.size()), &nameBytes)))
            m_dbmsName = QString::fromUtf8(name.constData(), std::min<qsizetype>(nameBytes, name.size() - 1));
    } else {
        std::vector<SQLWCHAR> name(256);
        // The wide buffer length and the returned length are in bytes, so the length is halved to
        // characters.
        if (succeeded(SQLGetInfoW(m_connection, SQL_DBMS_NAME, name.data(), SQLSMALLINT(name.size() * sizeof(SQLWCHAR)),
                                  &nameBytes)))
            m_dbmsName = fromWide(
                name.data(), std::min<qsizetype>(nameBytes / qsizetype(sizeof(SQLWCHAR)), qsizetype(name.size()) - 1));
    }
    // The DBMS decides how identities and rowid keys are found; other names leave m_dbms
    // unchanged.
    if (m_dbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        m_dbms = Dbms::SqlServer;
    else if (m_dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        m_dbms = Dbms::Sqlite;
}

OdbcBackend::~OdbcBackend()
{
    if (m_connected)
        SQLDisconnect(m_connection);
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
}

ResultSet OdbcBackend::execute(const QString& statementText)
{
    const Odbc diagnostics(m_password, m_narrow);
    Statement statement(m_connection, diagnostics);
    const SQLRETURN code = statement.executeDirect(statementText);
    if (code != SQL_NO_DATA) // SQL_NO_DATA: the first statement changed no row; others may follow
        statement.check(code);
    // Row counts of inserts, updates and procedure steps come first; the first result set counts.
    do {
        // Results without columns (row counts) are skipped until one has columns; a batch without
        // any returns a default ResultSet.
        const SQLSMALLINT columns = statement.columnCount();
        if (columns > 0)
            return fetchAll(statement, columns);
    } while (statement.moreResults());
    return ResultSet();
}

int OdbcBackend::executeWithParameters(const QString& statementText, const QVariantList& parameters)
{
    const Odbc diagnostics(m_password, m_narrow);
    const bool insert = isInsert(statementText);
    // Only SQL Server gets its identity in the same batch.
    const bool identityInBatch = insert && m_dbms == Dbms::SqlServer;
    QString text = statementText;
    // SCOPE_IDENTITY() sees only this batch's insert: neither other sessions nor triggers.
    if (identityInBatch)
        text += QStringLiteral("\n;SELECT CAST(SCOPE_IDENTITY() AS bigint)");

    Statement statement(m_connection, diagnostics);
    statement.prepare(text);

    // Every parameter is built before any is bound, so each buffer address stays fixed until
    // SQLExecute.
    std::vector<Parameter> bound;
    bound.reserve(size_t(parameters.size()));
    for (qsizetype i = 0; i < parameters.size(); ++i)
        bound.push_back(makeParameter(parameters[i], int(i + 1)));
    for (size_t i = 0; i < bound.size(); ++i) {
        Parameter& parameter = bound[i];
        statement.check(SQLBindParameter(statement.handle(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, parameter.cType,
                                         parameter.sqlType, parameter.columnSize, parameter.decimalDigits,
                                         parameter.buffer(), parameter.bufferLength(), &parameter.indicator));
    }

    // Reset before running, so a failed insert leaves no identity from an earlier one; m_inserted
    // feeds lastInsertIdentity's error message.
    if (insert) {
        m_inserted = true;
        m_lastIdentity.reset();
    }
    const SQLRETURN code = SQLExecute(statement.handle());
    if (code != SQL_NO_DATA) // SQL_NO_DATA: no row changed; the identity query may still follow
        statement.check(code);

    // The statement's own count is the last one: trigger counts arrive before it.
    SQLLEN affected = 0;
    do {
        const SQLSMALLINT columns = statement.columnCount();
        if (columns > 0) {
            // A result with columns here is taken as the SCOPE_IDENTITY query; a NULL identity
            // leaves m_lastIdentity empty. Other result sets are skipped unread.
            if (identityInBatch && statement.fetch()) {
                qint64 identity = 0;
                if (statement.readFixed(1, SQL_C_SBIGINT, identity))
                    m_lastIdentity = identity;
            }
            // In a do-while, continue goes to the moreResults() check.
            continue;
        }
        SQLLEN count = -1;
        statement.check(SQLRowCount(statement.handle(), &count));
        // -1 means no count; the last non-negative one wins, e.g. a trigger's 5 then the
        // statement's 1 gives 1.
        if (count >= 0)
            affected = count;
    } while (statement.moreResults());

    // Asked on the same connection through a second statement handle after the insert has run.
    if (insert && m_dbms == Dbms::Sqlite) {
        // The rowid of this connection's last insert, whatever other connections did since.
        Statement query(m_connection, diagnostics);
        query.check(query.executeDirect(QStringLiteral("SELECT last_insert_rowid()")));
        qint64 identity = 0;
        if (query.fetch() && query.readFixed(1, SQL_C_SBIGINT, identity))
            m_lastIdentity = identity;
    }
    return int(affected);
}

// Checks in order: a stored identity, an unsupported DBMS, no insert yet, an insert without
// identity. table appears only in the message.
qint64 OdbcBackend::lastInsertIdentity(const QString& table)
{
    if (m_lastIdentity)
        return *m_lastIdentity;
    if (m_dbms == Dbms::Other)
        throw DatabaseError(
            QStringLiteral("Reading the identity of an insert is not supported for %1.").arg(m_dbmsName));
    if (!m_inserted)
        throw DatabaseError(QStringLiteral("No row has been inserted on this connection."));
    throw DatabaseError(QStringLiteral("The last insert into %1 gave no identity value.").arg(table));
}

QVector<Backend::TableColumn> OdbcBackend::tableColumns(const QString& table)
{
    const Odbc diagnostics(m_password, m_narrow);
    const QualifiedName name = splitName(table);
    QVector<TableColumn> columns;
    QString foundCatalog, foundSchema, foundTable;
    QStringList typeNames;
    {
        Statement statement(m_connection, diagnostics);
        // The lambdas fit the nine-argument SQLColumns to the seven arguments callCatalog passes;
        // a null column pattern asks for every column.
        callCatalog(
            statement, name,
            [](SQLHSTMT h, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* s, SQLSMALLINT sl, SQLCHAR* t, SQLSMALLINT tl) {
                return SQLColumns(h, c, cl, s, sl, t, tl, nullptr, 0);
            },
            [](SQLHSTMT h, SQLWCHAR* c, SQLSMALLINT cl, SQLWCHAR* s, SQLSMALLINT sl, SQLWCHAR* t, SQLSMALLINT tl) {
                return SQLColumnsW(h, c, cl, s, sl, t, tl, nullptr, 0);
            });
        // The names are search patterns ('_' and '%' match any character); keep the columns of the
        // first table whose name is the one asked for.
        bool found = false;
        while (statement.fetch()) {
            // Result columns: 1 catalog, 2 schema, 3 table, 4 column name, 6 type name, read in
            // ascending order.
            const QString rowCatalog = statement.readText(1);
            const QString rowSchema = statement.readText(2);
            const QString rowTable = statement.readText(3);
            const QString columnName = statement.readText(4);
            const QString typeName = statement.readText(6);
            // Patterns can match other tables, e.g. "t_x" also matches "tax", so the name is
            // compared again.
            if (rowTable.compare(name.table, Qt::CaseInsensitive) != 0)
                continue;
            if (!found) {
                found = true;
                foundCatalog = rowCatalog;
                foundSchema = rowSchema;
                foundTable = rowTable;
            } else if (rowCatalog != foundCatalog || rowSchema != foundSchema || rowTable != foundTable) {
                continue;
            }
            TableColumn column;
            column.name = columnName;
            // A type name containing "identity", e.g. "int identity", marks a column that numbers
            // itself.
            column.autoIncrement = typeName.contains(QLatin1String("identity"), Qt::CaseInsensitive);
            columns << column;
            typeNames << typeName;
        }
    }
    // No matching table gives an empty list without a key lookup.
    if (columns.isEmpty())
        return columns;

    QStringList keys;
    {
        Statement statement(m_connection, diagnostics);
        // Uses the exact names found above; SQLPrimaryKeys takes its arguments as plain names, not
        // patterns.
        callCatalog(statement, QualifiedName{foundCatalog, foundSchema, foundTable}, SQLPrimaryKeys, SQLPrimaryKeysW);
        while (statement.fetch())
            keys << statement.readText(4);
    }
    for (TableColumn& column : columns)
        column.primaryKey = keys.contains(column.name, Qt::CaseInsensitive);
    // In SQLite a sole primary key declared INTEGER is the rowid: it numbers new rows itself.
    if (m_dbms == Dbms::Sqlite && keys.size() == 1) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // typeNames is kept parallel to columns, so index i refers to the same column.
            if (columns[i].primaryKey &&
                typeNames[i].trimmed().compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
                columns[i].autoIncrement = true;
        }
    }
    return columns;
}

void OdbcBackend::beginTransaction()
{
    const Odbc diagnostics(m_password, m_narrow);
    // With autocommit off, the next statement opens a transaction that stays open until
    // endTransaction.
    diagnostics.check(SQLSetConnectAttr(m_connection, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), 0),
                      SQL_HANDLE_DBC, m_connection);
}

void OdbcBackend::commitTransaction()
{
    endTransaction(SQL_COMMIT);
}

void OdbcBackend::rollbackTransaction()
{
    endTransaction(SQL_ROLLBACK);
}

void OdbcBackend::endTransaction(short completionType)
{
    const Odbc diagnostics(m_password, m_narrow);
    // If SQLEndTran fails, autocommit stays off.
    diagnostics.check(SQLEndTran(SQL_HANDLE_DBC, m_connection, completionType), SQL_HANDLE_DBC, m_connection);
    // Back to one transaction per statement, as outside a unit.
    diagnostics.check(SQLSetConnectAttr(m_connection, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)), 0),
                      SQL_HANDLE_DBC, m_connection);
}
