#include "widgets/lookup_combo.h"

#include "data/field.h"
#include "data/query.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

// Lists drop down below their box, as lookup lists do on Windows, instead of opening over the
// box at the chosen item. That placement also spares measuring every item on each opening.
class DropDownStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* dropDownStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

// Items of a fixed number of text lines, their text wrapped at word boundaries.
class MultiLineItemDelegate : public QStyledItemDelegate
{
public:
    MultiLineItemDelegate(int lines, QObject* parent) : QStyledItemDelegate(parent), m_lines(lines) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize single = QStyledItemDelegate::sizeHint(option, index);
        return QSize(single.width(), single.height() + (m_lines - 1) * option.fontMetrics.lineSpacing());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    int m_lines;
};

} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setStyle(dropDownStyle());
    // Every item is one line of text in one font: the drop-down measures the first item only,
    // not each of them every time it opens.
    if (auto* items = qobject_cast<QListView*>(view()))
        items->setUniformItemSizes(true);
    // activated() comes from the user alone (mouse or keyboard), never from rebuilding the items.
    connect(this, &QComboBox::activated, this, &LookupCombo::userPicked);
}

void LookupCombo::setList(Query* list, const QString& keyField, const QString& shownField)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_shownField = shownField;
    if (list) {
        connect(list, &Query::opened, this, [this] { rebuildItems(true); });
        connect(list, &Query::closed, this, [this] { rebuildItems(false); });
        connect(list, &Query::rowInserted, this, [this] { rebuildItems(false); });
        connect(list, &Query::rowRemoved, this, [this] { rebuildItems(false); });
        connect(list, &Query::valueChanged, this, [this](int row, int fieldIndex) {
            if (!m_list || row >= count())
                return;
            const QSignalBlocker blocker(this);
            if (fieldIndex == m_list->fieldIndex(m_shownField))
                setItemText(row, Field::displayText(m_list->value(row, fieldIndex)));
            else if (fieldIndex == m_list->fieldIndex(m_keyField))
                setItemData(row, m_list->value(row, fieldIndex));
            showKey();
        });
    }
    rebuildItems(true);
}

bool LookupCombo::sameKey(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull;
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

void LookupCombo::setKeyValue(const QVariant& value)
{
    const QVariant key = value.isValid() ? value : QVariant();
    if (sameKey(m_key, key))
        return;
    m_key = key;
    if (!m_key.isNull() && m_list && m_list->isOpen())
        m_list->locate(m_keyField, m_key);
    showKey();
    Q_EMIT keyValueChanged();
}

void LookupCombo::showPopup()
{
    // The list is at least as wide as its longest item; each text is measured once.
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        auto width = m_textWidths.constFind(text);
        if (width == m_textWidths.constEnd())
            width = m_textWidths.insert(text, metrics.horizontalAdvance(text));
        widest = qMax(widest, *width);
    }
    int margins =
        2 * view()->frameWidth() + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 8;
    if (count() > maxVisibleItems())
        margins += view()->verticalScrollBar()->sizeHint().width();
    view()->setMinimumWidth(widest + margins);
    placeListTitle();
    QComboBox::showPopup();
    // The list's frame was sized for the rows alone: it grows by the title row, downwards when
    // it hangs below the box and there is room, upwards when it stands above it.
    if (m_titleRow && m_titleRow->isVisibleTo(view()->parentWidget())) {
        QWidget* frame = view()->parentWidget();
        const int extra = m_titleRow->height() + qMax(0, frame->layout()->spacing());
        const QRect free = screen() ? screen()->availableGeometry() : QRect();
        QRect place = frame->geometry();
        const int boxTop = mapToGlobal(QPoint(0, 0)).y();
        if (free.isNull() || place.bottom() + extra <= free.bottom())
            place.setBottom(place.bottom() + extra);
        else if (place.bottom() <= boxTop + 1 && place.top() - extra >= free.top())
            place.setTop(place.top() - extra);
        frame->setGeometry(place);
    }
    // Every item has the height the list gave the first one (the items are of uniform size).
    if (m_itemHeight == 0 && count() > 0)
        m_itemHeight = view()->visualRect(model()->index(0, modelColumn())).height();
}

void LookupCombo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_textWidths.clear();
        m_itemHeight = 0;
        for (int i = 0; i < count(); ++i)
            setItemData(i, QVariant(), Qt::SizeHintRole);
    }
    QComboBox::changeEvent(event);
}

void LookupCombo::setItemLines(int lines)
{
    view()->setItemDelegate(new MultiLineItemDelegate(qMax(1, lines), view()));
    view()->setTextElideMode(Qt::ElideNone);
    m_itemHeight = 0;
    for (int i = 0; i < count(); ++i)
        setItemData(i, QVariant(), Qt::SizeHintRole);
}

