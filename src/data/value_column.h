#pragma once

#include "data/column_kind.h"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The values of one column of rows, stored by kind: whole numbers and booleans as 64-bit
// integers, floats as doubles, dates as day numbers and date-times as wall-clock
// milliseconds, texts as QString, everything else as QVariant; nulls in a flag per row. A value that does not
// fit the column's kind turns the column into one of QVariants, so any value can be stored.
// Fetched texts are kept as their UTF-8 bytes and decoded on their first read: most columns
// of a wide result (SELECT * of a view) are never read, and decoding is most of a text's cost.
// The bytes stay after decoding until the value is changed, so a writer of UTF-8 (the Excel
// export) takes them as they are.
// Reading gives the typed QVariant (a null of the column's type for SQL NULL); date-times
// come back as wall-clock values (Qt::UTC spec, as the server's datetime has no zone).
class ValueColumn
{
public:
    explicit ValueColumn(ColumnKind kind = ColumnKind::Unknown);
    // Large number storage goes back to a bounded pool of the thread when a column ends, and
    // fetching takes its storage from there: a list opened again fills memory already in use
    // (no page faults, warm in the cache) instead of freshly allocated memory.
    ~ValueColumn();
    ValueColumn(const ValueColumn&) = default;
    ValueColumn(ValueColumn&&) noexcept = default;
    ValueColumn& operator=(const ValueColumn&) = default;
    ValueColumn& operator=(ValueColumn&&) noexcept = default;

    ColumnKind kind() const { return m_kind; }
    qsizetype size() const { return qsizetype(m_null.size()); }

    QVariant value(qsizetype row) const;

    // One stored value without a QVariant, for code that reads every cell of many rows.
    struct Cell
    {
        // Other: a column of QVariants; read value() instead.
        enum class Type { Null, Integer, Boolean, Float, Date, DateTime, Text, Other };
        Type type = Type::Null;
        qint64 integer = 0;  // Integer; Boolean as 0 or 1; Date as a Julian day; DateTime as wall-clock ms
        double number = 0.0; // Float
        // Text: the fetched bytes while they are kept (not NUL-terminated, as the database sent
        // them, so possibly not well-formed UTF-8); otherwise text points to the value.
        const char* utf8 = nullptr;
        size_t bytes = 0;
        const QString* text = nullptr;
    };
    Cell cell(qsizetype row) const
    {
        const size_t r = size_t(row);
        Cell cell;
        if (m_store == Store::Variant) {
            cell.type = Cell::Type::Other;
            return cell;
        }
        if (m_null[r] == kNull)
            return cell;
        switch (m_store) {
        case Store::Integer:
            cell.integer = m_integers[r];
            cell.type = m_kind == ColumnKind::Boolean    ? Cell::Type::Boolean
                        : m_kind == ColumnKind::Date     ? Cell::Type::Date
                        : m_kind == ColumnKind::DateTime ? Cell::Type::DateTime
                                                         : Cell::Type::Integer;
            break;
        case Store::Float:
            cell.type = Cell::Type::Float;
            cell.number = m_floats[r];
            break;
        case Store::Text:
            cell.type = Cell::Type::Text;
            if (m_spans[r].offset != kNoBytes) {
                cell.utf8 = m_utf8.data() + m_spans[r].offset;
                cell.bytes = m_spans[r].size;
            } else {
                cell.text = &m_texts[r];
            }
            break;
        case Store::Variant:
            break;
        }
        return cell;
    }
    // The value of a number column (integer, boolean or float) as a double, null as 0, without
    // building a QVariant; false for columns of other kinds.
    bool numberAt(qsizetype row, double* number) const
    {
        const size_t r = size_t(row);
        if (m_store == Store::Float) {
            *number = m_null[r] ? 0.0 : m_floats[r];
            return true;
        }
        if (m_store != Store::Integer || (m_kind != ColumnKind::Integer && m_kind != ColumnKind::Boolean))
            return false;
        *number = m_null[r] ? 0.0 : double(m_integers[r]);
        return true;
    }
    // The values of the first count rows of a number column as doubles (null as 0); false for
    // columns of other kinds.
    bool numbers(double* out, qsizetype count) const;
    bool isNull(qsizetype row) const { return m_null[size_t(row)] == kNull; }
    void set(qsizetype row, const QVariant& value);
    // Stores a float in a float column; false, storing nothing, for columns of other kinds.
    bool setFloat(qsizetype row, double value)
    {
        if (m_store != Store::Float)
            return false;
        m_null[size_t(row)] = 0;
        m_floats[size_t(row)] = value;
        return true;
    }

