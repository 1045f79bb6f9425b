#pragma once

#include <QListWidget>
#include <QStringList>

// The check list of groups in the group and stream dialogs of both load windows: one item per group name, each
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

// Runs a statement of groups (columns id_group and p20) on the scratch query and rebuilds the
// check list from it, each item ticked or not, with the groups' keys in ids, item for item.
void loadGroupCheckList(GroupCheckList* list, QStringList& ids, const QString& statement, bool checked);
// Runs a statement of groups on the scratch query and rebuilds a plain list of their names.
void loadGroupNames(QListWidget* list, const QString& statement);
