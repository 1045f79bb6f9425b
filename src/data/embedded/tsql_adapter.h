#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

// Turns the T-SQL text the program sends into what the embedded SQLite engine runs:
// a query (rewritten SQLite text), a procedure call (name and literal arguments), or a
// session setting (SET DATEFORMAT). Strings and names stay intact. Anything it cannot
// translate faithfully raises DatabaseError naming the construct; it never guesses.
class TsqlAdapter
{
public:
    // An inline table-valued function of the catalog: parameter names (without '@', in
    // declaration order) and its body, one SQLite SELECT that refers to them as @name.
    struct InlineFunction
    {
        QStringList parameters;
        QString body;
    };

    // Column types the adapter needs to read date literals in INSERT and UPDATE values.
    enum class ColumnType { Other, Date, DateTime };

    struct Context
    {
        // Session DATEFORMAT: the order of day, month and year in date text ("mdy", "dmy", "ymd", ...).
        QString dateFormat = QStringLiteral("mdy");
        // The database the connection opened: [ZEL].[dbo].[x] names must address it.
        QString databaseName = QStringLiteral("ZEL");
        // Whether a name is a procedure of the catalog (for calls without EXEC).
        std::function<bool(const QString& name)> isProcedure;
        // The inline table-valued function of that name, if the catalog has one.
        std::function<std::optional<InlineFunction>(const QString& name)> function;
        // The type of a table's column (for date text in INSERT and UPDATE values).
        std::function<ColumnType(const QString& table, const QString& column)> columnType;
    };

    struct Argument
    {
        QString name;   // without '@'; empty for a positional argument
        QVariant value; // qlonglong, double or QString; a null QVariant for NULL
    };

    struct ProcedureCall
    {
        QString name; // without schema or brackets
        QVector<Argument> arguments;
    };

    struct Translation
    {
        enum class Kind { Query, Procedure, SetDateFormat };
        Kind kind = Kind::Query;
        QString sql;        // Kind::Query: the SQLite statement
        ProcedureCall call; // Kind::Procedure
        QString dateFormat; // Kind::SetDateFormat: lower case, e.g. "dmy"
    };

    static Translation translate(const QString& statement, const Context& context);

    // Reads date (and optional time) text in the given DATEFORMAT order, as the server
    // would: "05.03.2022" with "dmy" is 2022-03-05. ISO text (yyyy-MM-dd...) is read as such
    // whatever the order. Returns "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (when a time was
    // given), or nothing when the text is not a valid date.
    static std::optional<QString> readDateText(const QString& text, const QString& dateFormat);
};