void LookupCombo::setListTitle(const QString& title)
{
    m_listTitle = title;
    if (m_titleRow && view()->isVisible())
        placeListTitle();
}

void LookupCombo::placeListTitle()
{
    QWidget* frame = view()->parentWidget();
    auto* layout = frame ? qobject_cast<QBoxLayout*>(frame->layout()) : nullptr;
    if (m_listTitle.isEmpty() || !layout) {
        if (m_titleRow)
            m_titleRow->hide();
        return;
    }
    auto* header = qobject_cast<QHeaderView*>(m_titleRow.data());
    if (!header || header->parentWidget() != frame) {
        delete m_titleRow;
        // A one-section header, drawn as the titles of the grids are.
        header = new QHeaderView(Qt::Horizontal, frame);
        header->setObjectName(QStringLiteral("listTitle"));
        header->setModel(new QStandardItemModel(0, 1, header));
        header->setStretchLastSection(true);
        header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setFocusPolicy(Qt::NoFocus);
        header->setDefaultAlignment(Qt::AlignCenter);
        QPalette navy = header->palette();
        navy.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
        header->setPalette(navy);
        layout->insertWidget(layout->indexOf(view()), header);
        m_titleRow = header;
    }
    header->model()->setHeaderData(0, Qt::Horizontal, m_listTitle);
    header->setFont(view()->font());
    header->setFixedHeight(header->sizeHint().height());
    header->show();
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint() && event->key() != Qt::Key_Space &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (m_dropDownOnTyping && typing && count() > 0 && !view()->isVisible()) {
        dropDown();
        if (view()->isVisible()) {
            // The open list searches its rows for what is typed from here on, this key first.
            QKeyEvent key(event->type(), event->key(), event->modifiers(), typed, event->isAutoRepeat(),
                          ushort(event->count()));
            QCoreApplication::sendEvent(view(), &key);
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void LookupCombo::dropDown()
{
    Q_EMIT aboutToDropDown();
    showPopup();
    Q_EMIT droppedDown();
}

void LookupCombo::rebuildItems(bool locateKey)
{
    {
        const QSignalBlocker blocker(this);
        clear();
        if (m_list && m_list->isOpen()) {
            const int keyIndex = m_list->fieldIndex(m_keyField);
            const int shownIndex = m_list->fieldIndex(m_shownField);
            // All rows in one insertion into the combo's own model; once the height of an item is
            // known, the list need not measure the items again when it drops down.
            auto* items = qobject_cast<QStandardItemModel*>(model());
            Q_ASSERT(items);
            QList<QStandardItem*> rows;
            rows.reserve(m_list->rowCount());
            for (int row = 0; row < m_list->rowCount(); ++row) {
                auto* item = new QStandardItem(Field::displayText(m_list->value(row, shownIndex)));
                item->setData(m_list->value(row, keyIndex), Qt::UserRole);
                if (m_itemHeight > 0)
                    item->setData(QSize(1, m_itemHeight), Qt::SizeHintRole);
                rows << item;
            }
            items->invisibleRootItem()->appendRows(rows);
        }
    }
    // As when the key is set: the reopened list's current row goes to the chosen key.
    if (locateKey && !m_key.isNull() && m_list && m_list->isOpen() && m_list->fieldIndex(m_keyField) >= 0)
        m_list->locate(m_keyField, m_key);
    showKey();
}

void LookupCombo::showKey()
{
    int index = -1;
    if (!m_key.isNull()) {
        for (int i = 0; i < count(); ++i) {
            if (sameKey(itemData(i), m_key)) {
                index = i;
                break;
            }
        }
    }
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

void LookupCombo::userPicked(int index)
{
    if (index >= 0 && index < count())
        setKeyValue(itemData(index));
}

LookupCombo* namedLookupCombo(const char* name, Query* list, const char* keyField, const char* shownField,
                              int minimumLength, QWidget* parent)
{
    auto* combo = new LookupCombo(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setList(list, QString::fromLatin1(keyField), QString::fromLatin1(shownField));
    combo->setMinimumContentsLength(minimumLength);
    return combo;
}

void singleEntryPick(LookupCombo* combo)
{
    Query* list = combo->list();
    const int rows = list && list->isOpen() ? list->rowCount() : 0;
    if (rows >= 2) {
        combo->dropDown();
    } else if (rows == 1) {
        combo->setKeyValue(list->value(0, list->fieldIndex(combo->keyField())));
        combo->setFocus();
    }
}
