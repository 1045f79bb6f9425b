/*
 * Keeps the filling periods (begDate, endDate) of the plamPermiss rows for a chosen year and
 * half-year. Choosing the half-year runs SP_plamPermiss_insert, loads the departments' rows from
 * V_plamPermiss ordered by name and copies the first row's period into the two date editors.
 * "Установить" writes the editors' period into every row of the year and half-year with one UPDATE
 * and then repeats the half-year load. Single rows are edited in the grid, checked by the post
 * hook and reloaded after each post; the grid paints rows whose colors value is 1.
 */
#include "admin/filling_schedule_window.h"

#include "data/database_error.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "frame/form_parts.h"
#include "widgets/data_grid.h"
#include "widgets/date_edit.h"
#include "widgets/grid_view.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Builds a centred, named date editor for the window's start and end fields.
DateEdit* dateEditor(const char* name, QWidget* parent)
{
    auto* editor = new DateEdit(parent);
    editor->setObjectName(QString::fromLatin1(name));
    editor->setAlignment(Qt::AlignCenter);
    return editor;
}

} // namespace

// Light green background for rows whose filling period is open.
QColor TForm21::openRowColor()
{
    return QColor(237, 243, 236);
}

TForm21::TForm21(QWidget* parent) : ModalDialog(QStringLiteral("Form21"), QString(), parent)
{
    resize(900, 640);

    ADOQ_kafedra_full = new Query(DM->ADOCon, QStringLiteral("ADOQ_kafedra_full"), this);
    // Every department's name, unfiltered, so the lookup column can name any row; it is opened in
    // FormShow.
    ADOQ_kafedra_full->setSqlLines({QStringLiteral("SELECT   id_kafedra, f1"), QStringLiteral("FROM  dbo.kafedra")});
    ADOQ_kafedra_full->addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    ADOQ_kafedra_full->addField(QStringLiteral("f1"), FieldType::WideString, 300);

    // The statement is set in RzBitBtn1Click each time the list is reloaded.
    ADOQ_plamPermiss = new Query(DM->ADOCon, QStringLiteral("ADOQ_plamPermiss"), this);
    ADOQ_plamPermiss->addField(QStringLiteral("id_a_year"), FieldType::Integer);
    ADOQ_plamPermiss->addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    ADOQ_plamPermiss->addField(QStringLiteral("id_ws"), FieldType::Integer);
    ADOQ_plamPermiss->addLookupField(QStringLiteral("kafedra"), FieldType::WideString, 500,
                                     QStringLiteral("id_kafedra"), ADOQ_kafedra_full, QStringLiteral("id_kafedra"),
                                     QStringLiteral("f1"));
    ADOQ_plamPermiss->addField(QStringLiteral("begDate"), FieldType::DateTime);
    ADOQ_plamPermiss->addField(QStringLiteral("endDate"), FieldType::DateTime);
    ADOQ_plamPermiss->addField(QStringLiteral("colors"), FieldType::Integer);
    // Posting checks the period first and reloads the list afterwards.
    ADOQ_plamPermiss->setBeforePost([this](Query& rows) { ADOQ_plamPermissBeforePost(rows); });
    ADOQ_plamPermiss->setAfterPost([this](Query& rows) { ADOQ_plamPermissAfterPost(rows); });

    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 16, this);
    DBLookupComboboxEh3 = namedLookupCombo("DBLookupComboboxEh3", DM->ADOQ_WS, "id_w_s", "p42", 16, this);
    RzDateTimeEdit1 = dateEditor("RzDateTimeEdit1", this);
    RzDateTimeEdit2 = dateEditor("RzDateTimeEdit2", this);

    // This is the dialog's default button, so Enter presses it unless the grid swallows the key in
    // DBGridEh1KeyDown.
    RzBitBtn2 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Установить"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setToolTip(QStringLiteral("Установить дату всем "));
    RzBitBtn2->setMinimumHeight(30);
    RzBitBtn2->setCursor(Qt::PointingHandCursor);
    RzBitBtn2->setDefault(true);
    // The hidden reload button stays reachable in code: RzBitBtn1Click is the window's reload
    // routine.
    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setToolTip(QStringLiteral("Обновить"));
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn1->hide();

    cxImage1 = new QLabel(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(40, 40));
    // A disabled label draws its icon greyed out.
    cxImage1->setEnabled(false);

    auto* choice = new QGridLayout;
    choice->setHorizontalSpacing(6);
    choice->addWidget(captionLabel(QStringLiteral("Учебный год:"), this), 0, 0);
    choice->addWidget(DBLookupComboboxEh2, 0, 1);
    choice->addWidget(captionLabel(QStringLiteral("Полугодие:"), this), 1, 0);
    choice->addWidget(DBLookupComboboxEh3, 1, 1);
    choice->addWidget(captionLabel(QStringLiteral("Начало:"), this), 0, 2);
    choice->addWidget(RzDateTimeEdit1, 0, 3);
    choice->addWidget(captionLabel(QStringLiteral("Конец:"), this), 1, 2);
    choice->addWidget(RzDateTimeEdit2, 1, 3);
    // The apply button spans both rows of the choice grid, centred vertically.
    choice->addWidget(RzBitBtn2, 0, 4, 2, 1, Qt::AlignVCenter);
    choice->addWidget(RzBitBtn1, 0, 5);
    choice->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(choice, 1);
    top->addSpacing(20);
    top->addWidget(cxImage1, 0, Qt::AlignTop | Qt::AlignRight);

    buildGrid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    // Each combo is registered with the chain together with the slot run when its key changes.
    m_chain.add(DBLookupComboboxEh2, this, &TForm21::DBLookupComboboxEh2Change);
    m_chain.add(DBLookupComboboxEh3, this, &TForm21::DBLookupComboboxEh3Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm21::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm21::RzBitBtn2Click);
    connect(RzDateTimeEdit1, &DateEdit::changed, this, &TForm21::RzDateTimeEdit1Change);
    connect(RzDateTimeEdit2, &DateEdit::changed, this, &TForm21::RzDateTimeEdit2Change);
}

