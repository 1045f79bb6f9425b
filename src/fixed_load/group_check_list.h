#pragma once

#include <QListWidget>

class QGridLayout;
class QLabel;

// The check list of groups in the group and stream dialogs: one item per group name, each
// with a check box.
class GroupCheckList : public QListWidget
{
    Q_OBJECT
public:
    explicit GroupCheckList(QWidget* parent = nullptr);

    void addGroup(const QString& name, bool checked);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    // Positions of the ticked items, in list order.
    QList<int> checkedIndexes() const;
};

// A header line of the stream dialogs: a right-aligned caption and a bold value label (named
// after its component) in a row of the grid layout. Returns the value label.
QLabel* addHeaderLine(QWidget* dialog, QGridLayout* header, int row, const QString& caption, const char* name);
