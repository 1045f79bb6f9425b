#pragma once

#include "data/result_set.h"

#include <QString>

// Result sets as CSV (RFC 4180): a header row of column names, then one record per row, each
// line ended by CR LF. A field holding a comma, a quote, CR or LF stands in quotes with its
// quotes doubled; NULL is an empty field.
namespace Csv {

// A value as the program's grids show it (Field::textOf), except that dates are ISO 8601.
QString valueText(const QVariant& value);
// One field, quoted when it must be.
QString field(const QString& text);
QString document(const ResultSet& result);

} // namespace Csv
