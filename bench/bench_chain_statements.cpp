// Every statement of the selection chains on the large benchmark university (plam-db init
// --scale), timed one by one against plain SQLite running what the engine runs for it
// (prepare, bind, step, read every column), interleaved: the slowest must stay under 20 ms.
// The load rows statement reads a group given 200 load rows.
#include "bench_university.h"
#include "data/connection.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/field.h"
#include "data/sql.h"
#include "plain_sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One line of the report per statement: medians of the program's time and of plain SQLite's time,
// the row count of the last result, and the adapter's two timings.
struct Timing
{
    QString name;
    double ms;
    double plainMs;
    int rows;
    double translateMs; // the adapter's translation of a text not seen before
    double lookupMs;    // finding the kept translation of a text seen before
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    makeUniversity(path, scale);

    // The program's own connection, logged in as "bench" on the embedded backend; it is the side
    // being timed.
    Connection c;
    c.setDataDirectory(dir.path());
    c.setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                      QStringLiteral("ZEL"), QStringLiteral("embedded")));
    c.open();
    // The same date order is set on this connection and on the translator session below, so both
    // translate date literals alike.
    c.execute(QStringLiteral("SET DATEFORMAT dmy"));

    std::vector<Timing> timings;
    // A second session on the same file, to time the adapter's translation alone.
    const auto translator = EmbeddedBackend::open(path, QStringLiteral("bench"), QStringLiteral("bench"));
    translator->execute(QStringLiteral("SET DATEFORMAT dmy"));
    PlainSqlite plain(path);
    // Takes a copy, sorts it and returns the middle element: index 7 of 15 timings, index 25 of
    // 51. An even count would give the upper of the two middle values.
    const auto medianOf = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // The plain side's work is planned once, outside the timers, and any whole-table steps in it
    // are printed. The 15 rounds alternate the order: even rounds run plain after the program (8
    // of them), odd rounds before (7). Then the translation is timed on its own 51 times. The
    // statement is executed once on the translator, and 51 checks that its translation is kept are
    // timed. The last result is returned so the next statement can take its values from it.
    const auto run = [&](const QString& name, const QString& statement) {
        std::vector<double> times, plainTimes;
        ResultSet result;
        const std::vector<PlainSqlite::Work> work = plain.plan(*translator, {statement});
        const QStringList scans = plain.fullScans(work);
        if (!scans.isEmpty())
            std::printf("  whole-table steps of %s: %s\n", qPrintable(name),
                        qPrintable(scans.join(QLatin1String("; "))));
        for (int i = 0; i < 15; ++i) {
            if (i % 2 == 1)
                plainTimes.push_back(plain.run(work));
            QElapsedTimer t;
            t.start();
            result = c.execute(statement);
            times.push_back(t.nsecsElapsed() / 1e6);
            if (i % 2 == 0)
                plainTimes.push_back(plain.run(work));
        }
        std::vector<double> translations;
        for (int i = 0; i < 51; ++i) {
            QElapsedTimer t;
            t.start();
            translator->translate(statement);
            translations.push_back(t.nsecsElapsed() / 1e6);
        }
        translator->execute(statement);
        std::vector<double> lookups;
        for (int i = 0; i < 51; ++i) {
            QElapsedTimer t;
            t.start();
            // Executing the statement once just before this should have kept its translation. If
            // it is not found, the statement's name is printed.
            if (!translator->isCached(statement))
                std::printf("not kept: %s\n", qPrintable(name));
            lookups.push_back(t.nsecsElapsed() / 1e6);
        }
        timings.push_back({name, medianOf(times), medianOf(plainTimes), result.rowCount(), medianOf(translations),
                           medianOf(lookups)});
        return result;
    };
    // Reads the named column of one row, the first by default, as text.
    const auto text = [](const ResultSet& r, const char* column, int row = 0) {
        return Field::textOf(r.at(row, r.indexOf(QString::fromLatin1(column))));
    };

    // The busiest department (most load rows) of the current year: the worst case of each list.
    const QString y =
        text(run(QStringLiteral("current year"), QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear")),
             "id_a_year");
    const QString w =
        text(run(QStringLiteral("current half-year"), QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS")),
             "id_ws");
    // Setup reads and inserts go through the owner session and are not timed.
    const auto owner = EmbeddedBackend::openAsOwner(path);
    // The department with the most load rows in the current year, counted through the curriculum
    // rows that PLAM points to.
    const ResultSet busiest = owner->execute(QStringLiteral("SELECT TOP (1) e.id_kafedra FROM PLAM p JOIN educ_sh e ON "
                                                            "e.id_educ_sh = p.id_educ_sh WHERE e.id_a_year = ") +
                                             y + QStringLiteral(" GROUP BY e.id_kafedra ORDER BY COUNT(*) DESC"));
    const QString k = text(busiest, "id_kafedra");
    // TOP (1) with no ORDER BY: any login that has a department.
    const QString user = text(owner->execute(QStringLiteral("SELECT TOP (1) id_login FROM User_Kafedra")), "id_login");

    run(QStringLiteral("rights"),
        QStringLiteral("exec SP_user_prog  @id_ZEL_user=") + user + QStringLiteral(", @id_prog_list=29"));
    run(QStringLiteral("departments"),
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                       "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
            user + QStringLiteral(" ORDER BY Kafedra.f1"));
    run(QStringLiteral("teachers (fixed)"),
        QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, ") + k + QStringLiteral(")"));
    run(QStringLiteral("filling period"),
        QStringLiteral("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, 104) as "
                       "endDate  FROM V_plamPermiss  WHERE id_a_year = ") +
            y + QStringLiteral(" and id_ws = ") + w + QStringLiteral(" and id_kafedra= ") + k);
    const ResultSet semesters = run(
        QStringLiteral("semesters"),
        QStringLiteral("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN dbo.semester ON "
                       "dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE dbo.educ_sh.id_a_year =") +
            y + QStringLiteral(" AND dbo.educ_sh.id_kafedra =") + k + QStringLiteral(" AND dbo.semester.id_w_s =") + w +
            QStringLiteral(" AND dbo.educ_sh.isSelect = 0 GROUP BY dbo.semester.id_semester, dbo.semester.p43, "
                           "dbo.semester.id_w_s"));
    run(QStringLiteral("permission"), QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =") + y +
                                          QStringLiteral(" and id_ws =") + w + QStringLiteral(" and id_kafedra=") + k);
    // The rest of the fixed chain runs only when the department has a non-elective semester in
    // this half-year. Each step takes its arguments from the first row of the step before:
    // semester, then structural unit, discipline with its credits, form of control, and group.
    if (semesters.rowCount() > 0) {
        const QString s = text(semesters, "id_semester");
        const ResultSet faculties =
            run(QStringLiteral("structural units"),
                QStringLiteral("exec SP_plam_faculty @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                    QStringLiteral(",\t@id_semester =") + s + QStringLiteral(", @id_kafedra =") + k);
        const QString f = text(faculties, "id_faculty");
        const ResultSet disciplines =
            run(QStringLiteral("disciplines"),
                QStringLiteral("exec SP_plam_discipline @id_a_year = ") + y + QStringLiteral(", @id_semester = ") + s +
                    QStringLiteral(", @id_faculty =") + f + QStringLiteral(", @id_kafedra =") + k);
        const QString d = text(disciplines, "id_discipline"), kr = text(disciplines, "Krdt");
        const ResultSet exams =
            run(QStringLiteral("forms of control"),
                QStringLiteral("exec SP_plam_examination  @id_a_year =  ") + y + QStringLiteral(", @id_semester = ") +
                    s + QStringLiteral(", @id_faculty = ") + f + QStringLiteral(", @id_kafedra = ") + k +
                    QStringLiteral(", @id_discipline = ") + d + QStringLiteral(", @Krdt = ") + kr +
                    QStringLiteral(", @isSelect=0"));
        const QString e = text(exams, "id_examination");
        const ResultSet groups =
            run(QStringLiteral("groups"),
                QStringLiteral("exec SP_plam_group  @id_a_year =") + y + QStringLiteral(", @id_semester =") + s +
                    QStringLiteral(", @id_faculty =") + f + QStringLiteral(", @id_kafedra =") + k +
                    QStringLiteral(", @id_discipline =") + d + QStringLiteral(", @Krdt =") + kr +
                    QStringLiteral(", @id_examination =") + e);
        const QString g = text(groups, "id_group"), es = text(groups, "id_educ_sh");
        // The group is given 200 load rows, as in the fixed chain's benchmark.
        const QStringList teachers = [&] {
            QStringList ids;
            const ResultSet r =
                owner->execute(QStringLiteral("SELECT id_teacher FROM ZELTeacher WHERE id_kafedra = ") + k);
            for (int i = 0; i < r.rowCount(); ++i)
                ids << text(r, "id_teacher", i);
            return ids;
        }();
        // Rows are inserted from the existing count up to 200, so the group ends with 200 load
        // rows; with 37 already there, 163 are added, and with 200 or more none are. The inserts
        // share one transaction.
        const int existing = text(owner->execute(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM WHERE id_educ_sh = ") +
                                                 es + QStringLiteral(" AND id_group = ") + g),
                                  "n")
                                 .toInt();
        owner->transaction([&] {
            for (int i = existing; i < 200; ++i)
                owner->executeWithParameters(
                    QStringLiteral("INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, irs, "
                                   "plan_fakt, id_type_chasov, Vedomost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0)"),
                    {es.toInt(), teachers.isEmpty() ? QVariant() : QVariant(teachers[i % teachers.size()].toInt()),
                     g.toInt(), double(i % 36), i % 3 ? QVariant(18.5) : QVariant(), 8.0, 0.5, i % 2});
        });
        run(QStringLiteral("planned students"),
            QStringLiteral(
                "SELECT dbo.PLAM_gr_kolst.kol_b , dbo.PLAM_gr_kolst.kol_k, "
                "(dbo.PLAM_gr_kolst.kol_b+dbo.PLAM_gr_kolst.kol_k) As kol_vsego_plan, dbo.PLAM_gr_kolst.id_group, "
                "dbo.g_r_y.id_a_year FROM dbo.PLAM_gr_kolst INNER JOIN   dbo.g_r_y  ON dbo.PLAM_gr_kolst.id_rate = "
                "dbo.g_r_y.id_rate AND dbo.PLAM_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =") +
                y + QStringLiteral(" AND  dbo.PLAM_gr_kolst.id_group =") + g);
        const ResultSet rows = run(QStringLiteral("load rows"), QStringLiteral("Select * From plam Where id_educ_sh=") +
                                                                    es + QStringLiteral(" AND id_group =") + g);
        run(QStringLiteral("plan or fact"),
            QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = ") + y +
                QStringLiteral(" AND id_kafedra = ") + k + QStringLiteral(" AND endDate >= GETDATE()"));
        // The delete check needs a teacher, taken from the first load row, so it is skipped when
        // the group has no rows.
        if (rows.rowCount() > 0)
            run(QStringLiteral("delete check"),
                QStringLiteral("exec SP_plam_check   @id_a_year=") + y + QStringLiteral(" ,@id_semester =") + s +
                    QStringLiteral(" ,@id_group = ") + g + QStringLiteral(" ,@id_examination = ") + e +
                    QStringLiteral(" ,@id_discipline  = ") + d + QStringLiteral(" ,@kredits = ") + kr +
                    QStringLiteral(" ,@id_teacher = ") + text(rows, "id_teacher") + QStringLiteral(" ,@isSelect =0"));
    }

    // The elective chain for the department's first teacher with a stream.
    const ResultSet streamsOwner =
        owner->execute(QStringLiteral("SELECT TOP (1) id_teacher, id_w_s, id_f_educ, id_o_z, id_discipline, kredit, "
                                      "id_examination, subgroup FROM PLAMkrdt WHERE id_a_year = ") +
                       y + QStringLiteral(" AND id_kafedra = ") + k);
    // Skipped when the department has no credit load rows this year.
    if (streamsOwner.rowCount() > 0) {
        const QString t = text(streamsOwner, "id_teacher"), ws = text(streamsOwner, "id_w_s"),
                      fe = text(streamsOwner, "id_f_educ"), oz = text(streamsOwner, "id_o_z"),
                      d = text(streamsOwner, "id_discipline"), kr = text(streamsOwner, "kredit"),
                      e = text(streamsOwner, "id_examination"), sg = text(streamsOwner, "subgroup");
        run(QStringLiteral("teachers (elective)"),
            QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, ") + k + QStringLiteral(")"));
        run(QStringLiteral("forms of education"),
            QStringLiteral("exec SP_PLAM_f_educ @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") + ws +
                QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@isSelect =1"));
        run(QStringLiteral("elective disciplines"),
            QStringLiteral("exec SP_plam_discipline   @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") + ws +
                QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@id_teacher =") + t +
                QStringLiteral(" ,@id_f_educ  =") + fe + QStringLiteral(" ,@isSelect =1"));
        run(QStringLiteral("elective forms of control"),
            QStringLiteral("exec SP_plam_examination   @id_a_year =") + y + QStringLiteral(", @id_w_s =") + ws +
                QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_teacher =") + t +
                QStringLiteral(", @id_f_educ  =") + fe + QStringLiteral(", @id_discipline =") + d +
                QStringLiteral(", @Krdt =") + kr + QStringLiteral(", @isSelect= 1"));
        run(QStringLiteral("streams"),
            QStringLiteral("EXEC GetKPVPLAM   @id_a_year =") + y + QStringLiteral(", @id_w_s =") + ws +
                QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline =") + d +
                QStringLiteral(", @id_teacher =") + t + QStringLiteral(", @id_examination =") + e +
                QStringLiteral(", @id_o_z =") + oz + QStringLiteral(", @kredit =") + kr +
                QStringLiteral(", @id_f_educ =") + fe);
        run(QStringLiteral("curriculum hours"),
            QStringLiteral("exec SP_plam_chas_educSh  @id_a_year =") + y + QStringLiteral(", @id_w_s =") + ws +
                QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline  =") + d +
                QStringLiteral(", @id_examination =") + e + QStringLiteral(", @kredit=") + kr +
                QStringLiteral(", @id_f_educ =") + fe + QStringLiteral(", @isSelect =1"));
        run(QStringLiteral("registered students"),
            QStringLiteral("exec SP_PLAM_kol_st   @id_a_year=") + y + QStringLiteral(", @id_w_s=") + ws +
                QStringLiteral(", @id_teacher=") + t + QStringLiteral(", @subgroup=") + sg +
                QStringLiteral(", @id_f_educ=") + fe + QStringLiteral(", @id_discipline=") + d +
                QStringLiteral(", @id_examination=") + e + QStringLiteral(", @isSelect=1"));
        run(QStringLiteral("credit load rows"),
            QStringLiteral("SELECT * FROM PLAMkrdt Where id_a_year =") + y + QStringLiteral(" AND id_w_s =") + ws +
                QStringLiteral(" AND id_f_educ =") + fe + QStringLiteral(" AND id_o_z =") + oz +
                QStringLiteral(" AND id_kafedra =") + k + QStringLiteral(" AND id_teacher =") + t +
                QStringLiteral(" AND id_discipline =") + d + QStringLiteral(" AND kredit =") + kr +
                QStringLiteral(" AND id_examination =") + e + QStringLiteral(" AND subGroup=") + sg);
        run(QStringLiteral("stream student count"),
            QStringLiteral("SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
                           "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN dbo.DisciplineForStudent "
                           "ON dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
                           "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
                           "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
                           "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, "
                           "dbo.semester.id_w_s HAVING dbo.DisciplineForStudent.subgroup =") +
                sg + QStringLiteral(" AND dbo.DisciplineForStudent.id_ins_year = ") + y +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_discipline =") + d +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_teacher =") + t +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_examination =") + e +
                QStringLiteral(" AND dbo.semester.id_w_s =") + ws +
                QStringLiteral(" ORDER BY dbo.DisciplineForStudent.id_student) AS TT"));
        run(QStringLiteral("next stream number"),
            QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
                           "subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =") +
                y + QStringLiteral(" and id_teacher =") + t + QStringLiteral(") AS TT"));
        run(QStringLiteral("kinds of activity"), QStringLiteral("Exec GetVidZaniatiyFromEducSH  @id_a_year=") + y +
                                                     QStringLiteral(", @id_kafedra =") + k +
                                                     QStringLiteral(", @id_discipline=") + d);
        // Sent as a bare procedure name with no EXEC in front.
        run(QStringLiteral("stream structural units"),
            QStringLiteral("SP_PLAM_faculty_select @id_a_year =") + y + QStringLiteral(", @id_w_s =") + ws +
                QStringLiteral(", @id_kafedra = ") + k + QStringLiteral(", @Krdt = ") + kr +
                QStringLiteral(", @id_discipline =") + d + QStringLiteral(", @isSelect = 1"));
    }
    // These four lists run whether or not either chain ran.
    run(QStringLiteral("staff teachers"),
        QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =") + y + QStringLiteral(", @id_kafedra =") + k);
    run(QStringLiteral("forms of education (staff)"),
        QStringLiteral("SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
                       "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON dbo.specialityV.id_speciality "
                       "= dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = ") +
            k + QStringLiteral(" AND dbo.educ_sh.id_a_year = ") + y +
            QStringLiteral(" GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"));
    run(QStringLiteral("staff rows"), QStringLiteral("SELECT * FROM PLAM_pps WHERE  id_kafedra=") + k +
                                          QStringLiteral(" AND id_a_year =") + y + QStringLiteral(" AND id_kassa =1"));
    run(QStringLiteral("schedule"), QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =") + y +
                                        QStringLiteral(" and id_ws =") + w + QStringLiteral(" Order By f1"));
    run(QStringLiteral("additional load"), QStringLiteral("SELECT * FROM PLAMDop WHERE id_a_year =") + y +
                                               QStringLiteral(" and id_ws =") + w +
                                               QStringLiteral(" and id_kassa =1 and id_kafedra = ") + k);

    // Slowest first by the program's median, so front() is the slowest. The list is never empty,
    // since the year and half-year statements always run.
    std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.ms > b.ms; });
    std::printf("statement against plain SQLite (median of 15 interleaved runs), slowest first; the adapter's "
                "share of the statement's time, for a new text and for one seen before:\n");
    double statementMs = 0, plainMs = 0, translateMs = 0, lookupMs = 0, worstShare = 0;
    for (const Timing& t : timings) {
        // The ratio is the program's time over plain SQLite's. The two shares are the adapter's
        // timings as a percentage of the statement's time: 0.05 ms of translation in a 2 ms
        // statement prints 2.5%.
        std::printf("  %8.3f ms  plain %8.3f ms  ratio %5.2f  %6d rows  translate %5.1f%%  kept %4.1f%%  %s\n", t.ms,
                    t.plainMs, t.ms / t.plainMs, t.rows, 100 * t.translateMs / t.ms, 100 * t.lookupMs / t.ms,
                    qPrintable(t.name));
        statementMs += t.ms;
        plainMs += t.plainMs;
        translateMs += t.translateMs;
        lookupMs += t.lookupMs;
        // The largest share of translation in any single statement, reported beside the share over
        // all statements.
        worstShare = std::max(worstShare, t.translateMs / t.ms);
    }
    // Sums of the per-statement medians, not a median of sums.
    std::printf("all statements: %.3f ms against plain %.3f ms, ratio %.2f\n", statementMs, plainMs,
                statementMs / plainMs);
    std::printf("slowest: %.3f ms (%s); target: none over 20 ms\n", timings.front().ms,
                qPrintable(timings.front().name));
    // Both translation figures are taken against the sum of the statements' medians. The target
    // printed is under 5%.
    std::printf("translation of new texts: %.1f%% of the statements' whole time (largest share %.1f%%); of texts "
                "seen before: %.2f%%; target: under 5%%\n",
                100 * translateMs / statementMs, 100 * worstShare, 100 * lookupMs / statementMs);
    return 0;
}
