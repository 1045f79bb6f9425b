#pragma once

#include "frame/modal_dialog.h"

class LookupCombo;
class QLineEdit;
class QPushButton;
class TForm12;

// The edit-stream dialog (Form14): changes the kind of activity and the name of the stream
// record (DM2->ADOQ_subgroup), which writes them to the stream's credit load row.
class TForm14 : public ModalDialog
{
    Q_OBJECT
public:
    TForm14(TForm12& streams, QWidget* parent = nullptr);

    QLineEdit* RzNumericEdit1 = nullptr;        // stream number, read-only
    LookupCombo* DBLookupComboboxEh1 = nullptr; // kind of activity
    QLineEdit* DBEditEh1 = nullptr;             // stream name
    QPushButton* RzBitBtn2 = nullptr;           // "Сохранить изменение"

    void FormShow() override;
    void FormClose() override;
    void RzBitBtn2Click();

private:
    TForm12& m_streams;
};
