#pragma once

#include "data/query.h"
#include "widgets/grid_column.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A table model over a Query: one row per dataset row, one column per declared GridColumn.
// It follows the dataset exactly (a reset when it opens or closes, begin/end insert and remove
// for single rows, dataChanged for a changed value) and keeps the footers: a sum per column that
// changes by the difference of each changed value, never by a rescan; only opening rescans.
// Edits go through the dataset: edit() first when it is browsing, then the typed text parsed
// into the field's type; text that is not a value of that type is refused with a hint.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        // The key behind a lookup column (reading and writing it sets the key field).
        LookupKeyRole = Qt::UserRole + 1,
        // The cell's value as stored (a number, a date, a flag), lookups resolved: what an
        // export writes.
        ValueRole = Qt::UserRole + 2,
    };
    // Background of one cell, or nothing for the column's own.
    using CellBackground = std::function<std::optional<QColor>(int row, int column)>;

    explicit QueryModel(QObject* parent = nullptr);
    ~QueryModel() override;

    void setQuery(Query* query);
    Query* query() const { return m_query; }

    GridColumn& addColumn(const QString& fieldName, const QString& title);
    GridColumn& addButtonColumn(const QString& title);
    GridColumn* column(int index) const;
    QList<GridColumn*> columns() const;

    // The dataset field a column shows (-1 for a button column or a field the dataset lacks).
    int fieldIndexOf(int column) const;
    // Whether the column's field is a lookup field (edited by choosing from its list).
    bool isLookupColumn(int column) const;
    // Whether a cell can be changed now (grid, column and field all allow it).
    bool isEditable(int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setCellBackground(CellBackground background);
    bool hasCellBackground() const { return bool(m_cellBackground); }

    // Footer of a column: its value (the sum or the count; null for the other kinds and while the
    // dataset is closed) and the text shown.
    QVariant footerValue(int column) const;
    QString footerText(int column) const;

    // Reads text typed into a column's cell as a value of its field. Returns the hint to show when
    // the text is refused (empty when it is accepted; *value then holds the value, null for "").
    QString parseInput(int column, const QString& text, QVariant* value) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void footerChanged(int column);
    void footersReset();
    // Title, width, visibility or fitting of a column changed.
    void columnSettingsChanged(int column);
    void inputRefused(const QModelIndex& index, const QString& hint);

private:
    friend class GridColumn;
    void columnChanged(int column, GridColumn::Change change);
    GridColumn& appendColumn(std::unique_ptr<GridColumn> column);
    void rebuildFieldMap();
    void rescanSums();
    void addRowToSums(int row, int sign);
    bool isCell(const QModelIndex& index) const;
    QVariant cellValue(int row, int column) const;
    bool store(const QModelIndex& index, int fieldIndex, const QVariant& value);
    void emitFooters();

    QPointer<Query> m_query;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    int m_rowCount = 0;
    bool m_readOnly = false;
    CellBackground m_cellBackground;
    QVector<int> m_columnField;                  // per column
    bool m_fieldMapOpen = false;                 // whether the map was made of an open dataset's fields
    quint64 m_fieldMapLayout = 0;                // and of which layout of them
    QVector<QVector<int>> m_columnsShowingField; // per field: columns whose cells change with it
    QVector<QVector<int>> m_sumColumnsOfField;   // per field: columns summing it
    QVector<qint64> m_sums;                      // per column, in millionths (exact under +/-)
    QList<QMetaObject::Connection> m_lookupConnections;
};
