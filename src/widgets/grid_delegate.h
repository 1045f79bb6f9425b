#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QueryModel;

// Cells of a data grid: check boxes centred in their cell, a push button in every row of a button
// column, a list of the lookup texts as the editor of a lookup column, and a line editor for the
// rest that refuses (with a hint, keeping the editor open) text its field cannot take.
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

Q_SIGNALS:
    void buttonClicked(const QModelIndex& index);
    // Typed text the field cannot take; the editor stays open.
    void inputRefused(const QModelIndex& index, const QString& hint);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    static QRect buttonRect(const QRect& cell);
    static bool isCurrentRow(const QStyleOptionViewItem& option, const QModelIndex& index);

    QueryModel* m_model;
    QPersistentModelIndex m_pressedButton;
};
