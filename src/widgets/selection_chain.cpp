/*
 * Holds LookupCombo levels in the order they were appended and offers helpers over them: testing
 * whether keys are chosen, clearing keys from one level onward, closing the lists of combos, and
 * reopening a level's list with a new statement. Levels are found by pointer, so allSetThrough and
 * clearFrom count the levels appended earlier as coming before later ones. allSet, clear and
 * clearAndCloseList act only on the combos passed to them, not on the chain.
 */
#include "widgets/selection_chain.h"

#include "data/query.h"
#include "data/sql.h"

void SelectionChain::append(LookupCombo* combo)
{
    m_levels.append(combo);
}

int SelectionChain::indexOf(const LookupCombo* combo) const
{
    // A linear search by pointer; a combo outside the chain asserts and then gives -1.
    for (int i = 0; i < m_levels.size(); ++i)
        if (m_levels[i] == combo)
            return i;
    Q_ASSERT_X(false, "SelectionChain", "combo is not a level of this chain");
    return -1;
}

bool SelectionChain::allSet(std::initializer_list<const LookupCombo*> combos)
{
    for (const LookupCombo* combo : combos)
        if (!combo->isChosen())
            return false;
    return true;
}

bool SelectionChain::allSetThrough(const LookupCombo* combo) const
{
    const int last = indexOf(combo);
    // Every level from the first up to and including the given one must be chosen.
    for (int i = 0; i <= last; ++i)
        if (!m_levels[i]->isChosen())
            return false;
    return true;
}

void SelectionChain::clear(std::initializer_list<LookupCombo*> combos)
{
    for (LookupCombo* combo : combos)
        combo->clearKey();
}

void SelectionChain::clearAndCloseList(std::initializer_list<LookupCombo*> combos)
{
    for (LookupCombo* combo : combos) {
        combo->clearKey();
        if (Query* list = combo->list())
            list->close();
    }
}

void SelectionChain::clearFrom(const LookupCombo* combo) const
{
    // The loop runs over a copy taken before any clearKey call; a start of -1 makes it clear
    // nothing.
    const QList<LookupCombo*> levels = m_levels;
    for (int i = indexOf(combo); i >= 0 && i < levels.size(); ++i)
        levels[i]->clearKey();
}

void SelectionChain::reload(LookupCombo* combo, const QString& statement, Pick pick)
{
    // The list is reopened with the new statement; only SingleEntry then calls singleEntryPick.
    combo->list()->reopen(statement);
    if (pick == Pick::SingleEntry)
        singleEntryPick(combo);
}

QString SelectionChain::key(const LookupCombo* combo)
{
    // The chosen key is converted to an integer and formatted by Sql::id.
    return Sql::id(keyAsInteger(combo->keyValue()));
}
