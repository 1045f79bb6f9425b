/*
 * Builds and drives the elective load window through a chain of eight lookup combos: department,
 * year, half-year, teacher, form of education, discipline, form of control and stream. A change to
 * any combo clears the combos and totals below it, and the next list is then reloaded from a
 * stored procedure. Once a stream is chosen, the window shows its student counts and loads the
 * matching PLAMkrdt rows into the grid over DM2->ADOQ_PLAMkrdt, where hours are edited, saved or
 * deleted. Several steps share DM->ADOQ_Exec, so each reads it right after its own reopen. The
 * stream dialogs read this window's combos and its id_discipline, Krdt, id_examination and
 * id_plamKrdt.
 */
#include "elective_load/elective_window.h"

#include "data/connection.h"
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "elective_load/stream_window.h"
#include "frame/form_parts.h"
#include "widgets/data_grid.h"
#include "widgets/grid_view.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/teacher_total_label.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One hour column of the grid: the ADOQ_PLAMkrdt field it shows, its vertical title, whether its
// footer sums the column, and whether it gets the light blue background.
struct HourColumn
{
    const char* field;
    const char* title;
    bool sum;
    bool shaded;
};

// The hour columns of the grid (1 to 24), in order.
const HourColumn kHourColumns[] = {
    {"n_lk", "Лекционные", true, true},
    {"n_lb", "Лабораторные", true, false},
    {"n_pr", "Практические", true, true},
    {"n_sem", "Семинарские", true, false},
    {"prov_reyt", "Прием зачет/экзамен", true, true},
    {"irs", "ИРС", true, false},
    {"manual_kp", "Курсовая работа", true, false},
    {"ind_zan", "Индивид. занятия", true, false},
    {"rukov_uch_pr", "Учебная практика", true, false},
    {"rukov_pr_pr", "Производ. практика", true, false},
    {"rukov_pd_pr", "Пред дипл. практика", true, false},
    {"recenth_kr", "Рецензирование КР", false, false},
    {"rucov", "Руководство ДП/ДР", true, false},
    {"konsul_dl", "Консультации ДП/ДР", true, false},
    {"recenth", "Рецензирование ДП/ДР", true, false},
    {"uchastie_v_gak", "Участие в ГАК и ГЭК", true, false},
    {"groupKonsult", "Групповые консультации", true, false},
    {"indivKonsult", "Индивид. консультации", true, false},
    {"srsPriemKontrol", "СРС приём и контроль", true, false},
    {"online", "Онлайн", true, false},
    {"offline", "Офлайн", true, false},
    {"interactive", "Интерактивные", true, false},
    {"prochie", "Прочие", true, false},
    {"rec_ruk_kontrrab", "Рецен. и контр. работы", true, false},
};

const QColor kLightBlue(0xdd, 0xee, 0xff);
const QColor kLightGreen(0xdd, 0xf5, 0xdd);
const QColor kPale(0xff, 0xf8, 0xdc);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);

// Keeps the widget's own size but asks for the listed monospaced families, in order, in bold. It
// is used for captions, command buttons and the maroon column titles.
QFont captionFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setBold(true);
    return font;
}

} // namespace

// The open window, if there is one. Both the destructor and FormClose reset it only while it still
// points to this window, so a pointer to any other window is left alone.
QPointer<TForm10> Form10;

TForm10::TForm10(QWidget* parent) : ChildWindow(parent)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Нагрузка на дисциплины по выбору (регистрируемые предметы)"));

    // The window owns these lists and runs them on the main connection. Only the teacher and
    // form-of-education lists declare their fields here; the other three declare none.
    const auto list = [this](const char* name) {
        return new Query(DM->ADOCon, QString::fromLatin1(name), this);
    };
    ADOQ_GetTFIO_with_pps = list("ADOQ_GetTFIO_with_pps");
    ADOQ_GetTFIO_with_pps->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_GetTFIO_with_pps->addField(QStringLiteral("t_fio"), FieldType::WideString, 50);
    ADOQ_PLAM_f_educ = list("ADOQ_PLAM_f_educ");
    ADOQ_PLAM_f_educ->addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    ADOQ_PLAM_f_educ->addField(QStringLiteral("id_o_z"), FieldType::Integer);
    ADOQ_PLAM_f_educ->addField(QStringLiteral("p108"), FieldType::String, 200);
    ADOQ_PLAM_discipline = list("ADOQ_PLAM_discipline");
    ADOQ_PLAM_Examination = list("ADOQ_PLAM_Examination");
    ADOQ_GetKPVPLAM = list("ADOQ_GetKPVPLAM");

    // buildWindow must run before FormCreate, because FormCreate applies saved column settings to
    // the grid that buildGrid creates.
    buildWindow();
    FormCreate();
}

TForm10::~TForm10()
{
    if (Form10 == this)
        Form10 = nullptr;
}

