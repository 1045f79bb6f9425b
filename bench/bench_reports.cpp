// The built-in reports and the Excel writer on the large benchmark university (plam-db init
// --scale): building report 1 for the busiest teacher and report 2 for the busiest department
// against raw sqlite3 running the same translated statements in the same process; and writing a
// 10,000-row, 30-column grid to .xlsx against libxlsxwriter writing the same cells directly, with
// the same formats and the same workbook options (the defaults on both sides). Interleaved, three
// runs.
#include "data/connection.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/embedded/tsql_adapter.h"
#include "data/query.h"
#include "demo_university.h"
#include "reports/report_builders.h"
#include "widgets/query_model.h"
#include "widgets/xlsx_export.h"

#include "bench_university.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times one call of work in milliseconds from the timer's nanosecond count.
double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Sorts its own copy and returns the element at size/2: the 8th of 15 samples, or the 3rd of 5. An
// empty vector would index out of range.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads every value of every row, as a client that shows them would.
long long rawFetch(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    // Summing the values gives the reads a result. Floats are truncated, text adds its byte length
    // plus one, and NULL and blob columns add nothing.
    long long checksum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                checksum += (long long)sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                checksum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return checksum;
}

// One cell of the grid as the raw writer holds it.
struct RawCell
{
    // Blank is the default. rawWrite writes nothing for a Blank cell, so a NULL value leaves the
    // sheet cell empty.
    enum Kind { Blank, Number, Text, Date } kind = Blank;
    double number = 0;
    QByteArray text;
    lxw_datetime date{};
};

