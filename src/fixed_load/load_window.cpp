/*
 * Runs the load-distribution window, which works through a chain of lookup combos: department,
 * year, half-year, semester, structural unit, discipline, form of control and group. Each pick
 * reloads the next list, clears what lies below it and closes DM->ADOQ_PLAM. Picking a group fills
 * the student labels and opens that group's PLAM rows of the chosen curriculum line in an editable
 * grid with summed hour columns. Buttons insert, save, re-read and add a group; the lectures
 * column's pop-up opens the stream dialogs. The filling period and
 * userContext().plamPermiss_security decide when plan rows become read-only. All data lives in the
 * shared queries of the DM data module.
 */
#include "fixed_load/load_window.h"

#include "data/database_error.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "fixed_load/add_group_dialog.h"
#include "fixed_load/add_groups_to_stream_dialog.h"
#include "fixed_load/stream_lecture_hours_dialog.h"
#include "frame/form_parts.h"
#include "widgets/data_grid.h"
#include "widgets/error_box.h"
#include "widgets/grid_view.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/teacher_total_label.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Describes one hour column of the grid: the field it shows, its vertical title and whether its
// footer shows a sum.
struct HourColumn
{
    const char* field;
    const char* title;
    // In kHourColumns only recenth_kr has false, so it is the only hour column whose footer stays
    // empty.
    bool sum;
};

// The hour columns of the grid (2 to 25), in order, with whether the footer sums them.
const HourColumn kHourColumns[] = {
    {"n_lk", "Лекционные", true},
    {"n_lb", "Лабораторные", true},
    {"n_pr", "Практические", true},
    {"n_sem", "Семинарские", true},
    {"prov_reyt", "Прием зачета", true},
    {"irs", "ИРС", true},
    {"manual_kp", "Курсовая работа", true},
    {"ind_zan", "Индивид. занятия", true},
    {"recenth_kr", "Рецензирование КР", false},
    {"rukov_uch_pr", "Учебная практика", true},
    {"rukov_pr_pr", "Производ. практика", true},
    {"rukov_pd_pr", "Пред дипл. практика", true},
    {"rucov", "Руководство ДП/ДР", true},
    {"konsul_dl", "Консультации ДП/ДР", true},
    {"recenth", "Рецензирование ДП/ДР", true},
    {"uchastie_v_gak", "Участие в ГАК и ГЭК", true},
    {"groupKonsult", "Групповые консультации", true},
    {"indivKonsult", "Индивид. консультации", true},
    {"srsPriemKontrol", "СРС приём и контроль", true},
    {"online", "Онлайн", true},
    {"offline", "Офлайн", true},
    {"interactive", "Интерактивные", true},
    {"prochie", "Прочие", true},
    {"rec_ruk_kontrrab", "Рецен. и контр. работы", true},
};

// Whether any of the row's hours is set and not 0.
bool holdsHours(Query& rows)
{
    // The fields come from TDM::hourFields and not from kHourColumns. The first nonzero field ends
    // the search with true; a row whose hour fields all read 0, such as a fresh blank insert,
    // gives false.
    for (const QString& name : TDM::hourFields())
        if (rows.fieldByName(name).asFloat() != 0.0)
            return true;
    return false;
}

} // namespace

// The destructor and FormClose both clear this pointer only while it points at their own window,
// so a newer window is never dropped by an older one closing.
QPointer<TForm1> Form1;

// FormCreate runs after buildWindow because it applies column settings to DBGridEh1, which must
// already exist.
TForm1::TForm1(QWidget* parent) : ChildWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Расчет распределение нагрузки"));
    buildWindow();

    FormCreate();
}

// The global pointer is cleared here as well as in FormClose, so it cannot outlive a window
// destroyed without closing.
TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    // The data module's load-row handlers must not use this window's choice once it is gone.
    DM->loadKeys = TDM::LoadKeys();
}