void TForm10::buildWindow()
{
    const QFont labels = captionFont(this);

    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM->ADOQ_Kafedra, "id_kafedra", "f1", 14, this);
    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 14, this);
    DBLookupComboboxEh3 = namedLookupCombo("DBLookupComboboxEh3", DM->ADOQ_WS, "id_w_s", "p42", 14, this);
    DBLookupComboboxEh8 =
        namedLookupCombo("DBLookupComboboxEh8", ADOQ_GetTFIO_with_pps, "id_teacher", "t_fio", 14, this);
    DBLookupComboboxEh4 = namedLookupCombo("DBLookupComboboxEh4", ADOQ_PLAM_f_educ, "id_f_educ", "p108", 14, this);
    DBLookupComboboxEh6 = namedLookupCombo("DBLookupComboboxEh6", ADOQ_PLAM_discipline, "id", "Discipline", 14, this);
    // The discipline combo alone shows two lines per item, drops down while the user types, and
    // titles its list.
    DBLookupComboboxEh6->setItemLines(2);
    DBLookupComboboxEh6->setMaxVisibleItems(10);
    DBLookupComboboxEh6->setListTitle(QStringLiteral("Дисциплина"));
    DBLookupComboboxEh6->setDropDownOnTyping(true);
    DBLookupComboboxEh6->setCursor(Qt::PointingHandCursor);
    DBLookupComboboxEh5 =
        namedLookupCombo("DBLookupComboboxEh5", ADOQ_PLAM_Examination, "id_examination", "examination", 14, this);
    DBLookupComboboxEh7 =
        namedLookupCombo("DBLookupComboboxEh7", ADOQ_GetKPVPLAM, "subgroup", "subgroup_name", 14, this);
    // All eight combos get a white base.
    for (LookupCombo* combo : {DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh8,
                               DBLookupComboboxEh4, DBLookupComboboxEh6, DBLookupComboboxEh5, DBLookupComboboxEh7}) {
        QPalette palette = combo->palette();
        palette.setColor(QPalette::Base, Qt::white);
        combo->setPalette(palette);
    }

    // Opens the streams window (TForm12); RzBitBtn6Click checks the chain before opening it.
    RzBitBtn6 = commandButton("RzBitBtn6", QStringLiteral("Потоки"), QStyle::SP_FileDialogListView, labels, this);

    // The combos sit in chain order from top to bottom; the form of control, the stream and the
    // streams button share the last row.
    auto* chain = new QGridLayout;
    chain->setHorizontalSpacing(6);
    chain->setVerticalSpacing(4);
    chain->addWidget(captionLabel(QStringLiteral("Кафедра:"), labels, this), 0, 0);
    chain->addWidget(DBLookupComboboxEh1, 0, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Учебный год:"), labels, this), 1, 0);
    chain->addWidget(DBLookupComboboxEh2, 1, 1);
    chain->addWidget(captionLabel(QStringLiteral("Полугодие:"), labels, this), 1, 2);
    chain->addWidget(DBLookupComboboxEh3, 1, 3, 1, 3);
    chain->addWidget(captionLabel(QStringLiteral("Преподаватель:"), labels, this), 2, 0);
    chain->addWidget(DBLookupComboboxEh8, 2, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Форма обучения:"), labels, this), 3, 0);
    chain->addWidget(DBLookupComboboxEh4, 3, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Дисциплина:"), labels, this), 4, 0);
    chain->addWidget(DBLookupComboboxEh6, 4, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Форма контроля:"), labels, this), 5, 0);
    chain->addWidget(DBLookupComboboxEh5, 5, 1);
    chain->addWidget(captionLabel(QStringLiteral("Поток"), labels, this), 5, 2);
    chain->addWidget(DBLookupComboboxEh7, 5, 3, 1, 2);
    chain->addWidget(RzBitBtn6, 5, 5);
    chain->setColumnStretch(1, 3);
    chain->setColumnStretch(3, 2);
    chain->setColumnStretch(4, 1);

    // The filling period and the two panels at the right.
    auto* period = new QGroupBox(this);
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->setContentsMargins(6, 2, 6, 4);
    auto* periodTitle = new QLabel(QStringLiteral("<u>График заполнения:</u>"), period);
    // Filled with the filling period's start and end when the half-year is chosen, and emptied on
    // show.
    RzLabel35 = valueLabel("RzLabel35", QStringLiteral("0"), 34, period);
    RzLabel36 = valueLabel("RzLabel36", QStringLiteral("0"), 34, period);
    RzLabel35->setMinimumWidth(76);
    RzLabel36->setMinimumWidth(76);
    periodLayout->addWidget(periodTitle);
    periodLayout->addWidget(new QLabel(QStringLiteral("С:"), period));
    periodLayout->addWidget(RzLabel35);
    periodLayout->addWidget(new QLabel(QStringLiteral("До:"), period));
    periodLayout->addWidget(RzLabel36);
    periodLayout->addStretch();

    // Student counts of the chosen stream, set by DBLookupComboboxEh7Change.
    RzLabel24 = valueLabel("RzLabel24", QStringLiteral("0"), 34, this);
    RzLabel25 = valueLabel("RzLabel25", QStringLiteral("0"), 34, this);
    RzLabel26 = valueLabel("RzLabel26", QStringLiteral("0"), 34, this);
    auto* students = valueBox(QStringLiteral("За регистрированных студентов:"),
                              {QStringLiteral("Бюджетников"), QStringLiteral("Контрактников"), QStringLiteral("Всего")},
                              {RzLabel24, RzLabel25, RzLabel26}, {kMaroon, QColor(), Qt::black}, this);
    students->setObjectName(QStringLiteral("RzPanelStudents"));
    students->setAutoFillBackground(true);
    QPalette studentsPalette = students->palette();
    studentsPalette.setColor(QPalette::Window, QColor(0xf4, 0xf8, 0xff));
    students->setPalette(studentsPalette);

    // Plan hours of the chosen form of control, set by DBLookupComboboxEh5Change. zeroValueLabels
    // resets these and the student counts together.
    RzLabel14 = valueLabel("RzLabel14", QStringLiteral("0"), 34, this);
    RzLabel16 = valueLabel("RzLabel16", QStringLiteral("0"), 34, this);
    RzLabel17 = valueLabel("RzLabel17", QStringLiteral("0"), 34, this);
    RzLabel20 = valueLabel("RzLabel20", QStringLiteral("0"), 34, this);
    RzLabel27 = valueLabel("RzLabel27", QStringLiteral("0"), 34, this);
    RzLabel30 = valueLabel("RzLabel30", QStringLiteral("0"), 34, this);
    RzLabel32 = valueLabel("RzLabel32", QStringLiteral("0"), 34, this);
    RzLabel18 = valueLabel("RzLabel18", QStringLiteral("0"), 34, this);
    auto* hours =
        valueBox(QStringLiteral("Часы по учебному плану:"),
                 {QStringLiteral("Лк."), QStringLiteral("Лб."), QStringLiteral("Пр."), QStringLiteral("Сем."),
                  QStringLiteral("СРС"), QStringLiteral("Рзр."), QStringLiteral("Инд."), QStringLiteral("Всего")},
                 {RzLabel14, RzLabel16, RzLabel17, RzLabel20, RzLabel27, RzLabel30, RzLabel32, RzLabel18},
                 {kNavy, kNavy, kNavy, kNavy, kNavy, kNavy, kNavy, Qt::black}, this);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    picture->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto* info = new QGridLayout;
    info->setVerticalSpacing(4);
    info->addWidget(picture, 0, 0, 1, 1, Qt::AlignRight);
    info->addWidget(period, 1, 0);
    info->addWidget(students, 2, 0);
    info->addWidget(hours, 3, 0);
    info->setRowStretch(4, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addLayout(chain, 3);
    top->addLayout(info, 2);

    // buildGrid must run before the layout below, because it creates DBGridEh1 and TeacherTotal,
    // which the layout adds.
    buildGrid();

    // The command bar along the bottom.
    RzBitBtn1 = commandButton("RzBitBtn1", QStringLiteral("Обновить"), QStyle::SP_BrowserReload, labels, this);
    RzBitBtn4 =
        commandButton("RzBitBtn4", QStringLiteral("Сохранить данные"), QStyle::SP_DialogSaveButton, labels, this);
    RzBitBtn3 = commandButton("RzBitBtn3", QStringLiteral("Закрыть"), QStyle::SP_DialogCloseButton, labels, this);
    // Only the close button gets its own style sheet.
    RzBitBtn3->setStyleSheet(QStringLiteral("QPushButton { color: #800000; border: 1px solid #d00000; "
                                            "border-radius: 3px; padding: 3px 12px; }"));
    auto* commands = new QHBoxLayout;
    commands->setContentsMargins(0, 2, 0, 2);
    commands->addWidget(RzBitBtn1);
    commands->addStretch();
    commands->addWidget(RzBitBtn4);
    commands->addStretch();
    commands->addWidget(RzBitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(TeacherTotal);
    layout->addLayout(commands);

    // The order of these add calls follows the chain from department down to stream. Each combo's
    // change handler clears the combos after it.
    m_chain.add(DBLookupComboboxEh1, this, &TForm10::DBLookupComboboxEh1Change);
    m_chain.add(DBLookupComboboxEh2, this, &TForm10::DBLookupComboboxEh2Change);
    m_chain.add(DBLookupComboboxEh3, this, &TForm10::DBLookupComboboxEh3Change);
    m_chain.add(DBLookupComboboxEh8, this, &TForm10::DBLookupComboboxEh8Change);
    m_chain.add(DBLookupComboboxEh4, this, &TForm10::DBLookupComboboxEh4Change);
    m_chain.add(DBLookupComboboxEh6, this, &TForm10::DBLookupComboboxEh6Change);
    m_chain.add(DBLookupComboboxEh5, this, &TForm10::DBLookupComboboxEh5Change);
    m_chain.add(DBLookupComboboxEh7, this, &TForm10::DBLookupComboboxEh7Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm10::RzBitBtn1Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TForm10::RzBitBtn4Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TForm10::RzBitBtn3Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TForm10::RzBitBtn6Click);
}

void TForm10::buildGrid()
{
    // The grid shows DM2->ADOQ_PLAMkrdt directly, so reopening, posting or closing that query
    // changes what the grid shows.
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setQuery(DM2->ADOQ_PLAMkrdt);
    DBGridEh1->setRowHeight(22);
    DBGridEh1->setMinimumHeight(200);
    DBGridEh1->setTitleColor(kNavy);

    QFont maroonTitle = captionFont(this);
    // Columns are added in kHourColumns order, so the 24 hour columns come first, followed by the
    // total, statement, hour type, plan/fact, grading scale and delete columns.
    for (const HourColumn& hour : kHourColumns) {
        GridColumn& column = DBGridEh1->addColumn(QString::fromLatin1(hour.field), QString::fromUtf8(hour.title))
                                 .setWidth(22)
                                 .setVerticalTitle()
                                 .setAlignment(Qt::AlignCenter);
        // Every hour column except the one for reviewing course works gets a sum footer.
        if (hour.sum)
            column.setFooter(GridColumn::Footer::Sum).setFooterAlignment(Qt::AlignCenter);
        if (hour.shaded)
            column.setBackground(kLightBlue);
    }
    // The total is read-only, has a pale cell and title background, and is also summed in the
    // footer.
    DBGridEh1->addColumn(QStringLiteral("vsegoChasov"), QStringLiteral(" Всего часов"))
        .setWidth(27)
        .setVerticalTitle()
        .setBold()
        .setTitleFont([this] {
            QFont f = font();
            f.setBold(true);
            return f;
        }())
        .setTitleBackground(kPale)
        .setBackground(kPale)
        .setAlignment(Qt::AlignCenter)
        .setReadOnly()
        .setFooter(GridColumn::Footer::Sum)
        .setFooterAlignment(Qt::AlignCenter);
    // Shown as a check box in each row.
    DBGridEh1->addColumn(QStringLiteral("Vedomost"), QStringLiteral(" Ведомость"))
        .setWidth(24)
        .setVerticalTitle()
        .setTitleFont(maroonTitle)
        .setTitleColor(kMaroon)
        .setCheckBox();
    DBGridEh1->addColumn(QStringLiteral("TypeChasov"), QStringLiteral("Тип часов"))
        .setWidth(120)
        .setAlignment(Qt::AlignCenter);
    // Read-only, like the total.
    DBGridEh1->addColumn(QStringLiteral("plan_fakt_st"), QStringLiteral("План / факт"))
        .setWidth(70)
        .setReadOnly()
        .setAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("id_ebe_var"), QStringLiteral("Шкала оценок"))
        .setWidth(25)
        .setVerticalTitle()
        .setBackground(kLightGreen)
        .setAlignment(Qt::AlignCenter);
    // The only button column. Its click runs DBGridEh1Columns28EditButtons0Click on the current
    // row.
    DBGridEh1->addButtonColumn(QStringLiteral("Удалить запись"))
        .setWidth(30)
        .setVerticalTitle()
        .setTitleFont(maroonTitle)
        .setTitleColor(kMaroon)
        .setButton(QString(), style()->standardIcon(QStyle::SP_DialogDiscardButton));

    // Hours such as 12.5 in a column 22 pixels wide: a condensed face where the system has one.
    QFont cellFont = DBGridEh1->view()->font();
    cellFont.setStretch(QFont::SemiCondensed);
    DBGridEh1->view()->setFont(cellFont);
    QFont footerFont = cellFont;
    footerFont.setBold(true);
    DBGridEh1->setFooterFont(footerFont);

    // The hook returns editingGridKeyDown's result for the rows query.
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });
    connect(DBGridEh1, &DataGrid::cellClicked, this, [this] { DBGridEh1CellClick(); });
    connect(DBGridEh1, &DataGrid::buttonClicked, this, [this] { DBGridEh1Columns28EditButtons0Click(); });

    // The chosen teacher's hours of the year: read again when the teacher or the year changes
    // and when credit load rows are saved or deleted.
    TeacherTotal = new TeacherTotalLabel(
        [this] {
            return TeacherTotalLabel::Subject{DBLookupComboboxEh2->keyValue(), DBLookupComboboxEh8->keyValue(),
                                              DBLookupComboboxEh8->text()};
        },
        [](qint64 year, qint64 teacher) { return DM->teacherYearTotal(year, teacher); }, this);
    for (LookupCombo* combo : {DBLookupComboboxEh2, DBLookupComboboxEh8})
        connect(combo, &LookupCombo::keyValueChanged, TeacherTotal, &TeacherTotalLabel::teacherMayHaveChanged);
    // followSaves ties the total to posts and deletes made on the grid's query.
    TeacherTotal->followSaves(DM2->ADOQ_PLAMkrdt);
}

// --- Window events ---------------------------------------------------------------------------

void TForm10::FormCreate()
{
    // The grid's column settings are read from DM2->ADOQ_plam_elements_full.
    applyColumnSettings(DBGridEh1, DM2->ADOQ_plam_elements_full);
}

void TForm10::FormShow()
{
    // Opens on the current academic year. A department is chosen automatically only when the
    // department list is open and holds exactly one row.
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
    Query* departments = DM->ADOQ_Kafedra;
    if (departments->isOpen() && departments->rowCount() == 1)
        DBLookupComboboxEh1->setKeyValue(departments->value(0, departments->fieldIndex(QStringLiteral("id_kafedra"))));
    RzLabel35->setText(QString());
    RzLabel36->setText(QString());
}

bool TForm10::FormCloseQuery()
{
    // Hours typed but not yet saved are written rather than lost with the window.
    finishCellEditing(true);
    Query* rows = DM2->ADOQ_PLAMkrdt;
    if (rows->isEditing() && rows->isModified())
        rows->post();
    return true;
}

void TForm10::FormClose()
{
    // Clears the global pointer as soon as the window closes, before its destruction.
    if (Form10 == this)
        Form10 = nullptr;
}

// --- Selection chain -------------------------------------------------------------------------

QString TForm10::listValue(Query* list, const char* field)
{
    return sqlValueOf(list->fieldByName(QString::fromLatin1(field)));
}

// Turns a remembered id (discipline, credits, control form or stream number) into SQL. Empty text
// gives NULL, and a whole number gives Sql::id of it, so "12" becomes Sql::id(12). Any other text
// throws a DatabaseError worded like the server's conversion error, so callers meet it as a failed
// query.
QString TForm10::workingValue(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("NULL");
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw DatabaseError(
            QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(value));
    return Sql::id(number);
}

// Resets the plan hour and student count labels to 0; the filling period labels are not touched.
void TForm10::zeroValueLabels()
{
    for (QLabel* label : {RzLabel14, RzLabel16, RzLabel17, RzLabel20, RzLabel27, RzLabel30, RzLabel32, RzLabel18,
                          RzLabel24, RzLabel25, RzLabel26})
        label->setText(QStringLiteral("0"));
}

void TForm10::clearGrid()
{
    // The open editor's text is dropped, not saved, and closing the rows query empties the grid.
    finishCellEditing(false);
    DM2->ADOQ_PLAMkrdt->close();
}

void TForm10::finishCellEditing(bool commit)
{
    // Only a GridView has an editor to close; for any other view nothing happens.
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(commit);
}

// A new department resets the year to the current academic year. For the year and half-year only
// the choice is cleared and their lists stay. The lower combos also have their lists closed, since
// each is reloaded for the new selection.
void TForm10::DBLookupComboboxEh1Change()
{
    SelectionChain::clear({DBLookupComboboxEh2});
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
    SelectionChain::clear({DBLookupComboboxEh3});
    SelectionChain::clearAndCloseList(
        {DBLookupComboboxEh4, DBLookupComboboxEh6, DBLookupComboboxEh8, DBLookupComboboxEh5, DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();
}

// The year keeps its list, like the half-year; everything below it is cleared and closed.
void TForm10::DBLookupComboboxEh2Change()
{
    SelectionChain::clear({DBLookupComboboxEh3});
    SelectionChain::clearAndCloseList(
        {DBLookupComboboxEh4, DBLookupComboboxEh6, DBLookupComboboxEh8, DBLookupComboboxEh5, DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();
}

// The half-year is the first step that loads data. Once the department and half-year are set, it
// reads the filling period, the department's teachers and the permission flag, and then passes the
// teacher combo to singleEntryPick.
void TForm10::DBLookupComboboxEh3Change()
{
    SelectionChain::clearAndCloseList({DBLookupComboboxEh4, DBLookupComboboxEh6, DBLookupComboboxEh8});
    zeroValueLabels();
    SelectionChain::clearAndCloseList({DBLookupComboboxEh5, DBLookupComboboxEh7});
    clearGrid();
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh3}))
        return;
    const QString year = SelectionChain::key(DBLookupComboboxEh2);
    const QString halfYear = SelectionChain::key(DBLookupComboboxEh3);
    const QString department = SelectionChain::key(DBLookupComboboxEh1);

    // DM->ADOQ_grafic returns the filling period of the year, half-year and department;
    // fieldByName reads its current row into the two labels.
    Query* period = DM->ADOQ_grafic;
    period->reopen(QStringLiteral("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, "
                                  "104) as endDate  FROM V_plamPermiss  WHERE id_a_year = ") +
                   year + QStringLiteral(" and id_ws = ") + halfYear + QStringLiteral(" and id_kafedra= ") +
                   department);
    RzLabel35->setText(period->fieldByName(QStringLiteral("begDate")).asString());
    RzLabel36->setText(period->fieldByName(QStringLiteral("endDate")).asString());
    showFillingPeriod(RzLabel35->text(), RzLabel36->text());

    // The teacher list is built from GetTFIO_with_pps for the chosen department.
    ADOQ_GetTFIO_with_pps->reopen(QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, ") + department +
                                  QStringLiteral(")"));

    // The permission is loaded for the chosen year, half-year and department. RzBitBtn1Click,
    // DBGridEh1CellClick, RzBitBtn6Click and the add-stream dialog all read the user context's
    // plamPermiss_security.
    LoadPlamPermissSecurity(int(keyAsInteger(DBLookupComboboxEh2->keyValue())),
                            int(keyAsInteger(DBLookupComboboxEh3->keyValue())),
                            int(keyAsInteger(DBLookupComboboxEh1->keyValue())));

    singleEntryPick(DBLookupComboboxEh8);
}

void TForm10::DBLookupComboboxEh8Change()
{
    // A new teacher leaves the control form combo as it is, but clears the form of education, the
    // discipline and the stream.
    SelectionChain::clearAndCloseList({DBLookupComboboxEh4, DBLookupComboboxEh6, DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh8}))
        return;
    // The form-of-education list is reloaded only when the department, year, half-year and teacher
    // are all set.
    SelectionChain::reload(DBLookupComboboxEh4,
                           QStringLiteral("exec SP_PLAM_f_educ @id_a_year =") +
                               SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" ,@id_w_s =") +
                               SelectionChain::key(DBLookupComboboxEh3) + QStringLiteral(" ,@id_kafedra =") +
                               SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(" ,@isSelect =1"));
}

void TForm10::DBLookupComboboxEh4Change()
{
    // A new form of education clears the discipline, the control form and the stream.
    SelectionChain::clearAndCloseList({DBLookupComboboxEh6, DBLookupComboboxEh5, DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();
    if (!SelectionChain::allSet(
            {DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh8, DBLookupComboboxEh4}))
        return;
    SelectionChain::reload(DBLookupComboboxEh6,
                           QStringLiteral("exec SP_plam_discipline   @id_a_year =") +
                               SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" ,@id_w_s =") +
                               SelectionChain::key(DBLookupComboboxEh3) + QStringLiteral(" ,@id_kafedra =") +
                               SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(" ,@id_teacher =") +
                               SelectionChain::key(DBLookupComboboxEh8) + QStringLiteral(" ,@id_f_educ  =") +
                               SelectionChain::key(DBLookupComboboxEh4) + QStringLiteral(" ,@isSelect =1"));
}

void TForm10::DBLookupComboboxEh6Change()
{
    // Unlike the handlers above, this one checks the chain before clearing anything. If the
    // department, year, half-year or discipline is unset, the lists below are left as they are.
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh6}))
        return;
    SelectionChain::clearAndCloseList({DBLookupComboboxEh5, DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();

    // Kept as text from the discipline list's current row. Later queries and the stream dialogs
    // pass them through workingValue.
    id_discipline = ADOQ_PLAM_discipline->fieldByName(QStringLiteral("id_discipline")).asString();
    Krdt = ADOQ_PLAM_discipline->fieldByName(QStringLiteral("Krdt")).asString();

    // The user always chooses the form of control, even from a list of one.
    SelectionChain::reload(DBLookupComboboxEh5,
                           QStringLiteral("exec SP_plam_examination   @id_a_year =") +
                               SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(", @id_w_s =") +
                               SelectionChain::key(DBLookupComboboxEh3) + QStringLiteral(", @id_kafedra =") +
                               SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(", @id_teacher =") +
                               SelectionChain::key(DBLookupComboboxEh8) + QStringLiteral(", @id_f_educ  =") +
                               SelectionChain::key(DBLookupComboboxEh4) + QStringLiteral(", @id_discipline =") +
                               listValue(ADOQ_PLAM_discipline, "id_discipline") + QStringLiteral(", @Krdt =") +
                               listValue(ADOQ_PLAM_discipline, "Krdt") + QStringLiteral(", @isSelect= 1"),
                           SelectionChain::Pick::None);
}

void TForm10::DBLookupComboboxEh5Change()
{
    // Also called directly after a row is deleted, to reload the stream list and plan hours for
    // the same selection.
    if (!SelectionChain::allSet(
            {DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh6, DBLookupComboboxEh5}))
        return;
    SelectionChain::clearAndCloseList({DBLookupComboboxEh7});
    zeroValueLabels();
    clearGrid();

    // Kept as text, like id_discipline, for the delete check and the add-stream dialog.
    id_examination = ADOQ_PLAM_Examination->fieldByName(QStringLiteral("id_examination")).asString();

    const QString year = SelectionChain::key(DBLookupComboboxEh2);
    const QString halfYear = SelectionChain::key(DBLookupComboboxEh3);
    const QString department = SelectionChain::key(DBLookupComboboxEh1);
    const QString discipline = listValue(ADOQ_PLAM_discipline, "id_discipline");
    const QString credits = listValue(ADOQ_PLAM_discipline, "Krdt");
    const QString control = SelectionChain::key(DBLookupComboboxEh5);
    const QString form = SelectionChain::key(DBLookupComboboxEh4);
    // The stream list is keyed by year, half-year, department, discipline, teacher, control form,
    // id_o_z from the current form-of-education row, credits and form of education.
    ADOQ_GetKPVPLAM->reopen(QStringLiteral("EXEC GetKPVPLAM   @id_a_year =") + year + QStringLiteral(", @id_w_s =") +
                            halfYear + QStringLiteral(", @id_kafedra =") + department +
                            QStringLiteral(", @id_discipline =") + discipline + QStringLiteral(", @id_teacher =") +
                            SelectionChain::key(DBLookupComboboxEh8) + QStringLiteral(", @id_examination =") + control +
                            QStringLiteral(", @id_o_z =") + listValue(ADOQ_PLAM_f_educ, "id_o_z") +
                            QStringLiteral(", @kredit =") + credits + QStringLiteral(", @id_f_educ =") + form);

    Query* exec = DM->ADOQ_Exec;
    exec->reopen(QStringLiteral("exec SP_plam_chas_educSh  @id_a_year =") + year + QStringLiteral(", @id_w_s =") +
                 halfYear + QStringLiteral(", @id_kafedra =") + department + QStringLiteral(", @id_discipline  =") +
                 discipline + QStringLiteral(", @id_examination =") + control + QStringLiteral(", @kredit=") + credits +
                 QStringLiteral(", @id_f_educ =") + form + QStringLiteral(", @isSelect =1"));
    // Reads row 0 of the plan-hours result. If the procedure returns no rows it gives empty text,
    // so each label then shows nothing rather than the 0 set by zeroValueLabels.
    const auto first = [exec](const char* name) {
        return exec->rowCount() > 0 ? Field::displayText(exec->value(0, exec->fieldIndex(QString::fromLatin1(name))))
                                    : QString();
    };
    RzLabel14->setText(first("p51"));
    RzLabel16->setText(first("p52"));
    RzLabel17->setText(first("p53"));
    RzLabel20->setText(first("seminar"));
    RzLabel27->setText(first("srs"));
    RzLabel30->setText(first("rzr"));
    RzLabel32->setText(first("ind_z"));
    RzLabel18->setText(first("p54"));

    // The stream combo, whose list has just been reloaded, is passed to singleEntryPick.
    singleEntryPick(DBLookupComboboxEh7);
}

void TForm10::DBLookupComboboxEh7Change()
{
    // Without a stream chosen nothing is loaded; the counts stay at 0 and the grid stays empty
    // from the handlers above.
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh6,
                                 DBLookupComboboxEh5, DBLookupComboboxEh7}))
        return;
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(QStringLiteral("exec SP_PLAM_kol_st   @id_a_year=") + SelectionChain::key(DBLookupComboboxEh2) +
                 QStringLiteral(", @id_w_s=") + SelectionChain::key(DBLookupComboboxEh3) +
                 QStringLiteral(", @id_teacher=") + SelectionChain::key(DBLookupComboboxEh8) +
                 QStringLiteral(", @subgroup=") + SelectionChain::key(DBLookupComboboxEh7) +
                 QStringLiteral(", @id_f_educ=") + SelectionChain::key(DBLookupComboboxEh4) +
                 QStringLiteral(", @id_discipline=") + listValue(ADOQ_PLAM_discipline, "id_discipline") +
                 QStringLiteral(", @id_examination=") + SelectionChain::key(DBLookupComboboxEh5) +
                 QStringLiteral(", @isSelect=1"));
    // kol_b, kol_k and kol_full go to the labels captioned as budget students, contract students
    // and total.
    RzLabel24->setText(exec->fieldByName(QStringLiteral("kol_b")).asString());
    RzLabel25->setText(exec->fieldByName(QStringLiteral("kol_k")).asString());
    RzLabel26->setText(exec->fieldByName(QStringLiteral("kol_full")).asString());

    // With a stream chosen the grid is loaded at once, through the same path as the refresh
    // button.
    RzBitBtn1Click();
}

