#pragma once

#include "data/column_kind.h"
#include "data/value_column.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

// The first result set of a statement, fetched whole: column names and kinds, then the values
// of each column (stored by kind). Read as typed QVariants (qlonglong, double, bool, QString,
// QDate, QDateTime, QByteArray); SQL NULL is a null QVariant of the column's type.
struct ResultSet
{
    using ColumnKind = ::ColumnKind;

    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Unknown;
    };

    QVector<Column> columns;
    QVector<ValueColumn> data; // one per column, all of the same length
    bool hasResult = false;    // false for a statement that returned no result set at all

    int columnCount() const { return int(columns.size()); }
    int rowCount() const { return data.isEmpty() ? 0 : int(data.first().size()); }
    QVariant at(int row, int column) const { return data[column].value(row); }
    // Appends a value to a column (the back ends fill a row column by column).
    void append(int column, const QVariant& value)
    {
        while (data.size() < columns.size())
            data.append(ValueColumn(columns[data.size()].kind));
        data[column].append(value);
    }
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