// Lays out, from top to bottom: the selection chain beside the period and student boxes, then the
// curriculum hours and command buttons, then the grid, then the teacher total. After that it wires
// every signal.
void TForm1::buildWindow()
{
    auto* top = new QHBoxLayout;
    top->setSpacing(10);

    // The chain: department; year, half-year, semester; structural unit; discipline; form of
    // control and group.
    auto* chain = new QGridLayout;
    chain->setHorizontalSpacing(6);
    chain->setVerticalSpacing(4);
    // Each combo is bound to a data-module query, with its key field and its display field; these
    // are the keys that SelectionChain::key later puts into statements.
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM->ADOQ_Kafedra, "id_kafedra", "f1", 12, this);
    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 12, this);
    DBLookupComboboxEh3 = namedLookupCombo("DBLookupComboboxEh3", DM->ADOQ_WS, "id_w_s", "p42", 12, this);
    DBLookupComboboxEh4 = namedLookupCombo("DBLookupComboboxEh4", DM->ADOQ_semestr, "id_semester", "p43", 12, this);
    DBLookupComboboxEh5 = namedLookupCombo("DBLookupComboboxEh5", DM->ADOQ_faculty, "id_faculty", "Faculty", 12, this);
    DBLookupComboboxEh6 =
        namedLookupCombo("DBLookupComboboxEh6", DM->ADOQ_discipline, "id_discipline", "discipline", 12, this);
    DBLookupComboboxEh8 =
        namedLookupCombo("DBLookupComboboxEh8", DM->ADOQ_examination, "id_examination", "examination", 12, this);
    DBLookupComboboxEh7 = namedLookupCombo("DBLookupComboboxEh7", DM->ADOQ_group, "id_group", "p20", 12, this);
    chain->addWidget(captionLabel(QStringLiteral("Кафедра:"), this), 0, 0);
    chain->addWidget(DBLookupComboboxEh1, 0, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Учебный год:"), this), 1, 0);
    chain->addWidget(DBLookupComboboxEh2, 1, 1);
    chain->addWidget(captionLabel(QStringLiteral("Полугодие:"), this), 1, 2);
    chain->addWidget(DBLookupComboboxEh3, 1, 3);
    chain->addWidget(captionLabel(QStringLiteral("Семестр:"), this), 1, 4);
    chain->addWidget(DBLookupComboboxEh4, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Структурное подразделение:"), this), 2, 0);
    chain->addWidget(DBLookupComboboxEh5, 2, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Дисциплина:"), this), 3, 0);
    chain->addWidget(DBLookupComboboxEh6, 3, 1, 1, 5);
    chain->addWidget(captionLabel(QStringLiteral("Форма контроля:"), this), 4, 0);
    chain->addWidget(DBLookupComboboxEh8, 4, 1, 1, 3);
    chain->addWidget(captionLabel(QStringLiteral("Список групп:"), this), 4, 4);
    chain->addWidget(DBLookupComboboxEh7, 4, 5);
    // Only the combo columns 1, 3 and 5 stretch; the caption columns keep their natural width.
    chain->setColumnStretch(1, 2);
    chain->setColumnStretch(3, 2);
    chain->setColumnStretch(5, 2);
    top->addLayout(chain, 1);

    // Filling period, students and the picture on the right.
    auto* info = new QGridLayout;
    info->setVerticalSpacing(4);
    auto* period = new QGroupBox(QStringLiteral("График заполнения:"), this);
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->setContentsMargins(6, 2, 6, 4);
    // Both labels start empty and get the start and end of the filling period once a half-year is
    // picked.
    RzLabel35 = valueLabel("RzLabel35", QString(), 40, period);
    RzLabel36 = valueLabel("RzLabel36", QString(), 40, period);
    RzLabel35->setMinimumWidth(72);
    RzLabel36->setMinimumWidth(72);
    periodLayout->addWidget(new QLabel(QStringLiteral("С:"), period));
    periodLayout->addWidget(RzLabel35);
    periodLayout->addWidget(new QLabel(QStringLiteral("До:"), period));
    periodLayout->addWidget(RzLabel36);
    periodLayout->addStretch();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    picture->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The letters are placeholders until a group is picked. Row one shows the current students
    // from the group list; row two shows the planned ones.
    RzLabel24 = valueLabel("RzLabel24", QStringLiteral("Б"), 40, this);
    RzLabel25 = valueLabel("RzLabel25", QStringLiteral("К"), 40, this);
    RzLabel26 = valueLabel("RzLabel26", QStringLiteral("В"), 40, this);
    RzLabel30 = valueLabel("RzLabel30", QStringLiteral("Б"), 40, this);
    RzLabel31 = valueLabel("RzLabel31", QStringLiteral("К"), 40, this);
    RzLabel32 = valueLabel("RzLabel32", QStringLiteral("В"), 40, this);
    const QStringList studentHeadings = {QStringLiteral("Бюджетников"), QStringLiteral("Контрактников"),
                                         QStringLiteral("Всего")};
    info->addWidget(period, 0, 0);
    info->addWidget(picture, 0, 1);
    info->addWidget(
        valueBox(QStringLiteral("Действующих студентов:"), studentHeadings, {RzLabel24, RzLabel25, RzLabel26}, this), 1,
        0, 1, 2);
    info->addWidget(
        valueBox(QStringLiteral("Плановых студентов:"), studentHeadings, {RzLabel30, RzLabel31, RzLabel32}, this), 2, 0,
        1, 2);
    info->setRowStretch(3, 1);
    top->addLayout(info);

    // Curriculum hours under the combos, then the commands.
    RzLabel14 = valueLabel("RzLabel14", QStringLiteral("0"), 40, this);
    RzLabel20 = valueLabel("RzLabel20", QStringLiteral("0"), 40, this);
    RzLabel16 = valueLabel("RzLabel16", QStringLiteral("0"), 40, this);
    RzLabel17 = valueLabel("RzLabel17", QStringLiteral("0"), 40, this);
    RzLabel18 = valueLabel("RzLabel18", QStringLiteral("0"), 40, this);
    auto* hours = valueBox(QStringLiteral("Часы по учебному плану:"),
                           {QStringLiteral("Лекц."), QStringLiteral("Лб."), QStringLiteral("Практ."),
                            QStringLiteral("СРС"), QStringLiteral("Всего")},
                           {RzLabel14, RzLabel20, RzLabel16, RzLabel17, RzLabel18}, this);

    RzBitBtn2 = commandButton("RzBitBtn2", QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder, this);
    RzBitBtn7 = commandButton("RzBitBtn7", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton, this);
    RzBitBtn4 = commandButton("RzBitBtn4", QStringLiteral("Обновить"), QStyle::SP_BrowserReload, this);
    RzBitBtn6 = commandButton("RzBitBtn6", QStringLiteral("Добавить группу"), QStyle::SP_FileDialogListView, this);
    auto* commands = new QHBoxLayout;
    commands->addWidget(hours);
    commands->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn2, RzBitBtn7, RzBitBtn4, RzBitBtn6})
        buttons->addWidget(b);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch();
    buttonColumn->addLayout(buttons);
    commands->addLayout(buttonColumn);
    commands->addStretch();

    // The grid is built here because the main layout below adds DBGridEh1 and TeacherTotal, which
    // buildGrid creates.
    buildGrid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(commands);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(TeacherTotal);

    // The chain in its order; the keys the data module's load-row handlers need are pushed to it
    // before any handler runs.
    for (LookupCombo* combo : {DBLookupComboboxEh1, DBLookupComboboxEh2, DBLookupComboboxEh7})
        connect(combo, &LookupCombo::keyValueChanged, this, &TForm1::pushLoadKeys);
    // The order of adding defines what allSetThrough and clearFrom treat as earlier or later. The
    // form of control (Eh8) is added before the group (Eh7), which matches the on-screen order and
    // not the order of the names.
    m_chain.add(DBLookupComboboxEh1, this, &TForm1::DBLookupComboboxEh1Change);
    m_chain.add(DBLookupComboboxEh2, this, &TForm1::DBLookupComboboxEh2Change);
    m_chain.add(DBLookupComboboxEh3, this, &TForm1::DBLookupComboboxEh3Change);
    m_chain.add(DBLookupComboboxEh4, this, &TForm1::DBLookupComboboxEh4Change);
    m_chain.add(DBLookupComboboxEh5, this, &TForm1::DBLookupComboboxEh5Change);
    m_chain.add(DBLookupComboboxEh6, this, &TForm1::DBLookupComboboxEh6Change);
    m_chain.add(DBLookupComboboxEh8, this, &TForm1::DBLookupComboboxEh8Change);
    m_chain.add(DBLookupComboboxEh7, this, &TForm1::DBLookupComboboxEh7Change);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm1::RzBitBtn2Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TForm1::RzBitBtn7Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TForm1::RzBitBtn4Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TForm1::RzBitBtn6Click);
}

