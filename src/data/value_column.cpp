/*
 * Stores one result column in typed vectors chosen by its kind: integers (also booleans,
 * Julian-day dates and wall-clock milliseconds of date-times), doubles, text, or QVariants for
 * anything else. A per-row flag vector marks rows as null, decoded or not yet decoded. Fetched
 * UTF-8 text lives in one byte buffer and becomes a QString only when its row is first read. A
 * value that does not fit the kind turns the whole column into variants for good. The flag, number
 * and span vectors of destroyed columns go to a per-thread pool, which openRows draws from when
 * sizing a fetch.
 */
#include "data/value_column.h"

#include "data/result_set.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

// Only the integer metatypes count, so a double holding 3.0 does not fit and turns an Integer
// column into variants.
bool isWholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Wall-clock milliseconds of a date-time, whatever its time spec.
qint64 wallClockMs(const QDateTime& value)
{
    // The date and time fields are read as if they were UTC, so local 10:00 and UTC 10:00 give the
    // same number. value() hands it back with a UTC spec and the same clock fields.
    return QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
}

// Long results grow by four times at a time: fewer copies of what was already fetched.
template <typename V> void growFor(V& values)
{
    // Reserves only when the vector is full: capacity goes 0, 256, 1024, 4096, and so on.
    if (values.size() == values.capacity())
        values.reserve(std::max<size_t>(256, values.capacity() * 4));
}

// Number storage given back by columns that ended, for fetching to use again: at most
// kPoolBuffers buffers of each element type and kPoolBytes bytes in all; buffers under
// kPoolMinBytes are left to the allocator, which keeps small blocks at hand itself.
constexpr size_t kPoolBuffers = 64, kPoolBytes = size_t(64) << 20, kPoolMinBytes = 1024;

template <typename V> struct BufferPool
{
    std::vector<V> buffers;
    size_t* total = nullptr; // the bytes held by the pools of all types

    // Counted by capacity, not size, because a pooled buffer is emptied but keeps its storage.
    static size_t bytesOf(const V& buffer) { return buffer.capacity() * sizeof(typename V::value_type); }
    void give(V& buffer)
    {
        const size_t size = bytesOf(buffer);
        // A refused buffer stays with the caller and is freed with it. Example: a double buffer of
        // capacity 100 is 800 bytes, under 1024, so it is refused. One of capacity 16384 is 131072
        // bytes and is kept while fewer than 64 such buffers are held and the shared total stays
        // within 64 MiB.
        if (size < kPoolMinBytes || buffers.size() >= kPoolBuffers || *total + size > kPoolBytes)
            return;
        // clear keeps the capacity, and the shared total is updated through the pointer that all
        // four pools share.
        buffer.clear();
        *total += size;
        buffers.push_back(std::move(buffer));
    }
    // The smallest buffer with room for rows elements, emptied; false when there is none.
    bool take(size_t rows, V& out)
    {
        // best starts at the end index, which means none found. Example: with capacities 300, 2000
        // and 1000 and rows 800, the 1000 is picked.
        size_t best = buffers.size();
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i].capacity() >= rows &&
                (best == buffers.size() || buffers[i].capacity() < buffers[best].capacity()))
                best = i;
        if (best == buffers.size())
            return false;
        *total -= bytesOf(buffers[best]);
        out = std::move(buffers[best]);
        // The last buffer fills the gap, so the order of buffers changes but nothing is shifted.
        if (best + 1 != buffers.size())
            buffers[best] = std::move(buffers.back());
        buffers.pop_back();
        return true;
    }
};

} // namespace

// Four pools, one per element type, share one byte total through the pointers set in the
// constructor.
struct ValueColumn::Pool
{
    BufferPool<Storage<std::uint8_t>> flags;
    BufferPool<Storage<qint64>> integers;
    BufferPool<Storage<double>> floats;
    BufferPool<Storage<Span>> spans;
    size_t bytes = 0;
    // Set when this thread's pool is destroyed, so columns destroyed later during the thread's
    // exit find no pool instead of a dead one.
    static thread_local bool gone;
    Pool() { flags.total = integers.total = floats.total = spans.total = &bytes; }
    ~Pool() { gone = true; }

    // The pool of this thread; none while the thread ends.
    static Pool* current()
    {
        if (gone)
            return nullptr;
        thread_local Pool pool;
        return &pool;
    }
};

thread_local bool ValueColumn::Pool::gone = false;

