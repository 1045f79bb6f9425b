#pragma once

#include "frame/modal_dialog.h"
#include "widgets/selection_chain.h"

class DataGrid;
class LookupCombo;
class QKeyEvent;
class QLabel;
class QPushButton;
class Query;

// Staff positions (Form18): a department's teachers of a year (structural unit 1), each with the
// position chosen for them.
class TForm18 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm18(QWidget* parent = nullptr);

    LookupCombo* DBLookupComboboxEh2 = nullptr; // academic year
    LookupCombo* DBLookupComboboxEh1 = nullptr; // department
    DataGrid* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // "Сохранить данные"
    QLabel* cxImage1 = nullptr;
    Query* ADOQ_PLAM_pps = nullptr;
    Query* ADOQ_teacher_select = nullptr;
    Query* ADOQ_f_educ = nullptr;
    Query* ADOQ_PLAM_doljnost = nullptr;

    void FormShow() override;
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh1Change();
    void RzBitBtn1Click();
    bool DBGridEh1KeyDown(QKeyEvent* event);

private:
    SelectionChain m_chain;
};
