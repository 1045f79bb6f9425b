/*
 * Presents a Query's rows as a flat table whose columns are GridColumn objects owned by the model,
 * each showing one dataset field or being a button column. setQuery connects to the dataset's
 * signals: opening and closing reset the model, single-row inserts and removals become row
 * notifications, and value changes become dataChanged for every column that shows the field.
 * rebuildFieldMap derives the column-to-field and field-to-columns maps that those handlers and
 * the sum footers read, and rescanSums recomputes every sum from them, so both run after each
 * change to the columns, the footers or the dataset. Between rescans, sums are adjusted in integer
 * millionths by addRowToSums and the valueChanged handler. User edits flow through setData, then
 * parseInput, then store, which moves the dataset's current row, enters edit mode and writes the
 * value.
 */
#include "widgets/query_model.h"

#include "data/field.h"
#include "data/query.h"
#include "data/sql.h"
#include "widgets/error_box.h"

#include <QBrush>
#include <QFont>
#include <QRegularExpression>

#include <cmath>

namespace {

// Sums are kept in millionths as integers, so that adding and taking away the same values
// always returns exactly to the same sum (a rescan and the running sum never differ).
constexpr double kSumScale = 1e6;

// Example: 1.5 scales to 1500000.0, and adding 0.5 truncates to 1500000; -0.0000015 scales to
// -1.5, and adding -0.5 gives -2; 0.0000004 gives 0.9, which truncates to 0. NaN and infinities
// count as zero so they cannot spoil a sum.
qint64 sumUnits(double number)
{
    if (number == 0.0 || !std::isfinite(number)) // mostly empty cells
        return 0;
    // Rounded half away from zero, as llround does, without its call: this runs for every
    // summed cell when rows are loaded.
    const double scaled = number * kSumScale;
    return qint64(scaled + (scaled < 0 ? -0.5 : 0.5));
}

qint64 sumUnits(const QVariant& value)
{
    // Null and invalid values count as zero, and so does text that does not convert to a number.
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? sumUnits(number) : 0;
}

// A stored number is read without building a QVariant.
qint64 sumUnits(const Query& query, int row, int fieldIndex)
{
    double number = 0.0;
    // Both the fast path and the QVariant fallback end in the same rounding, so a rescan and the
    // running adjustments produce equal units for equal values.
    return query.numberAt(row, fieldIndex, &number) ? sumUnits(number) : sumUnits(query.value(row, fieldIndex));
}

// The type of a field; for undeclared result columns the type of the values it holds.
FieldType effectiveType(const Query& query, int fieldIndex)
{
    const FieldType declared = query.fieldDef(fieldIndex).type;
    // Only Variant fields in a dataset with rows are inferred, and row 0 decides for the whole
    // column. A LongLong in row 0 makes the column Integer; an empty dataset keeps Variant.
    if (declared != FieldType::Variant || query.rowCount() == 0)
        return declared;
    switch (query.value(0, fieldIndex).typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QString:
        return FieldType::WideString;
    default:
        return FieldType::Variant;
    }
}

} // namespace

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() = default;

