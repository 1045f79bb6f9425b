// The teacher's hours of the year on the large benchmark university (plam-db init --scale):
// 1. the data module's statement for the busiest teachers of the current year, its wall time
//    (target: at most 5 ms) against plain SQLite running what the engine runs for it;
// 2. choosing a teacher in a row of the fixed-load grid (the row's teacher set, then the line
//    read at the event loop), against plain SQLite running the statements it sent (target: at
//    most 1.25 times).
// Both sides run interleaved in one process, which goes first alternating.
#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/main_data_module.h"
#include "demo_university.h"
#include "fixed_load/load_window.h"
#include "plain_sqlite.h"
#include "shell/main_window.h"
#include "widgets/lookup_combo.h"
#include "widgets/teacher_total_label.h"

#include "bench_support.h"
#include "bench_university.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

// The optional arguments are the university's scale (100 by default) and the number of runs (41 by
// default).
int main(int argc, char** argv)
{
    // A platform that is already set is kept; otherwise the program runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    const int kRuns = argc > 2 ? atoi(argv[2]) : 41;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    // Copies the prepared university or builds it, adding the login "bench" that the data module
    // and the planner use below.
    makeUniversity(path, scale);

    // The owner connection serves this setup's own queries and its edit of User_Kafedra, outside
    // the data module.
    const auto owner = EmbeddedBackend::openAsOwner(path);
    const auto [y, w] = currentTerm(*owner);
    std::printf("rows: PLAM %s, PLAMkrdt %s, PLAMDop %s, PLAM_pps %s\n",
                qPrintable(text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM")), "n")),
                qPrintable(text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAMkrdt")), "n")),
                qPrintable(text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAMDop")), "n")),
                qPrintable(text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM_pps")), "n")));
    // The teachers with the most fixed load rows this year.
    QStringList busiest;
    {
        // Sorting by the count in descending order puts the busiest teacher first; that teacher is
        // both printed and used to find the grid's line.
        const ResultSet r = owner->execute(
            QStringLiteral("SELECT TOP (20) p.id_teacher, COUNT(*) AS n FROM PLAM p JOIN educ_sh e ON e.id_educ_sh = "
                           "p.id_educ_sh WHERE e.id_a_year = ") +
            y + QStringLiteral(" AND p.id_teacher IS NOT NULL GROUP BY p.id_teacher ORDER BY COUNT(*) DESC"));
        for (int i = 0; i < r.rowCount(); ++i)
            busiest << text(r, "id_teacher", i);
    }
    // The grid part needs a teacher other than the one its row holds, so one teacher is not
    // enough.
    if (busiest.size() < 2) {
        std::printf("fewer than two teachers with load this year\n");
        return 1;
    }

    // The data module connects as "bench" in the folder that holds ZEL.db, as the program would.
    DM = new TDM;
    DM->ADOCon->setDataDirectory(dir.path());
    DM->ADOCon->setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                                QStringLiteral("ZEL"), QStringLiteral("embedded")));
    DM->ADOCon->open();
    DM->ADOCon->execute(QStringLiteral("SET DATEFORMAT dmy"));
    // The planner turns the data module's statement into the work that plain SQLite runs; it gets
    // the same date format as the client connection.
    PlainSqlite plain(path);
    const auto planner = EmbeddedBackend::open(path, QStringLiteral("bench"), QStringLiteral("bench"));
    planner->execute(QStringLiteral("SET DATEFORMAT dmy"));

    // 1. The statement.
    {
        // There is one timing per teacher per run, e.g. 20 teachers over 41 runs give 820 on each
        // side.
        std::vector<double> client, raw;
        QStringList scans;
        for (int run = 0; run < kRuns; ++run) {
            for (const QString& teacher : busiest) {
                const std::vector<PlainSqlite::Work> work =
                    plain.plan(*planner, {TDM::teacherYearTotalStatement(y.toLongLong(), teacher.toLongLong())});
                // Full scans are read from the first plan only, as each run plans the same
                // statement shape.
                if (run == 0 && scans.isEmpty())
                    scans = plain.fullScans(work);
                // Which side goes first alternates from run to run.
                const bool rawFirst = run % 2 == 1;
                if (rawFirst)
                    raw.push_back(plain.run(work));
                QElapsedTimer t;
                t.start();
                // Only the data module's call is timed on the client side; planning happens before
                // it, outside the timing.
                const TeacherYearTotal total = DM->teacherYearTotal(y.toLongLong(), teacher.toLongLong());
                client.push_back(t.nsecsElapsed() / 1e6);
                if (!rawFirst)
                    raw.push_back(plain.run(work));
                if (run == 0 && teacher == busiest.first())
                    std::printf("busiest teacher %s: %.2f h (plan %.2f, fact %.2f), position %s h\n",
                                qPrintable(teacher), total.total(), total.plan(), total.fact(),
                                total.positionHours ? qPrintable(QString::number(*total.positionHours)) : "none");
            }
        }
        // A plain median of 0 prints a ratio of 0 instead of dividing by it.
        const double c = median(client), p = median(raw);
        std::printf("the statement, %lld teachers x %d runs: client %.3f ms (max %.3f)  plain %.3f ms  ratio %.2f  "
                    "target <= 5 ms\n",
                    static_cast<long long>(busiest.size()), kRuns, c, *std::max_element(client.begin(), client.end()),
                    p, p > 0 ? c / p : 0.0);
        std::printf("full scans in its plan: %s\n",
                    scans.isEmpty() ? "none" : qPrintable(scans.join(QStringLiteral("; "))));
    }

    // 2. Choosing a teacher in the grid: the group line of the busiest teacher's first row.
    const ResultSet line = owner->execute(
        QStringLiteral("SELECT TOP (1) e.id_kafedra, e.id_semester, e.id_faculty, e.id_discipline, e.id_examination, "
                       "p.id_group, s.id_w_s FROM PLAM p JOIN educ_sh e ON e.id_educ_sh = p.id_educ_sh JOIN semester "
                       "s ON s.id_semester = e.id_semester WHERE e.id_a_year = ") +
        y + QStringLiteral(" AND p.id_teacher = ") + busiest.first() +
        QStringLiteral(" AND e.isSelect = 0 AND e.id_faculty IS NOT NULL AND e.id_examination IS NOT NULL"));
    // Without such a line there is no group whose grid could be opened.
    if (line.rowCount() == 0) {
        std::printf("no group of the busiest teacher\n");
        return 1;
    }
    // The line's department replaces every department of the first User_Kafedra login, so that
    // login's department list holds the line's department.
    const QString k = text(line, "id_kafedra");
    const QString user = text(owner->execute(QStringLiteral("SELECT TOP (1) id_login FROM User_Kafedra")), "id_login");
    owner->execute(QStringLiteral("DELETE FROM User_Kafedra WHERE id_login = ") + user);
    owner->execute(QStringLiteral("INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (") + user +
                   QStringLiteral(", ") + k + QStringLiteral(")"));
    // The main window's globals are set as the sign-in would set them, for the current year and
    // the line's half-year.
    Form4 = new TForm4;
    Form4->id_zel_user = user.toInt();
    Form4->ZEL_User = QStringLiteral("bench");
    Form4->V_GetCurrentAcademicIdYear = y.toInt();
    Form4->V_GetCurrentAcademicIdWS = text(line, "id_w_s").toInt();
    // Opens the lists the load window reads, with the departments limited to the user above.
    openSharedLists(user);
    {
        TForm1 form;
        form.resize(1366, 700);
        form.show();
        // A drop-down left open after showing, or after setting a key, is closed so it does not
        // take the later events.
        QCoreApplication::processEvents();
        closePopup();
        form.DBLookupComboboxEh3->setKeyValue(text(line, "id_w_s").toInt());
        closePopup();
        for (const auto& [combo, column] :
             std::vector<std::pair<LookupCombo*, const char*>>{{form.DBLookupComboboxEh4, "id_semester"},
                                                               {form.DBLookupComboboxEh5, "id_faculty"},
                                                               {form.DBLookupComboboxEh6, "id_discipline"},
                                                               {form.DBLookupComboboxEh8, "id_examination"},
                                                               {form.DBLookupComboboxEh7, "id_group"}}) {
            // A combo that already holds the key is left alone, so that no change is set off
            // needlessly.
            if (!LookupCombo::sameKey(combo->keyValue(), text(line, column).toInt()))
                combo->setKeyValue(text(line, column).toInt());
            closePopup();
        }
        {
            // Waits for the label's first update, or at most 5 s, so the line is loaded before
            // anything is measured.
            QEventLoop loop;
            QObject::connect(form.TeacherTotal, &TeacherTotalLabel::updated, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Query* rows = DM->ADOQ_PLAM;
        if (!rows->isOpen() || rows->isEmpty()) {
            std::printf("the group's rows did not open\n");
            return 1;
        }
        std::printf("group of %d load rows open; the line: %s\n", rows->rowCount(),
                    qPrintable(form.TeacherTotal->text()));

        QStringList sent;
        // Collects every statement the data module sends; the list is cleared before each choice.
        QObject::connect(DM->ADOCon, &Connection::statementSent, [&](const QString& t) { sent << t; });
        std::vector<double> choosing, raw, withPainting, gridPaint;
        qsizetype statements = 0;
        // The current row is put into edit mode once, every choice sets its teacher, and the
        // cancel at the end discards the edit.
        Field teacherField = rows->fieldByName(QStringLiteral("id_teacher"));
        rows->edit();
        for (int run = 0; run < kRuns; ++run) {
            for (int i = 0; i < busiest.size(); ++i) {
                // Another teacher than the row holds, so every choice changes it.
                const QString teacher = busiest[(run + i) % busiest.size()];
                // A teacher equal to the row's is skipped, so there can be fewer choices than runs
                // times teachers.
                if (teacherField.asString() == teacher)
                    continue;
                const std::vector<PlainSqlite::Work> work =
                    plain.plan(*planner, {TDM::teacherYearTotalStatement(y.toLongLong(), teacher.toLongLong())});
                // The order alternates with the parity of run + i.
                const bool rawFirst = (run + i) % 2 == 1;
                if (rawFirst)
                    raw.push_back(plain.run(work));
                sent.clear();
                QEventLoop loop;
                QObject::connect(form.TeacherTotal, &TeacherTotalLabel::updated, &loop, &QEventLoop::quit);
                // The choice (the row's teacher set), the grid's repainting (untimed, as for every
                // handler), then the line read when the event loop waits.
                QElapsedTimer t, all;
                all.start();
                t.start();
                teacherField.setAsInteger(teacher.toLongLong());
                const double set = t.nsecsElapsed() / 1e6;
                const double beforePaint = all.nsecsElapsed() / 1e6;
                // This first round of events, mostly the grid's repainting, is outside the
                // choosing time; the label is awaited only after it.
                QCoreApplication::processEvents();
                const double paint = all.nsecsElapsed() / 1e6 - beforePaint;
                t.restart();
                loop.exec();
                // The choosing time is the field's set plus the wait for the label, leaving out
                // the repainting between them.
                choosing.push_back(set + t.nsecsElapsed() / 1e6);
                QCoreApplication::processEvents();
                // The second round of events lets the window finish its own repainting and layout,
                // so this timing covers the whole choice.
                withPainting.push_back(all.nsecsElapsed() / 1e6);
                gridPaint.push_back(paint);
                statements += sent.size();
                // Each choice must send exactly one statement, the teacher's total for the year;
                // anything else ends the program with 1.
                if (sent != QStringList{TDM::teacherYearTotalStatement(y.toLongLong(), teacher.toLongLong())}) {
                    std::printf("unexpected statements: %s\n", qPrintable(sent.join(QStringLiteral(" | "))));
                    return 1;
                }
                if (!rawFirst)
                    raw.push_back(plain.run(work));
            }
        }
        const double c = median(choosing), p = median(raw), a = median(withPainting);
        std::printf("choosing a teacher in the grid, %lld choices: %.3f ms  plain %.3f ms  ratio %.2f  target <= 1.25 "
                    "(%.2f statements a choice)\n",
                    static_cast<long long>(choosing.size()), c, p, p > 0 ? c / p : 0.0,
                    double(statements) / double(choosing.size()));
        std::printf("  with the window's repainting and layout: %.3f ms (ratio %.2f), of it the grid's repainting "
                    "after the choice %.3f ms\n",
                    a, p > 0 ? a / p : 0.0, median(gridPaint));
        // Cancelling undoes the row's edit, so the teacher changes made by the runs are not kept.
        rows->cancel();
        form.FormClose();
    }
    // The globals are reset to null after being deleted, so nothing later sees freed objects.
    delete Form4;
    Form4 = nullptr;
    delete DM;
    DM = nullptr;
    return 0;
}
