/*
 * Lets the user pick a year, half-year, structural unit and department, then lists, adds, edits,
 * saves and deletes the PLAMDop rows of that choice in a grid. The constructor builds three
 * queries: the unit list for the unit combo, a teacher list that backs the teacher lookup column,
 * and the rows themselves with their lookup columns. Changing year, half-year or unit clears the
 * department and closes the rows. Choosing a department while everything above it is set reloads
 * teachers and then rows. The buttons act only on a loaded list, a new row gets its plan/fact and
 * hour type from the insert hook, and the four choice keys are written into every row by the post
 * hook.
 */
#include "admin/additional_load_window.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "frame/form_parts.h"
#include "widgets/data_grid.h"
#include "widgets/grid_view.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm19::TForm19(QWidget* parent) : ModalDialog(QStringLiteral("Form19"), QString(), parent)
{
    resize(1000, 620);

    ADOQ_kassa = new Query(DM->ADOCon, QStringLiteral("ADOQ_kassa"), this);
    // Only units with a positive id are offered in the unit combo.
    ADOQ_kassa->setSql(QStringLiteral("SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0"));
    ADOQ_kassa->addField(QStringLiteral("id_kassa"), FieldType::Integer);
    ADOQ_kassa->addField(QStringLiteral("name"), FieldType::WideString, 25);

    // No statement is set here: DBLookupComboboxEh4Change supplies it for the chosen year and
    // department, so teacher names resolve only after a department is picked.
    ADOQ_t_fio_dop = new Query(DM->ADOCon, QStringLiteral("ADOQ_t_fio_dop"), this);
    ADOQ_t_fio_dop->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_t_fio_dop->addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    ADOQ_PLAMDop = new Query(DM->ADOCon, QStringLiteral("ADOQ_PLAMDop"), this);
    // The auto-increment key has no grid column and is never set by this window.
    ADOQ_PLAMDop->addField(QStringLiteral("id_plam_dop"), FieldType::AutoInc, 0, true);
    for (const char* name : {"id_a_year", "id_ws", "id_kassa", "id_kafedra", "id_teacher"})
        ADOQ_PLAMDop->addField(QString::fromLatin1(name), FieldType::Integer);
    ADOQ_PLAMDop->addField(QStringLiteral("hour"), FieldType::Float);
    ADOQ_PLAMDop->addField(QStringLiteral("forWhat"), FieldType::WideString, 150);
    for (const char* name : {"id_bk", "id_type_chasov", "plan_fakt"})
        ADOQ_PLAMDop->addField(QString::fromLatin1(name), FieldType::Integer);
    // Each lookup field shows a name found by a key of the row; teacher resolves through this
    // window's teacher list, the other three through shared queries of DM.
    ADOQ_PLAMDop->addLookupField(QStringLiteral("teacher"), FieldType::WideString, 50, QStringLiteral("id_teacher"),
                                 ADOQ_t_fio_dop, QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    ADOQ_PLAMDop->addLookupField(QStringLiteral("bk"), FieldType::WideString, 25, QStringLiteral("id_bk"), DM->ADOQ_bk,
                                 QStringLiteral("id_bk"), QStringLiteral("name"));
    ADOQ_PLAMDop->addLookupField(QStringLiteral("type_chasov"), FieldType::WideString, 30,
                                 QStringLiteral("id_type_chasov"), DM->ADOQ_TypeChasov,
                                 QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    ADOQ_PLAMDop->addLookupField(QStringLiteral("plan_fakt_st"), FieldType::String, 20, QStringLiteral("plan_fakt"),
                                 DM->ADOQ_plan_fakt, QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    // The insert hook fills defaults in a fresh row and the post hook stamps the choice keys, so
    // neither depends on what the user typed.
    ADOQ_PLAMDop->setAfterInsert([this](Query& rows) { ADOQ_PLAMDopAfterInsert(rows); });
    ADOQ_PLAMDop->setBeforePost([this](Query& rows) { ADOQ_PLAMDopBeforePost(rows); });

    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 16, this);
    DBLookupComboboxEh3 = namedLookupCombo("DBLookupComboboxEh3", DM->ADOQ_WS, "id_w_s", "p42", 16, this);
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", ADOQ_kassa, "id_kassa", "name", 16, this);
    DBLookupComboboxEh4 = namedLookupCombo("DBLookupComboboxEh4", DM->ADOQ_Kafedra, "id_kafedra", "f1", 16, this);

    RzBitBtn1 = commandButton("RzBitBtn1", QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder, this);
    RzBitBtn3 = commandButton("RzBitBtn3", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton, this);
    RzBitBtn2 = commandButton("RzBitBtn2", QStringLiteral("Удалить"), QStyle::SP_DialogDiscardButton, this);
    RzBitBtn4 = commandButton("RzBitBtn4", QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this);
    // The delete button's text is drawn dark red.
    QPalette maroon = RzBitBtn2->palette();
    maroon.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    RzBitBtn2->setPalette(maroon);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setQuery(ADOQ_PLAMDop);
    DBGridEh1->addColumn(QStringLiteral("teacher"), QStringLiteral("Ф.И.О. преподавателя")).setWidth(250);
    DBGridEh1->addColumn(QStringLiteral("hour"), QStringLiteral("Часы")).setWidth(64).setAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("forWhat"), QStringLiteral("Назначение")).setWidth(250);
    DBGridEh1->addColumn(QStringLiteral("bk"), QStringLiteral("Форма оплаты")).setWidth(100);
    DBGridEh1->addColumn(QStringLiteral("type_chasov"), QStringLiteral("Тип часов")).setWidth(150);
    DBGridEh1->addColumn(QStringLiteral("plan_fakt_st"), QStringLiteral("План/Факт"))
        .setWidth(100)
        .setAlignment(Qt::AlignCenter);
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn3, RzBitBtn2, RzBitBtn4}) {
        // No command button may become the dialog's default on focus, so Enter inside the combos
        // or the grid never presses add, save, delete or refresh.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* choice = new QGridLayout;
    choice->setHorizontalSpacing(6);
    choice->addWidget(captionLabel(QStringLiteral("Учебный год:"), this), 0, 0);
    choice->addWidget(DBLookupComboboxEh2, 0, 1);
    choice->addWidget(captionLabel(QStringLiteral("Полугодие:"), this), 0, 2);
    choice->addWidget(DBLookupComboboxEh3, 0, 3);
    choice->addWidget(captionLabel(QStringLiteral("Структурное подразделение:"), this), 1, 0);
    // The unit and department combos span columns 1 to 3; columns 1 and 3 share the spare width.
    choice->addWidget(DBLookupComboboxEh1, 1, 1, 1, 3);
    choice->addWidget(captionLabel(QStringLiteral("Кафедра:"), this), 2, 0);
    choice->addWidget(DBLookupComboboxEh4, 2, 1, 1, 3);
    choice->setColumnStretch(1, 1);
    choice->setColumnStretch(3, 1);
    auto* top = new QHBoxLayout;
    // The choice grid takes three parts of the row's width and an empty stretch the fourth.
    top->addLayout(choice, 3);
    top->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(buttons);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    connect(DBLookupComboboxEh2, &LookupCombo::keyValueChanged, this, &TForm19::DBLookupComboboxEh2Change);
    connect(DBLookupComboboxEh3, &LookupCombo::keyValueChanged, this, &TForm19::DBLookupComboboxEh3Change);
    connect(DBLookupComboboxEh1, &LookupCombo::keyValueChanged, this, &TForm19::DBLookupComboboxEh1Change);
    connect(DBLookupComboboxEh4, &LookupCombo::keyValueChanged, this, &TForm19::DBLookupComboboxEh4Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm19::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TForm19::RzBitBtn3Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm19::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TForm19::RzBitBtn4Click);
}