void QueryModel::setQuery(Query* query)
{
    // Setting the same dataset again does nothing, so there is no reset and no doubled
    // connections.
    if (m_query == query)
        return;
    beginResetModel();
    // Every connection from the old dataset to this model is dropped, so its signals no longer
    // reach the handlers below.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    // A closed dataset or a null one gives zero rows.
    m_rowCount = query && query->isOpen() ? query->rowCount() : 0;
    if (query) {
        // On reopening, the field map is rebuilt only if it was built while the dataset was closed
        // or for another layoutGeneration. The sums are always rescanned, because every row is
        // new.
        connect(query, &Query::opened, this, [this] {
            beginResetModel();
            m_rowCount = m_query->rowCount();
            if (!m_fieldMapOpen || m_fieldMapLayout != m_query->layoutGeneration())
                rebuildFieldMap();
            rescanSums();
            endResetModel();
            Q_EMIT footersReset();
        });
        // The reset begins before the dataset drops its rows and ends in the closed handler, so
        // views never read rows that are gone.
        connect(query, &Query::aboutToClose, this, [this] { beginResetModel(); });
        connect(query, &Query::closed, this, [this] {
            // The map of the fields is kept: without rows nothing reads it, and a reopening with
            // the same fields uses it again.
            m_rowCount = 0;
            rescanSums();
            endResetModel();
            Q_EMIT footersReset();
        });
        connect(query, &Query::rowAboutToBeInserted, this,
                [this](int row) { beginInsertRows(QModelIndex(), row, row); });
        connect(query, &Query::rowInserted, this, [this](int row) {
            // The new row already exists in the dataset here, so its values can be read and added
            // to the sums before views learn the new count.
            ++m_rowCount;
            addRowToSums(row, +1);
            endInsertRows();
            emitFooters();
        });
        connect(query, &Query::rowAboutToBeRemoved, this, [this](int row) {
            // The row's values are subtracted while the row can still be read, because after
            // rowRemoved they are gone.
            addRowToSums(row, -1);
            beginRemoveRows(QModelIndex(), row, row);
        });
        connect(query, &Query::rowRemoved, this, [this] {
            --m_rowCount;
            endRemoveRows();
            emitFooters();
        });
        connect(query, &Query::valueChanged, this, [this](int row, int fieldIndex, const QVariant& oldValue) {
            // Rows beyond the model's count and fields outside the map are ignored. The map is
            // empty when it was built while the dataset was closed.
            if (row < 0 || row >= m_rowCount || fieldIndex < 0 || fieldIndex >= m_columnsShowingField.size())
                return;
            for (int column : std::as_const(m_columnsShowingField[fieldIndex])) {
                const QModelIndex cell = index(row, column);
                Q_EMIT dataChanged(cell, cell);
            }
            const QVector<int>& sumColumns = m_sumColumnsOfField[fieldIndex];
            if (sumColumns.isEmpty())
                return;
            // Only the change is applied: a cell going from 2.5 to 4 adds 1500000 units to each
            // column that sums the field, with no rescan.
            const qint64 difference = sumUnits(*m_query, row, fieldIndex) - sumUnits(oldValue);
            for (int column : sumColumns) {
                m_sums[column] += difference;
                Q_EMIT footerChanged(column);
            }
        });
    }
    // Inside the same reset, the map and the sums are built for the new dataset, or emptied when
    // it is null.
    rebuildFieldMap();
    rescanSums();
    endResetModel();
    Q_EMIT footersReset();
}

GridColumn& QueryModel::addColumn(const QString& fieldName, const QString& title)
{
    return appendColumn(std::make_unique<GridColumn>(fieldName, title, false));
}

GridColumn& QueryModel::addButtonColumn(const QString& title)
{
    return appendColumn(std::make_unique<GridColumn>(QString(), title, true));
}

GridColumn& QueryModel::appendColumn(std::unique_ptr<GridColumn> column)
{
    // A column is always appended at the end, so its index equals its position in m_columns.
    const int position = int(m_columns.size());
    beginInsertColumns(QModelIndex(), position, position);
    // The column learns its model and index so that its setters can report back through
    // columnChanged.
    column->m_model = this;
    column->m_index = position;
    m_columns.push_back(std::move(column));
    // A new column may show or sum a field, so the maps and sums are rebuilt before
    // endInsertColumns lets views read them.
    rebuildFieldMap();
    rescanSums();
    endInsertColumns();
    Q_EMIT columnSettingsChanged(position);
    return *m_columns.back();
}

GridColumn* QueryModel::column(int index) const
{
    // Out-of-range indexes give nullptr rather than failing.
    return index >= 0 && index < int(m_columns.size()) ? m_columns[index].get() : nullptr;
}

QList<GridColumn*> QueryModel::columns() const
{
    QList<GridColumn*> result;
    for (const auto& column : m_columns)
        result << column.get();
    return result;
}