void TForm21::buildGrid()
{
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setQuery(ADOQ_plamPermiss);
    // Department names are read-only; only the two dates can be edited, and the footer counts the
    // rows.
    DBGridEh1->addColumn(QStringLiteral("kafedra"), QStringLiteral("Название"))
        .setWidth(600)
        .setReadOnly()
        .setFooter(GridColumn::Footer::Count)
        .setFooterAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("begDate"), QStringLiteral("Начало"))
        .setWidth(120)
        .setAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("endDate"), QStringLiteral("Конец"))
        .setWidth(120)
        .setAlignment(Qt::AlignCenter);
    // Rows whose filling period is open now are drawn pale green.
    DBGridEh1->setCellBackground([this](int row, int) -> std::optional<QColor> {
        Query* rows = ADOQ_plamPermiss;
        if (!rows->isOpen() || rows->isEmpty())
            return std::nullopt;
        // The field name is built once; its index is looked up for each painted cell.
        static const QString colors = QStringLiteral("colors");
        const QVariant value = rows->value(row, rows->fieldIndex(colors));
        // A null colors value or any value but 1 keeps the default background.
        if (!value.isNull() && value.toLongLong() == 1)
            return openRowColor();
        return std::nullopt;
    });
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });
}

void TForm21::FormShow()
{
    // Only the year is preset; with no half-year chosen nothing is loaded until the user picks
    // one.
    ADOQ_kafedra_full->open();
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
}

void TForm21::emptyDateEditors()
{
    RzDateTimeEdit1->setDate(QDate());
    RzDateTimeEdit2->setDate(QDate());
}

void TForm21::DBLookupComboboxEh2Change()
{
    // A new year invalidates the half-year, the shown dates and the list.
    DBLookupComboboxEh3->clearKey();
    emptyDateEditors();
    ADOQ_plamPermiss->close();
}

void TForm21::DBLookupComboboxEh3Change()
{
    // Nothing happens until both year and half-year are set.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh3}))
        return;
    Query* exec = DM->ADOQ_Exec;
    exec->close();
    // SP_plamPermiss_insert runs for the pair before the list is read, each time the half-year is
    // chosen and after every "Установить".
    exec->setSql(QStringLiteral("SP_plamPermiss_insert @id_a_year=") + SelectionChain::key(DBLookupComboboxEh2) +
                 QStringLiteral(", @id_ws=") + SelectionChain::key(DBLookupComboboxEh3));
    exec->execute();

    // Reloads the list with the new pair.
    RzBitBtn1Click();

    // The first department's period; none listed leaves the editors empty.
    Query* rows = ADOQ_plamPermiss;
    if (rows->isOpen() && !rows->isEmpty()) {
        RzDateTimeEdit1->setDate(rows->fieldByName(QStringLiteral("begDate")).asDateTime().date());
        RzDateTimeEdit2->setDate(rows->fieldByName(QStringLiteral("endDate")).asDateTime().date());
    } else {
        emptyDateEditors();
    }
    DBGridEh1->setFocus();
}

