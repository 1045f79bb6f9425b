/*
 * Builds and drives the stream window: a read-only copy of the elective load window's selection,
 * the fields of the stream record DM2->ADOQ_subgroup, and a grid over ADOQ_PLAM_krdt_kolst holding
 * the stream's planned budget and contract students per faculty. FormShow copies the selection
 * texts, fills the faculty lookup through a stored procedure and then calls openStream, which
 * reopens the stream record and its count rows with the same credit load key. The stream record is
 * shared through DM2, and the three stream edits are refreshed only by its signals. Before each
 * post a count row is stamped with keys taken from the load window and the stream. FormClose hands
 * the chosen stream back to the load window's stream combo.
 */
#include "elective_load/stream_window.h"

#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "elective_load/add_stream_dialog.h"
#include "elective_load/edit_stream_dialog.h"
#include "elective_load/elective_window.h"
#include "widgets/data_grid.h"
#include "widgets/grid_view.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Makes a bold, frameless, read-only edit that never takes focus, for one line of context copied
// from the load window; Tab skips it.
QLineEdit* contextEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::NoFocus);
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    return edit;
}

// Makes a read-only, unfocusable edit for a field of the stream record; unlike contextEdit it
// keeps its frame and gets a fixed base colour, so it reads as a value that can't be typed into.
QLineEdit* recordEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xe4, 0xe4, 0xe4));
    edit->setPalette(palette);
    return edit;
}

} // namespace

