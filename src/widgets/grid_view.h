#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <functional>

class QueryModel;

// The table part of a data grid. Its current row and the dataset's current row follow each
// other: moving here moves the dataset (which posts the row left); a post that fails puts the
// cursor back on the row being edited and shows the error box. Keys go to the key hook first.
class GridView : public QTableView
{
    Q_OBJECT
public:
    using KeyDownHook = std::function<bool(QKeyEvent* event)>;

    explicit GridView(QWidget* parent = nullptr);

    void setQueryModel(QueryModel* model);
    void setKeyDownHook(KeyDownHook hook) { m_keyDownHook = std::move(hook); }

    // Moves the cursor to the dataset's current row (keeping the column), dropping an open editor.
    void followQueryRow(int row);
    // Closes an open cell editor, writing its text into the dataset first or not. Text its field
    // cannot take is not written: the editor then stays open with the hint, and this returns false.
    bool closeOpenEditor(bool commit);
    // When the open cell editor holds text its field cannot take: shows the hint, gives the editor
    // the focus again and returns true. Whatever would have ended the editing is then dropped.
    bool keepRefusedEditor();
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }
    // Whether the last mouse press failed to move the dataset (its click then does nothing).
    bool lastPressAbandoned() const { return m_pressAbandoned; }
    // Lays out the title row, rows and scroll bars again (after the title height changed).
    void relayout() { updateGeometries(); }
    int firstVisibleColumn() const;

Q_SIGNALS:
    void findRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QPointer<QueryModel> m_model;
    KeyDownHook m_keyDownHook;
    bool m_syncing = false;
    bool m_moveFailed = false;
    bool m_pressAbandoned = false;
    QTimer m_delayedEdit;                     // a click on the current cell opens its editor
    QPersistentModelIndex m_pressedOnCurrent; // the press was on the cell that was current then
    QPersistentModelIndex m_clickedCell;
};
