/*
 * Implements the report table model and the hour formatting its display role uses. Rows are
 * appended whole, padded to the column count and given one empty mark per column; marks are set
 * afterwards and announced as background changes. data() derives each cell's text, alignment,
 * boldness and colour from the cell's type, its row kind and its mark, so columns are set before
 * any row is added.
 */
#include "reports/report.h"

#include <QBrush>
#include <QFont>
#include <QLocale>

#include <cmath>

QString hoursText(double hours)
{
    static const QLocale russian(QLocale::Russian);
    const double rounded = std::round(hours * 100.0) / 100.0;
    QString text = russian.toString(rounded, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(russian.decimalPoint()))
        text.chop(russian.decimalPoint().size());
    // The locale's group separator is a no-break space; it stays.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

Report::Report(QObject* parent) : QAbstractTableModel(parent) {}

void Report::setColumns(const QStringList& titles)
{
    beginResetModel();
    m_columns = titles;
    endResetModel();
}

int Report::addRow(RowKind kind, const QVariantList& cells)
{
    Row row;
    row.kind = kind;
    row.cells = cells;
    return addRows({row});
}

// Returns the index the first new row receives, which is the old row count. With no rows it
// returns that count and signals nothing. For example, with 3 rows present, adding 2 signals rows
// 3 to 4 and returns 3. Cells beyond the column list are kept but never shown.
int Report::addRows(QList<Row> rows)
{
    const int index = int(m_rows.size());
    if (rows.isEmpty())
        return index;
    for (Row& row : rows) {
        while (row.cells.size() < m_columns.size())
            row.cells << QVariant();
        // Marks are sized to the column count at the time of adding, which is why the columns come
        // first.
        row.marks.fill(Mark::None, m_columns.size());
    }
    beginInsertRows(QModelIndex(), index, index + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
    return index;
}

// There is no range check, so row and column must name an existing cell and marks go on only after
// their row is added. Only the background role is announced, since a mark changes nothing else.
void Report::mark(int row, int column, Mark mark)
{
    m_rows[row].marks[column] = mark;
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell, {Qt::BackgroundRole});
}

// Only a cell stored as a double counts. Text, null and any other type, an integer included, give
// 0.
double Report::number(int row, int column) const
{
    const QVariant& value = m_rows[row].cells[column];
    return value.typeId() == QMetaType::Double ? value.toDouble() : 0.0;
}

int Report::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int Report::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant Report::data(const QModelIndex& index, int role) const
{
    // Indexes beyond the rows or the columns give nothing.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return QVariant();
    const Row& row = m_rows[index.row()];
    const QVariant& value = row.cells[index.column()];
    switch (role) {
    // Numbers are shown through hoursText, while EditRole below gives the double unchanged.
    case Qt::DisplayRole:
        if (value.typeId() == QMetaType::Double)
            return hoursText(value.toDouble());
        return value;
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole:
        return value.typeId() == QMetaType::Double ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (row.kind != RowKind::Data) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    // A mark takes precedence over the section colour, so a marked cell in a section row shows its
    // mark.
    case Qt::BackgroundRole:
        if (row.marks[index.column()] != Mark::None)
            return QBrush(colorOf(row.marks[index.column()]));
        if (row.kind == RowKind::Section)
            return QBrush(sectionColor());
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant Report::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section];
    // Row headers give no text.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

QColor Report::colorOf(Mark mark)
{
    switch (mark) {
    case Mark::Over:
        return QColor(0xF8, 0xC8, 0xC8);
    case Mark::Under:
        return QColor(0xFF, 0xEB, 0x9C);
    case Mark::None:
        break;
    }
    return QColor();
}

QColor Report::sectionColor()
{
    return QColor(0xE4, 0xEC, 0xF7);
}
