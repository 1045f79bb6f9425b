/*
 * Lets the user pick a year, a department and one of that department's teachers, then opens report
 * 1 for that teacher. A year change clears the department and closes the teacher list. A
 * department change, once both combos hold keys, reopens the teacher query through a stored
 * procedure. The button checks that the list is open and not empty. It then either opens the
 * address from ReportAddress::lookup(1) with the ids appended, or builds the report locally and
 * shows it.
 */
#include "reports/teacher_plan_window.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "reports/report_address.h"
#include "reports/report_builders.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TForm20::TForm20(QWidget* parent) : ModalDialog(QStringLiteral("Form20"), QString(), parent)
{
    // The teacher query carries only the id and a 30-character name. The grid shows the name, and
    // the button reads both.
    ADOQ_teacher_RS = new Query(DM->ADOCon, QStringLiteral("ADOQ_teacher_RS"), this);
    ADOQ_teacher_RS->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_teacher_RS->addField(QStringLiteral("t_fio"), FieldType::WideString, 30);

    auto* layout = new QVBoxLayout(this);
    auto* combos = new QGridLayout;
    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 30, this);
    DBLookupComboboxEh4 = namedLookupCombo("DBLookupComboboxEh4", DM->ADOQ_Kafedra, "id_kafedra", "f1", 30, this);
    combos->addWidget(new QLabel(QStringLiteral("Учебный год:"), this), 0, 0, Qt::AlignRight);
    combos->addWidget(DBLookupComboboxEh2, 0, 1);
    combos->addWidget(new QLabel(QStringLiteral("Кафедра:"), this), 1, 0, Qt::AlignRight);
    combos->addWidget(DBLookupComboboxEh4, 1, 1);
    combos->setColumnStretch(1, 1);
    layout->addLayout(combos);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setQuery(ADOQ_teacher_RS);
    // The footer counts the listed teachers.
    DBGridEh1->addColumn(QStringLiteral("t_fio"), QStringLiteral("Ф.И.О. преподавателя"))
        .setWidth(450)
        .setFooter(GridColumn::Footer::Count)
        .setFooterAlignment(Qt::AlignCenter);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(DBGridEh1, 1);

    RzBitBtn5 = new QPushButton(QStringLiteral("Просмотр нагрузки"), this);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    RzBitBtn5->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn5);
    layout->addLayout(buttons);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TForm20::RzBitBtn5Click);

    m_chain.add(DBLookupComboboxEh2, this, &TForm20::DBLookupComboboxEh2Change);
    m_chain.add(DBLookupComboboxEh4, this, &TForm20::DBLookupComboboxEh4Change);
    resize(560, 520);
}

void TForm20::FormShow()
{
    // Presets the year combo to the current academic year from the user context.
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
}

void TForm20::DBLookupComboboxEh2Change()
{
    // A new year invalidates the department and the teacher list. With the query closed, the
    // button answers "Выберите все позиции" until a department is chosen again.
    DBLookupComboboxEh4->clearKey();
    ADOQ_teacher_RS->close();
    singleEntryPick(DBLookupComboboxEh4);
}

void TForm20::DBLookupComboboxEh4Change()
{
    // Does nothing until both combos hold a key.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh4}))
        return;
    // The keys are spliced into the exec text, giving for example "exec SP_PLAM_teacher_select
    // @id_a_year =5, @id_kafedra =12".
    ADOQ_teacher_RS->reopen(QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =") +
                            SelectionChain::key(DBLookupComboboxEh2) + QStringLiteral(", @id_kafedra =") +
                            SelectionChain::key(DBLookupComboboxEh4));
    // Moves focus to the grid so the keyboard can pick a teacher right away.
    DBGridEh1->view()->setFocus();
}

void TForm20::RzBitBtn5Click()
{
    // Without a department the click is ignored silently.
    if (!DBLookupComboboxEh4->isChosen())
        return;
    if (!ADOQ_teacher_RS->isOpen()) {
        Messages::information(QStringLiteral("Выберите все позиции"));
        return;
    }
    if (ADOQ_teacher_RS->isEmpty()) {
        Messages::information(QStringLiteral("Нет записи"));
        return;
    }
    ReportChoice choice;
    choice.year = int(keyAsInteger(DBLookupComboboxEh2->keyValue()));
    choice.department = int(keyAsInteger(DBLookupComboboxEh4->keyValue()));
    // The teacher comes from the current record of the teacher query.
    choice.teacher = int(ADOQ_teacher_RS->fieldByName(QStringLiteral("id_teacher")).asInteger());
    const QString address = ReportAddress::lookup(1);
    // A non-blank address is opened with the three ids appended, such as address +
    // "&year=5&kaf=12&teacher=40". The names are filled in only for the local build.
    if (!address.trimmed().isEmpty()) {
        ReportAddress::open(address + QStringLiteral("&year=") + Sql::id(choice.year) + QStringLiteral("&kaf=") +
                            Sql::id(choice.department) + QStringLiteral("&teacher=") + Sql::id(choice.teacher));
        return;
    }
    choice.yearName = DBLookupComboboxEh2->text();
    choice.departmentName = DBLookupComboboxEh4->text();
    choice.teacherName = ADOQ_teacher_RS->fieldByName(QStringLiteral("t_fio")).asString();
    // The report is destroyed when this method returns, so ReportAddress::show must be done with
    // it by then.
    const std::unique_ptr<Report> report = buildTeacherPlan(DM->ADOCon, choice);
    ReportAddress::show(*report, this);
}
