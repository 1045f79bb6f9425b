#pragma once

#include "frame/modal_dialog.h"

#include <QStringList>

class GroupCheckList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

// The stream lecture-hours dialog (Form6, "Изменить лекционные часы"): sets new lecture hours
// in the rows of the groups where the teacher has the same lecture hours on the same
// curriculum line as in the current row.
class TForm6 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm6(TForm1* loadWindow, QWidget* parent = nullptr);

    QLabel* RzLabel2 = nullptr;     // department
    QLabel* RzLabel4 = nullptr;     // year and semester
    QLabel* RzLabel6 = nullptr;     // structural unit
    QLabel* RzLabel8 = nullptr;     // discipline
    QLabel* RzLabel10 = nullptr;    // teacher
    QCheckBox* CheckBox1 = nullptr; // "Выбрать все группы"
    GroupCheckList* CheckListBox1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;     // current lecture hours (read-only)
    QLineEdit* RzEdit2 = nullptr;     // new lecture hours
    QPushButton* RzBitBtn6 = nullptr; // "Изменить"
    // Parallel to CheckListBox1: item i holds the id_group of item i there.
    QStringList GroupsFromList;

    void FormShow() override;
    void RzBitBtn6Click();
    // Whether a character typed into the new-hours box is taken: digits, backspace, the
    // character 127 and one comma.
    bool RzEdit2KeyPress(QChar key) const;
    void CheckBox1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1* m_loadWindow;
    QString m_line;    // the chosen group's curriculum line (the list)
    QString m_educSh;  // the row's curriculum line (the rows changed)
    QString m_teacher; // the row's teacher
};