// The grid shows whatever DM->ADOQ_PLAM holds, so closing that query anywhere in the chain empties
// the grid.
void TForm1::buildGrid()
{
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Binding to ADOQ_PLAM means edits in the grid are edits to that query's current row; posting
    // and removing go through the same query.
    DBGridEh1->setQuery(DM->ADOQ_PLAM);
    DBGridEh1->setRowHeight(22);

    // The name column keeps its width; the others share the rest of the grid's width.
    DBGridEh1->addColumn(QStringLiteral("tfio"), QStringLiteral("ФИО"))
        .setWidth(245)
        .setFitted(false)
        .setFooter(GridColumn::Footer::Text, QStringLiteral("Всего:  "))
        .setFooterAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Field names are ASCII and go through fromLatin1; the Cyrillic titles are UTF-8 literals and
    // need fromUtf8.
    for (const HourColumn& hour : kHourColumns) {
        GridColumn& column = DBGridEh1->addColumn(QString::fromLatin1(hour.field), QString::fromUtf8(hour.title))
                                 .setWidth(22)
                                 .setVerticalTitle()
                                 .setAlignment(Qt::AlignCenter);
        if (hour.sum)
            column.setFooter(GridColumn::Footer::Sum).setFooterAlignment(Qt::AlignCenter);
    }
    // The total column cannot be edited, but its footer still sums it with the hour columns.
    DBGridEh1->addColumn(QStringLiteral("vsegoChasov"), QStringLiteral(" Всего часов"))
        .setWidth(40)
        .setVerticalTitle()
        .setBold()
        .setBackground(QColor(0xc6, 0xef, 0xc6))
        .setAlignment(Qt::AlignCenter)
        .setReadOnly()
        .setFooter(GridColumn::Footer::Sum)
        .setFooterAlignment(Qt::AlignCenter);
    // The statement-sheet field is edited as a check box, not as text.
    DBGridEh1->addColumn(QStringLiteral("Vedomost"), QStringLiteral(" Ведомость"))
        .setWidth(24)
        .setVerticalTitle()
        .setCheckBox();
    DBGridEh1->addColumn(QStringLiteral("TypeChasov"), QStringLiteral("Тип часов")).setWidth(100);
    DBGridEh1->addColumn(QStringLiteral("plan_fakt_st"), QStringLiteral("План / факт"))
        .setWidth(34)
        .setVerticalTitle()
        .setReadOnly()
        .setAlignment(Qt::AlignCenter);
    DBGridEh1->addColumn(QStringLiteral("id_ebe_var"), QStringLiteral("Шкала оценок"))
        .setWidth(30)
        .setVerticalTitle()
        .setAlignment(Qt::AlignCenter);
    // The button column has no field. Its clicks arrive as buttonClicked and end in
    // DBGridEh1DeleteButtonClick.
    DBGridEh1->addButtonColumn(QStringLiteral("Удалить запись"))
        .setWidth(30)
        .setVerticalTitle()
        .setButton(QString(), style()->standardIcon(QStyle::SP_DialogDiscardButton));

    // Hours such as 12.5 in a column 22 pixels wide: a condensed face where the system has one.
    QFont cellFont = DBGridEh1->view()->font();
    cellFont.setStretch(QFont::SemiCondensed);
    DBGridEh1->view()->setFont(cellFont);
    QFont footerFont = cellFont;
    footerFont.setBold(true);
    DBGridEh1->setFooterFont(footerFont);

    // The hook's return value is editingGridKeyDown's result for DM->ADOQ_PLAM.
    DBGridEh1->setKeyDownHook([this](QKeyEvent* event) { return DBGridEh1KeyDown(event); });
    connect(DBGridEh1, &DataGrid::cellClicked, this, [this] { DBGridEh1CellClick(); });
    connect(DBGridEh1, &DataGrid::buttonClicked, this, [this] { DBGridEh1DeleteButtonClick(); });

    // The stream pop-up menu of the "Лекционные" column.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N2 = PopupMenu1->addAction(QStringLiteral("Добавить группы/у в поток"));
    N2->setObjectName(QStringLiteral("N2"));
    N1 = PopupMenu1->addAction(QStringLiteral("Изменить часы лекций потока"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    // The stream commands on the lectures column; elsewhere the grid's own menu (export).
    DBGridEh1->setContextMenuHook([this](const QPoint& position) { return showStreamMenu(position); });

    // The current row's teacher's hours of the year: read again when the row's teacher changes
    // and when rows are saved, deleted or read anew.
    TeacherTotal = new TeacherTotalLabel(
        [this] {
            Query* rows = DM->ADOQ_PLAM;
            if (!rows->isOpen() || rows->isEmpty())
                return TeacherTotalLabel::Subject();
            return TeacherTotalLabel::Subject{DBLookupComboboxEh2->keyValue(),
                                              rows->fieldByName(QStringLiteral("id_teacher")).value(),
                                              rows->fieldByName(QStringLiteral("tfio")).asDisplayText()};
        },
        [](qint64 year, qint64 teacher) { return DM->teacherYearTotal(year, teacher); }, this);
    // The label re-reads its total when the current row's id_teacher changes, and after saves on
    // the same query.
    TeacherTotal->followCurrentRow(DM->ADOQ_PLAM, QStringLiteral("id_teacher"));
    TeacherTotal->followSaves(DM->ADOQ_PLAM);
}

// Returns -1 when no column shows the field. In showStreamMenu that never matches a valid column,
// so no stream menu would appear.
int TForm1::columnOfField(const QString& fieldName) const
{
    const GridColumn* column = FindColumnByFieldName(DBGridEh1, fieldName);
    return column ? column->index() : -1;
}

// Returning true tells the grid that the event was handled; returning false lets the grid show its
// own menu.
bool TForm1::showStreamMenu(const QPoint& position)
{
    QTableView* view = DBGridEh1->view();
    const QModelIndex index = view->indexAt(position);
    if (!index.isValid() || index.column() != columnOfField(QStringLiteral("n_lk")))
        return false;
    // The menu works on the row under the pointer: make it current first (as any move, this
    // posts the row left; a refused post keeps the cursor where it was).
    view->setCurrentIndex(index);
    // When the post of the row being left is refused, the current row stays put. The menu is then
    // not shown, but true is still returned, so the grid's own menu does not open either.
    if (view->currentIndex().row() == index.row())
        PopupMenu1->popup(view->viewport()->mapToGlobal(position));
    return true;
}

// --- Window events ---------------------------------------------------------------------------

void TForm1::FormCreate()
{
    // The column settings come from DM->ADOQ_plam_elements_full and are applied once, when the
    // window is created.
    applyColumnSettings(DBGridEh1, DM->ADOQ_plam_elements_full);
}

// The department is preset only when the list holds exactly one department; with more, the user
// picks one. Year and half-year are preset from the current academic values in userContext.
void TForm1::FormShow()
{
    if (DM->ADOQ_Kafedra->isOpen() && DM->ADOQ_Kafedra->rowCount() == 1)
        DBLookupComboboxEh1->setKeyValue(
            DM->ADOQ_Kafedra->value(0, DM->ADOQ_Kafedra->fieldIndex(QStringLiteral("id_kafedra"))));
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
    DBLookupComboboxEh3->setKeyValue(userContext().V_GetCurrentAcademicIdWS);
    RzLabel35->setText(QString());
    RzLabel36->setText(QString());
}

// Returning false keeps the window open; this happens when the open cell editor cannot be closed.
// Otherwise a modified row in edit is posted before the window closes.
bool TForm1::FormCloseQuery()
{
    if (!finishCellEditing())
        return false;
    Query* rows = DM->ADOQ_PLAM;
    if (rows->isEditing() && rows->isModified())
        rows->post();
    return true;
}

// The department, year and half-year lists stay open; only the lists from semester down, and the
// rows, are closed.
void TForm1::FormClose()
{
    // Nothing of this window's selection outlives it: the next window starts from closed lists.
    DM->ADOQ_PLAM->close();
    DM->ADOQ_group->close();
    DM->ADOQ_examination->close();
    DM->ADOQ_discipline->close();
    DM->ADOQ_faculty->close();
    DM->ADOQ_semestr->close();
    if (Form1 == this)
        Form1 = nullptr;
}

// --- Selection chain -------------------------------------------------------------------------

void TForm1::pushLoadKeys()
{
    // The keys go in the order department, year, group, and are read from the combos at the moment
    // of the change.
    DM->loadKeys = {DBLookupComboboxEh1->keyValue(), DBLookupComboboxEh2->keyValue(), DBLookupComboboxEh7->keyValue()};
}

// For a discipline that has credits, the field's SQL text is returned as sqlValueOf renders it.
QString TForm1::krdtText() const
{
    // A discipline without credits passes NULL: the bare "@Krdt =" would not parse.
    return sqlValueOf(DM->ADOQ_discipline->fieldByName(QStringLiteral("Krdt")));
}

// Used to show "0" in all five labels after any chain change above the group.
void TForm1::setCurriculumHourLabels(const QString& text)
{
    for (QLabel* label : {RzLabel14, RzLabel20, RzLabel16, RzLabel17, RzLabel18})
        label->setText(text);
}

// The values are read from the first row of the group list, whichever group is chosen. With no
// rows, every label is left blank, not "0". By the box headings, p51, p52, p53, srs and p54 fill
// lectures, laboratory, practical, independent work and total.
void TForm1::fillCurriculumHourLabels()
{
    Query* groups = DM->ADOQ_group;
    const auto first = [groups](const char* name) {
        return groups->rowCount() > 0
                   ? Field::displayText(groups->value(0, groups->fieldIndex(QString::fromLatin1(name))))
                   : QString();
    };
    RzLabel14->setText(first("p51"));
    RzLabel20->setText(first("p52"));
    RzLabel16->setText(first("p53"));
    RzLabel17->setText(first("srs"));
    RzLabel18->setText(first("p54"));
}

// An unchosen department only returns; a chosen one reloads the teacher list for that department
// before clearing the links below.
void TForm1::DBLookupComboboxEh1Change()
{
    if (!DBLookupComboboxEh1->isChosen())
        return;
    DM->ADOQ_t_fio->reopen(QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, ") +
                           SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(")"));
    clearFromHalfYear();
}

// A new year only clears the links below it; no list is reloaded here.
void TForm1::DBLookupComboboxEh2Change()
{
    clearFromHalfYear();
}

// The half-year combo loses its choice but keeps its list, while the semester, structural-unit,
// discipline and group lists are closed, so nothing below can be picked until a half-year is
// picked again.
void TForm1::clearFromHalfYear()
{
    // What a new department or year leaves: nothing chosen below it (the form of control and
    // its list are left alone).
    SelectionChain::clear({DBLookupComboboxEh3});
    SelectionChain::clearAndCloseList(
        {DBLookupComboboxEh4, DBLookupComboboxEh5, DBLookupComboboxEh6, DBLookupComboboxEh7});
    DM->ADOQ_PLAM->close();
}

// Needs the department and half-year chosen. The year key is read as well and is spliced in as it
// stands. Both dates come back as text through CONVERT style 104.
void TForm1::DBLookupComboboxEh3Change()
{
    if (!SelectionChain::allSet({DBLookupComboboxEh1, DBLookupComboboxEh3}))
        return;
    const QString year = SelectionChain::key(DBLookupComboboxEh2);
    const QString halfYear = SelectionChain::key(DBLookupComboboxEh3);
    const QString department = SelectionChain::key(DBLookupComboboxEh1);

    Query* period = DM->ADOQ_grafic;
    period->reopen(QStringLiteral("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, "
                                  "104) as endDate  FROM V_plamPermiss  WHERE id_a_year = ") +
                   year + QStringLiteral(" and id_ws = ") + halfYear + QStringLiteral(" and id_kafedra= ") +
                   department);
    RzLabel35->setText(period->fieldByName(QStringLiteral("begDate")).asString());
    RzLabel36->setText(period->fieldByName(QStringLiteral("endDate")).asString());
    // The period check is given the two label texts just set, not the query fields.
    showFillingPeriod(RzLabel35->text(), RzLabel36->text());

    // Only semesters that have curriculum lines for that year, department and half-year with
    // isSelect = 0 are offered, each once thanks to the GROUP BY.
    m_chain.reload(
        DBLookupComboboxEh4,
        QStringLiteral("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN dbo.semester ON "
                       "dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE dbo.educ_sh.id_a_year =") +
            year + QStringLiteral(" AND dbo.educ_sh.id_kafedra =") + department +
            QStringLiteral(" AND dbo.semester.id_w_s =") + halfYear + QStringLiteral(" AND dbo.educ_sh.isSelect = 0 ") +
            QStringLiteral("GROUP BY dbo.semester.id_semester, dbo.semester.p43, dbo.semester.id_w_s"));

    // The structural unit loses its choice and keeps its list, which the next semester pick
    // reloads; the discipline and group lists are closed.
    SelectionChain::clear({DBLookupComboboxEh5});
    SelectionChain::clearAndCloseList({DBLookupComboboxEh6, DBLookupComboboxEh7});
    DM->ADOQ_PLAM->close();
}

// Acts only once every link up to the semester is chosen. The year, half-year and department keys
// are narrowed to int for LoadPlamPermissSecurity, which runs before the structural-unit list is
// reloaded.
void TForm1::DBLookupComboboxEh4Change()
{
    if (!m_chain.allSetThrough(DBLookupComboboxEh4))
        return;
    m_chain.clearFrom(DBLookupComboboxEh6);
    DM->ADOQ_PLAM->close();
    setCurriculumHourLabels(QStringLiteral("0"));

    LoadPlamPermissSecurity(int(keyAsInteger(DBLookupComboboxEh2->keyValue())),
                            int(keyAsInteger(DBLookupComboboxEh3->keyValue())),
                            int(keyAsInteger(DBLookupComboboxEh1->keyValue())));

    m_chain.reload(DBLookupComboboxEh5,
                   QStringLiteral("exec SP_plam_faculty @id_a_year =") + SelectionChain::key(DBLookupComboboxEh2) +
                       QStringLiteral(", @id_w_s =") + SelectionChain::key(DBLookupComboboxEh3) +
                       QStringLiteral(",\t@id_semester =") + SelectionChain::key(DBLookupComboboxEh4) +
                       QStringLiteral(", @id_kafedra =") + SelectionChain::key(DBLookupComboboxEh1));

    SelectionChain::clear({DBLookupComboboxEh6});
    SelectionChain::clearAndCloseList({DBLookupComboboxEh7});
    DM->ADOQ_PLAM->close();
}

// Acts only with every link up to the structural unit chosen. It empties the links from the
// discipline on, then reloads the discipline list for year, semester, unit and department.
void TForm1::DBLookupComboboxEh5Change()
{
    if (!m_chain.allSetThrough(DBLookupComboboxEh5))
        return;
    m_chain.clearFrom(DBLookupComboboxEh6);
    DM->ADOQ_PLAM->close();
    setCurriculumHourLabels(QStringLiteral("0"));

    m_chain.reload(DBLookupComboboxEh6,
                   QStringLiteral("exec SP_plam_discipline @id_a_year = ") + SelectionChain::key(DBLookupComboboxEh2) +
                       QStringLiteral(", @id_semester = ") + SelectionChain::key(DBLookupComboboxEh4) +
                       QStringLiteral(", @id_faculty =") + SelectionChain::key(DBLookupComboboxEh5) +
                       QStringLiteral(", @id_kafedra =") + SelectionChain::key(DBLookupComboboxEh1));
}

// Here the credits pass through asInteger and Sql::id; the group list and the delete check take
// the credits through krdtText instead.
void TForm1::DBLookupComboboxEh6Change()
{
    if (!m_chain.allSetThrough(DBLookupComboboxEh6))
        return;
    m_chain.clearFrom(DBLookupComboboxEh8);
    DM->ADOQ_PLAM->close();
    setCurriculumHourLabels(QStringLiteral("0"));

    const qint64 credits = DM->ADOQ_discipline->fieldByName(QStringLiteral("Krdt")).asInteger();
    m_chain.reload(DBLookupComboboxEh8,
                   QStringLiteral("exec SP_plam_examination  @id_a_year =  ") +
                       SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(", @id_semester = ") +
                       SelectionChain::key(DBLookupComboboxEh4) + QStringLiteral(", @id_faculty = ") +
                       SelectionChain::key(DBLookupComboboxEh5) + QStringLiteral(", @id_kafedra = ") +
                       SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(", @id_discipline = ") +
                       SelectionChain::key(DBLookupComboboxEh6) + QStringLiteral(", @Krdt = ") + Sql::id(credits) +
                       QStringLiteral(", @isSelect=0"));
}

// The group list is reopened directly and not through m_chain.reload. The curriculum hours are
// then taken from its first row before the group combo is offered its pick.
void TForm1::DBLookupComboboxEh8Change()
{
    if (!m_chain.allSetThrough(DBLookupComboboxEh8))
        return;
    m_chain.clearFrom(DBLookupComboboxEh7);
    DM->ADOQ_PLAM->close();
    setCurriculumHourLabels(QStringLiteral("0"));

    DM->ADOQ_group->reopen(QStringLiteral("exec SP_plam_group  @id_a_year =") +
                           SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(", @id_semester =") +
                           SelectionChain::key(DBLookupComboboxEh4) + QStringLiteral(", @id_faculty =") +
                           SelectionChain::key(DBLookupComboboxEh5) + QStringLiteral(", @id_kafedra =") +
                           SelectionChain::key(DBLookupComboboxEh1) + QStringLiteral(", @id_discipline =") +
                           SelectionChain::key(DBLookupComboboxEh6) + QStringLiteral(", @Krdt =") + krdtText() +
                           QStringLiteral(", @id_examination =") + SelectionChain::key(DBLookupComboboxEh8));
    fillCurriculumHourLabels();
    singleEntryPick(DBLookupComboboxEh7);
}

// The rows are closed first, so the grid stays empty while the student figures are read. Current
// students come from the group list's current row. Planned students come from PLAM_gr_kolst for
// the chosen year and group, where the total is summed in SQL; for example 20 budget and 5
// contract students give 25.
void TForm1::DBLookupComboboxEh7Change()
{
    if (!DBLookupComboboxEh7->isChosen())
        return;
    DM->ADOQ_PLAM->close();

    Query* groups = DM->ADOQ_group;
    RzLabel24->setText(groups->fieldByName(QStringLiteral("b_st")).asDisplayText());
    RzLabel25->setText(groups->fieldByName(QStringLiteral("k_st")).asDisplayText());
    RzLabel26->setText(groups->fieldByName(QStringLiteral("all_st")).asDisplayText());

    const QString group = SelectionChain::key(DBLookupComboboxEh7);
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(QStringLiteral("SELECT dbo.PLAM_gr_kolst.kol_b , dbo.PLAM_gr_kolst.kol_k, "
                                "(dbo.PLAM_gr_kolst.kol_b+dbo.PLAM_gr_kolst.kol_k) As kol_vsego_plan, "
                                "dbo.PLAM_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.PLAM_gr_kolst INNER JOIN   "
                                "dbo.g_r_y  ON dbo.PLAM_gr_kolst.id_rate = dbo.g_r_y.id_rate AND "
                                "dbo.PLAM_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =") +
                 SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(" AND  dbo.PLAM_gr_kolst.id_group =") +
                 group);
    RzLabel30->setText(exec->fieldByName(QStringLiteral("kol_b")).asDisplayText());
    RzLabel31->setText(exec->fieldByName(QStringLiteral("kol_k")).asDisplayText());
    RzLabel32->setText(exec->fieldByName(QStringLiteral("kol_vsego_plan")).asDisplayText());

    // The rows are chosen by the curriculum line of the group list's current row together with the
    // group key; RzBitBtn4Click re-reads with the same statement.
    DM->ADOQ_PLAM->reopen(QStringLiteral("Select * From plam Where id_educ_sh=") + chosenGroupEducSh() +
                          QStringLiteral(" AND id_group =") + group);
}

// --- Grid ------------------------------------------------------------------------------------

void TForm1::DBGridEh1CellClick()
{
    // A row is made read-only only when the permission flag is 0 and the clicked row is a plan row
    // (plan_fakt 0). For example, a fact row with plan_fakt 1 stays editable with the flag at 0.
    // The rule is re-evaluated on every cell click.
    Query* rows = DM->ADOQ_PLAM;
    const bool planRow = rows->fieldByName(QStringLiteral("plan_fakt")).asInteger() == 0;
    DBGridEh1->setReadOnly(userContext().plamPermiss_security == 0 && planRow);
}

bool TForm1::DBGridEh1KeyDown(QKeyEvent* event)
{
    return editingGridKeyDown(event, DM->ADOQ_PLAM);
}

// A row without a teacher needs no server check. A row without hours goes without asking; a row
// with hours asks first. A row with a teacher is checked with SP_plam_check for the chosen chain
// and teacher, and a kol of 1 or more refuses the delete. With kol 0 the user confirms, then the
// row is removed.
void TForm1::DBGridEh1DeleteButtonClick()
{
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isOpen() || rows->isEmpty())
        return;
    if (rows->fieldByName(QStringLiteral("id_teacher")).isNull()) {
        // A blank row added by mistake goes at once; a row holding hours is not lost unasked.
        if (!holdsHours(*rows)) {
            rows->remove();
            return;
        }
        if (Messages::confirmDeleteRecord(rowText(QStringLiteral("tfio"))) != Messages::Ok)
            return;
        rows->remove();
        Messages::information(QStringLiteral("Удалено"));
        return;
    }
    Query* exec = DM->ADOQ_Exec;
    exec->reopen(QStringLiteral("exec SP_plam_check   @id_a_year=") + SelectionChain::key(DBLookupComboboxEh2) +
                 QStringLiteral(" ,@id_semester =") + SelectionChain::key(DBLookupComboboxEh4) +
                 QStringLiteral(" ,@id_group = ") + SelectionChain::key(DBLookupComboboxEh7) +
                 QStringLiteral(" ,@id_examination = ") + SelectionChain::key(DBLookupComboboxEh8) +
                 QStringLiteral(" ,@id_discipline  = ") + SelectionChain::key(DBLookupComboboxEh6) +
                 QStringLiteral(" ,@kredits = ") + krdtText() + QStringLiteral(" ,@id_teacher = ") +
                 rowSqlValue(QStringLiteral("id_teacher")) + QStringLiteral(" ,@isSelect =0"));
    if (exec->fieldByName(QStringLiteral("kol")).asInteger() >= 1) {
        Messages::refuse(QStringLiteral("Нельзя удалять запись, выставлены оценки студентам "));
        return;
    }
    if (Messages::confirmDeleteRecord(rowText(QStringLiteral("tfio"))) != Messages::Ok)
        return;
    rows->remove();
    Messages::information(QStringLiteral("Удалено"));
}

// A view that is not a GridView counts as finished. Otherwise the result of closeOpenEditor(true)
// decides, and the callers stop when it is false. RzBitBtn4Click passes false instead and ignores
// the result.
bool TForm1::finishCellEditing()
{
    auto* view = qobject_cast<GridView*>(DBGridEh1->view());
    return !view || view->closeOpenEditor(true);
}

// --- Commands --------------------------------------------------------------------------------

void TForm1::RzBitBtn2Click()
{
    // Insertion is offered only when rows are already open and not empty, so the grid never starts
    // the first row of a group.
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isOpen() || rows->isEmpty())
        return;
    if (!finishCellEditing())
        return;
    rows->insert();
    DBGridEh1->setFocus();
}

