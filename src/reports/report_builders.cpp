/*
 * Builds the program's own reports from the database: a teacher's individual plan, the department
 * summary by teacher for plan or fact, and the coverage of the curriculum by the department's
 * load. For each report a ReportStatements function assembles the SQL texts, and the matching
 * builder runs them in list order on one local query over the given connection. Each result is
 * read through eachRow before the next statement replaces it. Statements and result fields are
 * indexed by position, so a SELECT list and its reads must change together. Each builder fills and
 * returns a new Report with its title, file name, lines, columns, rows, totals and marks.
 */
#include "reports/report_builders.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"

#include <QHash>
#include <QMap>

#include <array>
#include <functional>
#include <optional>

namespace {

using Kind = Report::RowKind;
using Mark = Report::Mark;

// The kinds of work of a load row, in the order of the total, with the report's titles.
const std::array<const char*, 29> kHourTitles = {"Лекционные",
                                                 "Лабораторные",
                                                 "Практические",
                                                 "Семинарские",
                                                 "Курсовая работа",
                                                 "Групповые консультации",
                                                 "Индивид. занятия",
                                                 "Индивид. консультации (доп.)",
                                                 "Прием зачета",
                                                 "Рецензирование рейтинга",
                                                 "Рецензирование КР",
                                                 "Учебная практика",
                                                 "Производ. практика",
                                                 "Пред дипл. практика",
                                                 "Руководство дипл. проектом",
                                                 "Консультации ДП/ДР",
                                                 "Рецензирование ДП",
                                                 "Участие в ГАК и ГЭК",
                                                 "ИРС",
                                                 "Прочие",
                                                 "Рецензирование ДП/ДР",
                                                 "Руководство ДП/ДР",
                                                 "Индивид. консультации",
                                                 "Групповые консультации (доп.)",
                                                 "СРС приём и контроль",
                                                 "Интерактивные",
                                                 "Онлайн",
                                                 "Офлайн",
                                                 "Рецен. и контр. работы"};

// readHours reads 29 of these fields in this order and titles kind k with kHourTitles[k], so the
// list must hold the 29 kinds in the order of kHourTitles.
const QStringList& hours()
{
    return TDM::hourFields();
}

// "a.n_lk, a.n_lb, ..." of a table alias.
QString hourList(const QString& alias)
{
    QStringList parts;
    for (const QString& field : hours())
        parts << alias + QLatin1Char('.') + field;
    return parts.join(QStringLiteral(", "));
}

// The sum of a row's 29 hours, null as 0.
QString hourSum(const QString& alias)
{
    QStringList parts;
    for (const QString& field : hours())
        parts << QStringLiteral("ISNULL(%1.%2, 0)").arg(alias, field);
    return QLatin1Char('(') + parts.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

// Runs a statement on the given query and hands each row to the reader.
void eachRow(Query& query, const QString& statement, const std::function<void(Query&, int)>& read)
{
    // reopen replaces the previous result, so the reader must take what it needs from a row during
    // its call. This is what lets each builder run all of its statements on one query.
    query.reopen(statement);
    for (int row = 0; row < query.rowCount(); ++row)
        read(query, row);
}

// Takes the query's number when numberAt reports one; otherwise it converts the value, and a value
// that does not convert, such as null or plain text, gives 0.
double numberOf(Query& query, int row, int field)
{
    double value = 0.0;
    if (query.numberAt(row, field, &value))
        return value;
    return query.value(row, field).toDouble();
}

QString textOf(Query& query, int row, int field)
{
    return query.value(row, field).toString();
}

// Index 0 is plan and 1 is fact, as in HalfYear::lines and the year sums.
QString planFaktName(int planFakt)
{
    return planFakt == 0 ? QStringLiteral("план") : QStringLiteral("факт");
}

// Restricts the given alias to the chosen year and department; every statement of the three
// reports goes through it, so each report covers one year of one department.
QString whereLoad(const QString& alias, const ReportChoice& choice)
{
    return QStringLiteral(" WHERE %1.id_a_year = ").arg(alias) + Sql::id(choice.year) +
           QStringLiteral(" AND %1.id_kafedra = ").arg(alias) + Sql::id(choice.department);
}

} // namespace

// --- Report 1 -------------------------------------------------------------------------------

QStringList ReportStatements::teacherPlan(const ReportChoice& c)
{
    // Four statements, in the order the builder reads them. The first gives PLAM load rows with
    // their 29 hours from field 6, the second PLAMkrdt rows with hours from field 7, the third
    // PLAMDop rows with one hour value in field 4, and the fourth the teacher's positions. The
    // first reaches w_s through inner joins, so its id_w_s is never null; the second and third
    // join w_s on the left and may return rows with no half-year.
    const QString teacher = Sql::id(c.teacher);
    return {
        QStringLiteral("SELECT w.id_w_s, w.p42, w.ws_sort, d.discipline, g.p20, p.plan_fakt, ") +
            hourList(QStringLiteral("p")) +
            QStringLiteral(" FROM PLAM p INNER JOIN educ_sh e ON e.id_educ_sh = p.id_educ_sh"
                           " INNER JOIN semester s ON s.id_semester = e.id_semester"
                           " INNER JOIN w_s w ON w.id_w_s = s.id_w_s"
                           " INNER JOIN discipline d ON d.id_discipline = e.id_discipline"
                           " LEFT JOIN [group] g ON g.id_group = p.id_group") +
            whereLoad(QStringLiteral("e"), c) + QStringLiteral(" AND p.id_teacher = ") + teacher +
            QStringLiteral(" ORDER BY w.ws_sort, d.discipline, g.p20, p.id_plam"),
        QStringLiteral("SELECT w.id_w_s, w.p42, w.ws_sort, d.discipline, k.subgroup, k.dop_potokname, k.plan_fakt, ") +
            hourList(QStringLiteral("k")) +
            QStringLiteral(" FROM PLAMkrdt k INNER JOIN discipline d ON d.id_discipline = k.id_discipline"
                           " LEFT JOIN w_s w ON w.id_w_s = k.id_w_s") +
            whereLoad(QStringLiteral("k"), c) + QStringLiteral(" AND k.id_teacher = ") + teacher +
            QStringLiteral(" ORDER BY w.ws_sort, d.discipline, k.subgroup"),
        QStringLiteral("SELECT w.id_w_s, w.p42, w.ws_sort, a.forWhat, a.hour, a.plan_fakt"
                       " FROM PLAMDop a LEFT JOIN w_s w ON w.id_w_s = a.id_ws") +
            whereLoad(QStringLiteral("a"), c) + QStringLiteral(" AND a.id_teacher = ") + teacher +
            QStringLiteral(" ORDER BY w.ws_sort, a.id_plam_dop"),
        QStringLiteral("SELECT d.n_doljnost, d.chasy FROM PLAM_pps p"
                       " INNER JOIN PLAM_doljnost d ON d.id_plam_doljnost = p.id_plam_doljnost") +
            whereLoad(QStringLiteral("p"), c) + QStringLiteral(" AND p.id_teacher = ") + teacher +
            QStringLiteral(" AND p.id_kassa = 1 ORDER BY p.id_f_educ, p.id_plam_pps"),
    };
}

namespace {

// One line of the individual plan before it is laid out.
struct PlanLine
{
    QString name;
    QString group;
    std::array<double, 29> hours{};
    double additional = 0;
    // For a load line this is the sum of its 29 hours; for an additional line it is the additional
    // value alone.
    double total = 0;
};

struct HalfYear
{
    int sort = 0;
    QString name;
    std::array<QList<PlanLine>, 2> lines; // plan, fact
};

} // namespace

std::unique_ptr<Report> buildTeacherPlan(Connection* connection, const ReportChoice& choice)
{
    const QStringList statements = ReportStatements::teacherPlan(choice);
    // One query runs the four statements in turn.
    Query query(connection, QStringLiteral("ADOQ_report"));
    // QMap keeps its keys sorted, so the half-years come out by ws_sort and then id_w_s, whatever
    // order the statements returned them in.
    QMap<std::pair<int, int>, HalfYear> halfYears; // (sort, id) -> its lines
    // carried[k] turns true once any line has a nonzero hour of kind k; only those kinds become
    // columns.
    std::array<bool, 29> carried{};
    bool anyAdditional = false;

    // Every row with a null id_w_s goes to the single key (1000000, 0). That bucket comes after
    // every known half-year whose ws_sort is below 1000000.
    const auto halfYearOf = [&](Query& q, int row) -> HalfYear& {
        const bool known = !q.value(row, 0).isNull();
        const std::pair<int, int> key{known ? int(numberOf(q, row, 2)) : 1000000, known ? int(numberOf(q, row, 0)) : 0};
        HalfYear& half = halfYears[key];
        half.sort = key.first;
        half.name = known ? textOf(q, row, 1) : QStringLiteral("Полугодие не указано");
        return half;
    };
    // Reads the 29 hour fields from field first on, adds each one to the line's total and notes
    // the kinds that carry hours. For example, a row with 36 lecture and 18 laboratory hours gets
    // total 54 and sets carried[0] and carried[1].
    const auto readHours = [&](Query& q, int row, int first, PlanLine& line) {
        for (int k = 0; k < 29; ++k) {
            line.hours[size_t(k)] = numberOf(q, row, first + k);
            line.total += line.hours[size_t(k)];
            if (line.hours[size_t(k)] != 0)
                carried[size_t(k)] = true;
        }
    };
    // Only 1 means fact; 0, null or any other value counts as plan.
    const auto planFaktOf = [](Query& q, int row, int field) {
        return int(numberOf(q, row, field)) == 1 ? 1 : 0;
    };

    // The fields are 3 for the discipline and 4 for the group name, empty when the left join finds
    // no group, with the hours from field 6.
    eachRow(query, statements[0], [&](Query& q, int row) {
        PlanLine line;
        line.name = textOf(q, row, 3);
        line.group = textOf(q, row, 4);
        readHours(q, row, 6, line);
        halfYearOf(q, row).lines[size_t(planFaktOf(q, row, 5))].append(line);
    });
    // The group cell becomes a stream label: the subgroup after the word for stream, then the
    // stream name after a colon when there is one. For example, subgroup 2 named A gives "поток 2:
    // A".
    eachRow(query, statements[1], [&](Query& q, int row) {
        PlanLine line;
        line.name = textOf(q, row, 3);
        const QString stream = textOf(q, row, 5);
        line.group = QStringLiteral("поток %1").arg(textOf(q, row, 4)) +
                     (stream.isEmpty() ? QString() : QStringLiteral(": ") + stream);
        readHours(q, row, 7, line);
        halfYearOf(q, row).lines[size_t(planFaktOf(q, row, 6))].append(line);
    });
    // An additional line carries no kind hours, only its own value as its total. Any such row,
    // even one with 0 hours, adds the additional-load column.
    eachRow(query, statements[2], [&](Query& q, int row) {
        PlanLine line;
        line.name = textOf(q, row, 3);
        line.group = QStringLiteral("дополнительная нагрузка");
        line.additional = numberOf(q, row, 4);
        line.total = line.additional;
        anyAdditional = true;
        halfYearOf(q, row).lines[size_t(planFaktOf(q, row, 5))].append(line);
    });
    QString position;
    double positionHours = 0;
    bool hasPosition = false;
    // Only the first row counts, so the statement's ordering by id_f_educ and id_plam_pps decides
    // which position is used when the teacher has several.
    eachRow(query, statements[3], [&](Query& q, int row) {
        if (row > 0)
            return;
        hasPosition = true;
        position = textOf(q, row, 0);
        positionHours = numberOf(q, row, 1);
    });

    auto report = std::make_unique<Report>();
    report->title = QStringLiteral("Индивидуальный план преподавателя");
    report->fileName = QStringLiteral("Индивидуальный план %1 %2").arg(choice.teacherName, choice.yearName);

    // Columns: what the line is, its group or stream, the kinds of work that carry hours, the
    // additional load when there is any, and the total.
    QStringList columns{QStringLiteral("Дисциплина / назначение"), QStringLiteral("Группа / поток")};
    // kinds lists the carried kind indexes in ascending order, and cellsOf walks it so that each
    // row's cells line up with the columns. For example, if only lectures and laboratories carry
    // hours and there is no additional load, the columns are the two text columns, the two kinds
    // and the total, and totalColumn is 4.
    QVector<int> kinds;
    for (int k = 0; k < 29; ++k) {
        if (carried[size_t(k)]) {
            kinds << k;
            columns << QString::fromUtf8(kHourTitles[size_t(k)]);
        }
    }
    if (anyAdditional)
        columns << QStringLiteral("Дополнительная нагрузка");
    columns << QStringLiteral("Всего");
    report->setColumns(columns);
    const int totalColumn = int(columns.size()) - 1;

    // Running sums of lines, used for each half-year's plan or fact block and for the two year
    // totals.
    struct Sums
    {
        std::array<double, 29> hours{};
        double additional = 0;
        double total = 0;
        void add(const PlanLine& line)
        {
            for (int k = 0; k < 29; ++k)
                hours[size_t(k)] += line.hours[size_t(k)];
            additional += line.additional;
            total += line.total;
        }
    };
    // zeros is false for data lines, so a zero leaves its cell empty, and true for totals, which
    // show 0. The total cell is always a number.
    const auto cellsOf = [&](const QString& name, const QString& group, const std::array<double, 29>& h,
                             double additional, double total, bool zeros) {
        QVariantList cells{name, group};
        for (const int k : kinds)
            cells << (h[size_t(k)] != 0 || zeros ? QVariant(h[size_t(k)]) : QVariant());
        if (anyAdditional)
            cells << (additional != 0 || zeros ? QVariant(additional) : QVariant());
        cells << QVariant(total);
        return cells;
    };

    // The rows are gathered first and added in one insertion.
    QList<Report::Row> rows;
    // All rows go in with one addRows call; marks can go on only after that, since mark needs the
    // rows to exist.
    const auto add = [&rows](Kind kind, QVariantList cells) {
        Report::Row row;
        row.kind = kind;
        row.cells = std::move(cells);
        rows.append(std::move(row));
    };
    // year[0] sums plan lines and year[1] sums fact lines across all half-years.
    std::array<Sums, 2> year;
    // For each half-year, plan and then fact each yields a section row, its lines and its total
    // row. A block with no lines is left out entirely.
    for (const HalfYear& half : halfYears) {
        for (int pf = 0; pf < 2; ++pf) {
            const QList<PlanLine>& lines = half.lines[size_t(pf)];
            if (lines.isEmpty())
                continue;
            add(Kind::Section, {QStringLiteral("%1, %2").arg(half.name, planFaktName(pf))});
            Sums sums;
            for (const PlanLine& line : lines) {
                add(Kind::Data, cellsOf(line.name, line.group, line.hours, line.additional, line.total, false));
                sums.add(line);
                year[size_t(pf)].add(line);
            }
            add(Kind::Total, cellsOf(QStringLiteral("Итого: %1, %2").arg(half.name, planFaktName(pf)), QString(),
                                     sums.hours, sums.additional, sums.total, true));
        }
    }
    // The two year totals are added even when there are no lines, so the table always ends with
    // them; yearRows relies on that.
    for (int pf = 0; pf < 2; ++pf)
        add(Kind::Total, cellsOf(QStringLiteral("Всего за год, %1").arg(planFaktName(pf)), QString(),
                                 year[size_t(pf)].hours, year[size_t(pf)].additional, year[size_t(pf)].total, true));
    report->addRows(std::move(rows));
    const int yearRows = report->rows() - 2; // the two year totals close the table
    // A year total is marked when the teacher has a position with positive hours and the total
    // exceeds them. For example, 950 against 900 is marked; fact is checked the same way as plan.
    for (int pf = 0; pf < 2; ++pf)
        if (hasPosition && positionHours > 0 && year[size_t(pf)].total > positionHours)
            report->mark(yearRows + pf, totalColumn, Mark::Over);

    report->lines << QStringLiteral("Преподаватель: %1").arg(choice.teacherName)
                  << QStringLiteral("Кафедра: %1").arg(choice.departmentName)
                  << QStringLiteral("Учебный год: %1").arg(choice.yearName);
    // The summary line compares only the plan total with the position. Against 900 position hours,
    // 950 reads as 50 over, 850 as 50 short, and 900 as equal.
    if (hasPosition) {
        const double plan = year[0].total;
        const double difference = plan - positionHours;
        report->lines << QStringLiteral("Должность: %1, %2 ч.").arg(position, hoursText(positionHours));
        report->lines
            << QStringLiteral("Нагрузка по плану: %1 ч.; %2")
                   .arg(hoursText(plan),
                        difference > 0 ? QStringLiteral("сверх часов должности: %1 ч.").arg(hoursText(difference))
                        : difference < 0
                            ? QStringLiteral("до часов должности не хватает: %1 ч.").arg(hoursText(-difference))
                            : QStringLiteral("равна часам должности"));
    } else {
        // Without a position row no comparison is made and no year total is marked.
        report->lines << QStringLiteral("Должность на этот учебный год не указана");
    }
    return report;
}

// --- Reports 2 and 3 ------------------------------------------------------------------------

QStringList ReportStatements::departmentSummary(const ReportChoice& c, int planFakt)
{
    // Two statements: sums per teacher, then positions. The first stacks four sets with UNION ALL,
    // each putting its hours into one of fixed, elective and additional. The PLAM_pps rows add
    // zeros, so a teacher with a position but no load still gets a row. The inner join with t_fio
    // drops ids that have no name, and the grouping gives one row per teacher, ordered by name.
    // The second statement orders each teacher's positions so the builder can keep the first.
    const QString pf = Sql::id(planFakt);
    return {
        QStringLiteral("SELECT x.id_teacher, t.t_fio, SUM(x.fixed) AS fixed, SUM(x.elective) AS elective,"
                       " SUM(x.additional) AS additional FROM ("
                       "SELECT p.id_teacher, ") +
            hourSum(QStringLiteral("p")) +
            QStringLiteral(" AS fixed, 0 AS elective, 0 AS additional FROM PLAM p"
                           " INNER JOIN educ_sh e ON e.id_educ_sh = p.id_educ_sh") +
            whereLoad(QStringLiteral("e"), c) + QStringLiteral(" AND p.plan_fakt = ") + pf +
            QStringLiteral(" AND p.id_teacher IS NOT NULL UNION ALL SELECT k.id_teacher, 0, ") +
            hourSum(QStringLiteral("k")) + QStringLiteral(", 0 FROM PLAMkrdt k") + whereLoad(QStringLiteral("k"), c) +
            QStringLiteral(" AND k.plan_fakt = ") + pf +
            QStringLiteral(" UNION ALL SELECT a.id_teacher, 0, 0, ISNULL(a.hour, 0) FROM PLAMDop a") +
            whereLoad(QStringLiteral("a"), c) + QStringLiteral(" AND a.plan_fakt = ") + pf +
            QStringLiteral(" AND a.id_teacher IS NOT NULL UNION ALL SELECT s.id_teacher, 0, 0, 0 FROM PLAM_pps s") +
            whereLoad(QStringLiteral("s"), c) +
            QStringLiteral(" AND s.id_kassa = 1) x INNER JOIN t_fio t ON t.id_teacher = x.id_teacher"
                           " GROUP BY x.id_teacher, t.t_fio ORDER BY t.t_fio"),
        QStringLiteral("SELECT p.id_teacher, d.n_doljnost, d.chasy FROM PLAM_pps p"
                       " INNER JOIN PLAM_doljnost d ON d.id_plam_doljnost = p.id_plam_doljnost") +
            whereLoad(QStringLiteral("p"), c) +
            QStringLiteral(" AND p.id_kassa = 1 ORDER BY p.id_teacher, p.id_f_educ, p.id_plam_pps"),
    };
}

std::unique_ptr<Report> buildDepartmentSummary(Connection* connection, const ReportChoice& choice, int planFakt)
{
    const QStringList statements = ReportStatements::departmentSummary(choice, planFakt);
    Query query(connection, QStringLiteral("ADOQ_report"));
    struct Position
    {
        QString name;
        double hours = 0;
    };
    // Keyed by teacher id; only the first position row of each teacher is kept, following the
    // statement's order.
    QHash<qint64, Position> positions;
    auto report = std::make_unique<Report>();
    // Positions first: the teacher rows need them.
    eachRow(query, statements[1], [&](Query& q, int row) {
        const qint64 teacher = qint64(numberOf(q, row, 0));
        if (!positions.contains(teacher))
            positions.insert(teacher, {textOf(q, row, 1), numberOf(q, row, 2)});
    });

    report->title = planFakt == 0 ? QStringLiteral("Нагрузка кафедры по преподавателям (план)")
                                  : QStringLiteral("Фактическая нагрузка кафедры по преподавателям");
    report->fileName = (planFakt == 0 ? QStringLiteral("Нагрузка кафедры %1 %2")
                                      : QStringLiteral("Фактическая нагрузка кафедры %1 %2"))
                           .arg(choice.departmentName, choice.yearName);
    report->lines << QStringLiteral("Кафедра: %1").arg(choice.departmentName)
                  << QStringLiteral("Учебный год: %1").arg(choice.yearName)
                  << (planFakt == 0 ? QStringLiteral("Строки нагрузки: план")
                                    : QStringLiteral("Строки нагрузки: факт"));
    report->chartTitle = QStringLiteral("Всего часов и часы должности");
    report->setColumns({QStringLiteral("Преподаватель"), QStringLiteral("Должность"),
                        QStringLiteral("Фиксированные дисциплины"), QStringLiteral("Дисциплины по выбору"),
                        QStringLiteral("Дополнительная нагрузка"), QStringLiteral("Всего"),
                        QStringLiteral("Часы должности"), QStringLiteral("Разница")});

    double fixedSum = 0, electiveSum = 0, additionalSum = 0, totalSum = 0, positionSum = 0;
    int overloaded = 0;
    // The fields are 0 for the teacher id, 1 for the name and 2 to 4 for the fixed, elective and
    // additional sums.
    eachRow(query, statements[0], [&](Query& q, int row) {
        const qint64 teacher = qint64(numberOf(q, row, 0));
        const double fixed = numberOf(q, row, 2);
        const double elective = numberOf(q, row, 3);
        const double additional = numberOf(q, row, 4);
        const double total = fixed + elective + additional;
        const auto position = positions.constFind(teacher);
        // A teacher has known position hours only when a position row exists and its hours are
        // positive. The position name still shows without them, while the hours and difference
        // cells stay empty.
        const bool known = position != positions.constEnd() && position->hours > 0;
        const QString name = textOf(q, row, 1);
        const int index =
            report->addRow(Kind::Data, {name, position != positions.constEnd() ? position->name : QString(), fixed,
                                        elective, additional, total, known ? QVariant(position->hours) : QVariant(),
                                        known ? QVariant(total - position->hours) : QVariant()});
        // For example, fixed 300, elective 100 and additional 50 make 450. Against 400 position
        // hours the difference is 50, the total and difference cells are marked, and the teacher
        // counts as overloaded.
        if (known && total > position->hours) {
            report->mark(index, 5, Mark::Over);
            report->mark(index, 7, Mark::Over);
            ++overloaded;
        }
        fixedSum += fixed;
        electiveSum += elective;
        additionalSum += additional;
        totalSum += total;
        // Only known hours enter the position sum, so the total row's difference also includes the
        // load of teachers without position hours.
        positionSum += known ? position->hours : 0;
        // Every teacher gets a chart bar, with 0 position hours when none are known.
        report->chart.append({name, total, known ? position->hours : 0});
    });
    report->addRow(Kind::Total, {QStringLiteral("Итого по кафедре"), QString(), fixedSum, electiveSum, additionalSum,
                                 totalSum, positionSum, totalSum - positionSum});
    report->lines << (overloaded > 0 ? QStringLiteral("Сверх часов должности: %1 чел. (выделены)").arg(overloaded)
                                     : QStringLiteral("Нагрузки сверх часов должности нет"));
    return report;
}

// --- Report 4 -------------------------------------------------------------------------------

namespace {

// Curriculum hours columns of a line and the load row's hours that cover them.
struct CoveredKind
{
    const char* curriculum;
    const char* load;
    const char* title;
};
// Each entry pairs a curriculum column with the load field that covers it. The curriculum names
// also serve as the v.pole_educ_sh values matched by coveredCase, and the builder reads the five
// kinds in this order.
const std::array<CoveredKind, 5> kCovered = {{
    {"p51", "n_lk", "Лекции"},
    {"p52", "n_lb", "Лабораторные"},
    {"p53", "n_pr", "Практические"},
    {"seminar", "n_sem", "Семинарские"},
    {"ind_z", "ind_zan", "Индивидуальные занятия"},
}};

// Builds a CASE on v.pole_educ_sh. On the load side each branch gives the load field wrapped in
// ISNULL; on the curriculum side it gives the plain curriculum column. For alias k on the load
// side it begins "CASE v.pole_educ_sh WHEN 'p51' THEN ISNULL(k.n_lk, 0)". With no ELSE, any other
// kind gives null.
QString coveredCase(const QString& alias, bool load)
{
    QString text = QStringLiteral("CASE v.pole_educ_sh");
    for (const CoveredKind& kind : kCovered) {
        const QString field = QString::fromLatin1(load ? kind.load : kind.curriculum);
        text += QStringLiteral(" WHEN '%1' THEN ").arg(QLatin1String(kind.curriculum)) +
                (load ? QStringLiteral("ISNULL(%1.%2, 0)").arg(alias, field) : alias + QLatin1Char('.') + field);
    }
    return text + QStringLiteral(" END");
}

} // namespace

// The first statement gives each curriculum line with isSelect = 0 once per group of its
// speciality that studies in that year at the semester's rate. It returns the five planned columns
// in fields 4 to 8 and the summed plan hours of matching PLAM rows for that line and group in
// fields 9 to 13. The left join keeps lines nobody carries, whose sums come out as 0. The second
// lists each plan PLAMkrdt row with its covered hours in field 6 and, in field 7, the largest
// planned hours of the isSelect = 1 curriculum lines sharing its year, department, discipline and
// half-year.
QStringList ReportStatements::curriculumCoverage(const ReportChoice& c)
{
    QStringList planned, given, groupBy;
    for (const CoveredKind& kind : kCovered) {
        planned << QStringLiteral("e.") + QLatin1String(kind.curriculum);
        given << QStringLiteral("SUM(ISNULL(p.%1, 0)) AS %1").arg(QLatin1String(kind.load));
    }
    return {
        QStringLiteral("SELECT e.id_educ_sh, d.discipline, s.p43, g.p20, ") + planned.join(QStringLiteral(", ")) +
            QStringLiteral(", ") + given.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM educ_sh e INNER JOIN discipline d ON d.id_discipline = e.id_discipline"
                           " INNER JOIN semester s ON s.id_semester = e.id_semester"
                           " INNER JOIN [group] g ON g.id_speciality = e.id_speciality"
                           " INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year"
                           " AND r.id_rate = s.id_rate"
                           " LEFT JOIN PLAM p ON p.id_educ_sh = e.id_educ_sh AND p.id_group = g.id_group"
                           " AND p.plan_fakt = 0") +
            whereLoad(QStringLiteral("e"), c) +
            QStringLiteral(" AND e.isSelect = 0 GROUP BY e.id_educ_sh, d.discipline, s.id_semester, s.p43,"
                           " g.id_group, g.p20, ") +
            planned.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY s.id_semester, d.discipline, g.p20"),
        QStringLiteral("SELECT d.discipline, w.p42, k.subgroup, k.dop_potokname, t.t_fio, v.name_vid_zaniatiy, ") +
            coveredCase(QStringLiteral("k"), true) + QStringLiteral(" AS given, (SELECT MAX(") +
            coveredCase(QStringLiteral("e"), false) +
            QStringLiteral(") FROM educ_sh e INNER JOIN semester s ON s.id_semester = e.id_semester"
                           " WHERE e.isSelect = 1 AND e.id_a_year = k.id_a_year AND e.id_kafedra = k.id_kafedra"
                           " AND e.id_discipline = k.id_discipline AND s.id_w_s = k.id_w_s) AS planned"
                           " FROM PLAMkrdt k INNER JOIN discipline d ON d.id_discipline = k.id_discipline"
                           " LEFT JOIN w_s w ON w.id_w_s = k.id_w_s"
                           " LEFT JOIN vid_zaniatiy v ON v.id_vid_zaniatiy = k.id_vid_zaniatiy"
                           " LEFT JOIN t_fio t ON t.id_teacher = k.id_teacher") +
            whereLoad(QStringLiteral("k"), c) +
            QStringLiteral(" AND k.plan_fakt = 0 ORDER BY w.ws_sort, d.discipline, k.dop_potokname, k.subgroup"),
    };
}