int QueryModel::fieldIndexOf(int column) const
{
    // Columns outside the map give -1, as unmapped and button columns do.
    return column >= 0 && column < m_columnField.size() ? m_columnField[column] : -1;
}

bool QueryModel::isLookupColumn(int column) const
{
    const int field = fieldIndexOf(column);
    // The field definition is read from the dataset, so a closed dataset reports no lookup
    // columns.
    return field >= 0 && m_query && m_query->isOpen() && m_query->fieldDef(field).kind == FieldDef::Kind::Lookup;
}

bool QueryModel::isEditable(int column) const
{
    const GridColumn* c = this->column(column);
    // The checks run from the grid, to the column, to the field; any one of them refusing makes
    // the cell read-only.
    if (m_readOnly || !c || c->isReadOnly() || c->isButtonColumn())
        return false;
    const int field = fieldIndexOf(column);
    if (field < 0 || !m_query || !m_query->isOpen())
        return false;
    const FieldDef& def = m_query->fieldDef(field);
    // A lookup field is editable even when it is marked readOnly; any other field must be a plain
    // Data field that is not read-only.
    if (def.kind == FieldDef::Kind::Lookup)
        return true;
    return def.kind == FieldDef::Kind::Data && !def.readOnly;
}

void QueryModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    // Only the flags change; views ask for them on the next interaction.
    if (m_rowCount > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
}

void QueryModel::setCellBackground(CellBackground background)
{
    // The whole table is repainted for BackgroundRole only, since only that role depends on the
    // callback.
    m_cellBackground = std::move(background);
    if (m_rowCount > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1), {Qt::BackgroundRole});
}

void QueryModel::columnChanged(int column, GridColumn::Change change)
{
    // Title also refreshes the header; Layout only reports settings; Cells repaints that column's
    // cells; Footer rebuilds the maps, because the set of columns that sum a field has changed.
    switch (change) {
    case GridColumn::Change::Title:
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
        Q_EMIT columnSettingsChanged(column);
        break;
    case GridColumn::Change::Layout:
        Q_EMIT columnSettingsChanged(column);
        break;
    case GridColumn::Change::Cells:
        if (m_rowCount > 0)
            Q_EMIT dataChanged(index(0, column), index(m_rowCount - 1, column));
        break;
    case GridColumn::Change::Footer:
        rebuildFieldMap();
        rescanSums();
        Q_EMIT footerChanged(column);
        break;
    }
}

void QueryModel::rebuildFieldMap()
{
    // Lookup-list connections are dropped and made again on every rebuild, so none is doubled or
    // left pointing at a list that is no longer used.
    for (const auto& connection : std::as_const(m_lookupConnections))
        disconnect(connection);
    m_lookupConnections.clear();
    const int columns = int(m_columns.size());
    // Every column starts unmapped at -1; button columns and columns without a field name stay
    // that way.
    m_columnField.fill(-1, columns);
    m_columnsShowingField.clear();
    m_sumColumnsOfField.clear();
    m_fieldMapOpen = false;
    if (!m_query)
        return;
    const bool open = m_query->isOpen();
    // These two values let the opened handler tell whether the map is out of date.
    m_fieldMapOpen = open;
    m_fieldMapLayout = m_query->layoutGeneration();
    // Per-field lists exist only for an open dataset. While it is closed they stay empty, so
    // valueChanged, rescanSums and addRowToSums skip every field.
    if (open) {
        m_columnsShowingField.resize(m_query->fieldCount());
        m_sumColumnsOfField.resize(m_query->fieldCount());
    }
    for (int c = 0; c < columns; ++c) {
        const GridColumn& column = *m_columns[c];
        if (column.isButtonColumn() || column.fieldName().isEmpty())
            continue;
        const int field = m_query->fieldIndex(column.fieldName());
        m_columnField[c] = field;
        if (!open || field < 0)
            continue;
        // Several columns may show the same field; each is listed under it, and a Sum footer also
        // lists the column among that field's summing columns.
        m_columnsShowingField[field] << c;
        if (column.footer() == GridColumn::Footer::Sum)
            m_sumColumnsOfField[field] << c;
        const FieldDef& def = m_query->fieldDef(field);
        if (def.kind != FieldDef::Kind::Lookup)
            continue;
        // A lookup column changes with its key, and with its list when that reloads.
        const int key = m_query->fieldIndex(def.keyField);
        // The lookup column is also listed under its key field, so a change to the key repaints
        // the shown text.
        if (key >= 0)
            m_columnsShowingField[key] << c;
        if (def.lookupDataset) {
            // c is captured by value, so each connection repaints only its own column.
            const auto wholeColumn = [this, c] {
                if (m_rowCount > 0)
                    Q_EMIT dataChanged(index(0, c), index(m_rowCount - 1, c));
            };
            m_lookupConnections << connect(def.lookupDataset, &Query::opened, this, wholeColumn);
            m_lookupConnections << connect(def.lookupDataset, &Query::closed, this, wholeColumn);
        }
    }
}