// With nothing in edit or nothing modified, the handler returns with no message; "Сохранено"
// appears only after a post.
void TForm1::RzBitBtn7Click()
{
    if (!finishCellEditing())
        return;
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isEditing() || !rows->isModified())
        return;
    rows->post();
    Messages::information(QStringLiteral("Сохранено"));
}

// The open editor is closed with false and its result ignored, then the rows are re-read with the
// same statement as the group pick. A closed query is left closed.
void TForm1::RzBitBtn4Click()
{
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isOpen())
        return;
    if (auto* view = qobject_cast<GridView*>(DBGridEh1->view()))
        view->closeOpenEditor(false);
    rows->reopen(QStringLiteral("Select * From plam Where id_educ_sh=") + chosenGroupEducSh() +
                 QStringLiteral(" AND id_group =") + SelectionChain::key(DBLookupComboboxEh7));
}

// The two checks give different messages: a closed query means the chain is not complete, and an
// empty one means there is no row to copy. The teacher total is refreshed after the dialog
// whatever its outcome.
void TForm1::RzBitBtn6Click()
{
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isOpen()) {
        Messages::information(QStringLiteral("Выберите все позиции"));
        return;
    }
    if (rows->isEmpty()) {
        Messages::information(QStringLiteral("Нет записи для добавления"));
        return;
    }
    if (!finishCellEditing() || refusedAfterFillingPeriod())
        return;
    TForm9 dialog(this);
    dialog.exec();
    TeacherTotal->refresh();
}

