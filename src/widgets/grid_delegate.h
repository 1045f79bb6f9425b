#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QueryModel;

// Cells of a data grid: check boxes centred in their cell, a push button in every row of a button
// column, a list of the lookup texts as the editor of a lookup column, and a line editor for the
// rest that refuses (with a hint, keeping the editor open) text its field cannot take. A value too
// wide for its cell is drawn smaller, never elided, and shows whole in its tooltip.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(QueryModel* model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // When the text in a cell's line editor was changed to one its field cannot take: shows the
    // hint (inputRefused) and returns true; the editor is then to stay open with the text.
    bool refuseEditorText(QWidget* editor);

Q_SIGNALS:
    void buttonClicked(const QModelIndex& index);
    // Typed text the field cannot take; the editor stays open.
    void inputRefused(const QModelIndex& index, const QString& hint);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    static QRect buttonRect(const QRect& cell);
    static bool isCurrentRow(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Whether a text cell's value fits its cell at the cell's own font.
    bool textFits(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool isTextCell(const QModelIndex& index) const;

    QueryModel* m_model;
    QPersistentModelIndex m_pressedButton;
};