std::unique_ptr<Report> buildCurriculumCoverage(Connection* connection, const ReportChoice& choice)
{
    const QStringList statements = ReportStatements::curriculumCoverage(choice);
    Query query(connection, QStringLiteral("ADOQ_report"));
    auto report = std::make_unique<Report>();
    report->title = QStringLiteral("Нагрузка кафедры по учебному плану");
    report->fileName = QStringLiteral("Нагрузка по учебному плану %1 %2").arg(choice.departmentName, choice.yearName);
    report->lines << QStringLiteral("Кафедра: %1").arg(choice.departmentName)
                  << QStringLiteral("Учебный год: %1").arg(choice.yearName)
                  << QStringLiteral("Распределено: часы плановых строк нагрузки преподавателей");
    report->setColumns({QStringLiteral("Дисциплина"), QStringLiteral("Семестр / полугодие"),
                        QStringLiteral("Группа / поток"), QStringLiteral("Вид занятий"),
                        QStringLiteral("По учебному плану"), QStringLiteral("Распределено"),
                        QStringLiteral("Не распределено"), QStringLiteral("Сверх плана")});
    double plannedSum = 0, givenSum = 0, openSum = 0, overSum = 0;
    int openRows = 0, overRows = 0;
    // Splits any difference into open hours (planned beyond given) or over hours (given beyond
    // planned); at most one of them is positive. For example, 36 planned and 30 given leave 6
    // open, marked Under in column 6. 36 planned and 40 given show 4 over, marked Over in column
    // 7. Equal hours leave both cells empty.
    const auto add = [&](const QString& discipline, const QString& when, const QString& group, const QString& kind,
                         double planned, double given) {
        const double open = planned > given ? planned - given : 0;
        const double over = given > planned ? given - planned : 0;
        const int row = report->addRow(Kind::Data, {discipline, when, group, kind, planned, given,
                                                    open > 0 ? QVariant(open) : QVariant(),
                                                    over > 0 ? QVariant(over) : QVariant()});
        if (open > 0) {
            report->mark(row, 6, Mark::Under);
            ++openRows;
        }
        if (over > 0) {
            report->mark(row, 7, Mark::Over);
            ++overRows;
        }
        plannedSum += planned;
        givenSum += given;
        openSum += open;
        overSum += over;
    };

    // Each curriculum line and group becomes up to five rows, one per kind; a kind with neither
    // planned nor given hours is skipped.
    eachRow(query, statements[0], [&](Query& q, int row) {
        for (int k = 0; k < int(kCovered.size()); ++k) {
            const double planned = numberOf(q, row, 4 + k);
            const double given = numberOf(q, row, 4 + int(kCovered.size()) + k);
            if (planned != 0 || given != 0)
                add(textOf(q, row, 1), textOf(q, row, 2), textOf(q, row, 3),
                    QString::fromUtf8(kCovered[size_t(k)].title), planned, given);
        }
    });
    eachRow(query, statements[1], [&](Query& q, int row) {
        // Kinds tied to no curriculum hours (consultations, independent work) are not compared.
        if (q.value(row, 6).isNull())
            return;
        // The fields are 0 discipline, 1 half-year, 2 subgroup, 3 stream name, 4 teacher, 5 kind
        // of class, 6 given hours and 7 planned hours.
        const QString name = textOf(q, row, 3);
        const QString teacher = textOf(q, row, 4);
        const QString stream = QStringLiteral("поток %1").arg(textOf(q, row, 2)) +
                               (name.isEmpty() ? QString() : QStringLiteral(": ") + name) +
                               (teacher.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(teacher));
        // Planned comes from field 7 and given from field 6, the reverse of their order in the
        // statement.
        add(textOf(q, row, 0), textOf(q, row, 1), stream, textOf(q, row, 5), numberOf(q, row, 7), numberOf(q, row, 6));
    });
    // The total row shows all four sums as numbers, zeros included.
    report->addRow(Kind::Total,
                   {QStringLiteral("Итого"), QString(), QString(), QString(), plannedSum, givenSum, openSum, overSum});
    report->lines << QStringLiteral("Не распределено полностью: %1 стр.; сверх плана: %2 стр. (выделены)")
                         .arg(openRows)
                         .arg(overRows);
    return report;
}