// --- Rows and commands -----------------------------------------------------------------------

void TForm10::RzBitBtn1Click()
{
    // Refresh only runs when m_chain reports every combo set through the stream.
    if (!m_chain.allSetThrough(DBLookupComboboxEh7))
        return;
    // Any open editor is dropped without saving before the rows query is replaced.
    finishCellEditing(false);
    Query* rows = DM2->ADOQ_PLAMkrdt;
    // Loads the PLAMkrdt rows that match every key of the chain, including id_o_z from the
    // form-of-education list and the stream as subGroup.
    rows->reopen(QStringLiteral("SELECT * FROM PLAMkrdt Where id_a_year =") + SelectionChain::key(DBLookupComboboxEh2) +
                 QStringLiteral(" AND id_w_s =") + SelectionChain::key(DBLookupComboboxEh3) +
                 QStringLiteral(" AND id_f_educ =") + SelectionChain::key(DBLookupComboboxEh4) +
                 QStringLiteral(" AND id_o_z =") + listValue(ADOQ_PLAM_f_educ, "id_o_z") +
                 QStringLiteral(" AND id_kafedra =") + SelectionChain::key(DBLookupComboboxEh1) +
                 QStringLiteral(" AND id_teacher =") + SelectionChain::key(DBLookupComboboxEh8) +
                 QStringLiteral(" AND id_discipline =") + listValue(ADOQ_PLAM_discipline, "id_discipline") +
                 QStringLiteral(" AND kredit =") + listValue(ADOQ_PLAM_discipline, "Krdt") +
                 QStringLiteral(" AND id_examination =") + SelectionChain::key(DBLookupComboboxEh5) +
                 QStringLiteral(" AND subGroup=") + SelectionChain::key(DBLookupComboboxEh7));
    // The first row's id, or "0" when the selection has no row yet. It is kept as text, and the
    // add-stream dialog later overwrites it with the new stream's id.
    id_plamKrdt = rows->rowCount() > 0 ? Field::textOf(rows->value(0, rows->fieldIndex(QStringLiteral("id_plamKrdt"))))
                                       : QStringLiteral("0");
    // After the filling period the rows are read-only from the start, not only after a click.
    DBGridEh1->setReadOnly(userContext().plamPermiss_security == 0);
}