TForm12::TForm12(TForm10& load, QWidget* parent)
    : ModalDialog(QStringLiteral("Form12"), QStringLiteral("Поток"), parent), m_load(load)
{
    // The faculty query only gets its fields here; FormShow fills it before the grid opens,
    // because the count rows look up their faculty names in it.
    ADOQ_faculty_educ_sh = new Query(DM->ADOCon, QStringLiteral("ADOQ_faculty_educ_sh"), this);
    ADOQ_faculty_educ_sh->addField(QStringLiteral("id_faculty"), FieldType::Integer);
    ADOQ_faculty_educ_sh->addField(QStringLiteral("faculty"), FieldType::String, 50);

    Query* rows = ADOQ_PLAM_krdt_kolst = new Query(DM->ADOCon, QStringLiteral("ADOQ_PLAM_krdt_kolst"), this);
    rows->addField(QStringLiteral("id_plam_krdt_kolst"), FieldType::AutoInc);
    for (const char* name : {"id_plamkrdt", "id_a_year", "id_w_s", "id_faculty"})
        rows->addField(QString::fromLatin1(name), FieldType::Integer);
    // A lookup field: for each row it takes id_faculty, finds the same id_faculty in
    // ADOQ_faculty_educ_sh and shows that row's faculty text.
    rows->addLookupField(QStringLiteral("faculty"), FieldType::WideString, 100, QStringLiteral("id_faculty"),
                         ADOQ_faculty_educ_sh, QStringLiteral("id_faculty"), QStringLiteral("faculty"));
    for (const char* name : {"id_kafedra", "id_discipline", "id_examination", "id_vid_zaniatiy", "id_teacher",
                             "subgroup", "kol_b", "kol_k"})
        rows->addField(QString::fromLatin1(name), FieldType::Integer);
    // Vsego is not a table column; the calc hook fills it for every row read, e.g. kol_b 12 and
    // kol_k 5 give 17.
    rows->addCalculatedField(QStringLiteral("Vsego"), FieldType::Integer);
    // The hooks call members of this window, so the query must not outlive it; it is created with
    // this as its parent.
    rows->setBeforePost([this](Query& q) { ADOQ_PLAM_krdt_kolstBeforePost(q); });
    rows->setCalcFields([this](Query& q) { ADOQ_PLAM_krdt_kolstCalcFields(q); });

    // Context.
    auto* context = new QGridLayout;
    context->setHorizontalSpacing(6);
    cxTextEdit1 = contextEdit("cxTextEdit1", this);
    cxTextEdit1->setAlignment(Qt::AlignCenter);
    QFont departmentFont = cxTextEdit1->font();
    departmentFont.setFamilies({QStringLiteral("Palatino Linotype"), QStringLiteral("serif")});
    cxTextEdit1->setFont(departmentFont);
    QPalette navy = cxTextEdit1->palette();
    navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    // The base takes the window's own background, so the department name reads as a heading rather
    // than as a field.
    navy.setColor(QPalette::Base, palette().color(QPalette::Window));
    cxTextEdit1->setPalette(navy);
    cxTextEdit2 = contextEdit("cxTextEdit2", this);
    cxTextEdit3 = contextEdit("cxTextEdit3", this);
    cxTextEdit5 = contextEdit("cxTextEdit5", this);
    cxTextEdit6 = contextEdit("cxTextEdit6", this);
    cxTextEdit7 = contextEdit("cxTextEdit7", this);
    // The other context edits get the same window-coloured base, so none of them looks editable.
    for (QLineEdit* edit : {cxTextEdit2, cxTextEdit3, cxTextEdit5, cxTextEdit6, cxTextEdit7}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
        edit->setPalette(palette);
    }
    const auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // The department spans all four columns on top; each row below pairs a right-aligned caption
    // with its value.
    context->addWidget(cxTextEdit1, 0, 0, 1, 4);
    context->addWidget(caption(QStringLiteral("Учебный год:")), 1, 0);
    context->addWidget(cxTextEdit2, 1, 1);
    context->addWidget(caption(QStringLiteral("Полугодие:")), 1, 2);
    context->addWidget(cxTextEdit3, 1, 3);
    context->addWidget(caption(QStringLiteral("Форма обучение:")), 2, 0);
    context->addWidget(cxTextEdit5, 2, 1, 1, 3);
    context->addWidget(caption(QStringLiteral("Дисциплина:")), 3, 0);
    context->addWidget(cxTextEdit6, 3, 1, 1, 3);
    context->addWidget(caption(QStringLiteral("Преподаватель:")), 4, 0);
    context->addWidget(cxTextEdit7, 4, 1, 1, 3);
    // Only the value columns 1 and 3 take spare width, so the captions keep their natural size.
    context->setColumnStretch(1, 1);
    context->setColumnStretch(3, 1);

    // The stream.
    auto* stream = new QGroupBox(this);
    auto* streamLayout = new QGridLayout(stream);
    DBEditEh3 = recordEdit("DBEditEh3", stream);
    DBEditEh3->setAlignment(Qt::AlignCenter);
    DBEditEh3->setMaximumWidth(80);
    DBEditEh1 = recordEdit("DBEditEh1", stream);
    DBEditEh2 = recordEdit("DBEditEh2", stream);
    // The icon comes from the current style, so it follows the platform theme.
    cxButton1 =
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Новый поток"), stream);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setToolTip(QStringLiteral("Добавить новый поток"));
    cxButton2 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                QStringLiteral("Изменить поток"), stream);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setToolTip(QStringLiteral("Изменить поток"));
    streamLayout->addWidget(new QLabel(QStringLiteral("Выберите поток:"), stream), 0, 0);
    streamLayout->addWidget(DBEditEh3, 0, 1);
    streamLayout->addWidget(new QLabel(QStringLiteral("Вид занятий:"), stream), 1, 0);
    streamLayout->addWidget(DBEditEh1, 1, 1, 1, 2);
    streamLayout->addWidget(new QLabel(QStringLiteral("Название потока:"), stream), 2, 0);
    streamLayout->addWidget(DBEditEh2, 2, 1, 1, 2);
    streamLayout->addWidget(cxButton1, 0, 3);
    streamLayout->addWidget(cxButton2, 1, 3);
    streamLayout->setColumnStretch(2, 1);

    // Planned students.
    auto* students = new QGroupBox(QStringLiteral("Плановое количество студентов на потоке"), this);
    QFont bannerFont = students->font();
    bannerFont.setBold(true);
    students->setFont(bannerFont);
    auto* studentsLayout = new QVBoxLayout(students);
    // The group box is bold for its title and its children inherit that font, so each button turns
    // bold off again.
    const auto button = [students](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(students->style()->standardIcon(icon), text, students);
        b->setObjectName(QString::fromLatin1(name));
        QFont plain = b->font();
        plain.setBold(false);
        b->setFont(plain);
        return b;
    };
    RzBitBtn4 = button("RzBitBtn4", QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder);
    RzBitBtn5 = button("RzBitBtn5", QStringLiteral("Обновить"), QStyle::SP_BrowserReload);
    RzBitBtn6 = button("RzBitBtn6", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton);
    RzBitBtn7 = button("RzBitBtn7", QStringLiteral("Удалить "), QStyle::SP_DialogDiscardButton);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        buttons->addWidget(b);
    buttons->addStretch();
    DBGridEh1 = new DataGrid(students);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Same reset for the grid, whose cells would otherwise inherit the bold title font.
    QFont cellFont = DBGridEh1->font();
    cellFont.setBold(false);
    DBGridEh1->setFont(cellFont);
    DBGridEh1->setQuery(rows);
    DBGridEh1->setRowHeight(25);
    // The faculty column's footer carries only the "Всего:" caption, right-aligned next to the
    // sums in the count columns.
    DBGridEh1->addColumn(QStringLiteral("faculty"), QStringLiteral("Факультет"))
        .setWidth(260)
        .setFooter(GridColumn::Footer::Text, QStringLiteral("Всего:  "))
        .setFooterAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // setNonNegative is applied to both typed count columns.
    DBGridEh1->addColumn(QStringLiteral("kol_b"), QStringLiteral("Бюджет- ников"))
        .setWidth(70)
        .setNonNegative()
        .setAlignment(Qt::AlignCenter)
        .setFooter(GridColumn::Footer::Sum)
        .setFooterAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("kol_k"), QStringLiteral("Контракт- ников"))
        .setWidth(70)
        .setNonNegative()
        .setAlignment(Qt::AlignCenter)
        .setFooter(GridColumn::Footer::Sum)
        .setFooterAlignment(Qt::AlignCenter);
    // Read-only because the value is calculated from kol_b and kol_k and never stored.
    DBGridEh1->addColumn(QStringLiteral("Vsego"), QStringLiteral("Всего"))
        .setWidth(60)
        .setAlignment(Qt::AlignCenter)
        .setReadOnly()
        .setFooter(GridColumn::Footer::Sum)
        .setFooterAlignment(Qt::AlignCenter);
    DBGridEh1->setMinimumSize(500, 220);
    // Key presses in the grid go through DBGridEh1KeyDown, whose bool result is handed back to the
    // grid.
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });
    studentsLayout->addLayout(buttons);
    studentsLayout->addWidget(DBGridEh1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(context);
    layout->addWidget(stream);
    layout->addWidget(students, 1);
    // The window may not be shrunk below what its layouts need to show the context, stream and
    // grid.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // Return in the grid finishes a cell; it must not press a button of the window.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(cxButton1, &QPushButton::clicked, this, &TForm12::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TForm12::cxButton2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TForm12::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TForm12::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TForm12::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TForm12::RzBitBtn7Click);

    // The stream fields follow the stream record, also while the edit-stream dialog changes it.
    Query* record = DM2->ADOQ_subgroup;
    // Opening and closing the stream record fill or clear the stream edits.
    for (auto signal : {&Query::opened, &Query::closed})
        connect(record, signal, this, &TForm12::showStreamRecord);
    // Field changes and state changes also refresh them, so an edit in progress shows at once.
    connect(record, &Query::valueChanged, this, &TForm12::showStreamRecord);
    connect(record, &Query::stateChanged, this, &TForm12::showStreamRecord);
}

