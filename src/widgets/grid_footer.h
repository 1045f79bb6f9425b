#pragma once

#include <QPointer>
#include <QWidget>

class QTableView;
class QueryModel;

// The footer row of a data grid, under its rows: one cell per column, aligned with the columns
// of the view (it follows horizontal scrolling, resizing, moving and hiding of columns), showing
// each column's footer: a sum, a count of rows or a fixed text.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QTableView* view, QWidget* parent = nullptr);

    void setGridModel(QueryModel* model) { m_model = model; }
    // The footer cell of a column, in this widget's coordinates (empty when hidden or out of view).
    QRect cellRect(int column) const;
    void updateColumn(int column);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int originX() const;

    QTableView* m_view;
    QPointer<QueryModel> m_model;
};
