/*
 * Holds the department reports dialog: a year combo and a department combo over DM->ADOQ_year and
 * DM->ADOQ_Kafedra, plus three report buttons. Each button first asks ReportAddress::lookup for an
 * address under its own number. A non-blank address is opened instead of building a report.
 * Otherwise the report is built from DM->ADOCon with the choice read by departmentChoice and shown
 * over this dialog. FormShow presets both combos before the user picks.
 */
#include "reports/department_reports_window.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "reports/report_address.h"
#include "reports/report_builders.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/selection_chain.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The choice the built-in department reports are built for: the current rows of the year and
// department lists behind the two combos.
ReportChoice departmentChoice()
{
    ReportChoice choice;
    // The choice is read from the current rows of the two queries the combos are built on, not
    // from the combos themselves.
    choice.year = int(DM->ADOQ_year->fieldByName(QStringLiteral("id_a_year")).asInteger());
    choice.department = int(DM->ADOQ_Kafedra->fieldByName(QStringLiteral("id_kafedra")).asInteger());
    choice.yearName = DM->ADOQ_year->fieldByName(QStringLiteral("p32")).asString();
    choice.departmentName = DM->ADOQ_Kafedra->fieldByName(QStringLiteral("f1")).asString();
    return choice;
}

} // namespace

TForm22::TForm22(QWidget* parent) : ModalDialog(QStringLiteral("Form22"), QString(), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* combos = new QGridLayout;
    DBLookupComboboxEh2 = namedLookupCombo("DBLookupComboboxEh2", DM->ADOQ_year, "id_a_year", "p32", 30, this);
    DBLookupComboboxEh1 = namedLookupCombo("DBLookupComboboxEh1", DM->ADOQ_Kafedra, "id_kafedra", "f1", 30, this);
    combos->addWidget(new QLabel(QStringLiteral("Учебный год:"), this), 0, 0, Qt::AlignRight);
    combos->addWidget(DBLookupComboboxEh2, 0, 1);
    combos->addWidget(new QLabel(QStringLiteral("Кафедра:"), this), 1, 0, Qt::AlignRight);
    combos->addWidget(DBLookupComboboxEh1, 1, 1);
    combos->setColumnStretch(1, 1);
    layout->addLayout(combos);

    // The three reports in one row: 2, 4, 3.
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(60);
        // Without auto-default none of these buttons becomes the dialog's default, so pressing
        // Enter does not start a report.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // Added in this order, the row reads left to right RzBitBtn1, RzBitBtn4, RzBitBtn2.
    RzBitBtn1 = button("RzBitBtn1", QStringLiteral("Отчеты кафедры"));
    RzBitBtn4 = button("RzBitBtn4", QStringLiteral("Отчет нагруженности \nкафедры \nпо учебному плану"));
    RzBitBtn2 = button("RzBitBtn2", QStringLiteral("Отчет фактической нагруженности кафедры"));
    layout->addLayout(buttons);
    layout->addStretch();
    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm22::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm22::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TForm22::RzBitBtn4Click);
}

void TForm22::FormShow()
{
    // When the list holds just one department it is chosen at once; with more, the department
    // combo is left as it was.
    if (DM->ADOQ_Kafedra->rowCount() == 1) {
        DM->ADOQ_Kafedra->first();
        DBLookupComboboxEh1->setKeyValue(DM->ADOQ_Kafedra->fieldByName(QStringLiteral("id_kafedra")).value());
    }
    // The year always starts at the user's current academic year.
    DBLookupComboboxEh2->setKeyValue(userContext().V_GetCurrentAcademicIdYear);
}

void TForm22::RzBitBtn1Click()
{
    const QString address = ReportAddress::lookup(2);
    // A blank or whitespace-only address means the report is built in the program. Any other
    // address is opened as it is, with no year or department added.
    if (!address.trimmed().isEmpty()) {
        ReportAddress::open(address);
        return;
    }
    // The built-in summary needs the year and the department the server's page asks for itself.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh1})) {
        // Only this button warns about an unfinished choice; the other two return silently.
        Messages::information(QStringLiteral("Выберите все позиции"));
        return;
    }
    const std::unique_ptr<Report> report = buildDepartmentSummary(DM->ADOCon, departmentChoice(), 0);
    ReportAddress::show(*report, this);
}

void TForm22::RzBitBtn2Click()
{
    // Without both choices this button does nothing, even when an address is configured.
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh1}))
        return;
    const ReportChoice choice = departmentChoice();
    const QString address = ReportAddress::lookup(3);
    if (!address.trimmed().isEmpty()) {
        // The year and department ids are appended after a leading & as the year and kaf
        // parameters.
        ReportAddress::open(address + QStringLiteral("&year=") + Sql::id(choice.year) + QStringLiteral("&kaf=") +
                            Sql::id(choice.department));
        return;
    }
    const std::unique_ptr<Report> report = buildDepartmentSummary(DM->ADOCon, choice, 1);
    ReportAddress::show(*report, this);
}

void TForm22::RzBitBtn4Click()
{
    if (!SelectionChain::allSet({DBLookupComboboxEh2, DBLookupComboboxEh1}))
        return;
    const ReportChoice choice = departmentChoice();
    const QString address = ReportAddress::lookup(4);
    if (!address.trimmed().isEmpty()) {
        // As in RzBitBtn2Click, the ids are appended, but under the names id_a_year and
        // id_kafedra.
        ReportAddress::open(address + QStringLiteral("&id_a_year=") + Sql::id(choice.year) +
                            QStringLiteral("&id_kafedra=") + Sql::id(choice.department));
        return;
    }
    // Unlike the other two buttons, this report is built by buildCurriculumCoverage, which takes
    // no extra number.
    const std::unique_ptr<Report> report = buildCurriculumCoverage(DM->ADOCon, choice);
    ReportAddress::show(*report, this);
}