void QueryModel::rescanSums()
{
    // The sums are resized to the column count and zeroed on every call, so no stale per-column
    // value survives.
    m_sums.fill(0, int(m_columns.size()));
    if (!m_query || !m_query->isOpen() || m_rowCount == 0)
        return;
    // Column by column: number fields are read in one pass over their stored values.
    std::vector<double> numbers;
    // Each summed field is read once, even when several columns sum it, and its total is then
    // added to each of those columns.
    for (int field = 0; field < m_sumColumnsOfField.size(); ++field) {
        const QVector<int>& columns = m_sumColumnsOfField[field];
        if (columns.isEmpty())
            continue;
        qint64 units = 0;
        // One buffer serves every field. numbers fills it with m_rowCount values when the field
        // stores numbers; otherwise it returns false and each row's value is read instead.
        numbers.resize(size_t(m_rowCount));
        if (m_query->numbers(field, numbers.data())) {
            for (const double number : numbers)
                units += sumUnits(number);
        } else {
            for (int row = 0; row < m_rowCount; ++row)
                units += sumUnits(m_query->value(row, field));
        }
        for (int column : columns)
            m_sums[column] += units;
    }
}

void QueryModel::addRowToSums(int row, int sign)
{
    // While the dataset is closed there is nothing to read, and the map's lists are empty anyway.
    if (!m_query || !m_query->isOpen())
        return;
    for (int field = 0; field < m_sumColumnsOfField.size(); ++field) {
        const QVector<int>& columns = m_sumColumnsOfField[field];
        if (columns.isEmpty())
            continue;
        const qint64 units = sumUnits(*m_query, row, field);
        for (int column : columns)
            m_sums[column] += sign * units;
    }
}

void QueryModel::emitFooters()
{
    // Only Count and Sum footers depend on the rows, so only they are signalled after an insert or
    // a removal.
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const GridColumn::Footer footer = m_columns[c]->footer();
        if (footer == GridColumn::Footer::Count || footer == GridColumn::Footer::Sum)
            Q_EMIT footerChanged(c);
    }
}

QVariant QueryModel::footerValue(int column) const
{
    const GridColumn* c = this->column(column);
    if (!c || !m_query || !m_query->isOpen())
        return QVariant();
    switch (c->footer()) {
    case GridColumn::Footer::Sum:
        // Units are converted back: 1500000 becomes 1.5.
        return QVariant(double(m_sums[column]) / kSumScale);
    case GridColumn::Footer::Count:
        // Count is the model's row count, which follows inserts and removals.
        return QVariant(m_rowCount);
    case GridColumn::Footer::None:
    case GridColumn::Footer::Text:
        break;
    }
    return QVariant();
}

QString QueryModel::footerText(int column) const
{
    const GridColumn* c = this->column(column);
    if (!c)
        return QString();
    // A Text footer shows its fixed text even while the dataset is closed; the other kinds are
    // formatted from footerValue.
    if (c->footer() == GridColumn::Footer::Text)
        return c->footerText();
    return Field::displayText(footerValue(column));
}

