#pragma once

#include <QDate>
#include <QString>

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
