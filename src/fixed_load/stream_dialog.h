#pragma once

#include "frame/modal_dialog.h"

#include <QStringList>

class GroupCheckList;
class QCheckBox;
class QGridLayout;
class QLabel;
class TForm1;

// What the two stream dialogs of the load window's "Лекционные" menu share: the header of the
// load window's choice and the current row's teacher, "Выбрать все группы" over the check list of
// groups, and the keys of the row they work on.
class StreamDialog : public ModalDialog
{
    Q_OBJECT
public:
    StreamDialog(const QString& name, const QString& caption, TForm1* loadWindow, QWidget* parent);

    QLabel* RzLabel2 = nullptr;     // department
    QLabel* RzLabel4 = nullptr;     // year and semester
    QLabel* RzLabel6 = nullptr;     // structural unit
    QLabel* RzLabel8 = nullptr;     // discipline
    QLabel* RzLabel10 = nullptr;    // teacher
    QCheckBox* CheckBox1 = nullptr; // "Выбрать все группы"
    GroupCheckList* CheckListBox1 = nullptr;
    // Parallel to CheckListBox1: item i holds the id_group of item i there.
    QStringList GroupsFromList;

    // Ticking or unticking "Выбрать все группы" ticks or unticks every group.
    void CheckBox1Click();

protected:
    // The header's grid (a dialog adds its own lines below the five shared ones).
    QGridLayout* header() const { return m_header; }
    // Reads the keys of the load window's current row and fills the header from its choice.
    void readLoadWindow();
    // Loads the check list with every group ticked, and ticks "Выбрать все группы".
    void loadGroups(const QString& statement);

    TForm1* m_loadWindow;
    QString m_line;    // the chosen group's curriculum line (the lists)
    QString m_educSh;  // the row's curriculum line (the rows changed)
    QString m_teacher; // the row's teacher

private:
    QGridLayout* m_header;
};