void TForm19::FormShow()
{
    // Year and half-year start at the user's current academic values; the department is not set
    // here, so the grid stays empty until one is chosen.
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
    DBLookupComboboxEh3->setKeyValue(userContext().V_GetCurrentAcademicIdWS);
    ADOQ_kassa->open();
}

void TForm19::DBLookupComboboxEh2Change()
{
    // Any change above the department invalidates it and closes the rows, so the grid never shows
    // rows of another choice and the buttons ask for all parameters.
    DBLookupComboboxEh4->clearKey();
    ADOQ_PLAMDop->close();
}

void TForm19::DBLookupComboboxEh3Change()
{
    DBLookupComboboxEh4->clearKey();
    ADOQ_PLAMDop->close();
}

void TForm19::DBLookupComboboxEh1Change()
{
    DBLookupComboboxEh4->clearKey();
    ADOQ_PLAMDop->close();
    singleEntryPick(DBLookupComboboxEh4);
}

void TForm19::DBLookupComboboxEh4Change()
{
    // Without a year and a half-year nothing loads and the rows stay closed.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh3}))
        return;
    // A department picked before a unit loads nothing and sends the user back to the unit combo.
    if (!DBLookupComboboxEh1->isChosen()) {
        Messages::information(QStringLiteral("Выберите стуктуру"));
        singleEntryPick(DBLookupComboboxEh1);
        return;
    }
    // A cleared department loads nothing.
    if (!DBLookupComboboxEh4->isChosen())
        return;
    const QString year = SelectionChain::key(DBLookupComboboxEh2);
    const QString department = SelectionChain::key(DBLookupComboboxEh4);
    // Teachers are reloaded before the rows so the teacher column of the new rows looks up names
    // in the list of this year and department.
    ADOQ_t_fio_dop->reopen(QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =") + year +
                           QStringLiteral(", @id_kafedra =") + department);
    // All four keys filter the rows; for year 5, half-year 2, unit 3 and department 7 the
    // statement ends "id_a_year =5 and id_ws =2 and id_kassa =3 and id_kafedra = 7".
    ADOQ_PLAMDop->reopen(QStringLiteral("SELECT * FROM PLAMDop WHERE id_a_year =") + year +
                         QStringLiteral(" and id_ws =") + SelectionChain::key(DBLookupComboboxEh3) +
                         QStringLiteral(" and id_kassa =") + SelectionChain::key(DBLookupComboboxEh1) +
                         QStringLiteral(" and id_kafedra = ") + department);
    DBGridEh1->setFocus();
}

