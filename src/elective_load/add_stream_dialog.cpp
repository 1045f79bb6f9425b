/*
 * Builds and runs the add-stream dialog. On show it fills the kind-of-activity list for the
 * elective load window's discipline and proposes a stream number one above the teacher's highest
 * subgroup in the chosen year. On the button it checks the three inputs, calls SP_PLAMkrdt_insert
 * with the elective load window's current selection, and hands the returned id to the stream
 * window. The number query and the insert both go through the shared DM->ADOQ_Exec query, so each
 * result is read right after its own reopen. loadKindsOfActivity is static so that the edit dialog
 * can fill the same list.
 */
#include "elective_load/add_stream_dialog.h"

#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "elective_load/elective_window.h"
#include "elective_load/stream_window.h"
#include "widgets/error_box.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm13::TForm13(TForm12& streams, QWidget* parent)
    : ModalDialog(QStringLiteral("Form13"), QStringLiteral("Добавить поток"), parent), m_streams(streams)
{
    // Read-only, because the number only ever comes from proposeNextNumber: once on show and again
    // after a failed insert.
    RzNumericEdit1 = new QLineEdit(this);
    RzNumericEdit1->setObjectName(QStringLiteral("RzNumericEdit1"));
    RzNumericEdit1->setReadOnly(true);
    RzNumericEdit1->setAlignment(Qt::AlignCenter);
    RzNumericEdit1->setMaximumWidth(90);
    // The list behind this combo, DM2->ADOQ_GetVidZaniatiyFromEducSH, is shared with the
    // edit-stream dialog, and loadKindsOfActivity refills it before each show.
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM2->ADOQ_GetVidZaniatiyFromEducSH, "id_vid_zaniatiy",
                                           "name_vid_zaniatiy", 30, this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMinimumWidth(360);
    auto* example = new QLabel(QStringLiteral("Пример: Леч1, 3-курс, 1,2,3,4,5 -группа"), this);
    QPalette grey = example->palette();
    grey.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    example->setPalette(grey);
    RzBitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                QStringLiteral("Создать новый поток"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Номер потока:"), RzNumericEdit1);
    form->addRow(QStringLiteral("Вид занятий:"), DBLookupComboboxEh1);
    form->addRow(QStringLiteral("Название потока:"), Edit2);
    form->addRow(QString(), example);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(RzBitBtn2, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm13::RzBitBtn2Click);
}

// Takes the year and department keys from the elective load window's combos and that window's
// remembered discipline id. workingValue turns an empty id into NULL and throws DatabaseError for
// a non-numeric one, in which case the reopen is never reached.
void TForm13::loadKindsOfActivity(TForm12& streams)
{
    const TForm10& load = streams.load();
    DM2->ADOQ_GetVidZaniatiyFromEducSH->reopen(
        QStringLiteral("Exec GetVidZaniatiyFromEducSH  @id_a_year=") + SelectionChain::key(load.DBLookupComboboxEh2) +
        QStringLiteral(", @id_kafedra =") + SelectionChain::key(load.DBLookupComboboxEh1) +
        QStringLiteral(", @id_discipline=") + TForm10::workingValue(load.id_discipline));
}

// The list is loaded before the number is proposed, and focus goes to the name, the only field the
// user normally types.
void TForm13::FormShow()
{
    loadKindsOfActivity(m_streams);
    proposeNextNumber();
    Edit2->setFocus();
}

// ISNULL over MAX gives 0 when the teacher has no rows in the year, so the first proposed number
// is 1. If the highest subgroup is 4, the field shows 5. An aggregate without GROUP BY always
// yields one row, so fieldByName always has a row to read.
void TForm13::proposeNextNumber()
{
    const TForm10& load = m_streams.load();
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
                                "subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =") +
                 SelectionChain::key(load.DBLookupComboboxEh2) + QStringLiteral(" and id_teacher =") +
                 SelectionChain::key(load.DBLookupComboboxEh8) + QStringLiteral(") AS TT"));
    RzNumericEdit1->setText(QString::number(exec->fieldByName(QStringLiteral("subgroup_max")).asInteger() + 1));
}

void TForm13::RzBitBtn2Click()
{
    // The checks run in order and stop at the first one that fails, so a single message is shown
    // per press.
    if (RzNumericEdit1->text().isEmpty()) {
        Messages::information(QStringLiteral("Введите номер потока"));
        return;
    }
    if (!DBLookupComboboxEh1->isChosen()) {
        Messages::information(QStringLiteral("Выберите поле «Вид занятий»"));
        DBLookupComboboxEh1->dropDown();
        return;
    }
    if (!TForm12::acceptableStreamName(Edit2))
        return;
    TForm10& load = m_streams.load();
    // plan_fakt is 1 when the user context's plamPermiss_security is 0, and 0 for any other value.
    const int planFakt = userContext().plamPermiss_security == 0 ? 1 : 0;
    Query* exec = DM->ADOQ_Exec;
    try {
        // Every key comes from the elective load window's current selection. The form of education
        // and its id_o_z come from the current row of that window's ADOQ_PLAM_f_educ list. The
        // subgroup is the proposed number passed through workingValue, so a non-numeric value
        // throws before the call.
        exec->reopen(QStringLiteral("EXEC SP_PLAMkrdt_insert   @id_a_year =") +
                     SelectionChain::key(load.DBLookupComboboxEh2) + QStringLiteral(", @id_w_s =") +
                     SelectionChain::key(load.DBLookupComboboxEh3) + QStringLiteral(", @id_f_educ =") +
                     TForm10::listValue(load.ADOQ_PLAM_f_educ, "id_f_educ") + QStringLiteral(", @id_o_z = ") +
                     TForm10::listValue(load.ADOQ_PLAM_f_educ, "id_o_z") + QStringLiteral(", @id_kafedra =") +
                     SelectionChain::key(load.DBLookupComboboxEh1) + QStringLiteral(", @id_teacher =") +
                     SelectionChain::key(load.DBLookupComboboxEh8) + QStringLiteral(", @id_discipline =") +
                     TForm10::workingValue(load.id_discipline) + QStringLiteral(", @kredit =") +
                     TForm10::workingValue(load.Krdt) + QStringLiteral(", @id_examination =") +
                     TForm10::workingValue(load.id_examination) + QStringLiteral(", @subgroup =") +
                     TForm10::workingValue(RzNumericEdit1->text()) + QStringLiteral(", @dop_potokname =") +
                     Sql::text(Edit2->text()) + QStringLiteral(", @id_vid_zaniatiy =") +
                     Sql::id(keyAsInteger(DBLookupComboboxEh1->keyValue())) + QStringLiteral(", @ZEL_user =") +
                     Sql::text(userContext().ZEL_User) + QStringLiteral(", @plan_fakt =") + Sql::id(planFakt));
    } catch (const DatabaseError& error) {
        // Another user may have taken the number meanwhile: the dialog keeps the input and
        // proposes the next free number, so that pressing again succeeds.
        showError(error);
        proposeNextNumber();
        return;
    }
    // The procedure's result row carries the new id_PLAMkrdt. It is stored in the elective load
    // window first, then the stream window opens that stream, and only then does this dialog
    // close.
    load.id_plamKrdt = exec->fieldByName(QStringLiteral("id_PLAMkrdt")).asString();
    Messages::information(QStringLiteral("Добавлено"));
    m_streams.openStream(load.id_plamKrdt);
    close();
}