// Acts only when storage is short of rows and the pool has a buffer large enough. The current
// elements are copied into the taken buffer, the two are swapped, and the old, smaller storage is
// offered back to the pool, which may refuse it. Without a fitting buffer, storage stays as it is
// and the later resize grows it.
template <typename V, typename P> void ValueColumn::growFromPool(V& storage, size_t rows, P& pool)
{
    if (storage.capacity() >= rows)
        return;
    V taken;
    if (!pool.take(rows, taken))
        return;
    taken.assign(storage.begin(), storage.end());
    std::swap(storage, taken);
    pool.give(taken);
}

ValueColumn::~ValueColumn()
{
    // During thread exit there is no pool and the vectors are simply freed; texts, variants and
    // UTF-8 bytes are never pooled.
    Pool* pool = Pool::current();
    if (!pool)
        return;
    pool->flags.give(m_null);
    pool->integers.give(m_integers);
    pool->floats.give(m_floats);
    pool->spans.give(m_spans);
}

ValueColumn::ValueColumn(ColumnKind kind) : m_kind(kind)
{
    // Booleans, dates and date-times share integer storage, converted on the way in by integerOf
    // and on the way out by value().
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        m_store = Store::Integer;
        break;
    case ColumnKind::Float:
        m_store = Store::Float;
        break;
    case ColumnKind::Text:
        m_store = Store::Text;
        break;
    default:
        m_store = Store::Variant;
        break;
    }
}

bool ValueColumn::fits(const QVariant& value) const
{
    // A null fits every column, and a variant column takes anything. Example: a Float column
    // refuses a QMetaType::Float value, and an Integer column refuses a Double, so either turns
    // the column into variants.
    if (value.isNull() || m_store == Store::Variant)
        return true;
    switch (m_kind) {
    case ColumnKind::Integer:
        return isWholeNumber(value);
    case ColumnKind::Boolean:
        return value.typeId() == QMetaType::Bool;
    case ColumnKind::Float:
        return value.typeId() == QMetaType::Double;
    case ColumnKind::Text:
        return value.typeId() == QMetaType::QString;
    case ColumnKind::Date:
        // Invalid dates and date-times do not fit and are held as variants instead.
        return value.typeId() == QMetaType::QDate && value.toDate().isValid();
    case ColumnKind::DateTime:
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    default:
        return false;
    }
}

qint64 ValueColumn::integerOf(const QVariant& value) const
{
    switch (m_kind) {
    case ColumnKind::Boolean:
        return value.toBool() ? 1 : 0;
    case ColumnKind::Date:
        // Example: 2000-01-01 is stored as Julian day 2451545.
        return value.toDate().toJulianDay();
    case ColumnKind::DateTime:
        return wallClockMs(value.toDateTime());
    default:
        return value.toLongLong();
    }
}

void ValueColumn::decode(size_t row) const
{
    // Runs on the first read of a fetched row. The bytes stay in m_utf8, the QString is made once,
    // and the flag is changed so later reads skip this step.
    const Span span = m_spans[row];
    m_texts[row] = QString::fromUtf8(m_utf8.data() + span.offset, qsizetype(span.size));
    m_null[row] = kValue;
}

QVariant ValueColumn::value(qsizetype row) const
{
    const size_t r = size_t(row);
    // An undecoded row is decoded and then read as text below. A null row returns here: the stored
    // variant when a variant column holds a valid one, otherwise nullOfKind's value for the
    // column's kind.
    if (m_null[r] == kUndecoded)
        decode(r);
    else if (m_null[r] == kNull)
        return m_store == Store::Variant && m_variants[r].isValid() ? m_variants[r] : nullOfKind(m_kind);
    switch (m_store) {
    case Store::Float:
        return QVariant(m_floats[r]);
    case Store::Text:
        return QVariant(m_texts[r]);
    case Store::Variant:
        return m_variants[r];
    case Store::Integer:
        break;
    }
    // Integer storage serves four kinds: the number is turned back into a bool, a date from its
    // Julian day, a UTC date-time, or left as an integer.
    const qint64 v = m_integers[r];
    switch (m_kind) {
    case ColumnKind::Boolean:
        return QVariant(v != 0);
    case ColumnKind::Date:
        return QVariant(QDate::fromJulianDay(v));
    case ColumnKind::DateTime:
        return QVariant(QDateTime::fromMSecsSinceEpoch(v, Qt::UTC));
    default:
        return QVariant(qlonglong(v));
    }
}

