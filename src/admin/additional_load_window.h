#pragma once

#include "frame/modal_dialog.h"
#include "widgets/selection_chain.h"

class DataGrid;
class LookupCombo;
class QKeyEvent;
class QPushButton;
class Query;

// Additional load (Form19): a department's hours given for other purposes, by year, half-year
// and structural unit, added, edited, saved and deleted in the grid.
class TForm19 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm19(QWidget* parent = nullptr);

    LookupCombo* DBLookupComboboxEh2 = nullptr; // academic year
    LookupCombo* DBLookupComboboxEh3 = nullptr; // half-year
    LookupCombo* DBLookupComboboxEh1 = nullptr; // structural unit
    LookupCombo* DBLookupComboboxEh4 = nullptr; // department
    QPushButton* RzBitBtn1 = nullptr;           // "Добавить"
    QPushButton* RzBitBtn3 = nullptr;           // "Сохранить"
    QPushButton* RzBitBtn2 = nullptr;           // "Удалить"
    QPushButton* RzBitBtn4 = nullptr;           // "Обновить"
    DataGrid* DBGridEh1 = nullptr;
    Query* ADOQ_PLAMDop = nullptr;
    Query* ADOQ_t_fio_dop = nullptr;
    Query* ADOQ_kassa = nullptr;

    void FormShow() override;
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh3Change();
    void DBLookupComboboxEh1Change();
    void DBLookupComboboxEh4Change();
    void RzBitBtn1Click();
    void RzBitBtn3Click();
    void RzBitBtn2Click();
    void RzBitBtn4Click();
    void ADOQ_PLAMDopAfterInsert(Query& rows);
    void ADOQ_PLAMDopBeforePost(Query& rows);
    bool DBGridEh1KeyDown(QKeyEvent* event);

private:
    // Whether the rows of a complete choice are listed; otherwise says "Выберите все параметры".
    bool listLoadedOrAsk();
    void finishCellEditing(bool commit);
};
