#pragma once

#include "frame/modal_dialog.h"

class LookupCombo;
class QLineEdit;
class QPushButton;
class TForm12;

// The add-stream dialog (Form13): proposes the teacher's next stream number in the year, takes
// a kind of activity of the discipline and a stream name, and creates the stream (a credit load
// row) through SP_PLAMkrdt_insert; the stream window then shows the new stream.
class TForm13 : public ModalDialog
{
    Q_OBJECT
public:
    TForm13(TForm12& streams, QWidget* parent = nullptr);

    QLineEdit* RzNumericEdit1 = nullptr;        // stream number, read-only
    LookupCombo* DBLookupComboboxEh1 = nullptr; // kind of activity
    QLineEdit* Edit2 = nullptr;                 // stream name
    QPushButton* RzBitBtn2 = nullptr;           // "Создать новый поток"

    void FormShow() override;
    void RzBitBtn2Click();

    // Loads the kinds of activity of the elective load window's discipline into
    // DM2->ADOQ_GetVidZaniatiyFromEducSH (the list of both stream dialogs).
    static void loadKindsOfActivity(TForm12& streams);

private:
    void proposeNextNumber();

    TForm12& m_streams;
};
