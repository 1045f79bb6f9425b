#pragma once

#include <QListWidget>
#include <QStringList>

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

// Runs a statement of groups (columns id_group and p20) on the scratch query and rebuilds the
// check list from it, each item ticked or not, with the groups' keys in ids, item for item.
void loadGroupCheckList(GroupCheckList* list, QStringList& ids, const QString& statement, bool checked);
// Runs a statement of groups on the scratch query and rebuilds a plain list of their names.
void loadGroupNames(QListWidget* list, const QString& statement);
