#include "widgets/grid_view.h"

#include "data/query.h"
#include "widgets/error_box.h"
#include "widgets/grid_delegate.h"
#include "widgets/query_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <exception>

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on the current cell opens its editor after the double-click time, by this view's own
    // timer: Qt's would drop the keys typed meanwhile.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    m_delayedEdit.setSingleShot(true);
    connect(&m_delayedEdit, &QTimer::timeout, this, [this] {
        if (state() != QAbstractItemView::EditingState && currentIndex() == m_clickedCell)
            edit(currentIndex());
    });
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(true);
    setWordWrap(false);
}

void GridView::setQueryModel(QueryModel* model)
{
    m_model = model;
    setModel(model);
}

int GridView::firstVisibleColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

bool GridView::closeOpenEditor(bool commit)
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    if (commit && keepRefusedEditor())
        return false;
    const QPointer<QWidget> editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    if (commit)
        commitData(editor);
    // Writing the text can show a message box; the editor may have been closed meanwhile (its
    // focus went to the box), and closing it again would be closing a stranger.
    if (editor && indexWidget(currentIndex()) == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool GridView::keepRefusedEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return false;
    QWidget* editor = indexWidget(currentIndex());
    auto* delegate = qobject_cast<GridDelegate*>(itemDelegateForIndex(currentIndex()));
    if (!editor || !delegate || !delegate->refuseEditorText(editor))
        return false;
    editor->setFocus();
    return true;
}

void GridView::followQueryRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    // The dataset has already moved (and posted or dropped the row): an editor still open belongs
    // to the row left behind.
    closeOpenEditor(false);
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column))
        column = firstVisibleColumn();
    if (column < 0)
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scrollTo(currentIndex());
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class first writes an open editor's text into the row being left.
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_model || !current.isValid())
        return;
    Query* query = m_model->query();
    if (!query || !query->isOpen() || current.row() == query->currentRow())
        return;
    try {
        query->setCurrentRow(current.row());
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        // Back onto the row that could not be posted, with the user's values still in it.
        m_moveFailed = true;
        m_syncing = true;
        if (query->currentRow() >= 0)
            selectionModel()->setCurrentIndex(m_model->index(query->currentRow(), current.column()),
                                              QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            showError(e);
        }
    }
}

void GridView::keyboardSearch(const QString&)
{
    // Typed characters edit the current cell; they never move to another row.
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    const bool onCurrent =
        event->button() == Qt::LeftButton && cell.isValid() && cell == currentIndex() && cell == m_pressedOnCurrent;
    QTableView::mouseReleaseEvent(event);
    if (onCurrent && state() != QAbstractItemView::EditingState) {
        m_clickedCell = cell;
        m_delayedEdit.start(QApplication::doubleClickInterval());
    }
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    m_delayedEdit.stop();
    const QModelIndex cell = indexAt(event->position().toPoint());
    m_pressedOnCurrent =
        cell.isValid() && cell == currentIndex() ? QPersistentModelIndex(cell) : QPersistentModelIndex();
    // A click elsewhere does not drop refused text: the editor stays with its hint.
    if (keepRefusedEditor()) {
        event->accept();
        return;
    }
    m_moveFailed = false;
    QTableView::mousePressEvent(event);
    m_pressAbandoned = m_moveFailed;
    if (m_moveFailed && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_delayedEdit.stop();
    if (keepRefusedEditor()) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    m_delayedEdit.stop();
    // A key an open editor did not take (Up, Down, Insert...) ends the cell's editing first, so
    // that whatever the key does next sees the typed value in the dataset.
    if (!closeOpenEditor(true)) {
        event->accept();
        return;
    }
    if (m_keyDownHook && m_keyDownHook(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        Q_EMIT findRequested();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_model && m_model->query() &&
        m_model->query()->isEditing()) {
        // Escape outside a cell editor drops the row's changes.
        m_model->query()->cancel();
        event->accept();
        return;
    }
    m_moveFailed = false;
    QTableView::keyPressEvent(event);
    // The view selects the cell it meant to move to after the move was refused: select ours again.
    if (m_moveFailed && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}