void TForm21::RzBitBtn1Click()
{
    // Any open cell editor is dropped, not committed, before the reload.
    if (!DBLookupComboboxEh2->isChosen())
        return;
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(false);
    // For year 5 and half-year 2 the statement reads "SELECT * FROM V_plamPermiss WHERE id_a_year
    // =5 and id_ws =2 Order By f1".
    ADOQ_plamPermiss->reopen(QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =") +
                             SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" and id_ws =") +
                             SelectionChain::key(DBLookupComboboxEh3) + QStringLiteral(" Order By f1"));
}

void TForm21::RzBitBtn2Click()
{
    if (!DBLookupComboboxEh3->isChosen()) {
        Messages::information(QStringLiteral("Выберите полугодие"));
        return;
    }
    Query* rows = ADOQ_plamPermiss;
    // With no rows listed there is nothing to update and no message.
    if (!rows->isOpen() || rows->isEmpty())
        return;
    const QDate begin = RzDateTimeEdit1->date();
    const QDate end = RzDateTimeEdit2->date();
    // Empty or invalid dates are refused before anything is written.
    if (!begin.isValid() || !end.isValid()) {
        Messages::refuse(QStringLiteral("Введите даты начала и конца периода заполнения в виде дд.мм.гггг"));
        return;
    }
    // A period of one day is accepted; 10.09 to 09.09 is refused.
    if (end < begin) {
        Messages::refuse(QStringLiteral("Конец периода заполнения не может быть раньше его начала"));
        return;
    }
    Query* exec = DM->ADOQ_Exec;
    exec->close();
    // One UPDATE sets both dates on every plamPermiss row of the year and half-year, whatever row
    // is current in the grid.
    exec->setSql(QStringLiteral("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '") + Sql::date(begin) +
                 QStringLiteral("')") + QStringLiteral(", [endDate] = CONVERT(DATE, '") + Sql::date(end) +
                 QStringLiteral("')") + QStringLiteral(" WHERE id_a_year =") +
                 SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" and id_ws =") +
                 SelectionChain::key(DBLookupComboboxEh3));
    exec->execute();

    // Repeating the half-year load runs the procedure again, reloads the list and refills the
    // editors from the first row.
    DBLookupComboboxEh3Change();
    Messages::information(QStringLiteral("Изменено"));
}

void TForm21::RzDateTimeEdit1Change()
{
    // Dates cannot be kept while no half-year is chosen; the editors are emptied again.
    if (!DBLookupComboboxEh3->isChosen())
        emptyDateEditors();
}

void TForm21::RzDateTimeEdit2Change()
{
    if (!DBLookupComboboxEh3->isChosen())
        emptyDateEditors();
}

void TForm21::ADOQ_plamPermissBeforePost(Query& rows)
{
    // A period that ends before it starts is not written.
    const Field begin = rows.fieldByName(QStringLiteral("begDate"));
    const Field end = rows.fieldByName(QStringLiteral("endDate"));
    if (!begin.isNull() && !end.isNull() && end.asDateTime().date() < begin.asDateTime().date())
        throw DatabaseError(QStringLiteral("Конец периода заполнения не может быть раньше его начала: %1 — %2")
                                .arg(Field::textOf(begin.value()), Field::textOf(end.value())));
}

void TForm21::ADOQ_plamPermissAfterPost(Query&)
{
    // Reloading after each post reads every row's colors value again, so the green marking follows
    // the saved dates.
    RzBitBtn1Click();
}

bool TForm21::DBGridEh1KeyDown(QKeyEvent* event)
{
    // Enter in the grid is no press of the window's default button: that would set the dates of
    // every department.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return true;
    // Every other key is left to the grid.
    return false;
}
