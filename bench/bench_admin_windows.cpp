// The administration windows on the large benchmark university (plam-db init --scale 100: 600
// departments): listing the filling schedule, "Установить" with its reload, listing a
// department's staff rows and its additional load. Each handler's wall time is set against the
// raw time of the statements it sends, run by plain SQLite (sqlite3 prepare, bind, step, read
// every column) on the same file in the same process: the same translated statements, and for a
// procedure call its body with the arguments bound, in one transaction as the engine runs it.
// The two sides alternate which goes first. Target: at most 1.25 times the raw time.
// Then the repaint of a full page of the 600-row schedule grid, at the top and after scrolling.
#include "admin/additional_load_window.h"
#include "admin/filling_schedule_window.h"
#include "admin/staff_window.h"
#include "data/connection.h"
#include "data/embedded/catalog.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/embedded/tsql_adapter.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/user_context.h"
#include "demo_university.h"
#include "shell/main_window.h"
#include "widgets/data_grid.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/message_recorder.h"

#include "bench_support.h"
#include "bench_university.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// --- The raw side: plain SQLite ------------------------------------------------------------------

// The functions the schema's views and procedures call, as plain C.
void rawRaiseError(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Fails the calling statement with the first argument's text as its message, or with "error"
    // when that argument is NULL; the length -1 makes SQLite read the message up to its
    // terminating zero.
    const char* message = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_error(context, message ? message : "error", -1);
}

void rawToday(sqlite3_context* context, int, sqlite3_value**)
{
    // Being static, the date is taken once, at the first call, and stays the same for the whole
    // process even across midnight; SQLITE_STATIC holds because the array lives until the program
    // ends.
    static const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    sqlite3_result_text(context, today.constData(), int(today.size()), SQLITE_STATIC);
}