// Add, delete and refresh call this; save does not.
bool TForm19::listLoadedOrAsk()
{
    // A department chosen while a combo above it was empty loaded nothing.
    if (ADOQ_PLAMDop->isOpen())
        return true;
    Messages::information(QStringLiteral("Выберите все параметры"));
    return false;
}

// Closes an open cell editor of the grid, keeping its text when commit is true and dropping it
// otherwise; a view that is no GridView is left alone.
void TForm19::finishCellEditing(bool commit)
{
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(commit);
}

void TForm19::RzBitBtn1Click()
{
    // Both checks give the same message; adding needs a chosen department and a loaded list.
    if (!DBLookupComboboxEh4->isChosen()) {
        Messages::information(QStringLiteral("Выберите все параметры"));
        return;
    }
    if (!listLoadedOrAsk())
        return;
    // The open cell's text goes into the current row before insert moves to a new one.
    finishCellEditing(true);
    // Insert runs ADOQ_PLAMDopAfterInsert, which fills plan_fakt and id_type_chasov.
    ADOQ_PLAMDop->insert();
    DBGridEh1->setFocus();
}

void TForm19::RzBitBtn3Click()
{
    // Save checks no choice: with no row being edited or nothing changed it returns silently,
    // otherwise post first runs ADOQ_PLAMDopBeforePost.
    finishCellEditing(true);
    Query* rows = ADOQ_PLAMDop;
    if (!rows->isEditing() || !rows->isModified())
        return;
    rows->post();
    Messages::information(QStringLiteral("Сохранено"));
}

void TForm19::RzBitBtn2Click()
{
    if (!DBLookupComboboxEh4->isChosen() || !listLoadedOrAsk())
        return;
    Query* rows = ADOQ_PLAMDop;
    // An empty list has nothing to delete and shows no message.
    if (rows->isEmpty())
        return;
    // Unsaved cell text is dropped, not written, before the row is removed.
    finishCellEditing(false);
    // The confirmation names the current row's teacher, read through the teacher lookup field.
    const QString teacher = rows->fieldByName(QStringLiteral("teacher")).asString();
    if (Messages::confirmDeleteRecord(teacher) != Messages::Ok)
        return;
    rows->remove();
    Messages::information(QStringLiteral("Удалено"));
}

void TForm19::RzBitBtn4Click()
{
    if (!DBLookupComboboxEh4->isChosen() || !listLoadedOrAsk())
        return;
    finishCellEditing(false);
    // Closing and opening the rows reloads them from the database; unsaved changes are lost.
    ADOQ_PLAMDop->close();
    ADOQ_PLAMDop->open();
}

void TForm19::ADOQ_PLAMDopAfterInsert(Query& rows)
{
    // Plan or fact: fact once the department has no filling period of the year left open.
    Query* exec = DM->ADOQ_Exec;
    // Counts the department's periods of the year whose end date has not passed; the half-year is
    // not part of the filter. Two periods, one ended yesterday and one ending next week, give 1
    // and so plan_fakt 0; none open give 0 and so plan_fakt 1.
    exec->reopen(QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = ") +
                 Sql::id(keyAsInteger(DBLookupComboboxEh2->keyValue())) + QStringLiteral(" AND id_kafedra = ") +
                 Sql::id(keyAsInteger(DBLookupComboboxEh4->keyValue())) + QStringLiteral(" AND endDate >= GETDATE()"));
    const qint64 open = exec->fieldByName(QStringLiteral("plamPermiss")).asInteger();
    rows.fieldByName(QStringLiteral("plan_fakt")).setAsInteger(open == 0 ? 1 : 0);
    // Every new row starts with hour type key 1.
    rows.fieldByName(QStringLiteral("id_type_chasov")).setAsInteger(1);
}

void TForm19::ADOQ_PLAMDopBeforePost(Query& rows)
{
    // A row is always written under the choice shown in the window.
    rows.fieldByName(QStringLiteral("id_a_year")).setAsInteger(keyAsInteger(DBLookupComboboxEh2->keyValue()));
    rows.fieldByName(QStringLiteral("id_ws")).setAsInteger(keyAsInteger(DBLookupComboboxEh3->keyValue()));
    rows.fieldByName(QStringLiteral("id_kassa")).setAsInteger(keyAsInteger(DBLookupComboboxEh1->keyValue()));
    rows.fieldByName(QStringLiteral("id_kafedra")).setAsInteger(keyAsInteger(DBLookupComboboxEh4->keyValue()));
}

bool TForm19::DBGridEh1KeyDown(QKeyEvent* event)
{
    return editingGridKeyDown(event, ADOQ_PLAMDop);
}
