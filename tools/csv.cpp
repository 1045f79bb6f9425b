/*
 * Writes a ResultSet as CSV text. document emits the header of column names and then each row;
 * every value passes through valueText to get its text and through field to be quoted when needed.
 * valueText differs from the grid text only for dates and date-times, and field returns the text
 * untouched unless it needs quotes.
 */
#include "csv.h"

#include "data/field.h"

#include <QDate>
#include <QDateTime>

namespace Csv {

QString valueText(const QVariant& value)
{
    // NULL and invalid values both become an empty field, the same as an empty string.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight is written as its date alone. Otherwise seconds are kept
        // and milliseconds dropped, and no time zone is written.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    default:
        return Field::textOf(value);
    }
}

QString field(const QString& text)
{
    // Only a comma, a quote, CR or LF forces quotes. Leading or trailing spaces and every other
    // character are written bare.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Each quote is doubled inside the surrounding quotes, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString document(const ResultSet& result)
{
    // CR LF ends every line, including the last.
    const QLatin1String lineEnd("\r\n");
    QString text;
    QStringList fields;
    // Column names are quoted by the same rule as values.
    for (const auto& column : result.columns)
        fields << field(column.name);
    text += fields.join(QLatin1Char(',')) + lineEnd;
    // An empty result gives only the header line.
    for (int row = 0; row < result.rowCount(); ++row) {
        fields.clear();
        for (int column = 0; column < result.columnCount(); ++column)
            fields << field(valueText(result.at(row, column)));
        // A record of one empty field is written as "" so that it is not read as a blank line.
        if (fields.size() == 1 && fields[0].isEmpty())
            fields[0] = QStringLiteral("\"\"");
        text += fields.join(QLatin1Char(',')) + lineEnd;
    }
    return text;
}

} // namespace Csv
