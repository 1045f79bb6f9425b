#include "sql.h"

#include <QLocale>

namespace Sql {

QString id(qint64 value)
{
    return QString::number(value);
}

QString number(double value)
{
    // Shortest text that reads back as the same double, never in exponent form.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString text(const QString& value)
{
    QString quoted = value;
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
    if (ok && value)
        *value = result;
    return ok;
}

} // namespace Sql