// Unlike RzBitBtn6Click, missing rows give no message here. The period check is asked to look at
// the teacher's whole line.
bool TForm1::readyForRowsDialog()
{
    Query* rows = DM->ADOQ_PLAM;
    if (!rows->isOpen() || rows->isEmpty())
        return false;
    return finishCellEditing() && !refusedAfterFillingPeriod(true);
}

// For example, with the flag at 0 and a fact row (plan_fakt 1) whose teacher has 2 plan rows in
// that curriculum line, the count gives n = 2 and the dialog is refused. Without teachersLine, or
// for a row without a teacher, only the current row's plan_fakt decides.
bool TForm1::refusedAfterFillingPeriod(bool teachersLine)
{
    // The dialogs write plan rows like the grid does: after the filling period a plan row is
    // read-only, so they are refused for it. Fact rows stay open.
    if (userContext().plamPermiss_security != 0)
        return false;
    Query* rows = DM->ADOQ_PLAM;
    bool planRow = rows->fieldByName(QStringLiteral("plan_fakt")).asInteger() == 0;
    if (!planRow && teachersLine && !rows->fieldByName(QStringLiteral("id_teacher")).isNull()) {
        // The stream commands reach every row of the teacher in the line (the lecture hours are
        // set on all of them; a new group copies one of them), plan rows included.
        Query* exec = DM->ADOQ_Exec;
        exec->reopen(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM WHERE plan_fakt = 0 AND id_educ_sh = ") +
                     sqlValueOf(rows->fieldByName(QStringLiteral("id_educ_sh"))) +
                     QStringLiteral(" AND id_teacher = ") +
                     sqlValueOf(rows->fieldByName(QStringLiteral("id_teacher"))));
        planRow = exec->fieldByName(QStringLiteral("n")).asInteger() > 0;
    }
    if (!planRow)
        return false;
    Messages::show(QStringLiteral("Время составления расчета нагрузки окончено по графику"),
                   QStringLiteral("Внимание!!!"), Messages::Icon::None, Messages::Ok);
    return true;
}

