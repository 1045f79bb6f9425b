#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

// The first result set of a statement, fetched whole: column names and kinds, then the rows.
// Values are typed QVariants (qlonglong, double, bool, QString, QDate, QDateTime, QByteArray);
// SQL NULL is a null QVariant of the column's type.
struct ResultSet
{
    enum class ColumnKind { Integer, Float, Boolean, Text, Date, DateTime, Binary, Unknown };

    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Unknown;
    };

    QVector<Column> columns;
    // Row-major storage: value of row r, column c is values[r * columns.size() + c].
    QVector<QVariant> values;
    bool hasResult = false; // false for a statement that returned no result set at all

    int columnCount() const { return int(columns.size()); }
    int rowCount() const { return columns.isEmpty() ? 0 : int(values.size() / columns.size()); }
    const QVariant& at(int row, int column) const { return values[row * columns.size() + column]; }
    int indexOf(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Null QVariant of the metatype that values of this column kind carry.
QVariant nullOfKind(ResultSet::ColumnKind kind);
QMetaType metaTypeOfKind(ResultSet::ColumnKind kind);
