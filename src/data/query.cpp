/*
 * Implements a client-side dataset over a Connection. open runs the SQL, keeps the whole result in
 * per-column ValueColumn storage and lays out fields: declared data, lookup and calculated fields
 * first, then the remaining result columns. Navigation moves a current row with bof/eof flags, and
 * cached per-field hash indexes serve locate and lookup. Editing passes from Browse to Edit or
 * Insert through edit, insert or append, and setValue writes through coerce. post turns the row
 * into an INSERT or a guarded UPDATE of one table, and cancel restores or drops it. Call open
 * before navigating or editing; remove deletes the current row with the same guard.
 */
#include "data/query.h"

#include "data/connection.h"
#include "data/database_error.h"
#include "data/sql.h"

#include <QRegularExpression>

namespace {

// Field names compare case-insensitively through lower-case keys. Names of plain ASCII, nearly
// all of them, are folded here without the Unicode case tables: a dataset folds its names on
// every opening.
QString fieldKey(const QString& name)
{
    // Records whether any ASCII capital appears, so an already lower-case name is returned as is
    // without a copy, e.g. "name" stays "name" while "ID" becomes "id".
    bool upper = false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // The first character outside ASCII sends the whole name to the full Unicode fold.
        if (u >= 0x80)
            return name.toLower();
        upper = upper || (u >= u'A' && u <= u'Z');
    }
    if (!upper)
        return name;
    // Shifts only 'A'..'Z' by the fixed ASCII distance to the lower-case letters; all other
    // characters are kept.
    QString key = name;
    for (QChar& c : key)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return key;
}

// Raised when an UPDATE or DELETE guarded by the read values affects no row; the local row is then
// left as it was.
const QString kRowChangedMessage = QStringLiteral(
    "Не удалось сохранить запись: её изменил или удалил другой пользователь. Обновите данные и повторите "
    "изменение");

// Order matters: the same columns in another order count as different, which makes open lay out
// the fields again.
bool sameColumns(const QVector<ResultSet::Column>& a, const QVector<ResultSet::Column>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].name != b[i].name)
            return false;
    return true;
}

// Two nulls are equal, and a null never equals a non-null value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    const auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // Mixed numeric types compare as doubles, so Int 1, Double 1.0 and Bool true are the same
    // value; this keeps writeField from flagging a change when only the stored type differs.
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

QString indexKey(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // A whole double is keyed as an integer; any other double goes through Sql::number.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return Sql::number(d);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

// Quotes a SQL Server identifier by doubling each ']', e.g. "a]b" becomes "[a]]b]".
QString bracket(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

// Maps a declared field type to a storage kind; it is used when the result reports an Unknown kind
// and for calculated slots.
ResultSet::ColumnKind kindOfType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word:
        return ResultSet::ColumnKind::Integer;
    case FieldType::Float:
        return ResultSet::ColumnKind::Float;
    case FieldType::Boolean:
        return ResultSet::ColumnKind::Boolean;
    case FieldType::DateTime:
        return ResultSet::ColumnKind::DateTime;
    case FieldType::String:
    case FieldType::WideString:
        return ResultSet::ColumnKind::Text;
    // A Variant field has no fixed kind, so it falls through to Unknown and coerce passes its
    // values unchanged.
    case FieldType::Variant:
        break;
    }
    return ResultSet::ColumnKind::Unknown;
}

// The one table a "SELECT ... FROM table [WHERE ...] [ORDER BY ...]" reads, without schema,
// database or brackets; empty for anything else (joins, several tables, grouping, procedures).
QString singleTableOf(const QString& sql)
{
    // An optional TOP n may follow SELECT. The table reference takes up to three parts, and only
    // WHERE or ORDER BY may follow it. The negative lookahead refuses any later JOIN, FROM, GROUP
    // BY, HAVING or UNION, so "select * from a where x in (select y from b)" yields empty.
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*select\s+(?:top\s*\(?\s*\d+\s*\)?\s+)?[^;]*?\bfrom\s+((?:(?:\[[^\]]+\]|\w+)\s*\.\s*){0,2}(?:\[[^\]]+\]|\w+))\s*(?:(?:where|order\s+by)\b(?:(?!\b(?:join|from|group\s+by|having|union)\b)[\s\S])*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(sql);
    if (!match.hasMatch())
        return QString();
    const QString chain = match.captured(1);
    // Keeps the last dotted part, e.g. "dbo.[My Table]" gives "[My Table]", whose brackets the
    // next step strips to "My Table".
    QString last = chain.section(QLatin1Char('.'), -1).trimmed();
    if (last.startsWith(QLatin1Char('[')))
        last = last.mid(1, last.size() - 2);
    return last;
}

} // namespace

// The object name prefixes every error text raised by this dataset.
Query::Query(Connection* connection, const QString& name, QObject* parent) : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

Query::~Query() = default;

// With a name the text reads "Orders: message"; unnamed datasets raise the bare message.
QString Query::errorText(const QString& message) const
{
    return objectName().isEmpty() ? message : objectName() + QStringLiteral(": ") + message;
}

