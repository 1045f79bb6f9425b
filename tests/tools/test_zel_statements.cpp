/*
 * Signs in once as the demo user with the most departments and keeps that personal connection for
 * the whole test case. shellAndSignIn stores the current year, half-year and first department in
 * members, and the later slots build their statements from them. The later slots therefore depend
 * on QtTest running slots in declaration order. run executes each statement and checks its columns
 * and rows; walkStream carries an elective stream through its windows. The slots also write rows
 * (a copied PLAM row, a new stream, permission dates), and the database is built only once, so
 * each slot sees what earlier slots wrote.
 */
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/sql.h"
#include "demo_university.h"
#include "test_database.h"

#include <QtTest>

// Every statement text the program composes, with ids taken from the demo university, runs
// on the demo database unchanged and answers with the columns the program reads. The chains
// are walked as the windows walk them: each list gives the key of the next statement.
class TestZelStatements : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Personal-login connection opened in initTestCase. Every run call and every direct execute
    // goes through it, so each statement runs with that login's rights rather than the owner's.
    std::unique_ptr<Connection> m_connection;
    // Holds the id_login value, which shellAndSignIn splices into the user's statements.
    qint64 m_user = 0; // the demo user with several departments
    // This and the next two fields stay 0 until shellAndSignIn reads them; the chain slots would
    // build statements with 0 if it had not run first.
    qint64 m_kafedra = 0;
    qint64 m_year = 0;
    qint64 m_ws = 0;

    // Runs a statement and checks that its result has the columns (and at least one row when
    // rows are expected). Returns the result.
    ResultSet run(const QString& statement, const QStringList& columns, bool rowsExpected = true)
    {
        ResultSet result;
        // A failing statement is logged with its server message and then rethrown unchanged, so
        // the exact text that failed appears in the output.
        try {
            result = m_connection->execute(statement);
        } catch (const DatabaseError& e) {
            qWarning("%s\n  -> %s", qPrintable(statement), qPrintable(e.message()));
            throw;
        }
        // A missing column stops the whole test program through qFatal, not just the current slot;
        // indexOf below 0 means absent.
        for (const QString& column : columns)
            if (result.indexOf(column) < 0)
                qFatal("%s\n  -> no column %s", qPrintable(statement), qPrintable(column));
        // With rowsExpected false, an empty answer passes as long as the column names are still
        // present.
        if (rowsExpected && result.rowCount() == 0)
            qFatal("%s\n  -> no rows", qPrintable(statement));
        return result;
    }
    // Reads the named column of row 0. Callers use it only where run or an earlier check has made
    // sure rows exist.
    static qint64 first(const ResultSet& r, const QString& column) { return r.at(0, r.indexOf(column)).toLongLong(); }
    // Returns the named column of row 0 as text through Field::textOf, for values that are not
    // read as numbers.
    static QString firstText(const ResultSet& r, const QString& column)
    {
        return Field::textOf(r.at(0, r.indexOf(column)));
    }

    // All arguments are id texts ready to splice into SQL, and stream is a subgroup number from
    // GetKPVPLAM. The method runs the hour and student-count statements, finds the stream's
    // credit-load row through the data modules, and then runs the stream dialog statements. It
    // ends by creating one more stream with the next free number and deleting that stream's kolst
    // rows.
    void walkStream(const QString& y, const QString& w, const QString& k, const QString& teacher, const QString& form,
                    const QString& oz, const QString& discipline, const QString& krdt, const QString& exam,
                    const QString& stream)
    {
        // Study-plan hours for the selection; at least one row must come back with all eight hour
        // columns.
        run(QStringLiteral("exec SP_plam_chas_educSh  @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline  =") + discipline +
                QStringLiteral(", @id_examination =") + exam + QStringLiteral(", @kredit=") + krdt +
                QStringLiteral(", @id_f_educ =") + form + QStringLiteral(", @isSelect =1"),
            {QStringLiteral("p51"), QStringLiteral("p52"), QStringLiteral("p53"), QStringLiteral("seminar"),
             QStringLiteral("srs"), QStringLiteral("rzr"), QStringLiteral("ind_z"), QStringLiteral("p54")});
        // Student counts for the teacher's stream; rows are required.
        run(QStringLiteral("exec SP_PLAM_kol_st   @id_a_year=") + y + QStringLiteral(", @id_w_s=") + w +
                QStringLiteral(", @id_teacher=") + teacher + QStringLiteral(", @subgroup=") + stream +
                QStringLiteral(", @id_f_educ=") + form + QStringLiteral(", @id_discipline=") + discipline +
                QStringLiteral(", @id_examination=") + exam + QStringLiteral(", @isSelect=1"),
            {QStringLiteral("kol_b"), QStringLiteral("kol_k"), QStringLiteral("kol_full")});

        // The data module opens on the same data directory and connection text as m_connection, so
        // its datasets see the same database under the same login.
        TDM dm;
        dm.ADOCon->setDataDirectory(m_db->dataDirectory());
        dm.ADOCon->setConnectionText(m_connection->connectionText());
        dm.ADOCon->open();
        // Both of these lists are opened before TDM2 is built over dm.
        dm.ADOQ_TypeChasov->open();
        dm.ADOQ_plan_fakt->open();
        // dm2 is built with a pointer to dm and, as the later local, is destroyed first when the
        // method returns.
        TDM2 dm2(&dm);
        // Selects the credit-load row by all ten key values; subGroup is the stream passed in.
        dm2.ADOQ_PLAMkrdt->setSql(
            QStringLiteral("SELECT * FROM PLAMkrdt Where id_a_year =") + y + QStringLiteral(" AND id_w_s =") + w +
            QStringLiteral(" AND id_f_educ =") + form + QStringLiteral(" AND id_o_z =") + oz +
            QStringLiteral(" AND id_kafedra =") + k + QStringLiteral(" AND id_teacher =") + teacher +
            QStringLiteral(" AND id_discipline =") + discipline + QStringLiteral(" AND kredit =") + krdt +
            QStringLiteral(" AND id_examination =") + exam + QStringLiteral(" AND subGroup=") + stream);
        dm2.ADOQ_PLAMkrdt->open();
        QVERIFY2(dm2.ADOQ_PLAMkrdt->rowCount() > 0, "the stream's credit load row");
        // The key of this row drives the subgroup dataset and the kolst query below.
        const QString id = dm2.ADOQ_PLAMkrdt->fieldByName(QStringLiteral("id_plamKrdt")).asString();

        // The inner query groups DisciplineForStudent by student and the other keys, and the outer
        // COUNT counts those groups. COUNT over an empty derived table still answers one row with
        // 0, so rows are always present; kol_b and kol_k are fixed at 0.
        run(QStringLiteral(
                "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
                "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN dbo.DisciplineForStudent ON "
                "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
                "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
                "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
                "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, "
                "dbo.semester.id_w_s HAVING dbo.DisciplineForStudent.subgroup =") +
                stream + QStringLiteral(" AND dbo.DisciplineForStudent.id_ins_year = ") + y +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_discipline =") + discipline +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_teacher =") + teacher +
                QStringLiteral(" AND dbo.DisciplineForStudent.id_examination =") + exam +
                QStringLiteral(" AND dbo.semester.id_w_s =") + w +
                QStringLiteral(" ORDER BY dbo.DisciplineForStudent.id_student) AS TT"),
            {QStringLiteral("kol_vsego")});

        // The stream window and its dialogs.
        run(QStringLiteral("SP_PLAM_faculty_select @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                QStringLiteral(", @id_kafedra = ") + k + QStringLiteral(", @Krdt = ") + krdt +
                QStringLiteral(", @id_discipline =") + discipline + QStringLiteral(", @isSelect = 1"),
            {QStringLiteral("id_faculty"), QStringLiteral("faculty")});
        // Reads the stream's own row by its key, so exactly one row must come back.
        dm2.ADOQ_subgroup->setSql(
            QStringLiteral("SELECT subgroup,id_plamKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname "
                           "FROM dbo.PLAMkrdt WHERE id_PLAMkrdt =") +
            id);
        dm2.ADOQ_subgroup->open();
        QCOMPARE(dm2.ADOQ_subgroup->rowCount(), 1);
        // The stream may have no kolst rows yet, so only the columns are checked.
        run(QStringLiteral("SELECT * FROM PLAM_krdt_kolst WHERE id_PLAMkrdt =") + id,
            {QStringLiteral("id_plam_krdt_kolst"), QStringLiteral("id_plamkrdt"), QStringLiteral("id_faculty"),
             QStringLiteral("kol_b"), QStringLiteral("kol_k"), QStringLiteral("id_vid_zaniatiy")},
            false);
        // The kinds of classes for the year, department and discipline must not be empty.
        dm2.ADOQ_GetVidZaniatiyFromEducSH->setSql(QStringLiteral("Exec GetVidZaniatiyFromEducSH  @id_a_year=") + y +
                                                  QStringLiteral(", @id_kafedra =") + k +
                                                  QStringLiteral(", @id_discipline=") + discipline);
        dm2.ADOQ_GetVidZaniatiyFromEducSH->open();
        QVERIFY(dm2.ADOQ_GetVidZaniatiyFromEducSH->rowCount() > 0);
        // The program's next-number query for the year and teacher, run through run so its column
        // is checked.
        const ResultSet next = run(QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) "
                                                  "MAX(subgroup) AS subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =") +
                                       y + QStringLiteral(" and id_teacher =") + teacher + QStringLiteral(") AS TT"),
                                   {QStringLiteral("subgroup_max")});
        // A highest subgroup of 3 gives 4; when ISNULL turns no rows into 0, the result is 1.
        const QString number = Sql::id(first(next, QStringLiteral("subgroup_max")) + 1);
        // Creates a stream with that number, using the remaining keys of the walked one; the
        // answer must carry id_PLAMkrdt.
        const ResultSet created = run(
            QStringLiteral("EXEC SP_PLAMkrdt_insert   @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                QStringLiteral(", @id_f_educ =") + form + QStringLiteral(", @id_o_z = ") + oz +
                QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_teacher =") + teacher +
                QStringLiteral(", @id_discipline =") + discipline + QStringLiteral(", @kredit =") + krdt +
                QStringLiteral(", @id_examination =") + exam + QStringLiteral(", @subgroup =") + number +
                QStringLiteral(", @dop_potokname ='") + QStringLiteral("Леч1, 3-курс") + QStringLiteral("'") +
                QStringLiteral(", @id_vid_zaniatiy =") + QStringLiteral("1") + QStringLiteral(", @ZEL_user ='") +
                QStringLiteral("demo") + QStringLiteral("'") + QStringLiteral(", @plan_fakt =") + QStringLiteral("0"),
            {QStringLiteral("id_PLAMkrdt")});
        const QString newId = Sql::id(first(created, QStringLiteral("id_PLAMkrdt")));
        // Only the kolst rows of the new stream are deleted; its PLAMkrdt row stays for the later
        // slots.
        m_connection->execute(QStringLiteral("DELETE FROM [ZEL].[dbo].[PLAM_krdt_kolst] WHERE id_plamkrdt =") + newId);
    }

