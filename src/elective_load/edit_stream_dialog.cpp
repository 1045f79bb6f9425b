/*
 * Builds the edit-stream dialog over the stream record DM2->ADOQ_subgroup. FormShow fills the
 * shared kind-of-activity list and copies the record's subgroup, kind and name into the widgets.
 * The button writes the kind and name back through edit and post. FormClose cancels an edit that
 * is still open. The record must already be on the stream to be edited when the dialog is shown;
 * the number is displayed but never written back.
 */
#include "elective_load/edit_stream_dialog.h"

#include "data/credit_data_module.h"
#include "data/field.h"
#include "data/query.h"
#include "data/sql.h"
#include "elective_load/add_stream_dialog.h"
#include "elective_load/stream_window.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm14::TForm14(TForm12& streams, QWidget* parent)
    : ModalDialog(QStringLiteral("Form14"), QStringLiteral("Редактировать поток"), parent), m_streams(streams)
{
    // Starts at 1 only until FormShow replaces it with the record's subgroup.
    RzNumericEdit1 = new QLineEdit(QStringLiteral("1"), this);
    RzNumericEdit1->setObjectName(QStringLiteral("RzNumericEdit1"));
    RzNumericEdit1->setReadOnly(true);
    RzNumericEdit1->setAlignment(Qt::AlignCenter);
    RzNumericEdit1->setMaximumWidth(90);
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM2->ADOQ_GetVidZaniatiyFromEducSH, "id_vid_zaniatiy",
                                           "name_vid_zaniatiy", 30, this);
    DBEditEh1 = new QLineEdit(this);
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    DBEditEh1->setMinimumWidth(360);
    RzBitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                QStringLiteral("Сохранить изменение"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Номер потока:"), RzNumericEdit1);
    form->addRow(QStringLiteral("Вид занятий:"), DBLookupComboboxEh1);
    form->addRow(QStringLiteral("Название потока:"), DBEditEh1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(RzBitBtn2, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm14::RzBitBtn2Click);
}

void TForm14::FormShow()
{
    // The kinds of activity of the stream's discipline, whether or not a stream was added before.
    TForm13::loadKindsOfActivity(m_streams);
    Query* record = DM2->ADOQ_subgroup;
    RzNumericEdit1->setText(record->fieldByName(QStringLiteral("subgroup")).asString());
    // Set after the list is reloaded, so the key is looked up among the kinds of the current
    // discipline.
    DBLookupComboboxEh1->setKeyValue(record->fieldByName(QStringLiteral("id_vid_zaniatiy")).asInteger());
    DBEditEh1->setText(record->fieldByName(QStringLiteral("dop_potokname")).asString());
    // Moves the cursor to the start so that a long name shows its beginning rather than its end.
    DBEditEh1->setCursorPosition(0);
    DBEditEh1->setFocus();
}

void TForm14::FormClose()
{
    // A change not saved (closed, or refused by the server) leaves the stream as it is stored.
    Query* record = DM2->ADOQ_subgroup;
    // Only an open edit is cancelled; a record that is merely browsed is left untouched.
    if (record->isEditing())
        record->cancel();
}

void TForm14::RzBitBtn2Click()
{
    if (!DBLookupComboboxEh1->isChosen()) {
        Messages::information(QStringLiteral("Выберите поле «Вид занятий»"));
        DBLookupComboboxEh1->dropDown();
        return;
    }
    if (!TForm12::acceptableStreamName(DBEditEh1))
        return;
    Query* record = DM2->ADOQ_subgroup;
    // A record still in edit mode from an earlier press whose post did not go through is reused
    // rather than entered again.
    if (!record->isEditing())
        record->edit();
    record->fieldByName(QStringLiteral("id_vid_zaniatiy")).setAsInteger(keyAsInteger(DBLookupComboboxEh1->keyValue()));
    record->fieldByName(QStringLiteral("dop_potokname")).setAsString(DBEditEh1->text());
    // If post throws, close below is not reached and the dialog stays open with the record still
    // editing; FormClose then cancels that edit.
    record->post();
    Messages::information(QStringLiteral("Сохранено"));
    close();
}
