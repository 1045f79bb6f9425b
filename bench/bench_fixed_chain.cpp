// The selection chain of the fixed-discipline load window on the large benchmark university
// (plam-db init --scale): each change handler's wall time against plain SQLite running the
// statements the engine runs for what the handler sends (prepare, bind, step, read every
// column), interleaved in one process; the time of the same texts sent through a second
// Connection is shown beside it. The group step opens a group with 200 load rows.
// Target: at most 1.25 times plain SQLite.
// Where a handler opens the next list's drop-down (the single-entry pick), the time the window
// system takes to show it is also given apart, and the ratio without it.
// With PLAM_SQL_TRACE naming a file, every other pair of runs has the statement trace on for the
// whole chain, as in the program, and the handler's time with the trace is given against its
// time without it (target: at most 5% more). Plain SQLite is never traced; the second
// Connection's replay is, so its time is taken from the runs without the trace only. The records
// held are written before each handler, as the program writes them while it waits for the user.
#include "data/connection.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/sql.h"
#include "data/statement_trace.h"
#include "fixed_load/load_window.h"
#include "plain_sqlite.h"
#include "shell/main_window.h"
#include "widgets/lookup_combo.h"

#include "bench_support.h"
#include "bench_university.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kGroupRows = 200;

struct Step
{
    const char* name;
    LookupCombo* combo;
    QString key;
    QStringList statements; // what the handler sent in its first run
    std::vector<double> handler;
    std::vector<double> dropDown; // of the handler's time, opening a drop-down list
    std::vector<double> raw;
    std::vector<double> traced; // the handler with the statement trace on
    std::vector<double> plain;
    std::vector<PlainSqlite::Work> work;
    int pickedBySelf = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    const int kRuns = argc > 2 ? atoi(argv[2]) : 41;
    // Under callgrind (--instr-atstart=no), "--instructions" as the third argument counts each
    // step's handler and its plain run of the last run in dumps of their own.
    const bool instructions = argc > 3 && QByteArray(argv[3]) == "--instructions";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    makeUniversity(path, scale);

