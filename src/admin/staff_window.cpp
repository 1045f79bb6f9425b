/*
 * For a year and a department, lists the staff rows of PLAM_pps with teacher, form of education
 * and post, and lets the post be changed and saved. Choosing the department reloads the three
 * lookup lists, runs SP_PLAM_pps_insert and then loads the rows; both the procedure and the row
 * filter use the unit key "1". Teacher and education form are read-only; the save button commits
 * the open cell and posts the current row; Ctrl+Delete is swallowed so no row is removed from the
 * grid.
 */
#include "admin/staff_window.h"

#include "data/main_data_module.h"
#include "data/query.h"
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

namespace {

// Grey background that marks the read-only columns.
const QColor kReadOnlyBackground(0xEE, 0xEE, 0xEE);

} // namespace

TForm18::TForm18(QWidget* parent) : ModalDialog(QStringLiteral("Form18"), QString(), parent)
{
    resize(860, 600);

    // The three lookup lists get their statements in DBLookupComboboxEh1Change, once year and
    // department are known.
    ADOQ_teacher_select = new Query(DM->ADOCon, QStringLiteral("ADOQ_teacher_select"), this);
    ADOQ_teacher_select->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_teacher_select->addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    ADOQ_f_educ = new Query(DM->ADOCon, QStringLiteral("ADOQ_f_educ"), this);
    ADOQ_f_educ->addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    ADOQ_f_educ->addField(QStringLiteral("p108"), FieldType::WideString, 100);

    ADOQ_PLAM_doljnost = new Query(DM->ADOCon, QStringLiteral("ADOQ_PLAM_doljnost"), this);
    ADOQ_PLAM_doljnost->addField(QStringLiteral("id_plam_doljnost"), FieldType::Integer);
    ADOQ_PLAM_doljnost->addField(QStringLiteral("id_a_year"), FieldType::Integer);
    ADOQ_PLAM_doljnost->addField(QStringLiteral("n_doljnost"), FieldType::WideString, 100);
    // chasy is loaded with the posts but has no grid column.
    ADOQ_PLAM_doljnost->addField(QStringLiteral("chasy"), FieldType::Integer);

    ADOQ_PLAM_pps = new Query(DM->ADOCon, QStringLiteral("ADOQ_PLAM_pps"), this);
    for (const char* name :
         {"id_plam_pps", "id_a_year", "id_kafedra", "id_teacher", "id_plam_doljnost", "id_f_educ", "id_kassa"})
        ADOQ_PLAM_pps->addField(QString::fromLatin1(name), FieldType::Integer);
    // The rate field has no grid column.
    ADOQ_PLAM_pps->addField(QStringLiteral("skor_stavka"), FieldType::Float);
    ADOQ_PLAM_pps->addLookupField(QStringLiteral("teacher"), FieldType::WideString, 50, QStringLiteral("id_teacher"),
                                  ADOQ_teacher_select, QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    ADOQ_PLAM_pps->addLookupField(QStringLiteral("f_educ"), FieldType::WideString, 100, QStringLiteral("id_f_educ"),
                                  ADOQ_f_educ, QStringLiteral("id_f_educ"), QStringLiteral("p108"));
    ADOQ_PLAM_pps->addLookupField(QStringLiteral("n_doljnost"), FieldType::WideString, 100,
                                  QStringLiteral("id_plam_doljnost"), ADOQ_PLAM_doljnost,
                                  QStringLiteral("id_plam_doljnost"), QStringLiteral("n_doljnost"));

    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 20, this);
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM->ADOQ_Kafedra, "id_kafedra", "f1", 20, this);

    RzBitBtn1 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить данные"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setMinimumHeight(30);
    RzBitBtn1->setCursor(Qt::PointingHandCursor);
    RzBitBtn1->setAutoDefault(false);

    cxImage1 = new QLabel(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(40, 40));
    cxImage1->setEnabled(false);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setQuery(ADOQ_PLAM_pps);
    DBGridEh1->addColumn(QStringLiteral("teacher"), QStringLiteral("Преподаватель"))
        .setWidth(250)
        .setReadOnly()
        .setBackground(kReadOnlyBackground)
        .setFooter(GridColumn::Footer::Count)
        .setFooterAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("f_educ"), QStringLiteral("Форма обучение"))
        .setWidth(250)
        .setFitted(false)
        .setReadOnly()
        .setBackground(kReadOnlyBackground);
    // Должность is the only column not made read-only.
    DBGridEh1->addColumn(QStringLiteral("n_doljnost"), QStringLiteral("Должность")).setWidth(280);
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });

    auto* choice = new QGridLayout;
    choice->setHorizontalSpacing(6);
    choice->addWidget(captionLabel(QStringLiteral("Учебный год:"), this), 0, 0);
    choice->addWidget(DBLookupComboboxEh2, 0, 1);
    choice->addWidget(captionLabel(QStringLiteral("Кафедра:"), this), 1, 0);
    choice->addWidget(DBLookupComboboxEh1, 1, 1, 1, 2);
    choice->addWidget(RzBitBtn1, 0, 3, 2, 1, Qt::AlignVCenter);
    choice->setColumnStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(choice, 1);
    top->addSpacing(20);
    top->addWidget(cxImage1, 0, Qt::AlignTop | Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    m_chain.add(DBLookupComboboxEh2, this, &TForm18::DBLookupComboboxEh2Change);
    m_chain.add(DBLookupComboboxEh1, this, &TForm18::DBLookupComboboxEh1Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm18::RzBitBtn1Click);
}

