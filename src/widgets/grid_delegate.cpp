/*
 * Draws and edits the cells of a grid backed by a QueryModel, and tells text cells, check box
 * columns and button columns apart through the model's column settings. Text cells are painted by
 * the base class while their text fits; otherwise paint draws them in a smaller font and helpEvent
 * shows the whole value as a tooltip, both deciding through textFits. Lookup columns edit through
 * a combo box whose item data are the keys, written back under LookupKeyRole. Other cells use the
 * base editor, and a line editor carries its cell's index in a property so that refuseEditorText,
 * called from eventFilter on Enter, Tab and focus loss, can check the text with the model's
 * parseInput before it is written. A left press on a button is kept in m_pressedButton from
 * editorEvent's press to its release, and paint reads it to draw that button sunken.
 */
#include "widgets/grid_delegate.h"

#include "data/field.h"
#include "data/query.h"
#include "widgets/fit_text.h"
#include "widgets/query_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Name of the dynamic property under which createEditor stores a line editor's cell as a
// persistent index; refuseEditorText gets only the widget and reads the cell back from it.
const char* const kIndexProperty = "plamGridIndex";
}

// The methods below dereference m_model without checking it, so the model must not be null.
GridDelegate::GridDelegate(QueryModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

// True when the option's widget is not an item view, so there is no current row to compare with,
// or when the view's current index is on this index's row. Clicks on a row the view could not make
// current are ignored with it.
bool GridDelegate::isCurrentRow(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return !view || view->currentIndex().row() == index.row();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The model maps the view column to a field of its query through fieldIndexOf; lookup columns
    // edit through a combo box.
    if (m_model->isLookupColumn(index.column())) {
        // The list of the lookup field: its shown texts, each with its key.
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        Query* query = m_model->query();
        const FieldDef& def = query->fieldDef(m_model->fieldIndexOf(index.column()));
        // Only an open lookup dataset fills the list; otherwise the combo stays empty and
        // setEditorData selects nothing.
        if (Query* list = def.lookupDataset; list && list->isOpen()) {
            const int key = list->fieldIndex(def.lookupKeyField);
            const int shown = list->fieldIndex(def.lookupResultField);
            for (int row = 0; row < list->rowCount(); ++row)
                combo->addItem(Field::displayText(list->value(row, shown)), list->value(row, key));
        }
        // A pick is a finished edit: it sets the key at once.
        auto* self = const_cast<GridDelegate*>(this);
        // QComboBox::activated is emitted only for picks made by the user, not for
        // setCurrentIndex, so filling the editor in setEditorData commits nothing.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    // Other columns get the base class's editor for their data type.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Stored as a persistent index, so it follows rows inserted or removed while the editor is
        // open. If its row goes away it becomes invalid, and refuseEditorText then refuses
        // nothing.
        line->setProperty(kIndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        // textEdited fires only for the user's typing, not for setText, so the first keystroke
        // after a refusal clears the tooltip and the palette marking that refuseEditorText set.
        connect(line, &QLineEdit::textEdited, line, [line] {
            line->setToolTip(QString());
            line->setPalette(QPalette()); // the view's own again
        });
        // The editor aligns its text horizontally like the cell's display; the vertical bits are
        // masked off. With no alignment data, toInt gives 0 and the line edit keeps its default.
        line->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask);
        const int field = m_model->fieldIndexOf(index.column());
        // Columns without a query field give a negative index and get no length limit.
        if (field >= 0) {
            const FieldDef& def = m_model->query()->fieldDef(field);
            // Only string fields with a positive size are limited; a size of 20, for example, lets
            // at most 20 characters be typed.
            if ((def.type == FieldType::String || def.type == FieldType::WideString) && def.size > 0)
                line->setMaxLength(def.size);
        }
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A combo box from the base factory on a non-lookup column falls through to the base class.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && m_model->isLookupColumn(index.column())) {
        // Keys are compared as strings, so an integer key 5 matches item data "5". A null key
        // skips the loop entirely, which leaves current at -1.
        const QVariant key = index.data(QueryModel::LookupKeyRole);
        int current = -1;
        for (int i = 0; i < combo->count() && !key.isNull(); ++i) {
            if (combo->itemData(i).toString() == key.toString()) {
                current = i;
                break;
            }
        }
        // An index of -1 leaves no item selected, which is what a missing or unknown key shows.
        combo->setCurrentIndex(current);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && m_model->isLookupColumn(index.column())) {
        // With no item selected, nothing is written and the cell keeps its key.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), QueryModel::LookupKeyRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Unchanged text is not a change: it does not put the row into edit state.
        if (line->text() != index.data(Qt::EditRole).toString())
            model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    // Any other editor is written through the base class.
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Returns false for a non-line editor, for an editor without a valid stored cell, for unchanged
// text and for text that parseInput accepts (an empty hint). Only a non-empty hint marks the
// editor and emits inputRefused.
bool GridDelegate::refuseEditorText(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return false;
    const QModelIndex index = line->property(kIndexProperty).value<QPersistentModelIndex>();
    // Unchanged text is never refused: it is not written.
    if (!index.isValid() || line->text() == index.data(Qt::EditRole).toString())
        return false;
    // parseInput also fills value with the parsed result, but only the returned hint is used here.
    QVariant value;
    const QString hint = m_model->parseInput(index.column(), line->text(), &value);
    if (hint.isEmpty())
        return false;
    // The editor stays marked until its text changes: the hint's tooltip does not outlast a click.
    line->setToolTip(hint);
    // Only the Base role is recoloured in a copy of the editor's palette; the textEdited handler
    // from createEditor later resets it to a default palette.
    QPalette marked = line->palette();
    marked.setColor(QPalette::Base, QColor(0xff, 0xd0, 0xd0));
    line->setPalette(marked);
    Q_EMIT inputRefused(index, hint);
    return true;
}

// The base class installs this filter on every editor it creates, so these checks run before its
// own handling of keys and focus.
bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Enter and Tab in a line editor first check the text: refused text keeps the editor open.
    if (event->type() == QEvent::KeyPress) {
        // line is null for combo boxes and other editors, whose events go straight to the base
        // class.
        auto* line = qobject_cast<QLineEdit*>(object);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A refused Enter or Tab is consumed, so focus and the editor stay where they are. Tab
        // with accepted text falls through to the base class, which commits and moves on.
        if (line && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            refuseEditorText(line))
            return true;
        // Enter writes and closes at once. (The base class would queue that and let the key go on to
        // the view, which closes the editor first; the queued close then meets a stranger.)
        if (line && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // commitData makes the view call setModelData now. SubmitModelCache then asks the view
            // to submit the model's cached changes as it closes the editor.
            Q_EMIT commitData(line);
            Q_EMIT closeEditor(line, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    // Leaving the editor with refused text keeps it open with the text; the editor still gets
    // the event itself. Escape undoes the text.
    if (event->type() == QEvent::FocusOut && refuseEditorText(qobject_cast<QWidget*>(object)))
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// One pixel in from each side of the cell; a 100x20 cell at (0,0) gives a button at (1,1), 98x18.
// paint and editorEvent both use it, so the hit area is the drawn button.
QRect GridDelegate::buttonRect(const QRect& cell)
{
    return cell.adjusted(1, 1, -1, -1);
}

// A column without settings counts as text and is painted by the base class.
bool GridDelegate::isTextCell(const QModelIndex& index) const
{
    const GridColumn* column = m_model->column(index.column());
    return !column || (!column->isCheckBox() && !column->isButtonColumn());
}

// initStyleOption fills in the text and font just as the base paint would. An empty text always
// fits.
bool GridDelegate::textFits(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return true;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The room the style leaves for the text: the text rectangle less its margins.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
    return FitText::fits(cell.font, cell.text, room);
}

// Text cells either go through the base class or are redrawn in a smaller font; check box and
// button cells draw their background first and then their indicator or button.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn* column = m_model->column(index.column());
    if (isTextCell(index)) {
        if (textFits(option, index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // A value wider than its cell is drawn smaller, over almost the whole cell, never elided.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        // The text is cleared so the style draws background, selection, focus and icon without it,
        // and the text is then drawn by hand.
        cell.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        // The text gets the whole cell less one pixel on each side, more room than the style's
        // text rectangle used by textFits.
        const QRect area = option.rect.adjusted(1, 0, -1, 0);
        // Disabled cells use the Disabled group, cells in an active window Normal, and the rest
        // Inactive.
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        // The clip keeps the text inside the cell.
        painter->setClipRect(option.rect);
        // The font is whatever FitText returns for this text and the area's width.
        painter->setFont(FitText::fontToFit(cell.font, text, area.width()));
        painter->setPen(cell.palette.color(group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                        : QPalette::Text));
        painter->drawText(area, int(cell.displayAlignment), text);
        painter->restore();
        return;
    }
    // The cell's background and selection, without its own text or check mark.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    // The check indicator and icon are removed, so the style draws only background, selection and
    // focus; a check box is drawn centred below.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    // column is not null here: isTextCell returns false only for a column with settings.
    if (column->isCheckBox()) {
        QStyleOptionViewItem check = cell;
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        // The indicator is sized by the style's metrics and centred in the cell rather than placed
        // at its left edge.
        check.rect = QRect(QPoint(), size);
        check.rect.moveCenter(option.rect.center());
        check.state &= ~QStyle::State_HasFocus;
        // Any state other than Checked, including partial or missing data, draws as off.
        check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        return;
    }
    // What remains is a button column: a push button filling the cell less the buttonRect inset.
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = column->buttonText();
    button.icon = column->buttonIcon();
    // The icon is at most 16 pixels and 4 smaller than the button; a button 14 pixels high gets a
    // 10-pixel icon.
    button.iconSize = QSize(qMin(16, button.rect.width() - 4), qMin(16, button.rect.height() - 4));
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    // Sunken only while this cell holds the press recorded by editorEvent.
    if (m_pressedButton == index)
        button.state |= QStyle::State_Sunken;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // Cells whose column has no settings are not handled here.
    const GridColumn* column = m_model->column(index.column());
    if (!column)
        return false;
    if (column->isButtonColumn()) {
        // A second quick press arrives as a double click, so it is recorded too. Returning false
        // lets the view still handle the press, for example by moving the current row.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint()))
                m_pressedButton = index;
            return false;
        }
        // Every release clears the record. A click needs a left press and a left release on the
        // same cell, both inside its button.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool click = m_pressedButton == index && mouse->button() == Qt::LeftButton &&
                               buttonRect(option.rect).contains(mouse->position().toPoint());
            m_pressedButton = QPersistentModelIndex();
            // A press that could not move the current row here (its post failed) clicks nothing.
            if (click && isCurrentRow(option, index))
                Q_EMIT buttonClicked(index);
            // The release is consumed whenever it completes a click, even when the row check above
            // suppresses buttonClicked.
            return click;
        }
        return false;
    }
    if (column->isCheckBox()) {
        // On a row that is not current, the view handles the event normally, so the first click
        // makes the row current and a later click toggles.
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !isCurrentRow(option, index))
            return false;
        const bool toggled =
            (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
             option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint())) ||
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
        // A double click is consumed so that it does not start an edit of the check box cell.
        if (!toggled)
            return event->type() == QEvent::MouseButtonDblClick;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Anything not Checked becomes Checked, so a partial state toggles to Checked.
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The tooltip stays while the mouse remains within the cell's visual rectangle. Other help events,
// and cells whose text fits, go to the base class.
bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // A value drawn smaller than its cell's font shows whole in its tooltip.
    if (event && view && event->type() == QEvent::ToolTip && index.isValid() && isTextCell(index) &&
        !textFits(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                           view->visualRect(index));
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