// The teacher total is refreshed afterwards because the dialog may have added rows for the
// teacher.
void TForm1::N2Click()
{
    if (!readyForRowsDialog())
        return;
    TForm5 dialog(this);
    dialog.exec();
    TeacherTotal->refresh();
}

// No total refresh follows this dialog, unlike the add-groups dialog.
void TForm1::N1Click()
{
    // Without load rows there is no stream to change.
    if (!readyForRowsDialog())
        return;
    TForm6 dialog(this);
    dialog.exec();
}

// --- Values for the dialogs --------------------------------------------------------------------

QString TForm1::rowText(const QString& fieldName) const
{
    // Reads the current row of the load rows as display text; the dialogs and the delete
    // confirmation use it.
    return DM->ADOQ_PLAM->fieldByName(fieldName).asDisplayText();
}

QString TForm1::rowSqlValue(const QString& fieldName) const
{
    // Gives the current row's field as SQL text, ready to splice into a statement.
    return sqlValueOf(DM->ADOQ_PLAM->fieldByName(fieldName));
}

QString TForm1::chosenGroupEducSh() const
{
    // The curriculum line is taken from the group list's current row, not from the load rows.
    return sqlValueOf(DM->ADOQ_group->fieldByName(QStringLiteral("id_educ_sh")));
}
