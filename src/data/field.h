#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class Query;

// Declared field types of a dataset.
enum class FieldType {
    Integer, // 32-bit integer
    AutoInc, // auto-increment integer: read-only, numbered by the database
    Word,    // 16-bit unsigned integer
    Float,   // double precision
    Boolean,
    DateTime,
    String,     // narrow text of a given length
    WideString, // wide text of a given length
    Variant     // a result column that was not declared
};

// A field declared on a dataset: a column it must find in every result, a lookup (a key of
// this row looked up in another dataset) or a calculated field (set by the dataset's
// calculation handler).
struct FieldDef
{
    enum class Kind { Data, Lookup, Calculated };

    QString name;
    FieldType type = FieldType::Variant;
    int size = 0;
    bool readOnly = false;
    Kind kind = Kind::Data;
    // Lookup fields only.
    QString keyField;
    Query* lookupDataset = nullptr;
    QString lookupKeyField;
    QString lookupResultField;
};

// One field of a dataset's active row, by handle. Reads of null give 0, "", 0.0, false or a
// null date-time; writes need the dataset in edit or insert state.
class Field
{
public:
    Field(Query* query, int index) : m_query(query), m_index(index) {}

    const QString& fieldName() const;
    const FieldDef& definition() const;
    int index() const { return m_index; }

    QVariant value() const;
    bool isNull() const;
    qint64 asInteger() const;
    QString asString() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    void setValue(const QVariant& value);
    void setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
    void setAsString(const QString& value) { setValue(QVariant(value)); }
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); }

    // Text of a value as the windows show it and compose it into statements: integers in
    // decimal, floats with a full stop and no trailing zeros, dates as dd.MM.yyyy (with
    // hh:mm:ss when the time is not midnight), booleans as True/False, null as "".
    static QString textOf(const QVariant& value);
    // Text of a value as the user sees it in cells, footers, labels and dialogs: as textOf, but a
    // number with a fraction has the decimal comma ("12,5"); Sql::parseUserNumber reads it back.
    static QString displayText(const QVariant& value);
    QString asDisplayText() const { return displayText(value()); }

private:
    Query* m_query;
    int m_index;
};
