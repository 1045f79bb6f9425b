#pragma once

#include "frame/modal_dialog.h"
#include "widgets/selection_chain.h"

class DataGrid;
class DateEdit;
class LookupCombo;
class QKeyEvent;
class QLabel;
class QPushButton;
class Query;

// The filling schedule (Form21): for a year and half-year, every department's filling period,
// set for all departments at once or edited row by row in the grid; open periods are drawn
// pale green.
class TForm21 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm21(QWidget* parent = nullptr);

    LookupCombo* DBLookupComboboxEh2 = nullptr; // academic year
    LookupCombo* DBLookupComboboxEh3 = nullptr; // half-year
    DateEdit* RzDateTimeEdit1 = nullptr;        // start date for all
    DateEdit* RzDateTimeEdit2 = nullptr;        // end date for all
    QPushButton* RzBitBtn2 = nullptr;           // "Установить"
    QPushButton* RzBitBtn1 = nullptr;           // hidden reload
    DataGrid* DBGridEh1 = nullptr;
    QLabel* cxImage1 = nullptr;
    Query* ADOQ_plamPermiss = nullptr;
    Query* ADOQ_kafedra_full = nullptr;

    // The background of open rows.
    static QColor openRowColor();

    void FormShow() override;
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh3Change();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzDateTimeEdit1Change();
    void RzDateTimeEdit2Change();
    void ADOQ_plamPermissBeforePost(Query& rows);
    void ADOQ_plamPermissAfterPost(Query& rows);
    bool DBGridEh1KeyDown(QKeyEvent* event);

private:
    void buildGrid();
    void emptyDateEditors();

    SelectionChain m_chain;
};
