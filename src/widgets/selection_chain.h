#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>

class LookupCombo;

// A window's selection chain: its lookup combos in chain order, each over its list dataset (the
// combo's list). Each level's change handler runs whenever its combo's key changes, also when a
// handler, the single-entry pick or the window's start sets or clears it; handlers nest. A
// handler tests the keys it needs, clears what lies after it and reloads the next list:
//
//     if (!m_chain.allSetThrough(DBLookupComboboxEh5))
//         return;
//     m_chain.clearFrom(DBLookupComboboxEh6);
//     m_chain.reload(DBLookupComboboxEh6, QStringLiteral("exec SP_plam_discipline ...") + ...);
class SelectionChain
{
public:
    enum class Pick { SingleEntry, None };

    // Appends a level; the handler runs on every change of the combo's key.
    template <class Receiver, class Handler> void add(LookupCombo* combo, Receiver* receiver, Handler handler);

    const QList<LookupCombo*>& levels() const { return m_levels; }

    // Whether every given combo has a key.
    static bool allSet(std::initializer_list<const LookupCombo*> combos);
    // Whether every level from the first down to this one has a key.
    bool allSetThrough(const LookupCombo* combo) const;

    // Clears the keys of the given combos, in the order given (their handlers run).
    static void clear(std::initializer_list<LookupCombo*> combos);
    // Clears each given combo's key and then closes its list, combo by combo.
    static void clearAndCloseList(std::initializer_list<LookupCombo*> combos);
    // Clears every level from this one to the last, in chain order.
    void clearFrom(const LookupCombo* combo) const;

    // Reloads a level's list with a statement (close, set the text, open) and applies the
    // single-entry pick: two or more rows drop the combo down, exactly one is chosen by itself
    // (its handler runs) and the combo takes the focus, none does nothing.
    static void reload(LookupCombo* combo, const QString& statement, Pick pick = Pick::SingleEntry);

    // A combo's key as it enters a statement: an integer in decimal. A combo without a key fails
    // with the conversion error, as a statement built from it would.
    static QString key(const LookupCombo* combo);

private:
    void append(LookupCombo* combo);
    int indexOf(const LookupCombo* combo) const;

    QList<LookupCombo*> m_levels;
};

#include "data/query.h"
#include "widgets/lookup_combo.h"

template <class Receiver, class Handler>
void SelectionChain::add(LookupCombo* combo, Receiver* receiver, Handler handler)
{
    append(combo);
    QObject::connect(combo, &LookupCombo::keyValueChanged, receiver, handler);
}
