/*
 * Turns values into statement text: ids, numbers with a full stop, quoted text and dates, and
 * checks numbers typed by users. sqlValueOf picks among these by the type of a field's value.
 * keyAsInteger turns a selector key into an integer or raises DatabaseError.
 */
#include "data/sql.h"

#include "data/database_error.h"
#include "data/field.h"

#include <QLocale>

namespace Sql {

QString id(qint64 value)
{
    return QString::number(value);
}

// Example: 0.1 gives "0.1", and 1e20 gives "100000000000000000000".
QString number(double value)
{
    // Shortest text that reads back as the same double, never in exponent form.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString text(const QString& value)
{
    QString quoted = value;
    // Example: O'Brien becomes 'O''Brien'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString date(const QDate& value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

bool parseUserNumber(const QString& typed, double* value)
{
    QString text = typed;
    int separators = 0;
    for (QChar& c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            // A comma and a full stop both become the full stop that the C locale reads. A sign, a
            // blank or a non-ASCII digit refuses the text. Example: "3,5" gives 3.5, and "1,2.3"
            // fails on its two separators.
            c = QLatin1Char('.');
            ++separators;
        } else if (!c.isDigit() || c.unicode() > 127) {
            return false;
        }
    }
    if (text.isEmpty() || separators > 1 || text == QLatin1String("."))
        return false;
    bool ok = false;
    const double result = QLocale::c().toDouble(text, &ok);
    // value may be null to only test the text; on failure it is left as it was.
    if (ok && value)
        *value = result;
    return ok;
}

} // namespace Sql

QString sqlValueOf(const Field& field)
{
    const QVariant value = field.value();
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Sql::number(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    // Other types, text included, are tried first as integers, then as user-typed numbers: "42"
    // gives 42, "3,5" gives 3.5, and "abc" raises DatabaseError.
    bool ok = false;
    const qint64 integer = value.toLongLong(&ok);
    if (ok)
        return Sql::id(integer);
    double number = 0;
    if (Sql::parseUserNumber(value.toString(), &number))
        return Sql::number(number);
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid value for field '%2'.").arg(value.toString(), field.fieldName()));
}

qint64 keyAsInteger(const QVariant& key)
{
    bool ok = false;
    // A null key is refused before any conversion; text such as "7" converts, but "x" does not.
    const qint64 value = key.isNull() ? 0 : key.toLongLong(&ok);
    if (key.isNull() || !ok)
        throw DatabaseError(QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    return value;
}