void Query::raise(const QString& message) const
{
    throw DatabaseError(errorText(message));
}

// Only the Inactive state is refused; Browse, Edit and Insert all pass.
void Query::requireOpen(const char* operation) const
{
    if (m_state == State::Inactive)
        raise(QStringLiteral("Cannot perform this operation on a closed dataset (%1).")
                  .arg(QString::fromLatin1(operation)));
}

// --- Declared fields ---------------------------------------------------------------------

void Query::addField(const QString& name, FieldType type, int size, bool readOnly)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    // An AutoInc field is always read-only, whatever the caller passes.
    def.readOnly = readOnly || type == FieldType::AutoInc;
    m_declared << def;
    // Bumping the declaration count makes the next open lay out fields again even when the result
    // columns are unchanged.
    ++m_declarations;
}

void Query::addLookupField(const QString& name, FieldType type, int size, const QString& keyField, Query* dataset,
                           const QString& lookupKeyField, const QString& lookupResultField)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    // A lookup field gets no storage slot: readField derives its value from keyField through the
    // list dataset on every read.
    def.kind = FieldDef::Kind::Lookup;
    def.keyField = keyField;
    def.lookupDataset = dataset;
    def.lookupKeyField = lookupKeyField;
    def.lookupResultField = lookupResultField;
    m_declared << def;
    ++m_declarations;
    // The lookup text follows the list: when it reloads, the shown values change too.
    if (dataset)
        connect(dataset, &Query::opened, this, [this] { invalidateIndexes(); });
}

void Query::addCalculatedField(const QString& name, FieldType type, int size)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.kind = FieldDef::Kind::Calculated;
    // Calculated values are written only by the calc callback, through setValue while m_calcRow is
    // set.
    def.readOnly = true;
    m_declared << def;
    ++m_declarations;
}

// --- Statement -----------------------------------------------------------------------------

void Query::setSql(const QString& text)
{
    // Closing first means the new text takes effect on the next open; an open dataset never runs
    // with stale SQL.
    close();
    m_sql = text;
}

void Query::reopen(const QString& text)
{
    close();
    // setSql closes again, which is a no-op since the dataset is already Inactive.
    setSql(text);
    open();
}

void Query::setSqlLines(const QStringList& lines)
{
    QString text;
    // Every line, the last one included, ends with CR LF.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    setSql(text);
}

QString Query::updateTable() const
{
    // An explicitly set table wins; otherwise the table is derived from the SQL text, and an empty
    // result makes remove and writeBack refuse.
    return m_updateTable.isEmpty() ? singleTableOf(m_sql) : m_updateTable;
}

// --- Opening -------------------------------------------------------------------------------

// The fields of a result: the declared ones first (data fields on their result columns), then the
// undeclared result columns.
void Query::layOutFields(const ResultSet& result)
{
    // Built in locals and stored only at the end, so a raise for a missing field leaves the
    // previous layout in place. m_layoutDeclarations is then not updated either, so the next open
    // tries again.
    QVector<FieldInfo> fields;
    QHash<QString, int> byName;
    const auto add = [&](FieldInfo info) {
        // The index of a name is the position the field is about to take in fields.
        byName.insert(fieldKey(info.def.name), int(fields.size()));
        fields << info;
    };
    const int columns = result.columnCount();
    QVector<bool> used(columns, false);
    // Result columns by name, case-insensitively; the first of equal names wins.
    QHash<QString, int> columnByName;
    columnByName.reserve(columns);
    for (int c = columns - 1; c >= 0; --c)
        columnByName.insert(fieldKey(result.columns[c].name), c);
    int calculated = 0;
    for (const FieldDef& def : m_declared) {
        FieldInfo info;
        info.def = def;
        if (def.kind == FieldDef::Kind::Data) {
            const int column = columnByName.value(fieldKey(def.name), -1);
            // Every declared data field must match a result column; a calculated or lookup field
            // never does.
            if (column < 0)
                raise(QStringLiteral("Field '%1' not found.").arg(def.name));
            used[column] = true;
            info.storage = column;
            // The result's own kind wins; the declared type only fills in when the driver reported
            // Unknown.
            info.kind = result.columns[column].kind == ResultSet::ColumnKind::Unknown ? kindOfType(def.type)
                                                                                      : result.columns[column].kind;
        } else if (def.kind == FieldDef::Kind::Calculated) {
            // Calculated slots come after all result columns, numbered in declaration order, e.g.
            // with 4 columns the first calculated field uses slot 4 and the second slot 5.
            info.storage = columns + calculated++;
            info.kind = kindOfType(def.type);
        }
        add(info);
    }
    for (int c = 0; c < columns; ++c) {
        // Skips columns already bound to a declared field and any column whose name is already a
        // field, such as a second column of the same name or one named like a calculated field.
        if (used[c] || byName.contains(fieldKey(result.columns[c].name)))
            continue;
        FieldInfo info;
        info.def.name = result.columns[c].name;
        info.storage = c;
        info.kind = result.columns[c].kind;
        add(info);
    }
    // Checked after all fields exist, because a lookup's key may be an undeclared result column
    // added above.
    for (const FieldInfo& info : fields)
        if (info.def.kind == FieldDef::Kind::Lookup && !byName.contains(fieldKey(info.def.keyField)))
            raise(QStringLiteral("Field '%1' not found (the key of lookup field '%2').")
                      .arg(info.def.keyField, info.def.name));

    m_fields = fields;
    m_fieldByName = byName;
    m_hasCalculated = calculated > 0;
    m_layoutColumns = result.columns;
    // Together with m_layoutColumns this is what open compares to decide whether the layout is
    // still valid.
    m_layoutDeclarations = m_declarations;
    ++m_layoutGeneration;
}