// Fills out with the first count rows as doubles, null rows as 0.0, and returns true. out must
// hold count values, and count must not exceed the rows held. Text, variant, date and date-time
// columns return false and write nothing.
bool ValueColumn::numbers(double* out, qsizetype count) const
{
    const size_t n = size_t(count);
    switch (m_store) {
    case Store::Float:
        for (size_t r = 0; r < n; ++r)
            out[r] = m_null[r] ? 0.0 : m_floats[r];
        return true;
    case Store::Integer:
        if (m_kind != ColumnKind::Integer && m_kind != ColumnKind::Boolean)
            return false;
        for (size_t r = 0; r < n; ++r)
            out[r] = m_null[r] ? 0.0 : double(m_integers[r]);
        return true;
    case Store::Text:
    case Store::Variant:
        break;
    }
    return false;
}

// Every row is read through value(), which also decodes pending UTF-8 text, and null rows become
// invalid variants. Example: an Integer column holding 5 and a null becomes QVariant(5LL) and
// QVariant(), and its typed storage is released.
void ValueColumn::toVariants()
{
    if (m_store == Store::Variant)
        return;
    std::vector<QVariant> variants;
    variants.reserve(m_null.size());
    for (qsizetype r = 0; r < size(); ++r)
        variants.push_back(m_null[size_t(r)] == kNull ? QVariant() : value(r));
    m_variants = std::move(variants);
    m_integers.clear();
    m_floats.clear();
    m_texts.clear();
    m_spans.clear();
    m_utf8.clear();
    m_store = Store::Variant;
}

void ValueColumn::set(qsizetype row, const QVariant& value)
{
    // Example: an Integer column given the text "abc" first turns into variants, keeping its
    // earlier rows, then stores the text as a variant.
    if (!fits(value))
        toVariants();
    const size_t r = size_t(row);
    // Writing the flag also clears a text row's not-yet-decoded mark.
    m_null[r] = value.isNull() ? 1 : 0;
    switch (m_store) {
    case Store::Integer:
        m_integers[r] = value.isNull() ? 0 : integerOf(value);
        break;
    case Store::Float:
        m_floats[r] = value.isNull() ? 0.0 : value.toDouble();
        break;
    case Store::Text:
        m_texts[r] = value.isNull() ? QString() : value.toString();
        m_spans[r] = Span{kNoBytes, 0}; // the fetched bytes, if any, are no longer the value
        break;
    case Store::Variant:
        m_variants[r] = value.isNull() ? QVariant() : value;
        break;
    }
}

void ValueColumn::append(const QVariant& value)
{
    // appendNull first grows every vector of the current store, so set writes inside the vectors
    // even when it turns the column into variants.
    appendNull();
    set(size() - 1, value);
}

void ValueColumn::appendNull()
{
    growFor(m_null);
    // Each store's vectors grow together with the flags, keeping one entry per row.
    m_null.push_back(1);
    switch (m_store) {
    case Store::Integer:
        growFor(m_integers);
        m_integers.push_back(0);
        break;
    case Store::Float:
        growFor(m_floats);
        m_floats.push_back(0.0);
        break;
    case Store::Text:
        growFor(m_texts);
        growFor(m_spans);
        m_texts.emplace_back();
        m_spans.push_back(Span{kNoBytes, 0});
        break;
    case Store::Variant:
        m_variants.emplace_back();
        break;
    }
}

void ValueColumn::appendNulls(qsizetype count)
{
    const size_t rows = m_null.size() + size_t(count);
    // All vectors of the store are resized to the same row count; the new rows are null with zero
    // or empty values.
    m_null.resize(rows, 1);
    switch (m_store) {
    case Store::Integer:
        m_integers.resize(rows, 0);
        break;
    case Store::Float:
        m_floats.resize(rows, 0.0);
        break;
    case Store::Text:
        m_texts.resize(rows);
        m_spans.resize(rows, Span{kNoBytes, 0});
        break;
    case Store::Variant:
        m_variants.resize(rows);
        break;
    }
}

void ValueColumn::appendText(const QString& value)
{
    // A column that does not hold text takes the general path, which may turn it into variants.
    if (m_store != Store::Text) {
        append(QVariant(value));
        return;
    }
    growFor(m_null);
    growFor(m_texts);
    growFor(m_spans);
    // Stored already decoded, so no bytes are kept in m_utf8 for this row.
    m_null.push_back(kValue);
    m_texts.push_back(value);
    m_spans.push_back(Span{kNoBytes, 0});
}

