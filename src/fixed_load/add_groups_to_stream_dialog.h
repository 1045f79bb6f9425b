#pragma once

#include "fixed_load/stream_dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

// The add-groups-to-stream dialog (Form5, "Добавить группы"): the server creates rows for more
// groups of the teacher's lecture stream of the current row's curriculum line.
class TForm5 : public StreamDialog
{
    Q_OBJECT
public:
    explicit TForm5(TForm1* loadWindow, QWidget* parent = nullptr);

    QLabel* RzLabel12 = nullptr;      // lecture hours
    QListWidget* ListBox1 = nullptr;  // groups in which the teacher already has rows of the line
    QPushButton* RzBitBtn1 = nullptr; // "Добавить"
    QPushButton* RzBitBtn9 = nullptr; // "Обновить"

    void FormShow() override;
    void RzBitBtn1Click();
    void RzBitBtn9Click();
};