void Query::open()
{
    // Opening an open dataset does nothing and leaves the current rows and state as they are.
    if (m_state != State::Inactive)
        return;
    if (!m_connection)
        raise(QStringLiteral("The dataset has no connection."));
    // Emitted before the statement runs, so handlers can still change the SQL or declarations.
    Q_EMIT aboutToOpen();
    ResultSet result = m_connection->execute(m_sql);
    if (!result.hasResult)
        raise(QStringLiteral("The statement does not return a result set."));

    // Reopening with the same result columns and declarations keeps the fields as they are.
    if (m_layoutDeclarations != m_declarations || !sameColumns(result.columns, m_layoutColumns))
        layOutFields(result);
    const int columns = result.columnCount();
    m_rowCount = result.rowCount();
    // Result columns fill slots 0 to columns-1, the same indices the layout gave as storage.
    m_data = std::move(result.data);
    while (m_data.size() < columns) // a result without rows may carry no column data
        m_data.append(ValueColumn(result.columns[m_data.size()].kind));
    // m_fields lists the declared fields in declaration order, so these appends land exactly on
    // the storage indices layOutFields gave, columns + n.
    for (const FieldInfo& info : m_fields) {
        if (info.def.kind != FieldDef::Kind::Calculated)
            continue;
        // Calculated slots follow the columns in declaration order.
        ValueColumn column(info.kind);
        column.appendNulls(m_rowCount);
        m_data.append(std::move(column));
    }
    // The first row becomes current; an empty result has no current row (-1) and both bof and eof
    // set.
    m_current = m_rowCount > 0 ? 0 : -1;
    m_eof = m_bof = m_rowCount == 0;
    m_modified = false;
    m_original.clear();
    invalidateIndexes();
    // The state is set to Browse before calculating, because setValue, which the callback uses,
    // refuses an Inactive dataset.
    m_state = State::Browse;
    // Initial calculation passes notify=false, so no valueChanged is emitted for rows no view has
    // seen yet.
    if (m_hasCalculated && m_calcFields)
        for (int r = 0; r < m_rowCount; ++r)
            calculate(r, false);
    Q_EMIT opened();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentRowChanged(m_current);
}

void Query::close()
{
    // Closing a closed dataset emits nothing. An open one drops all rows and any pending edit
    // without posting it.
    if (m_state == State::Inactive)
        return;
    Q_EMIT aboutToClose();
    m_data.clear();
    m_rowCount = 0;
    m_current = -1;
    m_eof = m_bof = true;
    m_modified = false;
    m_original.clear();
    invalidateIndexes();
    m_state = State::Inactive;
    Q_EMIT closed();
    Q_EMIT stateChanged(m_state);
}

void Query::execute()
{
    // Closing first means the dataset holds no rows that could be stale after the statement runs.
    close();
    if (!m_connection)
        raise(QStringLiteral("The dataset has no connection."));
    // Any result set the statement produces is discarded.
    m_connection->execute(m_sql);
}

// --- Fields --------------------------------------------------------------------------------

