#pragma once

#include "fixed_load/stream_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The stream lecture-hours dialog (Form6, "Изменить лекционные часы"): sets new lecture hours
// in the rows of the groups where the teacher has the same lecture hours on the same
// curriculum line as in the current row.
class TForm6 : public StreamDialog
{
    Q_OBJECT
public:
    explicit TForm6(TForm1* loadWindow, QWidget* parent = nullptr);

    QLineEdit* RzEdit1 = nullptr;     // current lecture hours (read-only)
    QLineEdit* RzEdit2 = nullptr;     // new lecture hours
    QPushButton* RzBitBtn6 = nullptr; // "Изменить"

    void FormShow() override;
    void RzBitBtn6Click();
    // Whether a character typed into the new-hours box is taken: digits, backspace, the
    // character 127 and one comma.
    bool RzEdit2KeyPress(QChar key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
