/*
 * Keeps a single-selection list of group names, each with a check box, and fills it or a plain
 * name list by reading a shared query row by row until eof. Each row's p20 becomes the shown name;
 * for the check list its id_group goes into ids at the same position, so checkedIndexes() map
 * straight to keys.
 */
#include "widgets/group_check_list.h"

#include "data/main_data_module.h"

GroupCheckList::GroupCheckList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void GroupCheckList::addGroup(const QString& name, bool checked)
{
    auto* entry = new QListWidgetItem(name, this);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool GroupCheckList::isChecked(int index) const
{
    const QListWidgetItem* entry = item(index);
    // item() returns null for an index outside 0..count()-1, so such an index reads as unticked
    // here and is ignored by setChecked().
    return entry && entry->checkState() == Qt::Checked;
}

void GroupCheckList::setChecked(int index, bool checked)
{
    if (QListWidgetItem* entry = item(index))
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void GroupCheckList::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, checked);
}

QList<int> GroupCheckList::checkedIndexes() const
{
    QList<int> result;
    for (int i = 0; i < count(); ++i)
        if (isChecked(i))
            result << i;
    return result;
}

void loadGroupCheckList(GroupCheckList* list, QStringList& ids, const QString& statement, bool checked)
{
    // Both are emptied before the statement runs, so they always stay the same length and an empty
    // result leaves both empty.
    ids.clear();
    list->clear();
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(statement);
    while (!exec->eof()) {
        list->addGroup(exec->fieldByName(QStringLiteral("p20")).asString(), checked);
        ids << exec->fieldByName(QStringLiteral("id_group")).asString();
        exec->next();
    }
    exec->close();
}

void loadGroupNames(QListWidget* list, const QString& statement)
{
    list->clear();
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(statement);
    while (!exec->eof()) {
        list->addItem(exec->fieldByName(QStringLiteral("p20")).asString());
        exec->next();
    }
    exec->close();
}