    void append(const QVariant& value);
    void appendNull();
    void appendNulls(qsizetype count);
    void appendText(const QString& value); // Text columns
    // A text as its UTF-8 bytes, decoded when the row's value is first read.
    void appendUtf8(const char* text, size_t bytes);
    // Whether values are stored by the column's kind (false once it holds QVariants).
    bool typed() const { return m_store != Store::Variant; }
    // Fetching writes each value in place: openRows sizes the storage for the rows to come
    // (leaving number storage unset), the put functions fill row by row, and closeRows sets the
    // size to the rows filled. Between them size() counts the opened rows; the other changes
    // (append, setKind) need the column closed first. Each value goes to the storage the caller
    // found typed() for the column's kind: integers for Integer, Boolean (0 or 1), Date (day
    // numbers) and DateTime (milliseconds), doubles for Float, bytes for Text.
    void openRows(qsizetype rows);
    void closeRows(qsizetype rows);
    void putNull(size_t row)
    {
        m_null[row] = kNull;
        switch (m_store) {
        case Store::Integer:
            m_integers[row] = 0;
            break;
        case Store::Float:
            m_floats[row] = 0.0;
            break;
        case Store::Text:
            m_spans[row] = Span{kNoBytes, 0};
            break;
        case Store::Variant:
            break;
        }
    }
    void putInteger(size_t row, qint64 value)
    {
        m_null[row] = kValue;
        m_integers[row] = value;
    }
    void putFloat(size_t row, double value)
    {
        m_null[row] = kValue;
        m_floats[row] = value;
    }
    // A fetched text as its UTF-8 bytes, decoded when the row's value is first read.
    void putUtf8(size_t row, const char* text, size_t bytes)
    {
        m_null[row] = kUndecoded;
        m_spans[row] = Span{m_utf8.size(), bytes};
        m_utf8.append(text, bytes);
    }
    void insertNull(qsizetype row);
    void remove(qsizetype row);
    void reserve(qsizetype rows);
    // Gives back storage reserved beyond the rows there are.
    void shrink();
    // Sets every row of a column that has only nulls to the kind of its first real value.
    void setKind(ColumnKind kind);

private:
    enum class Store { Integer, Float, Text, Variant };
    // The row flags: a value, a null, or a text whose bytes are not decoded yet.
    static constexpr std::uint8_t kValue = 0, kNull = 1, kUndecoded = 2;
    struct Span
    {
        size_t offset; // kNoBytes: the row's text is not kept as bytes
        size_t size;
    };
    static constexpr size_t kNoBytes = size_t(-1);
    void decode(size_t row) const;
    bool fits(const QVariant& value) const;
    void toVariants();
    qint64 integerOf(const QVariant& value) const;

    // Number storage that growing leaves unset: fetching writes every row it opens once.
    template <typename T> struct UnsetAllocator : std::allocator<T>
    {
        template <typename U> struct rebind
        {
            using other = UnsetAllocator<U>;
        };
        UnsetAllocator() = default;
        template <typename U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
        template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    template <typename T> using Storage = std::vector<T, UnsetAllocator<T>>;
    struct Pool;
    template <typename V, typename P> static void growFromPool(V& storage, size_t rows, P& pool);

    ColumnKind m_kind;
    Store m_store;
    Storage<qint64> m_integers;
    Storage<double> m_floats;
    mutable std::vector<QString> m_texts;
    Storage<Span> m_spans; // per row of a text column: where its fetched bytes are
    std::string m_utf8;    // the bytes of fetched texts
    std::vector<QVariant> m_variants;
    mutable Storage<std::uint8_t> m_null;
};
