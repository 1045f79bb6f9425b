#pragma once

#include "frame/modal_dialog.h"

class LookupCombo;
class QPushButton;

// The department reports window (Form22): a year and a department, and three reports, each on
// the site's report server when the database names its address, otherwise built here.
class TForm22 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm22(QWidget* parent = nullptr);

    LookupCombo* DBLookupComboboxEh2 = nullptr; // year
    LookupCombo* DBLookupComboboxEh1 = nullptr; // department
    QPushButton* RzBitBtn1 = nullptr;           // report 2
    QPushButton* RzBitBtn4 = nullptr;           // report 4
    QPushButton* RzBitBtn2 = nullptr;           // report 3

    void FormShow() override;
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn4Click();
};