void TForm12::FormShow()
{
    // The texts are copied on every show, so they follow whatever is chosen in the load window at
    // that moment.
    cxTextEdit1->setText(m_load.DBLookupComboboxEh1->text());
    cxTextEdit2->setText(m_load.DBLookupComboboxEh2->text());
    cxTextEdit3->setText(m_load.DBLookupComboboxEh3->text());
    cxTextEdit5->setText(m_load.DBLookupComboboxEh4->text());
    cxTextEdit6->setText(m_load.DBLookupComboboxEh6->text());
    cxTextEdit7->setText(m_load.DBLookupComboboxEh8->text());
    // Moving the cursor to 0 shows the start of a text longer than its edit.
    for (QLineEdit* edit : {cxTextEdit1, cxTextEdit2, cxTextEdit3, cxTextEdit5, cxTextEdit6, cxTextEdit7})
        edit->setCursorPosition(0);
    // id_plamKrdt belongs to the load window; the reset also changes what the before-post hook
    // later writes into id_plamkrdt.
    if (!m_load.DBLookupComboboxEh7->isChosen())
        m_load.id_plamKrdt = QStringLiteral("0");

    // The faculty list depends on year, half-year, department, credit and discipline, so it is
    // rebuilt on each show before openStream opens the grid that looks faculties up in it.
    ADOQ_faculty_educ_sh->reopen(QStringLiteral("SP_PLAM_faculty_select @id_a_year =") +
                                 SelectionChain::key(m_load.DBLookupComboboxEh2) + QStringLiteral(", @id_w_s =") +
                                 SelectionChain::key(m_load.DBLookupComboboxEh3) + QStringLiteral(", @id_kafedra = ") +
                                 SelectionChain::key(m_load.DBLookupComboboxEh1) + QStringLiteral(", @Krdt = ") +
                                 TForm10::workingValue(m_load.Krdt) + QStringLiteral(", @id_discipline =") +
                                 TForm10::workingValue(m_load.id_discipline) + QStringLiteral(", @isSelect = 1"));
    openStream(m_load.id_plamKrdt);
    DBGridEh1->setFocus();
}

