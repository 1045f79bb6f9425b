/*
 * Builds the part the two stream dialogs share: five bold header lines, the select-all box and the
 * group check list, which a derived dialog places in its own layout. readLoadWindow must run
 * before the derived dialog builds its statements, because it copies the current row's keys that
 * those statements use. loadGroups then fills the check list and GroupsFromList side by side.
 */
#include "fixed_load/stream_dialog.h"

#include "fixed_load/load_window.h"
#include "widgets/group_check_list.h"
#include "widgets/lookup_combo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

StreamDialog::StreamDialog(const QString& name, const QString& caption, TForm1* loadWindow, QWidget* parent)
    : ModalDialog(name, caption, parent), m_loadWindow(loadWindow), m_header(new QGridLayout)
{
    // Column 1 holds the values, so it takes the spare width and the captions in column 0 keep
    // their size.
    m_header->setColumnStretch(1, 1);
    RzLabel2 = addHeaderLine(m_header, 0, QStringLiteral("Кафедра:"), "RzLabel2");
    RzLabel4 = addHeaderLine(m_header, 1, QStringLiteral("Уч. год:"), "RzLabel4");
    RzLabel6 = addHeaderLine(m_header, 2, QStringLiteral("Факультет:"), "RzLabel6");
    RzLabel8 = addHeaderLine(m_header, 3, QStringLiteral("Дисциплина:"), "RzLabel8");
    RzLabel10 = addHeaderLine(m_header, 4, QStringLiteral("Преподаватель:"), "RzLabel10");

    CheckBox1 = new QCheckBox(QStringLiteral("Выбрать все группы"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckListBox1 = new GroupCheckList(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // clicked fires only on a user click, not on the setChecked in loadGroups, so loading the list
    // does not tick it a second time.
    connect(CheckBox1, &QCheckBox::clicked, this, &StreamDialog::CheckBox1Click);
}

void StreamDialog::readLoadWindow()
{
    TForm1* w = m_loadWindow;
    // m_line comes from the group list's current row, while m_educSh and m_teacher come from the
    // current load row. The lists are queried by the first, and rows are changed by the other two.
    m_line = w->chosenGroupEducSh();
    m_educSh = w->rowSqlValue(QStringLiteral("id_educ_sh"));
    m_teacher = w->rowSqlValue(QStringLiteral("id_teacher"));

    RzLabel2->setText(w->DBLookupComboboxEh1->text());
    // The year and the semester share one label, separated by five spaces.
    RzLabel4->setText(w->DBLookupComboboxEh2->text() + QStringLiteral("     ") + w->DBLookupComboboxEh4->text());
    RzLabel6->setText(w->DBLookupComboboxEh5->text());
    RzLabel8->setText(w->DBLookupComboboxEh6->text());
    RzLabel10->setText(w->rowText(QStringLiteral("tfio")));
}

void StreamDialog::loadGroups(const QString& statement)
{
    loadGroupCheckList(CheckListBox1, GroupsFromList, statement, true);
    CheckBox1->setChecked(true);
}

void StreamDialog::CheckBox1Click()
{
    CheckListBox1->setAllChecked(CheckBox1->isChecked());
}
