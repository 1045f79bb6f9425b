#pragma once

#include "widgets/grid_column.h"
#include "widgets/query_model.h"

#include <QFrame>
#include <QVector>

#include <functional>

class GridFindDialog;
class QAction;
class QMenu;
class GridFooter;
class GridHeader;
class GridView;
class Query;
class QScrollBar;
class QTableView;

// A data grid over a Query: declared columns (see GridColumn), a title row with vertical titles,
// record numbers, a footer row kept current as values change, a read-only switch, hooks for
// keys, cell clicks and cell backgrounds, columns the user may resize and move, widths fitted
// to the grid, a find dialog (Ctrl+F) and export to Excel (context menu, Ctrl+Shift+E). Moving to another row posts the
// row left. The grid itself never inserts or deletes rows.
class DataGrid : public QFrame
{
    Q_OBJECT
public:
    // Sees each key pressed in the grid first; true when it handled the key (the grid then
    // does nothing more with it).
    using KeyDownHook = std::function<bool(QKeyEvent* event)>;
    using CellBackground = QueryModel::CellBackground;
    // Sees a context menu request in the grid first (position in the view's viewport); true when
    // it showed a menu of its own (the grid's menu is then not shown).
    using ContextMenuHook = std::function<bool(const QPoint& position)>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setQuery(Query* query);
    Query* query() const { return m_model->query(); }
    QueryModel* model() const { return m_model; }
    QTableView* view() const;
    GridFooter* footer() const { return m_footer; }

    // Columns in order; the setters of the returned column can be chained.
    GridColumn& addColumn(const QString& fieldName, const QString& title);
    GridColumn& addButtonColumn(const QString& title);
    QList<GridColumn*> columns() const { return m_model->columns(); }
    int columnCount() const { return m_model->columnCount(); }
    GridColumn* column(int index) const { return m_model->column(index); }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    void setRowHeight(int height);
    int rowHeight() const;
    // Scale the fitted columns so that together they fill the grid's width (on by default).
    void setFitColumnWidths(bool fit);
    bool fitsColumnWidths() const { return m_fit; }
    void setKeyDownHook(KeyDownHook hook);
    void setCellBackground(CellBackground background) { m_model->setCellBackground(std::move(background)); }

    void setTitleFont(const QFont& font);
    void setTitleColor(const QColor& color);
    void setTitleBackground(const QColor& color);
    void setFooterFont(const QFont& font);

    // Whether a cell editor is open.
    bool isEditingCell() const;
    int currentRow() const;
    int currentColumn() const;
    void setCurrentColumn(int column);
    QString footerText(int column) const { return m_model->footerText(column); }

    // Moves to the next row (after the current one, wrapping round) whose cell in the current
    // column contains the text, without regard to case. False when there is none.
    bool findNext(const QString& text);
    void openFindDialog();
    GridFindDialog* findDialog() const { return m_findDialog; }

    void setContextMenuHook(ContextMenuHook hook) { m_contextMenuHook = std::move(hook); }
    // The grid's own context menu ("Экспорт в Excel…") and its export action (Ctrl+Shift+E).
    QMenu* contextMenu() const { return m_contextMenu; }
    QAction* exportAction() const { return m_exportAction; }
    // Asks for a file name and writes the visible columns in on-screen order, the rows and the
    // footer row as an Excel workbook (a progress dialog shows when it takes a while).
    void exportToExcel();
    // Writes the workbook to the path; a failure is shown to the user. False when it failed or
    // the user stopped it (nothing is written then).
    bool exportTo(const QString& path);

Q_SIGNALS:
    // A click in a cell, after it has moved the current row there.
    void cellClicked(int row, int column);
    // The button of a button column was clicked (in the current row).
    void buttonClicked(int row, int column);
    // Typed text that the cell's field cannot take was refused (the hint is shown at the cell).
    void inputRefused(int row, int column, const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumn(int column);
    void fitColumns(int keep);
    void userResized(int column, int newSize);
    void syncScrollBar();
    void showRefusal(const QModelIndex& index, const QString& hint);
    void showContextMenu(const QPoint& position);

    QueryModel* m_model;
    GridView* m_view;
    GridHeader* m_header;
    GridFooter* m_footer;
    QScrollBar* m_scrollBar;
    GridFindDialog* m_findDialog = nullptr;
    QMenu* m_contextMenu;
    QAction* m_exportAction;
    ContextMenuHook m_contextMenuHook;
    QVector<int> m_baseWidths;
    bool m_fit = true;
    bool m_fitting = false;
    bool m_refusedPress = false; // a mouse press was dropped for refused text in a cell editor
};

// The first column, in column order, whose field is bound (the grid's dataset has a field of that
// name) and whose field name equals the name without regard to case; nullptr when none. A column
// without a field (a button column) never matches.
GridColumn* FindColumnByFieldName(DataGrid* grid, const QString& fieldName);

// The column settings of a load grid from its plam_elements dataset: opens it and, for each row in
// order whose r_element names a column (FindColumnByFieldName), gives the column the title
// n_element when visible is true and hides it otherwise; then closes it. Unnamed columns keep
// their design title; the order of the columns never changes.
void applyColumnSettings(DataGrid* grid, Query* elements);

// The key rules of the program's editing grids: Ctrl+Delete and Insert are dropped, and Down moves
// to the next row of the dataset without ever appending one (on the last row nothing moves).
// Returns true when the key was dropped or handled.
bool editingGridKeyDown(QKeyEvent* event, Query* rows);
