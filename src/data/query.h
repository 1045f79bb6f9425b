#pragma once

#include "data/field.h"
#include "data/result_set.h"
#include "data/value_column.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class Connection;

// A dataset on the connection: a statement text, the whole first result set held in memory
// (a static snapshot refreshed only by reopening), a current row, declared, lookup and
// calculated fields, and editing with write-back to the one table the statement selects
// from. The objectName is the component name (ADOQ_PLAM) and appears in its error texts.
class Query : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Handler = std::function<void(Query&)>;

    Query(Connection* connection, const QString& name, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return m_connection; }

    // --- Declared fields (before opening) ---
    void addField(const QString& name, FieldType type, int size = 0, bool readOnly = false);
    void addLookupField(const QString& name, FieldType type, int size, const QString& keyField, Query* dataset,
                        const QString& lookupKeyField, const QString& lookupResultField);
    void addCalculatedField(const QString& name, FieldType type, int size = 0);

    // --- Statement ---
    // Replaces the whole text; an open dataset is closed first.
    void setSql(const QString& text);
    // Design-time text of several lines (joined as the platform sends them: CR LF after each).
    void setSqlLines(const QStringList& lines);
    const QString& sql() const { return m_sql; }
    // Close, set the text, open: how a list or the scratch query runs a composed statement.
    void reopen(const QString& text);
    // The table rows are written back to; by default the one table the statement selects from.
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    QString updateTable() const;

    // --- Opening ---
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Sends a statement that returns no rows; the dataset is closed first.
    void execute();

    // --- Fields ---
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& fieldDef(int index) const { return m_fields[index].def; }
    // Changes whenever an opening lays the fields out anew (other result columns or declarations);
    // views keep what they derived from the fields while it stays the same.
    quint64 layoutGeneration() const { return m_layoutGeneration; }
    int fieldIndex(const QString& name) const; // -1 when there is none
    Field fieldByName(const QString& name);    // raises naming the field when there is none
    Field field(int index);                    // by position, 0 for the first column

    // --- Rows ---
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    int currentRow() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    // Moves to a row (posting or cancelling a pending edit first, as any move does).
    void setCurrentRow(int row);
    // Moves to the first row whose field equals the value; false (and no move) when none does.
    bool locate(const QString& fieldName, const QVariant& value);
    // The result field of the first row whose key field equals the key (null when none).
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField);

    // Values of any row, for grids and lookups; lookup fields are resolved, calculated ones stored.
    QVariant value(int row, int fieldIndex) const;
    // The stored value of a number field as a double (null as 0), without building a QVariant;
    // false when the field is not stored as a number (text, dates, lookups) or the row is not there.
    bool numberAt(int row, int fieldIndex, double* number) const
    {
        if (m_state == State::Inactive || row < 0 || row >= m_rowCount || fieldIndex < 0 ||
            fieldIndex >= m_fields.size())
            return false;
        const int storage = m_fields.at(fieldIndex).storage;
        return storage >= 0 && m_data.at(storage).numberAt(row, number);
    }
    // The sum of the given fields of a row, when all of them are stored as numbers (null as 0).
    bool sumNumbers(int row, const QVector<int>& fieldIndexes, double* sum) const
    {
        if (m_state == State::Inactive || row < 0 || row >= m_rowCount)
            return false;
        const FieldInfo* fields = m_fields.constData();
        const ValueColumn* data = m_data.constData();
        const qsizetype fieldCount = m_fields.size();
        double total = 0.0;
        for (const int fieldIndex : fieldIndexes) {
            if (fieldIndex < 0 || fieldIndex >= fieldCount)
                return false;
            const int storage = fields[fieldIndex].storage;
            double number = 0.0;
            if (storage < 0 || !data[storage].numberAt(row, &number))
                return false;
            total += number;
        }
        *sum = total;
        return true;
    }
    // The same for every row at once: out receives rowCount() values.
    bool numbers(int fieldIndex, double* out) const;
    // The stored values of a data or calculated field, row r of them being row r of the dataset,
    // for code that reads every row without a QVariant per value; nullptr for a lookup field, a
    // field that is not there or a closed dataset. Valid until the dataset changes.
    const ValueColumn* storedValues(int fieldIndex) const
    {
        if (m_state == State::Inactive || fieldIndex < 0 || fieldIndex >= m_fields.size())
            return nullptr;
        const int storage = m_fields.at(fieldIndex).storage;
        return storage >= 0 ? &m_data.at(storage) : nullptr;
    }

    // --- Editing ---
    State state() const { return m_state; }
    bool isModified() const { return m_modified; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current row from the table at once
    // Posts a modified row or cancels an unmodified one (what every move does first).
    void checkBrowseMode();
    void setValue(int fieldIndex, const QVariant& value);
    // The same for a float; a calculated float field is stored without building a QVariant.
    void setFloatValue(int fieldIndex, double value);

    // --- Events ---
    void setAfterInsert(Handler handler) { m_afterInsert = std::move(handler); }
    void setBeforePost(Handler handler) { m_beforePost = std::move(handler); }
    void setAfterPost(Handler handler) { m_afterPost = std::move(handler); }
    void setCalcFields(Handler handler) { m_calcFields = std::move(handler); }

    // The row that field handles read and write: the row being calculated during the
    // calculation handler, otherwise the current row (-1 when there is none).
    int activeRow() const { return m_calcRow >= 0 ? m_calcRow : m_current; }

Q_SIGNALS:
    void aboutToOpen();
    void opened();
    void aboutToClose();
    void closed();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void valueChanged(int row, int fieldIndex, const QVariant& oldValue);
    void currentRowChanged(int row);
    void stateChanged(Query::State state);

private:
    friend class Field;
    struct FieldInfo
    {
        FieldDef def;
        int storage = -1;                                            // slot in a stored row; -1 for lookup fields
        ResultSet::ColumnKind kind = ResultSet::ColumnKind::Unknown; // of the result column
    };

    void layOutFields(const ResultSet& result);
    [[noreturn]] void raise(const QString& message) const;
    QString errorText(const QString& message) const;
    void requireOpen(const char* operation) const;
    QVariant slot(int row, int storage) const { return m_data[storage].value(row); }
    void setSlot(int row, int storage, const QVariant& value) { m_data[storage].set(row, value); }
    QVariant readField(int row, int fieldIndex) const;
    void writeField(int row, int fieldIndex, QVariant value, bool fromCalculation);
    QVariant coerce(const FieldInfo& info, const QVariant& value) const;
    void calculate(int row, bool notify);
    void insertRowAt(int row);
    void startNewRow(int row);
    void removeRowAt(int row);
    void moveTo(int row);
    void setState(State state);
    void invalidateIndexes();
    int findRow(int fieldIndex, const QVariant& value);
    void writeBack();

    Connection* m_connection;
    QString m_sql;
    QString m_updateTable;
    QVector<FieldDef> m_declared;
    int m_declarations = 0;                     // changes with every declared field
    int m_layoutDeclarations = -1;              // m_declarations when the fields were laid out
    QVector<ResultSet::Column> m_layoutColumns; // the result columns they were laid out on
    quint64 m_layoutGeneration = 0;
    QVector<FieldInfo> m_fields;
    QHash<QString, int> m_fieldByName; // lower-case name -> index
    QVector<ValueColumn> m_data;       // one per result column, then one per calculated field
    int m_rowCount = 0;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    bool m_modified = false;
    QVector<QVariant> m_original; // the row as it was before edit (for cancel and write-back)
    int m_calcRow = -1;
    bool m_hasCalculated = false;
    // Per field: value -> first row, built on first use by locate and lookup.
    mutable QHash<int, QHash<QString, int>> m_indexes;
    Handler m_afterInsert, m_beforePost, m_afterPost, m_calcFields;
};
