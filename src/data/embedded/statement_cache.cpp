/*
 * Keeps entries in a list ordered by use, plus a hash from statement text to list iterator.
 * std::list iterators stay valid through splice and through the erasure of other nodes, so the
 * index never needs updating when entries move. An entry's prepared statement is finalized
 * whenever the entry leaves the cache.
 */
#include "data/embedded/statement_cache.h"

#include <sqlite3.h>

StatementCache::Entry* StatementCache::find(const QString& text)
{
    const auto it = m_index.constFind(text);
    if (it == m_index.constEnd())
        return nullptr;
    // splice relinks the node at the front without copying it, so the iterator stored in m_index
    // stays valid.
    m_entries.splice(m_entries.begin(), m_entries, *it);
    return &m_entries.front().second;
}

StatementCache::Entry& StatementCache::insert(const QString& text, TsqlAdapter::Translation translation)
{
    // Evicting the same text first means a re-insert never pushes out another entry. A capacity of
    // zero or less means no bound.
    evict(text);
    if (m_capacity > 0 && int(m_entries.size()) >= m_capacity) {
        release(m_entries.back().second);
        m_index.remove(m_entries.back().first);
        m_entries.pop_back();
    }
    m_entries.emplace_front(text, Entry{std::move(translation), nullptr, 0, 0});
    m_index.insert(text, m_entries.begin());
    return m_entries.front().second;
}

void StatementCache::evict(const QString& text)
{
    const auto it = m_index.constFind(text);
    if (it == m_index.constEnd())
        return;
    release((*it)->second);
    m_entries.erase(*it);
    m_index.erase(it);
}

void StatementCache::clear()
{
    for (auto& entry : m_entries)
        release(entry.second);
    m_entries.clear();
    m_index.clear();
}

void StatementCache::release(Entry& entry)
{
    sqlite3_finalize(entry.stmt);
    entry.stmt = nullptr;
}
