#pragma once

#include "frame/modal_dialog.h"
#include "widgets/selection_chain.h"

class DataGrid;
class LookupCombo;
class Query;
class QPushButton;

// The teacher's individual plan window (Form20): a year, a department and one of its teachers;
// "Просмотр нагрузки" opens report 1 for that teacher, on the site's report server when the
// database names its address, otherwise built here.
class TForm20 : public ModalDialog
{
    Q_OBJECT
public:
    explicit TForm20(QWidget* parent = nullptr);

    LookupCombo* DBLookupComboboxEh2 = nullptr; // year
    LookupCombo* DBLookupComboboxEh4 = nullptr; // department
    DataGrid* DBGridEh1 = nullptr;
    Query* ADOQ_teacher_RS = nullptr;
    QPushButton* RzBitBtn5 = nullptr; // "Просмотр нагрузки"

    void FormShow() override;
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh4Change();
    void RzBitBtn5Click();

private:
    SelectionChain m_chain;
};
