#pragma once

#include "frame/modal_dialog.h"

#include <QStringList>

class GroupCheckList;
class QLabel;
class QListWidget;
class QPushButton;
class TForm1;

// The add-group dialog (Form9, "Добавить группу"): copies the load window's current row to
// other groups of the chosen group's curriculum line.
class TForm9 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm9(TForm1* loadWindow, QWidget* parent = nullptr);

    QLabel* RzLabel1 = nullptr; // the teacher's name
    QLabel* RzLabel2 = nullptr; // discipline
    QLabel* RzLabel3 = nullptr; // academic year
    QLabel* RzLabel4 = nullptr; // semester
    QLabel* RzLabel5 = nullptr; // structural unit
    QLabel* RzLabel7 = nullptr; // lecture hours
    QLabel* RzLabel8 = nullptr; // practical hours
    QLabel* RzLabel9 = nullptr; // laboratory hours
    GroupCheckList* CheckListBox1 = nullptr;
    QListWidget* ListBox1 = nullptr; // groups in which the teacher already has rows
    QPushButton* RzBitBtn1 = nullptr;
    // Parallel to CheckListBox1: item i holds the id_group of item i there.
    QStringList GroupsFromList;

    void FormShow() override;
    void RzBitBtn1Click();

private:
    void loadTakenGroups(const QString& order);

    TForm1* m_loadWindow;
    QString m_educSh;  // the chosen group's curriculum line
    QString m_teacher; // the row's teacher
    QString m_row;     // the row's id_plam
};