void TForm12::openStream(const QString& key)
{
    // Both queries below use the same converted key, so the stream record and its count rows
    // always belong to one credit load row.
    const QString id = TForm10::workingValue(key);
    DM2->ADOQ_subgroup->reopen(QStringLiteral("SELECT subgroup,id_plamKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname "
                                              "FROM dbo.PLAMkrdt WHERE id_PLAMkrdt =") +
                               id);
    // An open cell editor belongs to the rows about to be replaced, so it is dropped without
    // writing before the reload.
    finishCellEditing(false);
    ADOQ_PLAM_krdt_kolst->reopen(QStringLiteral("SELECT * FROM PLAM_krdt_kolst WHERE id_PLAMkrdt =") + id);
}

bool TForm12::FormCloseQuery()
{
    // The cell editor is committed first, so text typed but not yet confirmed reaches the row
    // before it is checked for changes.
    finishCellEditing(true);
    Query* rows = ADOQ_PLAM_krdt_kolst;
    if (rows->isEditing()) {
        // A changed row is posted, which runs the before-post hook; an untouched one, such as a
        // blank row just inserted, is cancelled rather than written.
        if (rows->isModified())
            rows->post();
        else
            rows->cancel();
    }
    return true;
}

void TForm12::FormClose()
{
    Query* record = DM2->ADOQ_subgroup;
    // Nothing is handed back when there is no stream record or its id_plamKrdt is not positive.
    if (!record->isOpen() || record->isEmpty())
        return;
    const qint64 key = record->fieldByName(QStringLiteral("id_plamKrdt")).asInteger();
    if (key <= 0)
        return;
    // The stream number is read before DBLookupComboboxEh5Change reloads the load window's lists,
    // then chosen in DBLookupComboboxEh7 once that list is rebuilt.
    const QVariant stream = record->fieldByName(QStringLiteral("subgroup")).value();
    m_load.DBLookupComboboxEh5Change();
    m_load.DBLookupComboboxEh7->setKeyValue(stream);
    // The stream is chosen: the list the reload dropped down for several streams goes away.
    m_load.DBLookupComboboxEh7->hidePopup();
}

