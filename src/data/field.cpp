/*
 * Reads and writes one column of a query's active row through its Query, converting the stored
 * QVariant into the type asked for and turning values into text for statements and for display.
 * Reads go to the query at whatever row is active when they are called, not the row active when
 * the handle was made, and writes are passed to the query unchanged. Typed reads give a neutral
 * value for null and raise DatabaseError for text that is not a number.
 */
#include "data/field.h"

#include "data/database_error.h"
#include "data/query.h"
#include "data/sql.h"

#include <cmath>

const QString& Field::fieldName() const
{
    return definition().name;
}

const FieldDef& Field::definition() const
{
    return m_query->fieldDef(m_index);
}

QVariant Field::value() const
{
    return m_query->readField(m_query->activeRow(), m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

qint64 Field::asInteger() const
{
    // A double is rounded to the nearest integer (2.6 gives 3) and a bool gives 1 or 0. Text is
    // trimmed and must be a whole decimal number: " 42 " gives 42, while "4.2" raises
    // DatabaseError naming the field.
    const QVariant v = value();
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
        return qRound64(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DatabaseError(
                QStringLiteral("'%1' is not a valid integer value for field '%2'.").arg(v.toString(), fieldName()));
        return number;
    }
    default:
        return v.toLongLong();
    }
}

QString Field::asString() const
{
    return textOf(value());
}

double Field::asFloat() const
{
    double number = 0.0;
    if (m_query->numberAt(m_query->activeRow(), m_index, &number))
        return number;
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        double number = 0;
        QString text = v.toString().trimmed();
        // The sign is taken off before Sql::parseUserNumber and applied afterwards, so the parser
        // only sees the unsigned part: "-12,5" is parsed as "12,5" and returned negated.
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (negative)
            text.remove(0, 1);
        if (!Sql::parseUserNumber(text, &number))
            throw DatabaseError(QStringLiteral("'%1' is not a valid floating point value for field '%2'.")
                                    .arg(v.toString(), fieldName()));
        return negative ? -number : number;
    }
    return v.toDouble();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) {
        QString text = v.toString();
        // Text in the form yyyy-MM-dd hh:mm:ss has the space at index 10 turned into 'T' so that
        // Qt::ISODate accepts it. If that still fails, the text is read as a date alone at
        // midnight, and unreadable text gives an invalid QDateTime.
        if (text.size() > 10 && text[10] == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
        return parsed.isValid() ? parsed : QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    }
    return v.toDateTime();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Only "true" or "1", in any case and with blanks around them, read as true; "yes" or "2"
        // read as false.
        const QString text = v.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

void Field::setValue(const QVariant& value)
{
    m_query->setValue(m_index, value);
}

void Field::setAsFloat(double value)
{
    m_query->setFloatValue(m_index, value);
}

QString Field::textOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A finite whole double below 1e15 in magnitude prints as an integer, so 12.0 gives "12".
        // Fractions, infinities and larger magnitudes go to Sql::number.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return Sql::number(number);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString Field::displayText(const QVariant& value)
{
    QString text = textOf(value);
    // Only float types get the comma, so a date keeps its dots: a textOf result of "12.5" becomes
    // "12,5".
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}