    // The busiest department of the current year and half-year, and one of its curriculum lines
    // with a group, given 200 load rows.
    const auto owner = EmbeddedBackend::openAsOwner(path);
    const auto [y, w] = currentTerm(*owner);
    const QString k =
        text(owner->execute(QStringLiteral("SELECT TOP (1) e.id_kafedra FROM PLAM p JOIN educ_sh e ON e.id_educ_sh = "
                                           "p.id_educ_sh WHERE e.id_a_year = ") +
                            y + QStringLiteral(" GROUP BY e.id_kafedra ORDER BY COUNT(*) DESC")),
             "id_kafedra");
    const ResultSet line = owner->execute(
        QStringLiteral("SELECT TOP (1) e.id_educ_sh, eg.id_group, e.id_semester, e.id_faculty, e.id_discipline, "
                       "e.id_examination FROM educ_sh e JOIN semester s ON s.id_semester = e.id_semester JOIN "
                       "V_educ_sh_group eg ON eg.id_educ_sh = e.id_educ_sh WHERE e.id_a_year = ") +
        y + QStringLiteral(" AND e.id_kafedra = ") + k + QStringLiteral(" AND s.id_w_s = ") + w +
        QStringLiteral(" AND e.isSelect = 0 AND e.id_faculty IS NOT NULL AND e.id_examination IS NOT NULL "
                       "ORDER BY e.id_educ_sh"));
    if (line.rowCount() == 0) {
        std::printf("no curriculum line with a group in the current half-year\n");
        return 1;
    }
    const QString es = text(line, "id_educ_sh"), g = text(line, "id_group"), s = text(line, "id_semester"),
                  f = text(line, "id_faculty"), d = text(line, "id_discipline"), e = text(line, "id_examination");
    const QStringList teachers = [&] {
        QStringList ids;
        const ResultSet r = owner->execute(QStringLiteral("SELECT id_teacher FROM ZELTeacher WHERE id_kafedra = ") + k);
        for (int i = 0; i < r.rowCount(); ++i)
            ids << text(r, "id_teacher", i);
        return ids;
    }();
    const int existing = text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM WHERE id_educ_sh = ") + es +
                                             QStringLiteral(" AND id_group = ") + g),
                              "n")
                             .toInt();
    owner->transaction([&] {
        for (int i = existing; i < kGroupRows; ++i)
            owner->executeWithParameters(
                QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, irs, plan_fakt, "
                               "id_type_chasov, Vedomost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0)"),
                {es.toInt(), teachers.isEmpty() ? QVariant() : QVariant(teachers[i % teachers.size()].toInt()),
                 g.toInt(), double(i % 36), i % 3 ? QVariant(18.5) : QVariant(), 8.0, 0.5, i % 2});
    });
    // The signed-in user works for that department (and others, so nothing is chosen at showing).
    const QString user = text(owner->execute(QStringLiteral("SELECT TOP (1) id_login FROM User_Kafedra")), "id_login");
    owner->execute(QStringLiteral("DELETE FROM User_Kafedra WHERE id_login = ") + user +
                   QStringLiteral(" AND id_kafedra = ") + k);
    owner->execute(QStringLiteral("INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (") + user +
                   QStringLiteral(", ") + k + QStringLiteral(")"));

    DM = new TDM;
    DM->ADOCon->setDataDirectory(dir.path());
    const QString connectionText = ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                                 QStringLiteral("ZEL"), QStringLiteral("embedded"));
    DM->ADOCon->setConnectionText(connectionText);
    DM->ADOCon->open();
    DM->ADOCon->execute(QStringLiteral("SET DATEFORMAT dmy"));
    Connection raw;
    raw.setDataDirectory(dir.path());
    raw.setConnectionText(connectionText);
    raw.open();
    raw.execute(QStringLiteral("SET DATEFORMAT dmy"));
    PlainSqlite plain(path);
    const auto planner = EmbeddedBackend::open(path, QStringLiteral("bench"), QStringLiteral("bench"));
    planner->execute(QStringLiteral("SET DATEFORMAT dmy"));

    Form4 = new TForm4;
    Form4->id_zel_user = user.toInt();
    Form4->ZEL_User = QStringLiteral("bench");
    Form4->V_GetCurrentAcademicIdYear = y.toInt();
    Form4->V_GetCurrentAcademicIdWS = w.toInt();
    openSharedLists(user);

    {
        TForm1 form;
        form.resize(1366, 700);
        form.show();
        QCoreApplication::processEvents();
        closePopup();

        QStringList sent;
        QObject::connect(DM->ADOCon, &Connection::statementSent, [&](const QString& t) { sent << t; });
        QElapsedTimer clock;
        clock.start();
        qint64 dropStart = 0;
        qint64 dropNs = 0;
        for (LookupCombo* combo : form.findChildren<LookupCombo*>()) {
            QObject::connect(combo, &LookupCombo::aboutToDropDown, [&] { dropStart = clock.nsecsElapsed(); });
            QObject::connect(combo, &LookupCombo::droppedDown, [&] { dropNs += clock.nsecsElapsed() - dropStart; });
        }
        std::vector<Step> steps = {
            {"department", form.DBLookupComboboxEh1, k, {}, {}, {}, {}, {}, {}, {}, 0},
            {"half-year", form.DBLookupComboboxEh3, w, {}, {}, {}, {}, {}, {}, {}, 0},
            {"semester", form.DBLookupComboboxEh4, s, {}, {}, {}, {}, {}, {}, {}, 0},
            {"structural unit", form.DBLookupComboboxEh5, f, {}, {}, {}, {}, {}, {}, {}, 0},
            {"discipline", form.DBLookupComboboxEh6, d, {}, {}, {}, {}, {}, {}, {}, 0},
            {"form of control", form.DBLookupComboboxEh8, e, {}, {}, {}, {}, {}, {}, {}, 0},
            {"group (200 rows)", form.DBLookupComboboxEh7, g, {}, {}, {}, {}, {}, {}, {}, 0},
        };
        const auto replay = [&](const QStringList& statements) {
            QElapsedTimer t;
            t.start();
            for (const QString& statement : statements)
                raw.execute(statement);
            return t.nsecsElapsed() / 1e6;
        };
        const QString traceFile = StatementTrace::requestedFile();
        for (int run = 0; run < kRuns; ++run) {
            // Runs 2, 3, 6, 7, ... traced: apart from the raw-first alternation.
            const bool traced = !traceFile.isEmpty() && run % 4 >= 2;
            const bool count = instructions && run == kRuns - 1;
            if (count)
                CALLGRIND_START_INSTRUMENTATION;
            if (traced && !StatementTrace::start(traceFile).isEmpty()) {
                std::printf("cannot write the trace file %s\n", qPrintable(traceFile));
                return 1;
            }
            form.DBLookupComboboxEh1->clearKey();
            for (Step& step : steps) {
                if (LookupCombo::sameKey(step.combo->keyValue(), step.key.toInt())) {
                    ++step.pickedBySelf;
                    continue;
                }
                // Alternate which of the two goes first, so both see the same caches.
                const bool rawFirst = run % 2 == 1 && !step.statements.isEmpty();
                if (rawFirst) {
                    step.plain.push_back(plain.run(step.work));
                    const double replayed = replay(step.statements);
                    if (!traced)
                        step.raw.push_back(replayed);
                }
                sent.clear();
                dropNs = 0;
                if (traced)
                    StatementTrace::active()->flush();
                QElapsedTimer t;
                if (count)
                    CALLGRIND_ZERO_STATS;
                t.start();
                step.combo->setKeyValue(step.key.toInt());
                (traced ? step.traced : step.handler).push_back(t.nsecsElapsed() / 1e6);
                if (count)
                    CALLGRIND_DUMP_STATS_AT(QByteArray(step.name + QByteArray(": handler")).constData());
                step.dropDown.push_back(dropNs / 1e6);
                closePopup();
                if (step.statements.isEmpty()) {
                    step.statements = sent;
                    step.work = plain.plan(*planner, sent);
                }
                if (!rawFirst) {
                    const double replayed = replay(step.statements);
                    if (!traced)
                        step.raw.push_back(replayed);
                    if (count)
                        CALLGRIND_ZERO_STATS;
                    step.plain.push_back(plain.run(step.work));
                    if (count)
                        CALLGRIND_DUMP_STATS_AT(QByteArray(step.name + QByteArray(": plain")).constData());
                }
            }
            if (traced)
                StatementTrace::stop();
        }
        std::printf("load rows of the group: %d\n", DM->ADOQ_PLAM->rowCount());
        std::printf("handler against plain SQLite running its statements (median of %d runs, ms); the same texts "
                    "through a second Connection beside it\n",
                    kRuns);
        for (const Step& step : steps) {
            if (step.handler.empty()) {
                std::printf("  %-18s chosen by the single-entry pick of the step above\n", step.name);
                continue;
            }
            const double h = median(step.handler), p = median(step.plain), r = median(step.raw),
                         d = median(step.dropDown);
            std::printf("  %-18s handler %6.3f  plain %6.3f  ratio %.2f  | 2nd connection %6.3f (%.2f)", step.name, h,
                        p, p > 0 ? h / p : 0.0, r, r > 0 ? h / r : 0.0);
            if (d > 0)
                std::printf("  | drop-down %6.3f, without it %.2f", d, p > 0 ? (h - d) / p : 0.0);
            std::printf("  (%lld statements)\n", static_cast<long long>(step.statements.size()));
            if (!step.traced.empty())
                std::printf("  %-18s traced  %6.3f  %+.1f%% against the handler without the trace\n", "",
                            median(step.traced), h > 0 ? (median(step.traced) / h - 1) * 100 : 0.0);
        }
        double plain = 0, withTrace = 0;
        for (const Step& step : steps) {
            if (!step.traced.empty()) {
                plain += median(step.handler);
                withTrace += median(step.traced);
            }
        }
        if (withTrace > 0) {
            std::printf("whole chain: handlers %.3f ms, traced %.3f ms, %+.1f%%\n", plain, withTrace,
                        (withTrace / plain - 1) * 100);
            // The trace's own cost per statement (timing, masking, one record written), apart
            // from the noise of the whole chain.
            constexpr int kRecords = 20000;
            StatementTrace::start(traceFile);
            const QString statement = steps.back().statements.value(0);
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < kRecords; ++i)
                StatementTrace::active()->run(statement, [] { return 1; });
            const double perRecord = t.nsecsElapsed() / 1e3 / kRecords;
            StatementTrace::stop();
            qsizetype statements = 0;
            for (const Step& step : steps)
                statements += step.statements.size();
            std::printf("trace cost: %.2f us a statement, %lld statements a chain: %.3f ms, %.2f%% of the chain\n",
                        perRecord, static_cast<long long>(statements), perRecord * double(statements) / 1e3,
                        perRecord * double(statements) / 1e3 / plain * 100);
        }
        form.FormClose();
    }
    delete Form4;
    Form4 = nullptr;
    delete DM;
    DM = nullptr;
    return 0;
}