private Q_SLOTS:
    // Runs once before all slots, so the database, the filled demo and m_connection are shared by
    // the whole case.
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        DemoOptions options;
        options.password = QStringLiteral("demo-password");
        // The fill password set here is the one digested in the GET_USER call below.
        const DemoSummary summary = fillDemoUniversity(m_db->owner(), options);
        QVERIFY(!summary.users.isEmpty());
        // The user who works for several departments (and may set the filling schedule) signs
        // in as the program does, and every statement runs under that user's personal login
        // with its rights.
        const ResultSet users = m_db->owner().execute(
            QStringLiteral("SELECT u.id_login, z.login FROM User_Kafedra u JOIN zel_login z ON z.id_zel_login = "
                           "u.id_login GROUP BY u.id_login ORDER BY COUNT(*) DESC, u.id_login"));
        QVERIFY(users.rowCount() > 0);
        m_user = users.at(0, 0).toLongLong();
        // Adds the service login that is allowed to call GET_USER.
        m_db->addLogin(QStringLiteral("plam_service"), QStringLiteral("svc"), true);
        // Sends NULL as the new password and '4' as the last argument, the same form getUser in
        // the procedures test builds without a change.
        const ResultSet answer = m_db->connect(QStringLiteral("plam_service"), QStringLiteral("svc"))
                                     ->execute(QStringLiteral("EXEC GET_USER ") + Sql::text(users.at(0, 1).toString()) +
                                               QStringLiteral(",") + Sql::text(Md5Hex(options.password)) +
                                               QStringLiteral(",NULL, 'ZEL 6', '127.0.0.1', 'host', ") +
                                               Sql::text(users.at(0, 1).toString()) + QStringLiteral(",'0','4'"));
        // The answer's first two columns, shifted back with ShiftCharsUp, are the personal login
        // and password that every later statement uses.
        m_connection =
            m_db->connect(ShiftCharsUp(answer.at(0, 0).toString()), ShiftCharsUp(answer.at(0, 1).toString()));
        // Makes the session read date text day first, for the day.month.year texts written by the
        // later slots.
        m_connection->execute(QStringLiteral("SET DATEFORMAT dmy"));
    }

    // Runs the statements the main window issues after sign-in, and sets m_year, m_ws and
    // m_kafedra for the slots that follow.
    void shellAndSignIn()
    {
        const QString id = Sql::id(m_user);
        // The rights list for this program may be empty; only its column is required.
        run(QStringLiteral("exec SP_user_prog  @id_ZEL_user=") + id + QStringLiteral(", @id_prog_list=29"),
            {QStringLiteral("securitys")}, false);
        run(QStringLiteral(
                "SELECT dbo.t_fio.s_t_fio FROM dbo.ZELTeacher INNER JOIN dbo.t_fio ON dbo.ZELTeacher.id_teacher "
                "= dbo.t_fio.id_teacher WHERE dbo.ZELTeacher.id_zel_login =") +
                id,
            {QStringLiteral("s_t_fio")});
        // VuzDefaults must hold this row for the shell to start.
        run(QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"),
            {QStringLiteral("id_field")});
        // The current academic year and half-year come from two views and are kept for the later
        // slots.
        m_year = first(
            run(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"), {QStringLiteral("id_a_year")}),
            QStringLiteral("id_a_year"));
        m_ws = first(run(QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"), {QStringLiteral("id_ws")}),
                     QStringLiteral("id_ws"));
        const ResultSet departments =
            run(QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                               "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
                    id + QStringLiteral(" ORDER BY Kafedra.f1"),
                {QStringLiteral("id_kafedra"), QStringLiteral("f1")});
        // The chosen user must have at least two departments; the first by name f1 becomes
        // m_kafedra.
        QVERIFY(departments.rowCount() >= 2);
        m_kafedra = first(departments, QStringLiteral("id_kafedra"));
        // The permission for the current year, half-year and department may be absent, so only the
        // colors column is required.
        run(QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =") + Sql::id(m_year) +
                QStringLiteral(" and id_ws =") + Sql::id(m_ws) + QStringLiteral(" and id_kafedra=") +
                Sql::id(m_kafedra),
            {QStringLiteral("colors")}, false);
        // The column list is empty: only a successful run and one row are checked.
        run(QStringLiteral("SELECT GETDATE()"), {});

        // The shared lists of both data modules open with their own statements and fields.
        TDM dm;
        dm.ADOCon->setDataDirectory(m_db->dataDirectory());
        dm.ADOCon->setConnectionText(m_connection->connectionText());
        dm.ADOCon->open();
        TDM2 dm2(&dm);
        // Each shared list must open under the personal login and return rows; the list's object
        // name labels a failure.
        for (Query* list : {dm.ADOQ_year, dm.ADOQ_WS, dm.ADOQ_bk, dm.ADOQ_plan_fakt, dm.ADOQ_TypeChasov,
                            dm2.ADOQ_vid_zaniatiy, dm.ADOQ_plam_elements_full, dm2.ADOQ_plam_elements_full}) {
            list->open();
            QVERIFY2(list->rowCount() > 0, qPrintable(list->objectName()));
        }
        // The demo holds exactly two plan_fakt entries.
        QCOMPARE(dm.ADOQ_plan_fakt->rowCount(), 2);
    }

    // Walks the fixed-discipline chain: half-year, semester, faculty, discipline, exam, group,
    // then the group's load rows. It copies one PLAM row and runs the group procedures on it.
    void fixedDisciplineChain()
    {
        const QString y = Sql::id(m_year), k = Sql::id(m_kafedra);
        run(QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, ") + k + QStringLiteral(")"),
            {QStringLiteral("id_teacher"), QStringLiteral("t_fio")});
        // A half-year with semesters of fixed disciplines for the department.
        qint64 ws = 0;
        ResultSet semesters;
        // Tries the current half-year first, then 1 and 2. The current one is tried again if it is
        // 1 or 2, and the loop stops at the first half-year with semesters.
        for (qint64 candidate : {m_ws, qint64(1), qint64(2)}) {
            // The permission dates are only checked for their columns; they may be absent for any
            // candidate.
            run(QStringLiteral("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, "
                               "104) as endDate  FROM V_plamPermiss  WHERE id_a_year = ") +
                    y + QStringLiteral(" and id_ws = ") + Sql::id(candidate) + QStringLiteral(" and id_kafedra= ") + k,
                {QStringLiteral("begDate"), QStringLiteral("endDate")}, false);
            semesters =
                run(QStringLiteral("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN "
                                   "dbo.semester ON dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE "
                                   "dbo.educ_sh.id_a_year =") +
                        y + QStringLiteral(" AND dbo.educ_sh.id_kafedra =") + k +
                        QStringLiteral(" AND dbo.semester.id_w_s =") + Sql::id(candidate) +
                        QStringLiteral(" AND dbo.educ_sh.isSelect = 0 ") +
                        QStringLiteral("GROUP BY dbo.semester.id_semester, dbo.semester.p43, dbo.semester.id_w_s"),
                    {QStringLiteral("id_semester"), QStringLiteral("p43")}, false);
            if (semesters.rowCount() > 0) {
                ws = candidate;
                break;
            }
        }
        // ws stays 0 when no candidate had semesters, and the slot fails here.
        QVERIFY2(ws > 0, "the department has fixed disciplines in some half-year");
        const QString w = Sql::id(ws);
        const QString semester = Sql::id(first(semesters, QStringLiteral("id_semester")));
        const ResultSet faculties =
            run(QStringLiteral("exec SP_plam_faculty @id_a_year =") + y + QStringLiteral(", @id_w_s =") + w +
                    QStringLiteral(",\t@id_semester =") + semester + QStringLiteral(", @id_kafedra =") + k,
                {QStringLiteral("id_faculty"), QStringLiteral("Faculty")});
        // Each step takes the first row's key for the next statement: the faculty found here feeds
        // SP_plam_discipline, whose discipline and Krdt feed SP_plam_examination, and so on.
        const QString faculty = Sql::id(first(faculties, QStringLiteral("id_faculty")));
        const ResultSet disciplines =
            run(QStringLiteral("exec SP_plam_discipline @id_a_year = ") + y + QStringLiteral(", @id_semester = ") +
                    semester + QStringLiteral(", @id_faculty =") + faculty + QStringLiteral(", @id_kafedra =") + k,
                {QStringLiteral("id_discipline"), QStringLiteral("discipline"), QStringLiteral("Krdt")});
        const QString discipline = Sql::id(first(disciplines, QStringLiteral("id_discipline")));
        const QString krdt = Sql::id(first(disciplines, QStringLiteral("Krdt")));
        const ResultSet exams =
            run(QStringLiteral("exec SP_plam_examination  @id_a_year =  ") + y + QStringLiteral(", @id_semester = ") +
                    semester + QStringLiteral(", @id_faculty = ") + faculty + QStringLiteral(", @id_kafedra = ") + k +
                    QStringLiteral(", @id_discipline = ") + discipline + QStringLiteral(", @Krdt = ") + krdt +
                    QStringLiteral(", @isSelect=0"),
                {QStringLiteral("id_examination"), QStringLiteral("examination")});
        const QString exam = Sql::id(first(exams, QStringLiteral("id_examination")));
        const ResultSet groups =
            run(QStringLiteral("exec SP_plam_group  @id_a_year =") + y + QStringLiteral(", @id_semester =") + semester +
                    QStringLiteral(", @id_faculty =") + faculty + QStringLiteral(", @id_kafedra =") + k +
                    QStringLiteral(", @id_discipline =") + discipline + QStringLiteral(", @Krdt =") + krdt +
                    QStringLiteral(", @id_examination =") + exam,
                {QStringLiteral("id_group"), QStringLiteral("p20"), QStringLiteral("id_educ_sh"), QStringLiteral("o_z"),
                 QStringLiteral("all_st"), QStringLiteral("b_st"), QStringLiteral("k_st"), QStringLiteral("p51"),
                 QStringLiteral("p52"), QStringLiteral("p53"), QStringLiteral("srs"), QStringLiteral("p54")});
        // The group and the study-plan row key are reused by the load-row dataset and by every
        // group statement below.
        const QString group = Sql::id(first(groups, QStringLiteral("id_group")));
        const QString educSh = Sql::id(first(groups, QStringLiteral("id_educ_sh")));
        // Planned student counts for the group in this year; they may be missing.
        run(QStringLiteral(
                "SELECT dbo.PLAM_gr_kolst.kol_b , dbo.PLAM_gr_kolst.kol_k, "
                "(dbo.PLAM_gr_kolst.kol_b+dbo.PLAM_gr_kolst.kol_k) As kol_vsego_plan, "
                "dbo.PLAM_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.PLAM_gr_kolst INNER JOIN   dbo.g_r_y  "
                "ON dbo.PLAM_gr_kolst.id_rate = dbo.g_r_y.id_rate AND dbo.PLAM_gr_kolst.id_group = "
                "dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =") +
                y + QStringLiteral(" AND  dbo.PLAM_gr_kolst.id_group =") + group,
            {QStringLiteral("kol_b"), QStringLiteral("kol_k"), QStringLiteral("kol_vsego_plan")}, false);
        // Counts the department's permissions that have not yet ended; COUNT answers one row even
        // when the count is 0.
        run(QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = ") + y +
                QStringLiteral(" AND id_kafedra = ") + k + QStringLiteral(" AND endDate >= GETDATE()"),
            {QStringLiteral("plamPermiss")});

        // The load rows through the data module's dataset, with all its declared fields.
        TDM dm;
        dm.ADOCon->setDataDirectory(m_db->dataDirectory());
        dm.ADOCon->setConnectionText(m_connection->connectionText());
        dm.ADOCon->open();
        // Load rows for the study-plan row and group; at least one is needed, because teacher and
        // id_plam are read from its current row.
        dm.ADOQ_PLAM->setSql(QStringLiteral("Select * From plam Where id_educ_sh=") + educSh +
                             QStringLiteral(" AND id_group =") + group);
        dm.ADOQ_PLAM->open();
        QVERIFY2(dm.ADOQ_PLAM->rowCount() > 0, "the demo group has load rows");
        dm.ADOQ_group->setSql(QStringLiteral("exec SP_plam_group  @id_a_year =") + y +
                              QStringLiteral(", @id_semester =") + semester + QStringLiteral(", @id_faculty =") +
                              faculty + QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline =") +
                              discipline + QStringLiteral(", @Krdt =") + krdt + QStringLiteral(", @id_examination =") +
                              exam);
        dm.ADOQ_group->open();
        const QString teacher = dm.ADOQ_PLAM->fieldByName(QStringLiteral("id_teacher")).asString();
        const QString plam = dm.ADOQ_PLAM->fieldByName(QStringLiteral("id_plam")).asString();
        // A null n_lk becomes "0", and a value is written through Sql::number, so the n_lk filter
        // further down gets a number either way.
        const QString nlk = dm.ADOQ_PLAM->fieldByName(QStringLiteral("n_lk")).isNull()
                                ? QStringLiteral("0")
                                : Sql::number(dm.ADOQ_PLAM->fieldByName(QStringLiteral("n_lk")).asFloat());

        // The check procedure for the teacher's group must answer rows with a kol column.
        run(QStringLiteral("exec SP_plam_check   @id_a_year=") + y + QStringLiteral(" ,@id_semester =") + semester +
                QStringLiteral(" ,@id_group = ") + group + QStringLiteral(" ,@id_examination = ") + exam +
                QStringLiteral(" ,@id_discipline  = ") + discipline + QStringLiteral(" ,@kredits = ") + krdt +
                QStringLiteral(" ,@id_teacher = ") + teacher + QStringLiteral(" ,@isSelect =0"),
            {QStringLiteral("kol")});

        // The group and stream dialogs.
        run(QStringLiteral("SP_plam_group_educ_sh_select @id_educ_sh =") + educSh + QStringLiteral(", @id_teacher =") +
                teacher,
            {QStringLiteral("id_group"), QStringLiteral("p20")}, false);
        run(QStringLiteral("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] ON PLAM.id_group = "
                           "[group].id_group WHERE PLAM.id_educ_sh =") +
                educSh + QStringLiteral(" AND PLAM.id_teacher =") + teacher + QStringLiteral(" ORDER BY [group].p20"),
            {QStringLiteral("id_group"), QStringLiteral("p20")});
        // Copies the chosen PLAM row into a new one with the same group, irs set to '0', a user
        // name whose apostrophe is doubled, and a fixed timestamp as text. n_lk is not in the
        // column list, so the copy leaves it to the table's default. It is run directly, without
        // run's column check, because an insert answers no columns.
        m_connection->execute(
            QStringLiteral(
                "INSERT INTO [ZEL].[dbo].[PLAM]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],"
                "[manual_kp],[gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],"
                "[rukov_pr_pr] ,[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],"
                "[prochie] ,[ZEL_user],[ZEL_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],"
                "[rucov] ,[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],"
                "[interactive] ,[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, "
                "id_teacher,'") +
            group + QStringLiteral("', n_lb, n_pr, n_sem, manual_kp, gr_kons, ") +
            QStringLiteral("ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, ") +
            QStringLiteral("rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'") + QStringLiteral("0") +
            QStringLiteral("', prochie, '") +
            QStringLiteral("demo'user").replace(QLatin1String("'"), QLatin1String("''")) + QStringLiteral("','") +
            QStringLiteral("12.12.2026 15:31:00") +
            QStringLiteral("',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, ") +
            QStringLiteral("plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, interactive, ") +
            QStringLiteral("[online], [offline], beg_nedel, end_nedel,Vedomost ") + QStringLiteral("FROM dbo.PLAM ") +
            QStringLiteral("WHERE id_plam =") + plam);
        // The copy is read back as the row with the highest id_plam.
        const ResultSet copied = run(QStringLiteral("SELECT ZEL_user, ZEL_update, n_lk, irs FROM PLAM WHERE id_plam = "
                                                    "(SELECT MAX(id_plam) FROM PLAM)"),
                                     {QStringLiteral("ZEL_user")});
        // The doubled apostrophe must come back as a single one in the stored user name.
        QCOMPARE(copied.at(0, 0).toString(), QStringLiteral("demo'user"));
        QCOMPARE(copied.at(0, 1).toDateTime(), QDateTime(QDate(2026, 12, 12), QTime(15, 31)));
        // n_lk was not copied, so it must be null or 0; irs must hold the 0 written as text.
        QVERIFY(copied.at(0, 2).isNull() || copied.at(0, 2).toDouble() == 0);
        QCOMPARE(copied.at(0, 3).toDouble(), 0.0);
        // The same group list as above, but ordered by id_sub_group_int.
        run(QStringLiteral("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] ON PLAM.id_group = "
                           "[group].id_group WHERE PLAM.id_educ_sh =") +
                educSh + QStringLiteral(" AND PLAM.id_teacher =") + teacher +
                QStringLiteral(" ORDER BY id_sub_group_int"),
            {QStringLiteral("id_group"), QStringLiteral("p20")});
        run(QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") + educSh + QStringLiteral(" ,@id_teacher=") +
                teacher,
            {QStringLiteral("id_group"), QStringLiteral("p20")}, false);
        run(QStringLiteral("SELECT dbo.PLAM.id_group, dbo.[group].p20 FROM dbo.PLAM INNER JOIN dbo.[group] ON "
                           "dbo.PLAM.id_group = dbo.[group].id_group WHERE dbo.PLAM.id_educ_sh =") +
                educSh + QStringLiteral(" AND dbo.PLAM.id_teacher =") + teacher +
                QStringLiteral(" GROUP BY dbo.PLAM.id_group, dbo.[group].id_sub_group_int, dbo.[group].p20 ") +
                QStringLiteral("ORDER BY dbo.[group].id_sub_group_int"),
            {QStringLiteral("id_group"), QStringLiteral("p20")});
        // The procedure's result is not read; the query after it lists the teacher's groups that
        // have the same n_lk as the original row.
        m_connection->execute(QStringLiteral("EXEC [CreateGroupsPLAM]  @id_educ_sh =") + educSh +
                              QStringLiteral(" ,@id_teacher =") + teacher + QStringLiteral(" ,@id_group =") + group +
                              QStringLiteral(" ,@ZEL_user='") + QStringLiteral("demo") + QStringLiteral("'"));
        run(QStringLiteral("SELECT PLAM.id_educ_sh, PLAM.id_teacher, PLAM.id_group, [group].p20, PLAM.n_lk FROM PLAM "
                           "INNER JOIN [group] ON PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh =") +
                educSh + QStringLiteral(" AND PLAM.id_teacher =") + teacher + QStringLiteral(" AND PLAM.n_lk=") + nlk,
            {QStringLiteral("p20"), QStringLiteral("n_lk")}, false);
        // Sets n_lk to 12.5 for the groups; only a run without error is checked.
        m_connection->execute(QStringLiteral("EXEC [UpdateGroupsPLAM_n_lk]  @id_educ_sh =") + educSh +
                              QStringLiteral(" ,@id_teacher =") + teacher + QStringLiteral(" ,@id_group =") + group +
                              QStringLiteral(" ,@ZEL_user='") + QStringLiteral("demo") + QStringLiteral("'") +
                              QStringLiteral(" ,@n_lk=") + QStringLiteral("12.5"));
    }

    // Searches half-years, then teachers, forms, disciplines and exams in nested loops until
    // GetKPVPLAM answers a stream. It walks the first stream found and returns; if none is found
    // anywhere, the slot fails.
    void electiveChain()
    {
        const QString y = Sql::id(m_year), k = Sql::id(m_kafedra);
        // The department's teachers are read once and reused for every half-year.
        const ResultSet teachers =
            run(QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, ") + k + QStringLiteral(")"),
                {QStringLiteral("id_teacher"), QStringLiteral("t_fio")});
        // Find a teacher and half-year whose chain reaches streams.
        for (qint64 ws : {m_ws, qint64(1), qint64(2)}) {
            const QString w = Sql::id(ws);
            // Forms of education for the half-year and department; an empty answer just skips to
            // the next half-year.
            const ResultSet forms =
                run(QStringLiteral("exec SP_PLAM_f_educ @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") + w +
                        QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@isSelect =1"),
                    {QStringLiteral("id_f_educ"), QStringLiteral("id_o_z"), QStringLiteral("p108")}, false);
            for (int t = 0; t < teachers.rowCount(); ++t) {
                // The teacher key is read from column 0 by position.
                const QString teacher = Field::textOf(teachers.at(t, 0));
                for (int f = 0; f < forms.rowCount(); ++f) {
                    const QString form = Field::textOf(forms.at(f, forms.indexOf(QStringLiteral("id_f_educ"))));
                    const QString oz = Field::textOf(forms.at(f, forms.indexOf(QStringLiteral("id_o_z"))));
                    const ResultSet disciplines = run(
                        QStringLiteral("exec SP_plam_discipline   @id_a_year =") + y + QStringLiteral(" ,@id_w_s =") +
                            w + QStringLiteral(" ,@id_kafedra =") + k + QStringLiteral(" ,@id_teacher =") + teacher +
                            QStringLiteral(" ,@id_f_educ  =") + form + QStringLiteral(" ,@isSelect =1"),
                        {QStringLiteral("id"), QStringLiteral("Discipline"), QStringLiteral("id_discipline"),
                         QStringLiteral("Krdt")},
                        false);
                    for (int d = 0; d < disciplines.rowCount(); ++d) {
                        const QString discipline =
                            Field::textOf(disciplines.at(d, disciplines.indexOf(QStringLiteral("id_discipline"))));
                        const QString krdt =
                            Field::textOf(disciplines.at(d, disciplines.indexOf(QStringLiteral("Krdt"))));
                        const ResultSet exams =
                            run(QStringLiteral("exec SP_plam_examination   @id_a_year =") + y +
                                    QStringLiteral(", @id_w_s =") + w + QStringLiteral(", @id_kafedra =") + k +
                                    QStringLiteral(", @id_teacher =") + teacher + QStringLiteral(", @id_f_educ  =") +
                                    form + QStringLiteral(", @id_discipline =") + discipline +
                                    QStringLiteral(", @Krdt =") + krdt + QStringLiteral(", @isSelect= 1"),
                                {QStringLiteral("id_examination"), QStringLiteral("examination")}, false);
                        for (int e = 0; e < exams.rowCount(); ++e) {
                            // The exam key is read from column 0 by position, unlike the other
                            // keys, which are found by name.
                            const QString exam = Field::textOf(exams.at(e, 0));
                            const ResultSet streams = run(
                                QStringLiteral("EXEC GetKPVPLAM   @id_a_year =") + y + QStringLiteral(", @id_w_s =") +
                                    w + QStringLiteral(", @id_kafedra =") + k + QStringLiteral(", @id_discipline =") +
                                    discipline + QStringLiteral(", @id_teacher =") + teacher +
                                    QStringLiteral(", @id_examination =") + exam + QStringLiteral(", @id_o_z =") + oz +
                                    QStringLiteral(", @kredit =") + krdt + QStringLiteral(", @id_f_educ =") + form,
                                {QStringLiteral("subgroup"), QStringLiteral("subgroup_name")}, false);
                            // A combination without streams moves on to the next exam.
                            if (streams.rowCount() == 0)
                                continue;
                            // The first stream's subgroup is at column 0.
                            walkStream(y, w, k, teacher, form, oz, discipline, krdt, exam,
                                       Field::textOf(streams.at(0, 0)));
                            // Only one stream is walked; returning here skips the QFAIL below.
                            return;
                        }
                    }
                }
            }
        }
        QFAIL("no elective chain of the demo user's department reaches a stream");
    }

    // Adds the permissions, resets their dates, reads the lists of the administration windows,
    // adds staff rows, and checks the extra-load and report-address reads.
    void administrationAndReports()
    {
        const QString y = Sql::id(m_year), k = Sql::id(m_kafedra), w = Sql::id(m_ws);
        // Adds the current year and half-year's missing permission rows, so the view below has
        // rows to list.
        m_connection->execute(QStringLiteral("SP_plamPermiss_insert @id_a_year=") + y + QStringLiteral(", @id_ws=") +
                              w);
        // The view must list all seven columns and at least one row, ordered by department name.
        run(QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =") + y + QStringLiteral(" and id_ws =") + w +
                QStringLiteral(" Order By f1"),
            {QStringLiteral("id_a_year"), QStringLiteral("id_kafedra"), QStringLiteral("id_ws"),
             QStringLiteral("begDate"), QStringLiteral("endDate"), QStringLiteral("colors"), QStringLiteral("f1")});
        // Gives every department's permission for the current year and half-year the same fixed
        // range, written day first under the session's dmy setting.
        m_connection->execute(
            QStringLiteral("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '") + QStringLiteral("01.09.2022") +
            QStringLiteral("')") + QStringLiteral(", [endDate] = CONVERT(DATE, '") + QStringLiteral("30.09.2022") +
            QStringLiteral("')") + QStringLiteral(" WHERE id_a_year =") + y + QStringLiteral(" and id_ws =") + w);
        // The CR LF characters are sent as they are and count as whitespace in the statement.
        run(QStringLiteral("SELECT   id_kafedra, f1\r\nFROM  dbo.kafedra\r\n"),
            {QStringLiteral("id_kafedra"), QStringLiteral("f1")});

        run(QStringLiteral("exec SP_PLAM_teacher_select @id_a_year =") + y + QStringLiteral(", @id_kafedra =") + k,
            {QStringLiteral("id_teacher"), QStringLiteral("t_fio")});
        run(QStringLiteral(
                "SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
                "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
                "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = ") +
                k + QStringLiteral(" AND dbo.educ_sh.id_a_year = ") + y +
                QStringLiteral(" GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"),
            {QStringLiteral("id_f_educ"), QStringLiteral("p108")});
        run(QStringLiteral("SELECT * FROM PLAM_doljnost  ORDER BY n_doljnost"),
            {QStringLiteral("id_plam_doljnost"), QStringLiteral("id_a_year"), QStringLiteral("n_doljnost"),
             QStringLiteral("chasy")});
        // Adds the department's missing staff rows for the year before the staff list is read, so
        // the list below has rows.
        m_connection->execute(QStringLiteral("exec SP_PLAM_pps_insert @id_a_year =") + y +
                              QStringLiteral(", @id_kafedra =") + k + QStringLiteral(" ,@id_kassa  =") +
                              QStringLiteral("1"));
        run(QStringLiteral("SELECT * FROM PLAM_pps WHERE  id_kafedra=") + k + QStringLiteral(" AND id_a_year =") + y +
                QStringLiteral(" AND id_kassa =") + QStringLiteral("1"),
            {QStringLiteral("id_plam_pps"), QStringLiteral("id_a_year"), QStringLiteral("id_kafedra"),
             QStringLiteral("id_teacher"), QStringLiteral("id_plam_doljnost"), QStringLiteral("id_f_educ"),
             QStringLiteral("skor_stavka"), QStringLiteral("id_kassa")});

        // Only units with id_kassa above 0 are listed; the first one's key is used for the
        // extra-load query.
        const ResultSet units = run(QStringLiteral("SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0"),
                                    {QStringLiteral("id_kassa"), QStringLiteral("name")});
        // Extra load may be empty for the department, so only the columns are checked.
        run(QStringLiteral("SELECT * FROM PLAMDop WHERE id_a_year =") + y + QStringLiteral(" and id_ws =") + w +
                QStringLiteral(" and id_kassa =") + Sql::id(first(units, QStringLiteral("id_kassa"))) +
                QStringLiteral(" and id_kafedra = ") + k,
            {QStringLiteral("id_plam_dop"), QStringLiteral("id_a_year"), QStringLiteral("id_ws"),
             QStringLiteral("id_kassa"), QStringLiteral("id_kafedra"), QStringLiteral("id_teacher"),
             QStringLiteral("hour"), QStringLiteral("forWhat"), QStringLiteral("id_bk"),
             QStringLiteral("id_type_chasov"), QStringLiteral("plan_fakt")},
            false);

        // The demo names no report server: its four rows have empty addresses, so the program
        // builds the reports itself.
        for (int n = 1; n <= 4; ++n) {
            // Each of the four rows is read by its id on its own, and each must exist exactly
            // once.
            const ResultSet address =
                run(QStringLiteral("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and "
                                   "id_report_url = ") +
                        QString::number(n),
                    {QStringLiteral("report_url")});
            QCOMPARE(address.rowCount(), 1);
            // The address must read as empty text for each of the four rows.
            QVERIFY(firstText(address, QStringLiteral("report_url")).isEmpty());
        }
    }
};

// Builds a main function that runs the slots in declaration order without creating a GUI
// application.
QTEST_GUILESS_MAIN(TestZelStatements)
#include "test_zel_statements.moc"