void TForm10::RzBitBtn4Click()
{
    // Saving needs a chosen stream. The editor is committed first so that its value counts as a
    // change, and nothing is posted or reported when the query holds no unposted change.
    if (!DBLookupComboboxEh7->isChosen())
        return;
    finishCellEditing(true);
    Query* rows = DM2->ADOQ_PLAMkrdt;
    if (!rows->isEditing() || !rows->isModified())
        return;
    rows->post();
    Messages::information(QStringLiteral("Сохранено"));
}

void TForm10::RzBitBtn3Click()
{
    // Inside an MDI subwindow the frame is closed, so the subwindow goes away together with the
    // window.
    if (auto* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

void TForm10::DBGridEh1CellClick()
{
    if (!DBLookupComboboxEh7->isChosen())
        return;
    // Read-only is set again on every click, so the grid follows the current permission once a
    // stream is chosen.
    DBGridEh1->setReadOnly(userContext().plamPermiss_security == 0);
}

bool TForm10::DBGridEh1KeyDown(QKeyEvent* event)
{
    // The grid's key presses go to editingGridKeyDown on the rows query; its return value tells
    // the grid whether the key was handled.
    return editingGridKeyDown(event, DM2->ADOQ_PLAMkrdt);
}

// Deletes the grid's current row. It refuses while any student is registered for the stream, then
// asks for a confirmation that names the teacher.
void TForm10::DBGridEh1Columns28EditButtons0Click()
{
    if (!DBLookupComboboxEh7->isChosen())
        return;
    Query* rows = DM2->ADOQ_PLAMkrdt;
    // A closed or empty rows query has no current row to delete.
    if (!rows->isOpen() || rows->isEmpty())
        return;
    const QString stream = SelectionChain::key(DBLookupComboboxEh7);
    Query* exec = DM->ADOQ_Exec;
    // The grouping yields one row per student of the stream, so COUNT(*) counts each student once;
    // kol_b and kol_k are always 0. workingValue throws here if the remembered discipline or
    // control form is not a whole number.
    exec->reopen(
        QStringLiteral(
            "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
            "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN dbo.DisciplineForStudent ON "
            "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
            "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
            "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
            "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, dbo.semester.id_w_s HAVING "
            "dbo.DisciplineForStudent.subgroup =") +
        stream + QStringLiteral(" AND dbo.DisciplineForStudent.id_ins_year = ") +
        SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" AND dbo.DisciplineForStudent.id_discipline =") +
        workingValue(id_discipline) + QStringLiteral(" AND dbo.DisciplineForStudent.id_teacher =") +
        SelectionChain::key(DBLookupComboboxEh8) + QStringLiteral(" AND dbo.DisciplineForStudent.id_examination =") +
        workingValue(id_examination) + QStringLiteral(" AND dbo.semester.id_w_s =") +
        SelectionChain::key(DBLookupComboboxEh3) +
        QStringLiteral(" ORDER BY dbo.DisciplineForStudent.id_student) AS TT"));
    // For example, 3 registered students gives a refusal that names the count 3, and nothing is
    // deleted.
    const qint64 registered = exec->fieldByName(QStringLiteral("kol_vsego")).asInteger();
    if (registered > 0) {
        Messages::refuse(QStringLiteral("Нельзя удалять запись, зарегистрированно ") + QString::number(registered) +
                         QStringLiteral(" студентов."));
        return;
    }
    // Any answer other than Ok leaves the row.
    if (Messages::confirmDeleteRecord(DBLookupComboboxEh8->text()) != Messages::Ok)
        return;

    // The open editor is dropped and any unposted edit cancelled, so that remove acts on the
    // stored row.
    finishCellEditing(false);
    if (rows->isEditing())
        rows->cancel();
    // The stream's student counts and its credit load row go together or not at all.
    {
        // commit is reached only after both the DELETE and rows->remove return without throwing.
        TransactionScope unit(DM->ADOCon);
        Query* temp = DM->ADOQ_Temp;
        temp->close();
        // The id is read from the current row before rows->remove deletes it, so the order of
        // these steps matters.
        temp->setSql(QStringLiteral("DELETE FROM [ZEL].[dbo].[PLAM_krdt_kolst] WHERE id_plamkrdt =") +
                     sqlValueOf(rows->fieldByName(QStringLiteral("id_plamKrdt"))));
        temp->execute();
        rows->remove();
        unit.commit();
    }
    Messages::information(QStringLiteral("Удалено"));
    // Rerunning the control-form handler clears the grid and reloads the stream list and plan
    // hours for the same selection.
    DBLookupComboboxEh5Change();
}

void TForm10::RzBitBtn6Click()
{
    // The streams window needs the chain through the control form and the teacher, but not a
    // stream.
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh3, DBLookupComboboxEh6,
                                 DBLookupComboboxEh5, DBLookupComboboxEh8}))
        return;
    // When plamPermiss_security is 0, only a notice is shown and the window does not open.
    if (userContext().plamPermiss_security == 0) {
        Messages::show(QStringLiteral("Время составления расчета нагрузки окончено по графику"),
                       QStringLiteral("Внимание!!!"), Messages::Icon::None, Messages::Ok);
        return;
    }
    // Typed hours are committed into the query before the modal window takes over.
    finishCellEditing(true);
    // TForm12 holds this window by reference and runs modally on the stack, so it is destroyed
    // when exec returns.
    TForm12 window(*this, this);
    window.exec();
}