void TForm12::showStreamRecord()
{
    Query* record = DM2->ADOQ_subgroup;
    // With the record closed or empty every edit is cleared and id_vid_zaniatiy falls back to 0.
    const bool row = record->isOpen() && !record->isEmpty();
    const auto text = [record, row](const char* field) {
        return row ? record->fieldByName(QString::fromLatin1(field)).asString() : QString();
    };
    DBEditEh3->setText(text("subgroup"));
    DBEditEh1->setText(text("vid_zaniatiy"));
    DBEditEh2->setText(text("dop_potokname"));
    DBEditEh2->setCursorPosition(0);
    // Kept in a member because the before-post hook writes it into each count row.
    id_vid_zaniatiy = row ? int(record->fieldByName(QStringLiteral("id_vid_zaniatiy")).asInteger()) : 0;
}

bool TForm12::streamRecordEmpty() const
{
    Query* record = DM2->ADOQ_subgroup;
    return !record->isOpen() || record->isEmpty();
}

void TForm12::finishCellEditing(bool commit)
{
    // Only acts when the grid's view is a GridView; commit true writes the editor's text into the
    // row, false drops it.
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(commit);
}

// Static so the add and edit stream dialogs can check their own name edit. For example, a
// 301-character name shows the limit 300 and the count 301, and returns focus to the edit.
bool TForm12::acceptableStreamName(QLineEdit* edit)
{
    if (edit->text().isEmpty()) {
        Messages::information(QStringLiteral("Поле «Название потока» не должно быть пустым"));
        edit->setFocus();
        return false;
    }
    if (edit->text().size() > kStreamNameLength) {
        Messages::information(QStringLiteral("Название потока не должно быть длиннее %1 символов (сейчас %2)")
                                  .arg(kStreamNameLength)
                                  .arg(edit->text().size()));
        edit->setFocus();
        return false;
    }
    return true;
}

// --- Buttons ---------------------------------------------------------------------------------

void TForm12::cxButton1Click()
{
    // An open cell edit is committed before the modal new-stream dialog takes over.
    finishCellEditing(true);
    TForm13 dialog(*this, this);
    dialog.exec();
}

void TForm12::cxButton2Click()
{
    // An empty stream number means no stream record is shown, so there is nothing for the edit
    // dialog to change.
    if (DBEditEh3->text().isEmpty()) {
        Messages::information(QStringLiteral("Нет данных для изменения"));
        return;
    }
    TForm14 dialog(*this, this);
    dialog.exec();
}

void TForm12::RzBitBtn4Click()
{
    // Count rows need a stream, because the before-post hook copies the stream's subgroup into
    // each row.
    if (DBEditEh3->text().isEmpty()) {
        Messages::information(QStringLiteral("Сначала создайте поток"));
        cxButton1->setFocus();
        return;
    }
    finishCellEditing(true);
    ADOQ_PLAM_krdt_kolst->insert();
    DBGridEh1->setFocus();
}

void TForm12::RzBitBtn5Click()
{
    // Closing and opening the query again discards unsaved row changes and reads the rows anew;
    // the open editor is dropped first so it can't write into a closed query.
    finishCellEditing(false);
    Query* rows = ADOQ_PLAM_krdt_kolst;
    rows->close();
    rows->open();
}

