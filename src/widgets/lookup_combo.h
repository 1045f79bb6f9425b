#pragma once

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QVariant>

class Query;

// A lookup combo box bound to a list: a Query, its key field and the field it shows. Its key
// value is null while nothing is chosen. Setting the key to a new value, by the user's pick or by
// code, moves the list's current row to that key and emits keyValueChanged() once; setting the
// value it already has emits nothing. The items follow the list: when the list closes the combo
// keeps its key but shows no items; when it opens again the items are rebuilt, the key stays,
// and the list's current row and the shown text follow the key again, all without a signal.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setList(Query* list, const QString& keyField, const QString& shownField);
    Query* list() const { return m_list; }
    const QString& keyField() const { return m_keyField; }
    const QString& shownField() const { return m_shownField; }

    QVariant keyValue() const { return m_key; }
    void setKeyValue(const QVariant& value);
    void clearKey() { setKeyValue(QVariant()); }
    bool isChosen() const { return !m_key.isNull(); }

    // The shown text of the chosen row (empty when nothing is chosen or the key is not in the list).
    QString text() const { return currentText(); }

    // Rows of the drop-down list this many text lines high, long texts wrapped (1 by default).
    void setItemLines(int lines);

    // A title row shown above the rows of the drop-down list (none when empty, the default).
    void setListTitle(const QString& title);
    QString listTitle() const { return m_listTitle; }

    // Typing while the list is closed drops it down, and the typed text goes to the list's
    // search (the row found is highlighted, picked by Return or a click), instead of choosing
    // the next matching row at once (off by default).
    void setDropDownOnTyping(bool on) { m_dropDownOnTyping = on; }

    // Opens the drop-down list.
    void dropDown();
    void showPopup() override;

    // Whether two key values are the same key (numbers compared by value, null equal only to null).
    static bool sameKey(const QVariant& a, const QVariant& b);

Q_SIGNALS:
    void keyValueChanged();
    void aboutToDropDown();
    void droppedDown();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildItems(bool locateKey);
    void showKey();
    void userPicked(int index);
    void placeListTitle();

    QPointer<Query> m_list;
    QString m_keyField;
    QString m_shownField;
    QVariant m_key;
    QHash<QString, int> m_textWidths; // measured item texts, in pixels
    int m_itemHeight = 0;             // of an item in the drop-down list, once measured
    QString m_listTitle;
    QPointer<QWidget> m_titleRow; // in the drop-down list's frame, above the rows
    bool m_dropDownOnTyping = false;
};

// A lookup combo named after its component over a list, its key field and shown field, wide
// enough for minimumLength characters.
LookupCombo* namedLookupCombo(const char* name, Query* list, const char* keyField, const char* shownField,
                              int minimumLength, QWidget* parent);

// The single-entry pick applied after a list has been (re)loaded: a list of two or more rows
// drops the combo down; a list of exactly one row is chosen by itself (so the combo's change
// handler runs at once) and the combo takes the focus; an empty list does nothing.
void singleEntryPick(LookupCombo* combo);