void TForm18::FormShow()
{
    // The education-form column is shown only when VuzDefaults60 is nonzero; this is checked each
    // time the window is shown.
    FindColumnByFieldName(DBGridEh1, QStringLiteral("f_educ"))->setVisible(userContext().VuzDefaults60 != 0);
    // Only the year is preset, so no rows load until a department is chosen.
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
}

void TForm18::DBLookupComboboxEh2Change()
{
    // A new year invalidates the department and closes the rows.
    DBLookupComboboxEh1->clearKey();
    ADOQ_PLAM_pps->close();
}

void TForm18::DBLookupComboboxEh1Change()
{
    // Nothing loads until both year and department are set.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh1}))
        return;
    const QString year = SelectionChain::key(DBLookupComboboxEh2);
    const QString department = SelectionChain::key(DBLookupComboboxEh1);

    // The lookup lists are reloaded before the rows so their names resolve against this year and
    // department.
    ADOQ_teacher_select->reopen(QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =") + year +
                                QStringLiteral(", @id_kafedra =") + department);
    // Only education forms of the department's specialities in the year are offered; GROUP BY
    // leaves one row per form.
    ADOQ_f_educ->reopen(
        QStringLiteral("SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
                       "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON dbo.specialityV.id_speciality "
                       "= dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = ") +
        department + QStringLiteral(" AND dbo.educ_sh.id_a_year = ") + year +
        QStringLiteral(" GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"));
    // The post list does not depend on the choice but is reloaded with it.
    ADOQ_PLAM_doljnost->reopen(QStringLiteral("SELECT * FROM PLAM_doljnost  ORDER BY n_doljnost"));

    Query* exec = DM->ADOQ_Exec;
    exec->close();
    // For year 5 and department 7 the call reads "exec SP_PLAM_pps_insert @id_a_year =5,
    // @id_kafedra =7 ,@id_kassa  =1".
    exec->setSql(QStringLiteral("exec SP_PLAM_pps_insert @id_a_year =") + year + QStringLiteral(", @id_kafedra =") +
                 department + QStringLiteral(" ,@id_kassa  =") + QStringLiteral("1"));
    exec->execute();

    // The rows are filtered by the same unit key the procedure was given.
    ADOQ_PLAM_pps->reopen(QStringLiteral("SELECT * FROM PLAM_pps WHERE  id_kafedra=") + department +
                          QStringLiteral(" AND id_a_year =") + year + QStringLiteral(" AND id_kassa =") +
                          QStringLiteral("1"));
    DBGridEh1->setFocus();
}

void TForm18::RzBitBtn1Click()
{
    // The open cell's value is written into the row first, so it counts as a change below.
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(true);
    Query* rows = ADOQ_PLAM_pps;
    // With no row being edited or nothing changed, saving returns silently.
    if (!rows->isEditing() || !rows->isModified())
        return;
    rows->post();
    Messages::information(QStringLiteral("Сохранено"));
}

bool TForm18::DBGridEh1KeyDown(QKeyEvent* event)
{
    // Staff rows are never deleted from the grid.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier;
}