bool QueryModel::isCell(const QModelIndex& index) const
{
    // This rejects indexes from other models and child indexes, as well as rows or columns beyond
    // the current counts.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() < m_rowCount &&
           index.column() < int(m_columns.size());
}

QVariant QueryModel::cellValue(int row, int column) const
{
    const int field = fieldIndexOf(column);
    // Button columns and unmapped columns have field -1 and give a null value.
    if (field < 0 || !m_query || row < 0 || row >= m_rowCount)
        return QVariant();
    return m_query->value(row, field);
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: no index has children.
    return parent.isValid() ? 0 : m_rowCount;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const GridColumn& column = *m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // The display shows the label for a button column and no text for a checkbox, whose state
        // comes through CheckStateRole; any other cell shows its formatted value.
        if (column.isButtonColumn())
            return column.buttonText();
        if (column.isCheckBox())
            return QVariant();
        return Field::displayText(cellValue(index.row(), index.column()));
    case Qt::EditRole:
        if (column.isButtonColumn())
            return QVariant();
        // Checkbox editors get a bool; other editors start from the same text the cell displays.
        if (column.isCheckBox())
            return QVariant(cellValue(index.row(), index.column()).toBool());
        return Field::displayText(cellValue(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (!column.isCheckBox())
            return QVariant();
        return cellValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    case ValueRole:
        return column.isButtonColumn() ? QVariant() : cellValue(index.row(), index.column());
    case LookupKeyRole: {
        if (!isLookupColumn(index.column()))
            return QVariant();
        // The key field named by the lookup's keyField is read in the same row; if the dataset
        // lacks that field, the result is null.
        const int key = m_query->fieldIndex(m_query->fieldDef(fieldIndexOf(index.column())).keyField);
        return key < 0 ? QVariant() : m_query->value(index.row(), key);
    }
    case Qt::TextAlignmentRole:
        return int(column.alignment());
    case Qt::FontRole:
        if (column.isBold()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::BackgroundRole:
        // The callback wins over the column's own colour; returning nullopt falls back to the
        // column background.
        if (m_cellBackground) {
            if (const std::optional<QColor> color = m_cellBackground(index.row(), index.column()))
                return QBrush(*color);
        }
        if (column.background().isValid())
            return QBrush(column.background());
        return QVariant();
    case Qt::ForegroundRole:
        if (column.foreground().isValid())
            return QBrush(column.foreground());
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Record numbers.
        if (role == Qt::DisplayRole && section >= 0 && section < m_rowCount)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    const GridColumn* column = this->column(section);
    if (!column)
        return QVariant();
    if (role == Qt::DisplayRole)
        return column->title();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isEditable(index.column()))
        flags |= m_columns[index.column()]->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QString QueryModel::parseInput(int column, const QString& text, QVariant* value) const
{
    *value = QVariant();
    const int field = fieldIndexOf(column);
    // Without a mapped field or an open dataset, the text is accepted unchanged.
    if (field < 0 || !m_query || !m_query->isOpen()) {
        *value = text;
        return QString();
    }
    const FieldDef& def = m_query->fieldDef(field);
    if (def.kind == FieldDef::Kind::Lookup) {
        // Chosen by its text from the list; the dataset finds the key (and refuses a text not in it).
        if (!text.isEmpty())
            *value = text;
        return QString();
    }
    // For every other field, empty text is accepted and stored as null.
    if (text.isEmpty())
        return QString();
    // For Variant fields, the type comes from the values they hold.
    switch (effectiveType(*m_query, field)) {
    case FieldType::Float: {
        double number = 0;
        if (!Sql::parseUserNumber(text, &number))
            return QStringLiteral("Введите число: только цифры и не более одной запятой или точки");
        *value = number;
        return QString();
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word: {
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        // The pattern rules out spaces, plus signs and decimals, and toLongLong still fails past
        // 64 bits. Word accepts 0 to 65535, so "70000" and "-5" are refused. For the other integer
        // types, "-5" passes unless the column is marked non-negative.
        bool ok = integer.match(text).hasMatch();
        const qlonglong number = ok ? text.toLongLong(&ok) : 0;
        const bool word = def.type == FieldType::Word;
        if (!ok || (word && (number < 0 || number > 65535)) || (!word && (number < INT_MIN || number > INT_MAX)))
            return QStringLiteral("Введите целое число");
        if (number < 0 && m_columns[column]->isNonNegative())
            return QStringLiteral("Введите целое неотрицательное число");
        *value = number;
        return QString();
    }
    case FieldType::Boolean: {
        const QString lower = text.toLower();
        // The comparison ignores case, so "TRUE" is accepted and "yes" is refused.
        if (lower == QLatin1String("1") || lower == QLatin1String("true"))
            *value = true;
        else if (lower == QLatin1String("0") || lower == QLatin1String("false"))
            *value = false;
        else
            return QStringLiteral("Введите 1 или 0");
        return QString();
    }
    case FieldType::DateTime: {
        // Formats with seconds are tried before those without, and zero-padded forms before
        // single-digit forms; the first valid parse wins.
        for (const QString& format : {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"),
                                      QStringLiteral("d.M.yyyy H:mm:ss"), QStringLiteral("d.M.yyyy H:mm")}) {
            const QDateTime dateTime = QDateTime::fromString(text, format);
            if (dateTime.isValid()) {
                *value = dateTime;
                return QString();
            }
        }
        // A date without a time is stored at midnight.
        for (const QString& format : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy")}) {
            const QDate date = QDate::fromString(text, format);
            if (date.isValid()) {
                *value = QDateTime(date, QTime(0, 0));
                return QString();
            }
        }
        return QStringLiteral("Введите дату в виде дд.мм.гггг");
    }
    case FieldType::String:
    case FieldType::WideString:
        // A size of 0 means no limit; longer text is refused with the limit named in the hint.
        if (def.size > 0 && text.size() > def.size)
            return QStringLiteral("Не более %1 знаков").arg(def.size);
        *value = text;
        return QString();
    case FieldType::Variant:
        break;
    }
    *value = text;
    return QString();
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Non-cells and non-editable columns are refused before the role is even looked at.
    if (!isCell(index) || !isEditable(index.column()))
        return false;
    const GridColumn& column = *m_columns[index.column()];
    const int field = fieldIndexOf(index.column());
    if (column.isCheckBox()) {
        // Only Qt::Checked counts as true; unchecked and partially checked both store false.
        if (role == Qt::CheckStateRole)
            return store(index, field, QVariant(value.toInt() == Qt::Checked));
        if (role == Qt::EditRole)
            return store(index, field, QVariant(value.toBool()));
        return false;
    }
    // This role writes the key field, not the lookup field itself.
    if (role == LookupKeyRole) {
        if (!isLookupColumn(index.column()))
            return false;
        return store(index, m_query->fieldIndex(m_query->fieldDef(field).keyField), value);
    }
    if (role != Qt::EditRole)
        return false;
    // Non-string values are stored without parsing. A null value goes through parseInput as empty
    // text and so becomes null.
    if (value.typeId() != QMetaType::QString && !value.isNull())
        return store(index, field, value); // a typed value from code
    QVariant parsed;
    const QString hint = parseInput(index.column(), value.toString(), &parsed);
    if (!hint.isEmpty()) {
        // A refusal leaves the dataset untouched; views receive the hint through the signal.
        Q_EMIT inputRefused(index, hint);
        return false;
    }
    return store(index, field, parsed);
}

bool QueryModel::store(const QModelIndex& index, int fieldIndex, const QVariant& value)
{
    // A -1 field, such as a lookup whose key field the dataset lacks, stores nothing.
    if (fieldIndex < 0)
        return false;
    try {
        // setValue takes no row, so the dataset's current row must first be the edited one; edit
        // is entered only if not already editing.
        if (m_query->currentRow() != index.row())
            m_query->setCurrentRow(index.row());
        if (!m_query->isEditing())
            m_query->edit();
        m_query->setValue(fieldIndex, value);
        return true;
    } catch (const std::exception& error) {
        showError(error);
        return false;
    }
}
