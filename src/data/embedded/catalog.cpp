/*
 * Parses the source text of a catalog procedure or inline table function into a CatalogObject.
 * Whole-line "--" comments are dropped first. One of two patterns then splits the text into name,
 * parameter list and body. The parameter list is cut at top-level commas, and each part is read
 * into a typed Parameter. Malformed text, unknown types, repeated parameters and empty bodies
 * raise DatabaseError; writes() later scans the body for words that change data.
 */
#include "data/embedded/catalog.h"

#include "data/database_error.h"

#include <QRegularExpression>

namespace {

CatalogObject::Parameter parseParameter(const QString& text, const QString& objectName)
{
    // Matches "@name TYPE", an optional "(n)" or "(max)" and an optional "= default": "@b
    // NVARCHAR(20) = NULL" gives name b, type NVARCHAR, length 20 and default NULL.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*@(\w+)\s+([A-Za-z]+)\s*(?:\(\s*(\d+|max)\s*\))?\s*(?:=\s*(.+?))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        throw DatabaseError(
            QStringLiteral("Catalog object %1: cannot read the parameter '%2'.").arg(objectName, text.trimmed()));
    CatalogObject::Parameter p;
    p.name = m.captured(1);
    const QString type = m.captured(2).toUpper();
    // The declared form is kept upper-cased: "nvarchar(20)" becomes "NVARCHAR(20)".
    p.typeName = m.captured(3).isEmpty() ? type : QStringLiteral("%1(%2)").arg(type, m.captured(3));
    // INT, SMALLINT and TINYINT become Int; the float family becomes Float; any type ending in
    // CHAR, or TEXT, becomes Text, which covers CHAR, VARCHAR, NCHAR and NVARCHAR. Any type not
    // listed throws.
    if (type == QLatin1String("INT") || type == QLatin1String("SMALLINT") || type == QLatin1String("TINYINT"))
        p.type = CatalogObject::Type::Int;
    else if (type == QLatin1String("BIGINT"))
        p.type = CatalogObject::Type::BigInt;
    else if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL") || type == QLatin1String("DECIMAL") ||
             type == QLatin1String("NUMERIC"))
        p.type = CatalogObject::Type::Float;
    else if (type == QLatin1String("BIT"))
        p.type = CatalogObject::Type::Bit;
    else if (type.endsWith(QLatin1String("CHAR")) || type == QLatin1String("TEXT"))
        p.type = CatalogObject::Type::Text;
    else if (type == QLatin1String("DATE"))
        p.type = CatalogObject::Type::Date;
    else if (type == QLatin1String("DATETIME") || type == QLatin1String("SMALLDATETIME"))
        p.type = CatalogObject::Type::DateTime;
    else
        throw DatabaseError(QStringLiteral("Catalog object %1: unknown type %2 of @%3.").arg(objectName, type, p.name));
    // Only text parameters get a length; "(max)" keeps 0, which means no limit.
    if (p.type == CatalogObject::Type::Text && !m.captured(3).isEmpty() &&
        m.captured(3).compare(QLatin1String("max"), Qt::CaseInsensitive) != 0)
        p.length = m.captured(3).toInt();
    if (!m.captured(4).isEmpty()) {
        p.hasDefault = true;
        p.defaultLiteral = m.captured(4).trimmed();
    }
    return p;
}

// Splits a parameter list at top-level commas (a type like DECIMAL(9,2) keeps its comma).
QStringList splitParameters(const QString& text)
{
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        // Parentheses are counted, so a comma inside a type's parentheses does not split.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // A blank tail after the last comma adds no part; empty parts in between are skipped later by
    // parse.
    if (!current.trimmed().isEmpty())
        parts << current;
    return parts;
}

QString stripComments(const QString& source)
{
    // Only whole-line comments are removed from the header; the body keeps its text.
    QStringList kept;
    // A line is dropped only when it starts with "--" after its leading blanks.
    for (const QString& line : source.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

} // namespace

CatalogObject CatalogObject::parse(const QString& source)
{
    const QString text = stripComments(source);
    static const QRegularExpression procRe(
        QStringLiteral(R"(^\s*CREATE\s+PROC(?:EDURE)?\s+(?:\[?dbo\]?\.)?\[?(\w+)\]?(.*?)\bAS\b(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression funcRe(
        QStringLiteral(
            R"(^\s*CREATE\s+FUNCTION\s+(?:\[?dbo\]?\.)?\[?(\w+)\]?\s*\((.*?)\)\s*RETURNS\s+TABLE\s+AS\s+RETURN\b(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

    CatalogObject object;
    QString parameterText;
    // The function pattern is tried first; its body is everything after RETURN.
    if (const auto m = funcRe.match(text); m.hasMatch()) {
        object.kind = Kind::Function;
        object.name = m.captured(1);
        parameterText = m.captured(2);
        object.body = m.captured(3).trimmed();
        // Trailing semicolons are cut, so the body ends at its last token.
        while (object.body.endsWith(QLatin1Char(';')))
            object.body.chop(1);
    } else if (const auto p = procRe.match(text); p.hasMatch()) {
        object.kind = Kind::Procedure;
        object.name = p.captured(1);
        // For a procedure, everything between the name and the first whole word AS is the
        // parameter list, with no parentheses needed.
        parameterText = p.captured(2);
        object.body = p.captured(3).trimmed();
    } else {
        throw DatabaseError(QStringLiteral("Catalog object: the text is neither CREATE PROCEDURE nor CREATE FUNCTION "
                                           "... RETURNS TABLE AS RETURN."));
    }
    for (const QString& part : splitParameters(parameterText)) {
        if (part.trimmed().isEmpty())
            continue;
        Parameter parameter = parseParameter(part, object.name);
        // Names compare without case, so @A and @a are the same parameter.
        if (object.parameterIndex(parameter.name) >= 0)
            throw DatabaseError(QStringLiteral("Catalog object %1: the parameter @%2 is declared twice.")
                                    .arg(object.name, parameter.name));
        object.parameters << parameter;
    }
    if (object.body.isEmpty())
        throw DatabaseError(QStringLiteral("Catalog object %1 has no body.").arg(object.name));
    return object;
}

int CatalogObject::parameterIndex(const QString& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool CatalogObject::writes() const
{
    // Only whole words count: a column named "updated" does not, but any INSERT, UPDATE, DELETE or
    // REPLACE anywhere in the body does.
    static const QRegularExpression re(QStringLiteral(R"(\b(INSERT|UPDATE|DELETE|REPLACE)\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(body).hasMatch();
}