void ValueColumn::appendUtf8(const char* text, size_t bytes)
{
    if (m_store != Store::Text) {
        append(QVariant(QString::fromUtf8(text, qsizetype(bytes))));
        return;
    }
    growFor(m_null);
    growFor(m_texts);
    growFor(m_spans);
    // Example: appending 3 bytes and then 2 bytes to an empty buffer gives spans {0, 3} and {3,
    // 2}. Each row is decoded on its first read.
    m_null.push_back(kUndecoded);
    m_texts.emplace_back();
    m_spans.push_back(Span{m_utf8.size(), bytes});
    m_utf8.append(text, bytes);
}

void ValueColumn::insertNull(qsizetype row)
{
    const size_t r = size_t(row);
    // Every vector of the store takes the same index, so the rows after it shift together.
    m_null.insert(m_null.begin() + r, 1);
    switch (m_store) {
    case Store::Integer:
        m_integers.insert(m_integers.begin() + r, 0);
        break;
    case Store::Float:
        m_floats.insert(m_floats.begin() + r, 0.0);
        break;
    case Store::Text:
        m_texts.insert(m_texts.begin() + r, QString());
        m_spans.insert(m_spans.begin() + r, Span{kNoBytes, 0});
        break;
    case Store::Variant:
        m_variants.insert(m_variants.begin() + r, QVariant());
        break;
    }
}

void ValueColumn::remove(qsizetype row)
{
    const size_t r = size_t(row);
    // The row's UTF-8 bytes stay in m_utf8, and the other rows' spans keep their offsets into it.
    m_null.erase(m_null.begin() + r);
    switch (m_store) {
    case Store::Integer:
        m_integers.erase(m_integers.begin() + r);
        break;
    case Store::Float:
        m_floats.erase(m_floats.begin() + r);
        break;
    case Store::Text:
        m_texts.erase(m_texts.begin() + r);
        m_spans.erase(m_spans.begin() + r);
        break;
    case Store::Variant:
        m_variants.erase(m_variants.begin() + r);
        break;
    }
}

void ValueColumn::reserve(qsizetype rows)
{
    // Only the current store's vectors, which are the ones that appends grow.
    m_null.reserve(size_t(rows));
    switch (m_store) {
    case Store::Integer:
        m_integers.reserve(size_t(rows));
        break;
    case Store::Float:
        m_floats.reserve(size_t(rows));
        break;
    case Store::Text:
        m_texts.reserve(size_t(rows));
        m_spans.reserve(size_t(rows));
        break;
    case Store::Variant:
        m_variants.reserve(size_t(rows));
        break;
    }
}

void ValueColumn::openRows(qsizetype rows)
{
    const size_t n = size_t(rows);
    // The pool is used only when the flags are short of n. Text and variant vectors are not
    // pooled, but a text column's spans are.
    if (Pool* pool = Pool::current(); pool && m_null.capacity() < n) {
        growFromPool(m_null, n, pool->flags);
        switch (m_store) {
        case Store::Integer:
            growFromPool(m_integers, n, pool->integers);
            break;
        case Store::Float:
            growFromPool(m_floats, n, pool->floats);
            break;
        case Store::Text:
            growFromPool(m_spans, n, pool->spans);
            break;
        case Store::Variant:
            break;
        }
    }
    // Sets every vector of the store to exactly n rows; new entries are value-initialized until
    // the fetch fills them.
    m_null.resize(n);
    switch (m_store) {
    case Store::Integer:
        m_integers.resize(n);
        break;
    case Store::Float:
        m_floats.resize(n);
        break;
    case Store::Text:
        m_texts.resize(n);
        m_spans.resize(n);
        break;
    case Store::Variant:
        m_variants.resize(n);
        break;
    }
}

void ValueColumn::closeRows(qsizetype rows)
{
    // Uses the same sizing as openRows, so rows that were opened but not filled are cut off.
    openRows(rows);
}

void ValueColumn::shrink()
{
    // Frees spare capacity in every vector, including those the current store no longer uses.
    m_null.shrink_to_fit();
    m_integers.shrink_to_fit();
    m_floats.shrink_to_fit();
    m_texts.shrink_to_fit();
    m_spans.shrink_to_fit();
    m_utf8.shrink_to_fit();
    m_variants.shrink_to_fit();
}

void ValueColumn::setKind(ColumnKind kind)
{
    // Only a column of nulls changes its kind: its rows stay null.
    const qsizetype rows = size();
    *this = ValueColumn(kind);
    // The fresh column has the new kind's store, and the old row count comes back as nulls.
    appendNulls(rows);
}
