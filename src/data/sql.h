#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class Field;

// Statement composition: the one way a value enters the text of a statement.
namespace Sql {

// An id or a count in decimal.
QString id(qint64 value);
// A number with a full stop as the decimal separator, whatever the locale; the shortest text
// that reads back as the same double.
QString number(double value);
// Text between single quotes, each quote inside doubled: the value can never end the literal.
QString text(const QString& value);
// A date as day.month.year with two-digit day and month ("dd.MM.yyyy"), unquoted.
QString date(const QDate& value);
// Reads a decimal number typed by a user with either a comma or a full stop as the separator
// (one at most, no sign, no blanks). Returns false when the text is not such a number.
bool parseUserNumber(const QString& typed, double* value);

} // namespace Sql

// A field's value as it goes into statement text: integers in decimal, other numbers with a
// full stop, the word NULL for an empty value. Text that is no number fails with a DatabaseError.
QString sqlValueOf(const Field& field);

// Converts a selector's key to an integer as the handlers do; a key that is not chosen fails
// with the conversion error.
qint64 keyAsInteger(const QVariant& key);