// Writes the header in row 0 with the title format and each data row one row lower. It then sets
// every column to width 12, freezes the first row, and closes the workbook, which is when the file
// is written.
void rawWrite(const QString& path, const QList<QByteArray>& header, const std::vector<std::vector<RawCell>>& rows)
{
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Лист1");
    // The formats writeXlsx makes for a grid: the header, numbers, dates and moments.
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_text_wrap(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(title, LXW_BORDER_THIN);
    format_set_bg_color(title, 0xD9E1F2);
    lxw_format* number = workbook_add_format(workbook);
    format_set_num_format(number, "0.##");
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* moment = workbook_add_format(workbook);
    format_set_num_format(moment, "dd.mm.yyyy hh:mm:ss");
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c].constData(), title);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const RawCell& cell = rows[r][c];
            // Row index r + 1 leaves room for the header. Text cells get no format. A Date whose
            // time is exactly 00:00:00 gets the date-only format; any other time gets the moment
            // format.
            if (cell.kind == RawCell::Number)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number, number);
            else if (cell.kind == RawCell::Text)
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.constData(), nullptr);
            else if (cell.kind == RawCell::Date)
                worksheet_write_datetime(sheet, lxw_row_t(r + 1), lxw_col_t(c), const_cast<lxw_datetime*>(&cell.date),
                                         cell.date.hour == 0 && cell.date.min == 0 && cell.date.sec == 0 ? date
                                                                                                         : moment);
        }
    }
    for (int c = 0; c < header.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
    // Freezing at row 1 keeps the header row in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    workbook_close(workbook);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The first argument sets the scale, 100 by default. atoi returns 0 for text that is not a
    // number.
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    // Fills the database file at path for the given scale before any connection opens it.
    makeUniversity(path, scale);

    Connection connection;
    connection.setDataDirectory(dir.path());
    connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                               QStringLiteral("ZEL"), QStringLiteral("embedded")));
    connection.open();
    // Day-month-year date parsing is set on the connection before any report runs.
    connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);

    // The busiest department and teacher of the current year.
    const auto owner = EmbeddedBackend::openAsOwner(path);
    // Joins load rows to their educ_sh rows for the current academic year, groups them by year,
    // department and teacher, and sorts by row count descending. TOP (1) then picks the triple
    // with the most load rows.
    const ResultSet busiest =
        owner->execute(QStringLiteral("SELECT TOP (1) e.id_a_year, e.id_kafedra, p.id_teacher FROM PLAM p JOIN educ_sh "
                                      "e ON e.id_educ_sh = p.id_educ_sh "
                                      "WHERE e.id_a_year = (SELECT id_a_year FROM V_GetCurrentAcademicIdYear) "
                                      "GROUP BY e.id_a_year, e.id_kafedra, p.id_teacher ORDER BY COUNT(*) DESC"));
    ReportChoice choice;
    // Columns 0, 1 and 2 follow the select list: year, department, teacher.
    choice.year = busiest.at(0, 0).toInt();
    choice.department = busiest.at(0, 1).toInt();
    choice.teacher = busiest.at(0, 2).toInt();

    // Each report statement is translated once, up front, so the raw timings exclude translation.
    const auto translated = [](const QStringList& statements) {
        QList<QByteArray> sql;
        for (const QString& statement : statements)
            sql << TsqlAdapter::translate(statement, {}).sql.toUtf8();
        return sql;
    };
    struct Case
    {
        const char* name;
        std::function<int()> build;
        QList<QByteArray> raw;
    };
    // Each case pairs a builder, which returns its row count, with the translated statements that
    // ReportStatements gives for the same choice.
    const Case cases[] = {
        {"report 1 (teacher's plan)", [&] { return buildTeacherPlan(&connection, choice)->rows(); },
         translated(ReportStatements::teacherPlan(choice))},
        {"report 2 (department summary)", [&] { return buildDepartmentSummary(&connection, choice, 0)->rows(); },
         translated(ReportStatements::departmentSummary(choice, 0))},
    };
    std::printf("year %d, department %d, teacher %d\n", choice.year, choice.department, choice.teacher);
    for (const Case& c : cases) {
        // This first build prints the row count and also runs once before timing starts.
        std::printf("%s: %d rows\n", c.name, c.build());
        // Three runs of 15 interleaved samples each. A median is printed for each run, so the
        // spread between runs shows.
        for (int run = 1; run <= 3; ++run) {
            std::vector<double> ours, plain;
            for (int i = 0; i < 15; ++i) {
                plain.push_back(elapsedMs([&] {
                    // The raw side runs every statement of the report in order, reading all
                    // values.
                    for (const QByteArray& sql : c.raw)
                        rawFetch(raw, sql);
                }));
                ours.push_back(elapsedMs([&] { c.build(); }));
            }
            std::printf("  run %d: built %.2f ms, raw statements %.2f ms, ratio %.2f\n", run, median(ours),
                        median(plain), median(ours) / median(plain));
        }
    }

    // A grid of 10,000 load rows by 30 columns.
    const QStringList fields = {
        QStringLiteral("id_plam"),     QStringLiteral("id_educ_sh"),     QStringLiteral("id_teacher"),
        QStringLiteral("id_group"),    QStringLiteral("n_lk"),           QStringLiteral("n_lb"),
        QStringLiteral("n_pr"),        QStringLiteral("prov_reyt"),      QStringLiteral("plan_fakt"),
        QStringLiteral("Vedomost"),    QStringLiteral("ZEL_user"),       QStringLiteral("ZEL_update"),
        QStringLiteral("n_sem"),       QStringLiteral("manual_kp"),      QStringLiteral("gr_kons"),
        QStringLiteral("ind_zan"),     QStringLiteral("ind_kons"),       QStringLiteral("recenth_reyt"),
        QStringLiteral("recenth_kr"),  QStringLiteral("rukov_uch_pr"),   QStringLiteral("rukov_pr_pr"),
        QStringLiteral("rukov_pd_pr"), QStringLiteral("rukov_d_proj"),   QStringLiteral("konsul_dl"),
        QStringLiteral("recenth_dp"),  QStringLiteral("uchastie_v_gak"), QStringLiteral("irs"),
        QStringLiteral("prochie"),     QStringLiteral("online"),         QStringLiteral("id_type_chasov")};
    Query rows(&connection, QStringLiteral("ADOQ_PLAM"));
    rows.setSql(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM PLAM WHERE id_plam <= 10000"));
    // Vedomost is declared Boolean before open, so its value reaches the model as a bool. The loop
    // below relies on this for column 9.
    rows.addField(QStringLiteral("Vedomost"), FieldType::Boolean);
    rows.open();
    QueryModel model;
    model.setQuery(&rows);
    for (const QString& field : fields)
        model.addColumn(field, field).setCheckBox(field == QLatin1String("Vedomost"));

    QList<QByteArray> header;
    // The raw cells are built once, before any timing, with one vector per row in column order.
    std::vector<std::vector<RawCell>> cells(size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < fields.size(); ++c) {
            // Values are read through ValueRole, the same role set on table.valueRole, so both
            // writers start from the same values.
            const QVariant value = model.data(model.index(r, c), QueryModel::ValueRole);
            RawCell cell;
            // Column 9 is Vedomost in the field list. It is written as one of two text labels
            // chosen by its truth value.
            if (c == 9) {
                cell.kind = RawCell::Text;
                cell.text = value.toBool() ? QByteArray("Да") : QByteArray("Нет");
            } else if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime t = value.toDateTime();
                cell.kind = RawCell::Date;
                // Seconds are stored as a double, as lxw_datetime holds them. A midnight time
                // later selects the date-only format.
                cell.date = {t.date().year(), t.date().month(),  t.date().day(),
                             t.time().hour(), t.time().minute(), double(t.time().second())};
            } else if (value.typeId() == QMetaType::QString) {
                cell.kind = RawCell::Text;
                cell.text = value.toString().toUtf8();
            } else if (!value.isNull()) {
                cell.kind = RawCell::Number;
                cell.number = value.toDouble();
            }
            cells[size_t(r)].push_back(cell);
        }
    }
    for (const QString& field : fields)
        header << field.toUtf8();
    XlsxTable table;
    table.model = &model;
    table.valueRole = QueryModel::ValueRole;
    // As the data grid exports a grid without per-cell backgrounds.
    table.displayFallback = false;
    table.uniformColumns = true;
    std::printf("xlsx of %d rows x %d columns\n", rows.rowCount(), int(fields.size()));
    for (int run = 1; run <= 3; ++run) {
        std::vector<double> ours, plain;
        for (int i = 0; i < 5; ++i) {
            // Each writer overwrites its own file in the temporary directory on every sample, with
            // 5 samples per run.
            plain.push_back(elapsedMs([&] { rawWrite(dir.filePath(QStringLiteral("raw.xlsx")), header, cells); }));
            QString error;
            // The error text is filled only by writeXlsx and is not read here.
            ours.push_back(elapsedMs([&] { writeXlsx(dir.filePath(QStringLiteral("grid.xlsx")), table, &error); }));
        }
        std::printf("  run %d: writeXlsx %.1f ms, libxlsxwriter directly %.1f ms, ratio %.2f\n", run, median(ours),
                    median(plain), median(ours) / median(plain));
    }
    // The raw handle is closed explicitly. The connection, the model and the temporary directory
    // are released by their destructors on return.
    sqlite3_close(raw);
    return 0;
}
