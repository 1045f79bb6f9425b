#pragma once

#include "data/embedded/tsql_adapter.h"

#include <QHash>
#include <QString>

#include <list>

struct sqlite3_stmt;

// The statements one session sent before, by their exact text: the adapter's translation and,
// for a query, the SQLite statement prepared from it. Bounded; the least recently used entry
// goes first. Each session keeps its own (its rights were checked when the statement was
// prepared), and finalizes its statements when it ends.
class StatementCache
{
public:
    struct Entry
    {
        TsqlAdapter::Translation translation;
        sqlite3_stmt* stmt = nullptr; // prepared on first run of a query
        int reprepares = 0;           // the engine's count of re-preparations seen last time
        int rows = 0;                 // the rows it returned last time: room for them is reserved
    };

    explicit StatementCache(int capacity) : m_capacity(capacity) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The entry of exactly this text (now the most recently used), or null.
    Entry* find(const QString& text);
    // Adds an entry for the text, dropping the least recently used one when full.
    Entry& insert(const QString& text, TsqlAdapter::Translation translation);
    void evict(const QString& text);
    void clear();
    bool contains(const QString& text) const { return m_index.contains(text); }
    int size() const { return int(m_index.size()); }

private:
    using List = std::list<std::pair<QString, Entry>>;
    static void release(Entry& entry);

    int m_capacity;
    List m_entries; // most recently used first
    QHash<QString, List::iterator> m_index;
};