void TForm12::RzBitBtn6Click()
{
    if (streamRecordEmpty()) {
        Messages::information(QStringLiteral("Нет данных для изменения"));
        return;
    }
    finishCellEditing(true);
    Query* rows = ADOQ_PLAM_krdt_kolst;
    // Nothing is posted and no message is shown when no row is being edited or the row has no
    // changes.
    if (!rows->isEditing() || !rows->isModified())
        return;
    rows->post();
    Messages::information(QStringLiteral("Сохранено"));
}

void TForm12::RzBitBtn7Click()
{
    Query* rows = ADOQ_PLAM_krdt_kolst;
    // Deleting needs both a stream record and at least one count row.
    if (streamRecordEmpty() || !rows->isOpen() || rows->isEmpty()) {
        Messages::information(QStringLiteral("Нет данных для удаления"));
        return;
    }
    // The editor is dropped because its row is about to go.
    finishCellEditing(false);
    // The confirmation names the row's faculty so the user sees which row will be deleted.
    if (Messages::confirmDeleteRecord(rows->fieldByName(QStringLiteral("faculty")).asString()) != Messages::Ok)
        return;
    // A row not yet written is dropped; a stored one is deleted from the table.
    if (rows->state() == Query::State::Insert)
        rows->cancel();
    else
        rows->remove();
    Messages::information(QStringLiteral("Удалено"));
}

bool TForm12::DBGridEh1KeyDown(QKeyEvent* event)
{
    // Grid keys are handled by the shared editingGridKeyDown with this window's count query.
    return editingGridKeyDown(event, ADOQ_PLAM_krdt_kolst);
}

// --- Student-count rows ----------------------------------------------------------------------

void TForm12::ADOQ_PLAM_krdt_kolstBeforePost(Query& rows)
{
    // Throwing here stops the post, so a row without a faculty is never stored and the message
    // tells the user why.
    if (rows.fieldByName(QStringLiteral("id_faculty")).isNull())
        throw DatabaseError(QStringLiteral("Выберите факультет (структурное подразделение) в строке, прежде чем "
                                           "сохранять количество студентов"));
    // key turns a combo's chosen key into an integer value; working does the same for a key the
    // load window keeps as text.
    const auto key = [](const LookupCombo* combo) {
        return QVariant(qlonglong(keyAsInteger(combo->keyValue())));
    };
    const auto working = [](const QString& value) {
        return QVariant(qlonglong(keyAsInteger(QVariant(value))));
    };
    rows.fieldByName(QStringLiteral("id_plamkrdt")).setValue(working(m_load.id_plamKrdt));
    rows.fieldByName(QStringLiteral("id_a_year")).setValue(key(m_load.DBLookupComboboxEh2));
    rows.fieldByName(QStringLiteral("id_kafedra")).setValue(key(m_load.DBLookupComboboxEh1));
    rows.fieldByName(QStringLiteral("id_teacher")).setValue(key(m_load.DBLookupComboboxEh8));
    rows.fieldByName(QStringLiteral("id_discipline")).setValue(working(m_load.id_discipline));
    // The subgroup comes from the stream record, so every row posted belongs to the stream shown.
    rows.fieldByName(QStringLiteral("subgroup"))
        .setValue(DM2->ADOQ_subgroup->fieldByName(QStringLiteral("subgroup")).value());
    rows.fieldByName(QStringLiteral("id_examination")).setValue(working(m_load.id_examination));
    rows.fieldByName(QStringLiteral("id_w_s")).setValue(key(m_load.DBLookupComboboxEh3));
    rows.fieldByName(QStringLiteral("id_vid_zaniatiy")).setAsInteger(id_vid_zaniatiy);
}

void TForm12::ADOQ_PLAM_krdt_kolstCalcFields(Query& rows)
{
    // Runs for each row read and after a count changes; e.g. kol_b 20 and kol_k 3 give Vsego 23.
    rows.fieldByName(QStringLiteral("Vsego"))
        .setAsInteger(rows.fieldByName(QStringLiteral("kol_b")).asInteger() +
                      rows.fieldByName(QStringLiteral("kol_k")).asInteger());
}
