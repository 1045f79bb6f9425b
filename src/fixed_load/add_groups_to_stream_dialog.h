#pragma once

#include "frame/modal_dialog.h"

#include <QStringList>

class GroupCheckList;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TForm1;

// The add-groups-to-stream dialog (Form5, "Добавить группы"): the server creates rows for more
// groups of the teacher's lecture stream of the current row's curriculum line.
class TForm5 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm5(TForm1* loadWindow, QWidget* parent = nullptr);

    QLabel* RzLabel2 = nullptr;     // department
    QLabel* RzLabel4 = nullptr;     // year and semester
    QLabel* RzLabel6 = nullptr;     // structural unit
    QLabel* RzLabel8 = nullptr;     // discipline
    QLabel* RzLabel10 = nullptr;    // teacher
    QLabel* RzLabel12 = nullptr;    // lecture hours
    QCheckBox* CheckBox1 = nullptr; // "Выбрать все группы"
    GroupCheckList* CheckListBox1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // groups in which the teacher already has rows of the line
    QPushButton* RzBitBtn1 = nullptr; // "Добавить"
    QPushButton* RzBitBtn9 = nullptr; // "Обновить"
    // Parallel to CheckListBox1: item i holds the id_group of item i there.
    QStringList GroupsFromList;

    void FormShow() override;
    void RzBitBtn1Click();
    void RzBitBtn9Click();
    // Ticking or unticking "Выбрать все группы" ticks or unticks every group.
    void CheckBox1Click();

private:
    TForm1* m_loadWindow;
    QString m_line;    // the chosen group's curriculum line (the lists)
    QString m_educSh;  // the row's curriculum line (the rows created)
    QString m_teacher; // the row's teacher
};