int Query::fieldIndex(const QString& name) const
{
    // While closed, indices refer to the declared fields, matched case-insensitively. They equal
    // the open indices because layOutFields places the declared fields first.
    if (m_state == State::Inactive) {
        for (int i = 0; i < m_declared.size(); ++i)
            if (m_declared[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return m_fieldByName.value(fieldKey(name), -1);
}

Field Query::fieldByName(const QString& name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        raise(QStringLiteral("Field '%1' not found.").arg(name));
    return Field(this, index);
}

Field Query::field(int index)
{
    // The valid range depends on the state: the declared fields while closed, the laid-out fields
    // while open.
    const int count = m_state == State::Inactive ? int(m_declared.size()) : fieldCount();
    if (index < 0 || index >= count)
        raise(QStringLiteral("Field index %1 out of range (the result has %2 columns).").arg(index).arg(count));
    return Field(this, index);
}

QVariant Query::readField(int row, int fieldIndex) const
{
    // Out-of-range rows or fields and a closed dataset read as an invalid QVariant, not an error.
    if (m_state == State::Inactive || row < 0 || row >= m_rowCount || fieldIndex >= m_fields.size())
        return QVariant();
    const FieldInfo& info = m_fields[fieldIndex];
    if (info.def.kind == FieldDef::Kind::Lookup) {
        // The key's index always exists after a successful layout, which raises when a lookup key
        // field is missing.
        const int keyIndex = m_fieldByName.value(fieldKey(info.def.keyField), -1);
        const QVariant key = keyIndex < 0 ? QVariant() : readField(row, keyIndex);
        if (key.isNull() || !info.def.lookupDataset)
            return QVariant();
        // Resolves through the list dataset's cached index, so repeated reads of lookup text are
        // hash lookups once the index is built.
        return info.def.lookupDataset->lookup(info.def.lookupKeyField, key, info.def.lookupResultField);
    }
    return slot(row, info.storage);
}

QVariant Query::value(int row, int fieldIndex) const
{
    return readField(row, fieldIndex);
}

bool Query::numbers(int fieldIndex, double* out) const
{
    if (m_state == State::Inactive || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return false;
    const FieldInfo& info = m_fields[fieldIndex];
    // Lookup fields have no storage and return false; otherwise the ValueColumn decides whether it
    // can hand out its values as doubles for all m_rowCount rows.
    return info.storage >= 0 && m_data[info.storage].numbers(out, m_rowCount);
}

QVariant Query::coerce(const FieldInfo& info, const QVariant& value) const
{
    // A null input becomes a null of the field's kind, so the stored column keeps one type.
    if (value.isNull())
        return nullOfKind(info.kind);
    const bool isText = value.typeId() == QMetaType::QString;
    switch (info.kind) {
    case ResultSet::ColumnKind::Integer: {
        // Non-text numbers are converted directly and doubles rounded, e.g. 2.5 gives 3 and -2.4
        // gives -2.
        if (!isText)
            return QVariant(
                qlonglong(value.typeId() == QMetaType::Double ? qRound64(value.toDouble()) : value.toLongLong()));
        // Text is trimmed first: " 42 " gives 42, and blank text gives a null instead of an error.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return nullOfKind(info.kind);
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            raise(QStringLiteral("'%1' is not a valid integer value for field '%2'.").arg(text, info.def.name));
        return QVariant(number);
    }
    case ResultSet::ColumnKind::Float: {
        if (!isText)
            return QVariant(value.toDouble());
        QString text = value.toString().trimmed();
        if (text.isEmpty())
            return nullOfKind(info.kind);
        // The minus sign is taken off before Sql::parseUserNumber and applied to the result
        // afterwards.
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (negative)
            text.remove(0, 1);
        double number = 0;
        if (!Sql::parseUserNumber(text, &number))
            raise(QStringLiteral("'%1' is not a valid floating point value for field '%2'.")
                      .arg(value.toString(), info.def.name));
        return QVariant(negative ? -number : number);
    }
    case ResultSet::ColumnKind::Boolean:
        if (isText) {
            // Only "true" and "1", in any case and with surrounding blanks, give true; any other
            // text, "yes" included, gives false.
            const QString text = value.toString().trimmed().toLower();
            return QVariant(text == QLatin1String("true") || text == QLatin1String("1"));
        }
        return QVariant(value.toBool());
    case ResultSet::ColumnKind::Date:
        // A date-time stored into a Date field keeps only its date part.
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (isText) {
            const QDate date = QDate::fromString(value.toString(), QStringLiteral("dd.MM.yyyy"));
            if (!date.isValid())
                raise(QStringLiteral("'%1' is not a valid date for field '%2'.").arg(value.toString(), info.def.name));
            return QVariant(date);
        }
        break;
    case ResultSet::ColumnKind::DateTime:
        // A plain date becomes a date-time at midnight.
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (isText) {
            QDateTime dt = QDateTime::fromString(value.toString(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            // Text without a time part falls back to the date-only format at midnight; the error
            // is raised only when both formats fail.
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(value.toString(), QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
            if (!dt.isValid())
                raise(QStringLiteral("'%1' is not a valid date and time for field '%2'.")
                          .arg(value.toString(), info.def.name));
            return QVariant(dt);
        }
        break;
    case ResultSet::ColumnKind::Text:
        return QVariant(Field::textOf(value));
    case ResultSet::ColumnKind::Binary:
    case ResultSet::ColumnKind::Unknown:
        break;
    }
    // Binary and Unknown fields, and Date or DateTime values of other types, are stored as given.
    return value;
}

void Query::setValue(int fieldIndex, const QVariant& value)
{
    if (m_state == State::Inactive)
        raise(QStringLiteral("Cannot modify a closed dataset."));
    if (fieldIndex < 0 || fieldIndex >= m_fields.size())
        raise(QStringLiteral("Field index %1 out of range.").arg(fieldIndex));
    const FieldInfo& info = m_fields[fieldIndex];
    // While the calc callback runs, only calculated fields may be set. They are written straight
    // into the calculated row, without marking the row modified, invalidating indexes or emitting
    // signals.
    if (m_calcRow >= 0) {
        if (info.def.kind != FieldDef::Kind::Calculated)
            raise(QStringLiteral("Field '%1' cannot be modified while fields are calculated.").arg(info.def.name));
        setSlot(m_calcRow, info.storage, coerce(info, value));
        return;
    }
    // Outside calculation, writes require Edit or Insert state; Browse raises.
    if (!isEditing())
        raise(QStringLiteral("Dataset not in edit or insert mode."));
    if (info.def.kind == FieldDef::Kind::Lookup) {
        // Setting a lookup field chooses the list row with that text and takes its key.
        const int keyIndex = m_fieldByName.value(fieldKey(info.def.keyField), -1);
        QVariant key;
        if (!value.isNull() && info.def.lookupDataset) {
            Query* list = info.def.lookupDataset;
            const int resultIndex = list->fieldIndex(info.def.lookupResultField);
            // Finds the first list row whose result field equals the given text; fieldIndex -1 or
            // a missing text both raise below.
            const int row = resultIndex < 0 ? -1 : list->findRow(resultIndex, value);
            if (row < 0)
                raise(
                    QStringLiteral("'%1' is not in the list of field '%2'.").arg(Field::textOf(value), info.def.name));
            // A null value skips this search and writes a null key, which clears the lookup.
            key = list->readField(row, list->fieldIndex(info.def.lookupKeyField));
        }
        // The write goes to the key field, so the lookup text then follows from the new key on the
        // next read.
        writeField(m_current, keyIndex, key, false);
        return;
    }
    // Read-only, AutoInc and calculated fields refuse writes from outside the calc callback.
    if (info.def.readOnly || info.def.kind == FieldDef::Kind::Calculated)
        raise(QStringLiteral("Field '%1' cannot be modified.").arg(info.def.name));
    writeField(m_current, fieldIndex, value, false);
}

void Query::setFloatValue(int fieldIndex, double value)
{
    // Fast path for calc callbacks: when the column can store the double in place, the QVariant
    // conversion is skipped. Otherwise it falls back to setValue.
    if (m_calcRow >= 0 && fieldIndex >= 0 && fieldIndex < m_fields.size()) {
        const FieldInfo& info = m_fields.at(fieldIndex);
        if (info.def.kind == FieldDef::Kind::Calculated && info.storage >= 0 &&
            m_data[info.storage].setFloat(m_calcRow, value))
            return;
    }
    setValue(fieldIndex, QVariant(value));
}

void Query::writeField(int row, int fieldIndex, QVariant value, bool fromCalculation)
{
    const FieldInfo& info = m_fields[fieldIndex];
    // Coercion raises on invalid text before anything changes, so a bad value leaves the row
    // untouched.
    const QVariant coerced = coerce(info, value);
    const QVariant old = slot(row, info.storage);
    // An equal value, e.g. 1.0 written over 1, changes nothing: no modified flag, no signal, no
    // recalculation.
    if (sameValue(old, coerced))
        return;
    setSlot(row, info.storage, coerced);
    // Writes from calculation or from the identity read back after an INSERT leave m_modified
    // alone, so they never force a post.
    if (!fromCalculation)
        m_modified = true;
    // Any cached index may hold the old value, so all are dropped and rebuilt lazily by findRow.
    invalidateIndexes();
    Q_EMIT valueChanged(row, fieldIndex, old);
    // A user edit recalculates the row so calculated fields track the data fields they depend on.
    if (!fromCalculation && m_hasCalculated)
        calculate(row, true);
}

void Query::calculate(int row, bool notify)
{
    if (!m_calcFields || row < 0)
        return;
    // With notify, the calculated values are saved first so that a valueChanged can be emitted for
    // each one the callback changes.
    QVector<QPair<int, QVariant>> before;
    if (notify)
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].def.kind == FieldDef::Kind::Calculated)
                before.append({i, slot(row, m_fields[i].storage)});
    m_calcRow = row;
    // m_calcRow is reset even when the callback throws, or later setValue calls would still write
    // into that row.
    try {
        m_calcFields(*this);
    } catch (...) {
        m_calcRow = -1;
        throw;
    }
    m_calcRow = -1;
    // Signals go out only after the callback is done, each with the value before calculation.
    for (const auto& [index, old] : before)
        if (!sameValue(old, slot(row, m_fields[index].storage)))
            Q_EMIT valueChanged(row, index, old);
}

// --- Rows ----------------------------------------------------------------------------------

void Query::moveTo(int row)
{
    // An empty dataset has no row to move to; both flags are set and nothing is emitted.
    if (m_rowCount == 0) {
        m_eof = m_bof = true;
        return;
    }
    row = qBound(0, row, m_rowCount - 1);
    if (row != m_current) {
        // Leaving an untouched new row drops it, which shifts the rows after it.
        const int droppedRow = m_state == State::Insert && !m_modified ? m_current : -1;
        checkBrowseMode();
        // Moving from an untouched new row at 2 to row 5 drops row 2 first, so the target becomes
        // row 4. Targets before the dropped row keep their index.
        if (droppedRow >= 0 && row > droppedRow)
            --row;
        // Dropping the only row, an untouched insert, can leave the dataset empty.
        if (m_rowCount == 0) {
            m_eof = m_bof = true;
            return;
        }
        row = qBound(0, row, m_rowCount - 1);
        m_current = row;
        Q_EMIT currentRowChanged(m_current);
    }
}

void Query::first()
{
    requireOpen("first");
    moveTo(0);
    // bof stays set after moving to the first row; eof is set only when there are no rows.
    m_bof = true;
    m_eof = m_rowCount == 0;
}

void Query::last()
{
    requireOpen("last");
    moveTo(m_rowCount - 1);
    // eof stays set after moving to the last row, mirroring first.
    m_eof = true;
    m_bof = m_rowCount == 0;
}

void Query::next()
{
    requireOpen("next");
    // At the last row, or with no rows, next still leaves any edit through checkBrowseMode and
    // only sets eof.
    if (m_rowCount == 0 || m_current >= m_rowCount - 1) {
        checkBrowseMode();
        m_eof = true;
        return;
    }
    moveTo(m_current + 1);
    m_bof = false;
    m_eof = false;
}

void Query::prior()
{
    requireOpen("prior");
    // At the first row, or with no current row, prior leaves any edit and only sets bof.
    if (m_current <= 0) {
        checkBrowseMode();
        m_bof = true;
        return;
    }
    moveTo(m_current - 1);
    m_bof = false;
    m_eof = false;
}

void Query::setCurrentRow(int row)
{
    requireOpen("move");
    moveTo(row);
    // An explicit move clears both flags unless the dataset is empty.
    m_bof = m_eof = false;
    if (m_rowCount == 0)
        m_bof = m_eof = true;
}

void Query::invalidateIndexes()
{
    // Called on every change of rows or values; findRow rebuilds an index only when it is next
    // asked for.
    m_indexes.clear();
}

int Query::findRow(int fieldIndex, const QVariant& value)
{
    // A null value is never found, matching the index, which leaves null rows out.
    if (m_state == State::Inactive || fieldIndex < 0 || value.isNull())
        return -1;
    auto it = m_indexes.find(fieldIndex);
    if (it == m_indexes.end()) {
        // QHash::insert keeps the last row inserted: walk backwards so the first row wins.
        QHash<QString, int> index;
        index.reserve(m_rowCount);
        for (int r = m_rowCount - 1; r >= 0; --r) {
            const QVariant v = readField(r, fieldIndex);
            if (!v.isNull())
                index.insert(indexKey(v), r);
        }
        it = m_indexes.insert(fieldIndex, index);
    }
    // Values are matched through indexKey, so 5, 5.0 and "5" find the same row.
    return it->value(indexKey(value), -1);
}

bool Query::locate(const QString& fieldName, const QVariant& value)
{
    requireOpen("locate");
    const int row = findRow(fieldIndex(fieldName), value);
    if (row < 0)
        return false;
    // findRow runs before moveTo, whose own shift handles a dropped untouched insert row ahead of
    // the found row.
    moveTo(row);
    m_eof = m_bof = false;
    return true;
}

QVariant Query::lookup(const QString& keyField, const QVariant& key, const QString& resultField)
{
    if (m_state == State::Inactive)
        return QVariant();
    const int resultIndex = fieldIndex(resultField);
    const int row = findRow(fieldIndex(keyField), key);
    // A missing key or result field, or a key not in the list, gives an invalid QVariant instead
    // of raising.
    return row < 0 || resultIndex < 0 ? QVariant() : readField(row, resultIndex);
}

// --- Editing -------------------------------------------------------------------------------

void Query::setState(State state)
{
    // stateChanged is emitted only on a real change of state.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Query::insertRowAt(int row)
{
    Q_EMIT rowAboutToBeInserted(row);
    // Every slot, calculated ones included, gets a null at the new row, so all columns keep
    // m_rowCount entries.
    for (ValueColumn& column : m_data)
        column.insertNull(row);
    ++m_rowCount;
    invalidateIndexes();
    Q_EMIT rowInserted(row);
}

void Query::removeRowAt(int row)
{
    Q_EMIT rowAboutToBeRemoved(row);
    for (ValueColumn& column : m_data)
        column.remove(row);
    --m_rowCount;
    invalidateIndexes();
    Q_EMIT rowRemoved(row);
}

void Query::insert()
{
    requireOpen("insert");
    checkBrowseMode();
    // Inserts before the current row, or at 0 when there is none. checkBrowseMode before it may
    // post or drop a pending row.
    startNewRow(m_current < 0 ? 0 : m_current);
}

void Query::append()
{
    requireOpen("append");
    checkBrowseMode();
    // Appends after the last row whatever the current row is.
    startNewRow(m_rowCount);
}

void Query::startNewRow(int row)
{
    // The row is inserted before the state changes, so views see the new row before the Insert
    // state.
    insertRowAt(row);
    m_current = row;
    m_eof = m_bof = false;
    m_modified = false;
    m_original.clear();
    setState(State::Insert);
    Q_EMIT currentRowChanged(m_current);
    // Calculated fields are filled before the afterInsert hook. Values the hook sets through
    // setValue mark the row modified, so leaving it then posts it.
    if (m_hasCalculated)
        calculate(row, true);
    if (m_afterInsert)
        m_afterInsert(*this);
}

void Query::edit()
{
    requireOpen("edit");
    if (isEditing())
        return;
    // Editing an empty dataset starts a new row instead.
    if (m_rowCount == 0) {
        insert();
        return;
    }
    // Snapshots every slot, calculated ones included, indexed by storage; cancel restores from it
    // and writeBack compares with it.
    m_original.resize(m_data.size());
    for (int s = 0; s < m_data.size(); ++s)
        m_original[s] = slot(m_current, s);
    m_modified = false;
    setState(State::Edit);
}

void Query::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A modified row is posted, and post may raise; an untouched row is cancelled, which drops an
    // untouched new row.
    if (m_modified)
        post();
    else
        cancel();
}

void Query::post()
{
    if (!isEditing())
        return;
    // The beforePost hook runs first; when it throws, nothing is written and the state stays Edit
    // or Insert.
    if (m_beforePost)
        m_beforePost(*this);
    // When writeBack raises, the state and m_original stay, so the user can correct the row and
    // post again or cancel.
    writeBack();
    m_modified = false;
    m_original.clear();
    setState(State::Browse);
    if (m_afterPost)
        m_afterPost(*this);
}

void Query::cancel()
{
    // Cancelling an insert removes the row and keeps the cursor near it, on the row that moved up
    // or on the new last row.
    if (m_state == State::Insert) {
        const int row = m_current;
        m_modified = false;
        setState(State::Browse);
        removeRowAt(row);
        m_current = m_rowCount == 0 ? -1 : qMin(row, m_rowCount - 1);
        m_eof = m_bof = m_rowCount == 0;
        Q_EMIT currentRowChanged(m_current);
    } else if (m_state == State::Edit) {
        // A copy of the snapshot, taken before restoring; each field that differs gets its
        // original value back with a valueChanged.
        const QVector<QVariant> original = m_original;
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldInfo& info = m_fields[i];
            if (info.storage < 0 || info.storage >= original.size())
                continue;
            const QVariant old = slot(m_current, info.storage);
            if (!sameValue(old, original[info.storage])) {
                setSlot(m_current, info.storage, original[info.storage]);
                Q_EMIT valueChanged(m_current, i, old);
            }
        }
        invalidateIndexes();
        m_modified = false;
        m_original.clear();
        setState(State::Browse);
    }
}

void Query::remove()
{
    requireOpen("delete");
    // Deleting an unposted new row just discards it; no statement is sent.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rowCount == 0)
        raise(QStringLiteral("Cannot perform this operation on an empty dataset."));
    // A pending edit is discarded first, so the DELETE matches the values the row was read with.
    if (m_state == State::Edit)
        cancel();

    // Every mapping below matches field names to the table's column names case-insensitively.
    const QString table = updateTable();
    if (table.isEmpty())
        raise(QStringLiteral("Rows of this statement cannot be deleted: it does not select from one table."));
    const auto columns = m_connection->tableColumns(table);
    if (columns.isEmpty())
        raise(QStringLiteral("Invalid object name '%1'.").arg(table));
    QStringList conditions;
    QVariantList parameters;
    QVector<int> keys;
    QVector<int> all;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& info = m_fields[i];
        if (info.def.kind != FieldDef::Kind::Data)
            continue;
        for (const auto& column : columns) {
            if (column.name.compare(info.def.name, Qt::CaseInsensitive) != 0)
                continue;
            all << i;
            if (column.primaryKey)
                keys << i;
        }
    }
    // Like an update, a delete names the key and the values the row was read with, so a row
    // that another user changed meanwhile is not deleted. Empty values are not compared: a
    // row added here holds them where the table's defaults filled in a value.
    for (int i : all) {
        // With no primary key among the selected columns every selected column acts as key. For
        // key ID=7, Name 'A' and a null non-key Note this gives "DELETE FROM [T] WHERE [ID] = ?
        // AND [Name] = ?" with parameters 7 and 'A'.
        const bool key = keys.isEmpty() || keys.contains(i);
        const QVariant v = slot(m_current, m_fields[i].storage);
        if (v.isNull()) {
            if (key)
                conditions << bracket(m_fields[i].def.name) + QStringLiteral(" IS NULL");
        } else {
            conditions << bracket(m_fields[i].def.name) + QStringLiteral(" = ?");
            parameters << v;
        }
    }
    // Raised when no selected column matched the table, or when all the matched columns are null
    // and none of them acts as key.
    if (conditions.isEmpty())
        raise(QStringLiteral("Rows of this statement cannot be deleted: no column of '%1' is selected.").arg(table));
    const QString statement = QStringLiteral("DELETE FROM ") + bracket(table) + QStringLiteral(" WHERE ") +
                              conditions.join(QStringLiteral(" AND "));
    // No affected row means the row changed or vanished on the server; the local row is kept and
    // the error is raised.
    if (m_connection->executeWithParameters(statement, parameters) == 0)
        raise(kRowChangedMessage);
    // After a successful delete the cursor stays at the same index, or moves to the new last row,
    // or to -1 when none remain.
    const int row = m_current;
    removeRowAt(row);
    m_current = m_rowCount == 0 ? -1 : qMin(row, m_rowCount - 1);
    m_eof = m_bof = m_rowCount == 0;
    Q_EMIT currentRowChanged(m_current);
}

void Query::writeBack()
{
    // Runs only from post, in Edit or Insert state; its exceptions propagate to post's caller.
    const QString table = updateTable();
    if (table.isEmpty())
        raise(QStringLiteral("Rows of this statement cannot be written back: it does not select from one table."));
    const auto columns = m_connection->tableColumns(table);
    if (columns.isEmpty())
        raise(QStringLiteral("Invalid object name '%1'.").arg(table));

    // One entry for each data field that names a column of the table; key and autoIncrement come
    // from tableColumns, and autoIncrement also from an AutoInc field type.
    struct Mapped
    {
        int field;
        QString column;
        bool key;
        bool autoIncrement;
    };
    QVector<Mapped> mapped;
    bool anyKey = false;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& info = m_fields[i];
        if (info.def.kind != FieldDef::Kind::Data)
            continue;
        for (const auto& column : columns) {
            if (column.name.compare(info.def.name, Qt::CaseInsensitive) != 0)
                continue;
            // A field declared AutoInc counts as an identity even when the driver does not report
            // the column as auto-increment.
            const bool autoIncrement = column.autoIncrement || info.def.type == FieldType::AutoInc;
            mapped.append({i, column.name, column.primaryKey, autoIncrement});
            anyKey = anyKey || column.primaryKey;
        }
    }
    if (mapped.isEmpty())
        raise(
            QStringLiteral("Rows of this statement cannot be written back: no column of '%1' is selected.").arg(table));

    const int row = m_current;
    if (m_state == State::Insert) {
        QStringList names;
        QStringList marks;
        QVariantList parameters;
        int identityField = -1;
        for (const Mapped& m : mapped) {
            // Identity columns are never sent. When several are mapped, the last one receives the
            // value read back after the insert.
            if (m.autoIncrement) {
                identityField = m.field;
                continue;
            }
            const QVariant v = slot(row, m_fields[m.field].storage);
            // Nulls are left out so the table's defaults fill them. With an identity ID, Name 'A'
            // and null Note the statement is "INSERT INTO [T] ([Name]) VALUES (?)".
            if (v.isNull())
                continue; // the table's default applies
            names << bracket(m.column);
            marks << QStringLiteral("?");
            parameters << v;
        }
        // When every mapped value is null or an identity, DEFAULT VALUES inserts a row of
        // defaults.
        const QString statement =
            names.isEmpty() ? QStringLiteral("INSERT INTO ") + bracket(table) + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + bracket(table) + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        m_connection->executeWithParameters(statement, parameters);
        // The new identity goes into the row as a calculation write, so the row counts as saved,
        // yet views still get valueChanged.
        if (identityField >= 0)
            writeField(row, identityField, QVariant(qlonglong(m_connection->lastInsertIdentity(table))), true);
        return;
    }

    // An update names the key and the original values of the columns it changes, so a row
    // that another user changed or deleted meanwhile is not silently overwritten.
    QStringList assignments;
    QVariantList parameters;
    QStringList conditions;
    QVariantList conditionParameters;
    // A condition compares a column with its value from the edit snapshot; a null original becomes
    // IS NULL.
    const auto condition = [&](const Mapped& m) {
        const QVariant original = m_original[m_fields[m.field].storage];
        if (original.isNull()) {
            conditions << bracket(m.column) + QStringLiteral(" IS NULL");
        } else {
            conditions << bracket(m.column) + QStringLiteral(" = ?");
            conditionParameters << original;
        }
    };
    for (const Mapped& m : mapped) {
        const QVariant current = slot(row, m_fields[m.field].storage);
        const QVariant original = m_original[m_fields[m.field].storage];
        const bool changed = !sameValue(current, original);
        // Key columns, or every column when none is a key, plus each changed column are guarded.
        // Changing Name from 'A' to 'B' with key ID=7 gives "UPDATE [T] SET [Name] = ? WHERE [ID]
        // = ? AND [Name] = ?" with 'B', 7, 'A'.
        if (m.key || !anyKey || changed)
            condition(m);
        // A changed identity column is guarded but never assigned.
        if (changed && !m.autoIncrement) {
            assignments << bracket(m.column) + QStringLiteral(" = ?");
            parameters << current;
        }
    }
    // A row with no changed column sends no statement and posts silently.
    if (assignments.isEmpty())
        return;
    const QString statement = QStringLiteral("UPDATE ") + bracket(table) + QStringLiteral(" SET ") +
                              assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                              conditions.join(QStringLiteral(" AND "));
    // Assignment parameters come before condition parameters, the same order as the ? marks in SET
    // and then WHERE.
    if (m_connection->executeWithParameters(statement, parameters + conditionParameters) == 0)
        raise(kRowChangedMessage);
}