void rawNow(sqlite3_context* context, int, sqlite3_value**)
{
    // Formatted anew at each call into a local array that is gone on return, so SQLITE_TRANSIENT
    // has SQLite take its own copy.
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    sqlite3_result_text(context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

// dd.MM.yyyy (day-month-year order) to yyyy-MM-dd.
void rawToDate(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Registered with two arguments, but only the first is read. A NULL date gives NULL. Any other
    // text must be ten characters with dots at positions 2 and 5, or the statement fails with
    // "Conversion failed".
    const char* in = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!in) {
        sqlite3_result_null(context);
        return;
    }
    if (std::strlen(in) != 10 || in[2] != '.' || in[5] != '.') {
        sqlite3_result_error(context, "Conversion failed", -1);
        return;
    }
    // Reorders the characters without checking that they are digits: "15.10.2030" takes in[6..9]
    // "2030", in[3..4] "10" and in[0..1] "15", giving "2030-10-15".
    char out[11] = {in[6], in[7], in[8], in[9], '-', in[3], in[4], '-', in[0], in[1], 0};
    sqlite3_result_text(context, out, 10, SQLITE_TRANSIENT);
}

// Steps the statement to its end and folds every column of every row into a checksum, so the raw
// side really reads each value, as the program does when it fills a result. Integers add their
// value and floats add their truncated value. Text adds its byte length plus one, so an empty
// string still counts. NULL and blobs add nothing. A row (7, 2.9, "abc") adds 7 + 2 + 4 = 13.
long long readEveryColumn(sqlite3_stmt* stmt)
{
    long long checksum = 0;
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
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
    // Any end other than running out of rows is printed. The checksum gathered up to that point is
    // still returned.
    if (rc != SQLITE_DONE)
        std::printf("raw step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt)));
    return checksum;
}

// One statement as the raw side runs it: a query, or a procedure's body with its arguments.
struct RawStatement
{
    QByteArray sql; // a query, or the procedure body
    // Set only when the translation was a procedure call; run() then executes the body statement
    // by statement in one transaction.
    bool procedure = false;
    // Taken from the procedure's catalog entry; it makes run() open the transaction with BEGIN
    // IMMEDIATE instead of BEGIN.
    bool writes = false;
    // Keyed with the leading "@" because sqlite3_bind_parameter_name returns the name with its
    // prefix character, and run() looks the values up by that name.
    QHash<QByteArray, QVariant> arguments; // by "@name"
};

// Holds two sessions on the same database file. An engine session is used only to translate
// statements, untimed. A plain sqlite3 handle replays them with the timer running. The checksum
// grows over every run and is printed at the end.
class RawSide
{
public:
    // The translator session is opened with the given login as both login and password.
    RawSide(const QString& path, const QString& translatorLogin)
        : m_translator(EmbeddedBackend::open(path, translatorLogin, translatorLogin))
    {
        // NOMUTEX leaves out SQLite's per-connection locking; this handle is used only from the
        // main thread.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // The program's own connection and the owner session hold the same file, so a locked
        // database is waited on for up to 5000 ms instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
        // The engine's own settings of a connection.
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // The schema's views and procedure bodies call these functions by name, so they must exist
        // on this plain handle or the translated statements would not prepare.
        sqlite3_create_function_v2(m_db, "raise_error", 1, SQLITE_UTF8, nullptr, rawRaiseError, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(m_db, "plam_today", 0, SQLITE_UTF8, nullptr, rawToday, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "plam_getdate", 0, SQLITE_UTF8, nullptr, rawNow, nullptr, nullptr, nullptr);
        // Marked deterministic, like a pure conversion, so SQLite may evaluate a call with
        // constant arguments only once.
        sqlite3_create_function_v2(m_db, "plam_to_date", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rawToDate,
                                   nullptr, nullptr, nullptr);
        // The translator session gets the same date order as the program's connection, which main
        // sets to dmy too, so both translate date literals alike.
        m_translator->execute(QStringLiteral("SET DATEFORMAT dmy"));
    }
    ~RawSide() { sqlite3_close(m_db); }

    // Translates once (not timed): what the raw side runs for a statement the program sent.
    RawStatement prepare(const QString& statement)
    {
        // A statement that is not a procedure call is kept exactly as the adapter translated it.
        // For a call, the procedure's source is read from sys_catalog, matched by name without
        // regard to case. Its body becomes the SQL. Its parameters become named arguments: first
        // their defaults, then the values the call passes.
        RawStatement raw;
        const TsqlAdapter::Translation translation = m_translator->translate(statement);
        if (translation.kind != TsqlAdapter::Translation::Kind::Procedure) {
            raw.sql = translation.sql.toUtf8();
            if (qEnvironmentVariableIsSet("PLAM_BENCH_SHOW_SQL"))
                std::printf("translated: %s\n", raw.sql.constData());
            return raw;
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT source FROM sys_catalog WHERE name = ? COLLATE NOCASE", -1, &stmt, nullptr);
        const QByteArray name = translation.call.name.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QString source;
        // When no catalog row matches the name, the source stays empty and is parsed as it is.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            source = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        const CatalogObject procedure = CatalogObject::parse(source);
        raw.procedure = true;
        raw.writes = procedure.writes();
        raw.sql = procedure.body.toUtf8();
        for (const CatalogObject::Parameter& parameter : procedure.parameters) {
            QVariant value;
            // compare() is nonzero when the literal differs from "NULL", so only a real default is
            // kept, read as an integer. A parameter with no default, or a NULL one, keeps a null
            // value and is bound as NULL.
            if (parameter.hasDefault && parameter.defaultLiteral.compare(QLatin1String("NULL"), Qt::CaseInsensitive))
                value = parameter.defaultLiteral.toLongLong();
            raw.arguments.insert("@" + parameter.name.toUtf8(), value);
        }
        // Inserted after the defaults, so a value the call passes replaces the parameter's default
        // under the same "@name" key.
        for (const TsqlAdapter::Argument& argument : translation.call.arguments)
            raw.arguments.insert("@" + argument.name.toUtf8(), argument.value);
        return raw;
    }

    // A query is prepared, stepped through and finalized at every run, so the raw time includes
    // SQLite's preparation. A procedure body is prepared one statement at a time, each step
    // resuming at the tail the previous prepare left. Each statement has all its parameters bound
    // by name and is read to its end. The whole body sits inside one BEGIN … COMMIT.
    void run(const RawStatement& raw)
    {
        if (!raw.procedure) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, raw.sql.constData(), int(raw.sql.size()), &stmt, nullptr) != SQLITE_OK)
                std::printf("raw prepare failed: %s\n", sqlite3_errmsg(m_db));
            m_checksum += readEveryColumn(stmt);
            sqlite3_finalize(stmt);
            return;
        }
        // BEGIN IMMEDIATE takes the write lock at the start for a body that writes, so the body
        // does not have to upgrade a read lock part way through.
        sqlite3_exec(m_db, raw.writes ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
        const char* cursor = raw.sql.constData();
        const char* end = cursor + raw.sql.size();
        while (cursor < end) {
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(m_db, cursor, int(end - cursor), &stmt, &tail) != SQLITE_OK) {
                std::printf("raw prepare failed: %s\n", sqlite3_errmsg(m_db));
                break;
            }
            cursor = tail;
            // A tail holding only whitespace or a comment prepares to no statement; the cursor has
            // already moved past it.
            if (!stmt)
                continue;
            for (int p = 1; p <= sqlite3_bind_parameter_count(stmt); ++p) {
                // A parameter not in the arguments reads back as a null QVariant and is bound as
                // NULL. Every other value is bound as a 64-bit integer.
                const QVariant value = raw.arguments.value(QByteArray(sqlite3_bind_parameter_name(stmt, p)));
                if (value.isNull())
                    sqlite3_bind_null(stmt, p);
                else
                    sqlite3_bind_int64(stmt, p, value.toLongLong());
            }
            m_checksum += readEveryColumn(stmt);
            sqlite3_finalize(stmt);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

    long long checksum() const { return m_checksum; }

private:
    std::unique_ptr<EmbeddedBackend> m_translator;
    sqlite3* m_db = nullptr;
    long long m_checksum = 0;
};

// --- One measured handler ----------------------------------------------------------------------

struct Measure
{
    // name labels the report line and is what PLAM_BENCH_ONLY matches against. statements is
    // filled on the first run from what the handler sent, and raw holds their raw forms in the
    // same order. handlerMs and rawMs get one entry per run.
    const char* name;
    std::function<void()> before; // untimed preparation of each run
    std::function<void()> handler;
    QStringList statements;
    std::vector<RawStatement> raw;
    std::vector<double> handlerMs;
    std::vector<double> rawMs;
};

} // namespace

// Arguments, all optional: the scale (default 100), the number of runs (default 21), and the path
// of a university made before.
int main(int argc, char** argv)
{
    // Without a platform set, the offscreen one lets the windows be created and shown with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    const int runs = argc > 2 ? atoi(argv[2]) : 21;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    if (argc > 3) // a university made before, as PLAM_BENCH_UNIVERSITY names it
        qputenv("PLAM_BENCH_UNIVERSITY", argv[3]);
    makeUniversity(path, scale);

    const auto owner = EmbeddedBackend::openAsOwner(path);
    // The login "bench" belongs to the sign-in user admin (its departments), with the right to
    // the filling schedule ("Установить" writes plamPermiss).
    owner->executeWithParameters(QStringLiteral("UPDATE zel_login SET db_login = ? WHERE login = 'admin'"),
                                 {ShiftCharsDown(QStringLiteral("bench"))});
    // The program-29 right is deleted before being inserted, so the admin ends with exactly one
    // such row with securitys 1, even on a university made before that already has one.
    owner->execute(QStringLiteral("DELETE FROM zel_login_prog WHERE id_prog_list = 29 AND id_zel_login IN "
                                  "(SELECT id_zel_login FROM zel_login WHERE login = 'admin')"));
    owner->execute(QStringLiteral("INSERT INTO zel_login_prog (id_zel_login, id_prog_list, securitys) "
                                  "SELECT id_zel_login, 29, 1 FROM zel_login WHERE login = 'admin'"));
    // The current year and half-year fill the user context below. They also pick the department
    // and are what the schedule combo is set to.
    const CurrentTerm term = currentTerm(*owner);
    const int year = term.year.toInt();
    const int halfYear = term.halfYear.toInt();
    const int user =
        text(owner->execute(QStringLiteral("SELECT id_zel_login FROM zel_login WHERE login = 'admin'")), "id_zel_login")
            .toInt();
    // The department of the admin's with the most additional load rows in the current half-year.
    const int department =
        text(owner->execute(QStringLiteral("SELECT TOP (1) u.id_kafedra FROM User_Kafedra u JOIN PLAMDop d ON "
                                           "d.id_kafedra = u.id_kafedra WHERE u.id_login = %1 AND d.id_a_year = %2 "
                                           "AND d.id_ws = %3 AND d.id_kassa = 1 GROUP BY u.id_kafedra ORDER BY "
                                           "COUNT(*) DESC")
                                .arg(user)
                                .arg(year)
                                .arg(halfYear)),
             "id_kafedra")
            .toInt();
    // Only printed in the report.
    const int departments = text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM Kafedra")), "n").toInt();

    // The windows reach the data module and Form4 through these globals, so they must exist before
    // any window is built. The data module's connection logs in as "bench", and main later
    // collects every statement it sends.
    DM = new TDM;
    DM->ADOCon->setDataDirectory(dir.path());
    DM->ADOCon->setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                                QStringLiteral("ZEL"), QStringLiteral("embedded")));
    DM->ADOCon->open();
    DM->ADOCon->execute(QStringLiteral("SET DATEFORMAT dmy"));
    Form4 = new TForm4;
    UserContext& context = userContext();
    context.id_zel_user = user;
    context.ZEL_User = QStringLiteral("admin");
    context.V_GetCurrentAcademicIdYear = year;
    context.V_GetCurrentAcademicIdWS = halfYear;
    context.VuzDefaults60 = 1;
    context.ZEL29 = 1;
    // Opened before the windows are built, with the admin's id as text.
    openSharedLists(QString::number(user));
    MessageRecorder messages;
    // Opened after the program's connection, on the same file in the same process, so both sides
    // read the same data with the same page cache conditions.
    RawSide raw(path, QStringLiteral("bench"));

    TForm21 schedule;
    schedule.resize(1366, 700);
    schedule.show();
    TForm18 staff;
    staff.resize(1366, 700);
    staff.show();
    TForm19 additional;
    additional.resize(1366, 700);
    additional.show();
    // Lets the shown windows finish their first layout and loading before anything is timed.
    QCoreApplication::processEvents();
    closePopup();
    // Set once, outside the measures, so each run of the additional load measure changes only the
    // department.
    additional.DBLookupComboboxEh1->setKeyValue(1);
    closePopup();

    // Each before step undoes what its handler does, outside the timer. The combos get their key
    // cleared, so the handler's setKeyValue is a real change and reloads at every run. The other
    // fields start empty and are filled by the loop.
    std::vector<Measure> measures = {
        {"schedule listing",
         [&] { schedule.DBLookupComboboxEh3->clearKey(); },
         [&] { schedule.DBLookupComboboxEh3->setKeyValue(halfYear); },
         {},
         {},
         {},
         {}},
        {"\"Установить\" + reload",
         [&] {
             // The same two dates are set before every run, so each "Установить" writes the same
             // period.
             schedule.RzDateTimeEdit1->setDate(QDate(2030, 9, 1));
             schedule.RzDateTimeEdit2->setDate(QDate(2030, 10, 15));
         },
         [&] { schedule.RzBitBtn2Click(); },
         {},
         {},
         {},
         {}},
        {"staff rows",
         [&] { staff.DBLookupComboboxEh1->clearKey(); },
         [&] { staff.DBLookupComboboxEh1->setKeyValue(department); },
         {},
         {},
         {},
         {}},
        {"additional load",
         [&] { additional.DBLookupComboboxEh4->clearKey(); },
         [&] { additional.DBLookupComboboxEh4->setKeyValue(department); },
         {},
         {},
         {},
         {}},
    };

    // PLAM_BENCH_ONLY=text keeps only the measures whose name holds it and skips the rest of the
    // report: a short run to count instructions under callgrind.
    const QString only = qEnvironmentVariable("PLAM_BENCH_ONLY");
    // The filter is applied before the loop, so measures left out are never run, not even to
    // record their statements.
    if (!only.isEmpty())
        measures.erase(std::remove_if(measures.begin(), measures.end(),
                                      [&](const Measure& m) { return !QString::fromUtf8(m.name).contains(only); }),
                       measures.end());

    QStringList sent;
    // Every statement the program's connection sends while a handler runs is appended here; the
    // list is cleared just before each handler.
    QObject::connect(DM->ADOCon, &Connection::statementSent, [&](const QString& t) { sent << t; });
    // Runs a measure's raw statements in the order the handler sent them and returns the total in
    // milliseconds. With nothing recorded yet it returns almost zero.
    const auto replay = [&](const Measure& m) {
        QElapsedTimer t;
        t.start();
        for (const RawStatement& statement : m.raw)
            raw.run(statement);
        return t.nsecsElapsed() / 1e6;
    };
    // Run 0 always runs the handler first, since its statements are recorded only then. After that
    // the order alternates: the raw side goes first on odd runs, so with 21 runs it leads 10 times
    // and follows 11 times.
    for (int run = 0; run < runs; ++run) {
        for (Measure& m : measures) {
            m.before();
            closePopup();
            const bool rawFirst = run % 2 == 1 && !m.raw.empty();
            if (rawFirst)
                m.rawMs.push_back(replay(m));
            sent.clear();
            QElapsedTimer t;
            t.start();
            m.handler();
            m.handlerMs.push_back(t.nsecsElapsed() / 1e6);
            closePopup();
            // Only the first run's statements are kept and translated, outside both timers, so
            // later runs are assumed to send the same statements.
            if (m.statements.isEmpty()) {
                m.statements = sent;
                for (const QString& statement : sent)
                    m.raw.push_back(raw.prepare(statement));
            }
            if (!rawFirst)
                m.rawMs.push_back(replay(m));
        }
    }
    std::printf("%d departments; schedule rows %d, staff rows %d, additional load rows %d\n", departments,
                schedule.ADOQ_plamPermiss->rowCount(), staff.ADOQ_PLAM_pps->rowCount(),
                additional.ADOQ_PLAMDop->rowCount());
    std::printf("handler against the raw statements it sends (median of %d runs, ms)\n", runs);
    for (const Measure& m : measures) {
        // A measure whose raw median is zero prints a ratio of 0 instead of dividing by zero.
        const double h = median(m.handlerMs), r = median(m.rawMs);
        std::printf("  %-24s handler %7.3f  raw %7.3f  ratio %.2f  (%lld statements)\n", m.name, h, r,
                    r > 0 ? h / r : 0.0, static_cast<long long>(m.statements.size()));
    }
    if (!only.isEmpty())
        return 0;

    // Where the schedule listing's time goes: the two statements on the scratch query and on a
    // bare dataset of the same fields, and the window's list with its grid.
    {
        // Assumes the schedule listing sent at least two statements: the first is run again on the
        // scratch query, and the second is reopened both on a bare query and on the window's own
        // list. This separates the statement's cost from that of the window's dataset and grid.
        const QStringList& listing = measures[0].statements;
        Query bare(DM->ADOCon, QStringLiteral("bare"));
        for (const char* name : {"id_a_year", "id_kafedra", "id_ws", "colors"})
            bare.addField(QString::fromLatin1(name), FieldType::Integer);
        bare.addField(QStringLiteral("begDate"), FieldType::DateTime);
        bare.addField(QStringLiteral("endDate"), FieldType::DateTime);
        std::vector<double> procedure, dataset, windowList;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            DM->ADOQ_Exec->setSql(listing[0]);
            DM->ADOQ_Exec->execute();
            procedure.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            bare.reopen(listing[1]);
            dataset.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            schedule.ADOQ_plamPermiss->reopen(listing[1]);
            windowList.push_back(t.nsecsElapsed() / 1e6);
        }
        std::vector<double> update, rawUpdate;
        // value(0) gives an empty text if "Установить" sent nothing, while front() below needs at
        // least one raw statement.
        const QString setAll = measures[1].statements.value(0);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            DM->ADOQ_Exec->setSql(setAll);
            DM->ADOQ_Exec->execute();
            update.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            raw.run(measures[1].raw.front());
            rawUpdate.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("the update of every department (ms): through the program %.3f, raw %.3f\n", median(update),
                    median(rawUpdate));
        std::vector<double> editors, focus;
        for (int i = 0; i < runs; ++i) {
            // Focus is put on the first date editor outside the timer, so the second timing
            // measures only the move of focus to the grid.
            schedule.RzDateTimeEdit1->setFocus();
            QElapsedTimer t;
            t.start();
            // The day alternates between 1 and 2, so each run really changes both dates instead of
            // setting the value they already hold.
            schedule.RzDateTimeEdit1->setDate(QDate(2030, 9, 1 + i % 2));
            schedule.RzDateTimeEdit2->setDate(QDate(2030, 10, 1 + i % 2));
            editors.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            schedule.DBGridEh1->setFocus();
            focus.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("schedule listing in parts (ms): insert procedure %.3f, list on a bare dataset %.3f, the "
                    "window's list with its grid %.3f, date editors %.3f, focus to the grid %.3f\n",
                    median(procedure), median(dataset), median(windowList), median(editors), median(focus));
    }

    // Repainting a full page of the schedule grid, at the top and after scrolling to the end.
    QTableView* view = schedule.DBGridEh1->view();
    // The schedule list is loaded again for the current half-year before the repaint timings.
    schedule.DBLookupComboboxEh3->setKeyValue(halfYear);
    closePopup();
    // The number of rows that fit in the viewport, taken from the height of the first row; max(1,
    // …) keeps a zero row height from dividing by zero. A 560-pixel viewport with 28-pixel rows
    // gives 20.
    const int page = view->viewport()->height() / std::max(1, view->rowHeight(0));
    std::vector<double> top, scrolled;
    // repaint() paints at once rather than queueing, so each timer covers a full page paint. The
    // second timing also covers the scroll, to the middle on even runs and to the end on odd ones,
    // so the page shown changes every time.
    for (int i = 0; i < runs; ++i) {
        view->verticalScrollBar()->setValue(0);
        QElapsedTimer t;
        t.start();
        view->viewport()->repaint();
        top.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        view->verticalScrollBar()->setValue(i % 2 ? view->verticalScrollBar()->maximum()
                                                  : view->verticalScrollBar()->maximum() / 2);
        view->viewport()->repaint();
        scrolled.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("schedule grid, %d rows, a page of %d rows in a %dx%d viewport: repaint %.2f ms, scroll and repaint "
                "%.2f ms (median of %d)\n",
                schedule.ADOQ_plamPermiss->rowCount(), page, view->viewport()->width(), view->viewport()->height(),
                median(top), median(scrolled), runs);
    std::printf("(raw checksum %lld)\n", raw.checksum());
    return 0;
}
