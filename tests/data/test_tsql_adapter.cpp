/*
 * Tests TsqlAdapter::translate and TsqlAdapter::readDateText. translate turns one T-SQL statement
 * into one of three results: SQLite query text, a procedure call with its arguments, or a new date
 * order. readDateText reads date text in a given day, month and year order. Each test builds a
 * Context with context(), whose callbacks say which names are procedures, give the one inline
 * table function's parameters and body, and mark which columns hold dates. describe() prints a
 * procedure call as one comparable string, and errorOf() turns a refused statement into its
 * message text. Query text is then prepared and run by a Fixture, a fresh in-memory SQLite
 * database built from kSchema with the plam_ functions the translations call, so each check covers
 * both the text and whether SQLite accepts it.
 */
#include "data/database_error.h"
#include "data/embedded/tsql_adapter.h"
#include "error_of.h"

#include <QDate>
#include <QDateTime>
#include <QtTest>

#include <sqlite3.h>

using Kind = TsqlAdapter::Translation::Kind;

// Registers the translation kind with Qt's meta-type system so it can be a QTest data column
// (addColumn<Kind>) and be read back with QFETCH in programStatements.
Q_DECLARE_METATYPE(Kind)

namespace {

// Short helper that reads a UTF-8 literal, so the Cyrillic texts in expected statements and rows
// become the same QString that the translation and SQLite return.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds a T-SQL string literal from a value: it wraps the value in single quotes and doubles
// every embedded quote. A value of one quote becomes four quote characters, and an empty value
// becomes two. The parameter is taken by value because replace() changes it in place.
QString quote(QString value)
{
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The catalog objects the program calls, as the engine's catalog would answer for them.
const QStringList& procedures()
{
    // Every name is lower case because the isProcedure callback lowercases the name it is asked
    // about before the lookup, so calls spelled in any case match. The function-local static is
    // built once and a reference to it is returned, so no list is rebuilt per callback.
    static const QStringList names = {"get_user",
                                      "sp_user_prog",
                                      "sp_plam_faculty",
                                      "sp_plam_discipline",
                                      "sp_plam_examination",
                                      "sp_plam_group",
                                      "sp_plam_check",
                                      "sp_plam_group_educ_sh_select",
                                      "sp_group_all",
                                      "creategroupsplam",
                                      "updategroupsplam_n_lk",
                                      "sp_plam_f_educ",
                                      "getkpvplam",
                                      "sp_plam_chas_educsh",
                                      "sp_plam_kol_st",
                                      "sp_plam_faculty_select",
                                      "getvidzaniatiyfromeducsh",
                                      "sp_plamkrdt_insert",
                                      "sp_plampermiss_insert",
                                      "sp_plam_teacher_select",
                                      "sp_plam_pps_insert",
                                      "p"};
    return names;
}

// The body refers to @selector twice: once as a parameter and once inside the quoted literal
// '@selector'. The expected texts in tableFunctions replace only the first one, so substitution
// must leave literal text alone. @ID_KAFEDRA is spelled in a different case from the declared
// parameter id_kafedra, so the tests also expect parameter names to match whatever their case.
const QString kFunctionBody = QStringLiteral(
    "SELECT z.id_teacher AS id_teacher, f.t_fio AS t_fio FROM ZELTeacher z JOIN t_fio f ON f.id_teacher = "
    "z.id_teacher WHERE @selector = 4 AND z.id_kafedra = @ID_KAFEDRA AND f.t_fio <> '@selector'");

// The default order dmy is the one most rows use. rewrites and setDateFormat pass another order to
// show which results depend on it. Every callback answers only from the fixed data in this file.
TsqlAdapter::Context context(const QString& dateFormat = QStringLiteral("dmy"))
{
    TsqlAdapter::Context context;
    context.dateFormat = dateFormat;
    // Lowercasing here lets a call spelled in any case match the list, while describe() still
    // prints the name as it was written.
    context.isProcedure = [](const QString& name) {
        return procedures().contains(name.toLower());
    };
    // Only GetTFIO_with_pps, in any case, is a table function. It has two parameters in declared
    // order, and the arguments are matched to them by position. Any other name gives nullopt,
    // which the refusals test expects to surface as "Invalid object name".
    context.function = [](const QString& name) -> std::optional<TsqlAdapter::InlineFunction> {
        if (name.compare(QLatin1String("GetTFIO_with_pps"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return TsqlAdapter::InlineFunction{{QStringLiteral("selector"), QStringLiteral("id_kafedra")}, kFunctionBody};
    };
    // The key is table.column in lower case, so [plamPermiss].[begDate] and plampermiss.begdate
    // look up the same entry. Only the t.d and t.dt fixture columns and the named plamPermiss and
    // PLAM columns count as dates. Every other column is Other, so for example text written to t.s
    // keeps its dotted form unchanged.
    context.columnType = [](const QString& table, const QString& column) {
        const QString key = table.toLower() + QLatin1Char('.') + column.toLower();
        if (key == QLatin1String("plampermiss.begdate") || key == QLatin1String("plampermiss.enddate") ||
            key == QLatin1String("t.d"))
            return TsqlAdapter::ColumnType::Date;
        if (key == QLatin1String("plam.zel_update") || key == QLatin1String("t.dt"))
            return TsqlAdapter::ColumnType::DateTime;
        return TsqlAdapter::ColumnType::Other;
    };
    return context;
}

// One line per argument value: what a procedure call carries.
QString describe(const TsqlAdapter::ProcedureCall& call)
{
    // Arguments are collected in call order, so a positional call and a named call print
    // differently and a reordered argument fails the comparison.
    QStringList arguments;
    for (const auto& argument : call.arguments) {
        QString value;
        // Each value type gets its own spelling. Null prints as the bare word NULL, an integer
        // prints as digits, and a double is wrapped in dbl() so 40.5 or a whole-number double such
        // as 1000 never reads like an integer. A string is quoted with its quotes doubled, and any
        // other type prints as a question mark, so an unexpected type shows up as a mismatch.
        if (argument.value.isNull())
            value = QStringLiteral("NULL");
        else if (argument.value.typeId() == QMetaType::LongLong)
            value = QString::number(argument.value.toLongLong());
        else if (argument.value.typeId() == QMetaType::Double)
            value = QStringLiteral("dbl(%1)").arg(argument.value.toDouble());
        else if (argument.value.typeId() == QMetaType::QString)
            value = quote(argument.value.toString());
        else
            value = QStringLiteral("?");
        // Named arguments print as @name=value with no spaces around the equals sign, whatever
        // spacing the statement used, so rows written with tabs or double spaces compare to one
        // fixed text. Positional arguments print as the value alone.
        arguments << (argument.name.isEmpty() ? value : QLatin1Char('@') + argument.name + QLatin1Char('=') + value);
    }
    return call.name + QLatin1Char('(') + arguments.join(QLatin1String(", ")) + QLatin1Char(')');
}

// The translation itself is thrown away; only the outcome matters. Tests compare the result with
// an empty string where translation must succeed (nesting) and with the server-style message where
// it must fail.
QString errorOf(const QString& statement, const TsqlAdapter::Context& ctx = context())
{
    return ::errorOf([&] { TsqlAdapter::translate(statement, ctx); });
}

// sqlite3_value_text returns UTF-8 bytes, which fromUtf8 turns back into a QString. Each caller
// checks for an SQL NULL first, so a NULL never reaches this function.
QString textOf(sqlite3_value* value)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns. This is needed because the
// local QByteArray that owns them is destroyed when resultText returns.
void resultText(sqlite3_context* context, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// The engine's functions, registered here in their simplest faithful form.
void getdate(sqlite3_context* context, int, sqlite3_value**)
{
    // Local date and time in a 19-character year-first layout, the same layout the tests expect in
    // DateTime columns. Text comparisons between such values therefore order the same way as the
    // times they stand for.
    resultText(context, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void today(sqlite3_context* context, int, sqlite3_value**)
{
    // Date only, 10 characters. Because SQLite compares these as text, a stored end date equal to
    // today is equal to this value, while against plam_getdate() the same date would sort before
    // the longer date-time text and look already past. getdateComparisonCountsWholeDay relies on
    // this.
    resultText(context, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

// plam_to_text(value, style) stands in for CONVERT to a text type. A NULL value gives NULL. Only
// style 104 with a readable date is reformatted to day.month.year; every other case returns the
// value's text unchanged.
void toText(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = textOf(argv[0]);
    // Only the first 10 characters are parsed, so a date-time value is reformatted by its date
    // part alone, and a value that is not a date fails to parse and stays as it was.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // A NULL style, which the translation passes for a plain CONVERT to varchar, reads as 0
    // through sqlite3_value_int. It therefore never matches 104 and the text is kept.
    if (sqlite3_value_int(argv[1]) == 104 && date.isValid())
        resultText(context, date.toString(QStringLiteral("dd.MM.yyyy")));
    else
        resultText(context, text);
}

// plam_to_date(text, order) reads the text with readDateText using the order the translation
// passed, such as 'dmy'. Unreadable text raises an SQL error, which aborts the statement the way a
// failed conversion aborts it on the server.
void toDate(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The second argument is the order text, not a style number: the translation turns a CONVERT
    // style into an order before calling, as the rewrite that maps style 104 to 'dmy' shows.
    const auto iso = TsqlAdapter::readDateText(textOf(argv[0]), textOf(argv[1]));
    if (!iso)
        sqlite3_result_error(context, "Conversion failed", -1);
    else
        resultText(context, iso->left(10));
}

// plam_to_datetime behaves like plam_to_date, but keeps the time. A date-only result of 10
// characters gets " 00:00:00" appended, so every value it returns has the same 19-character
// layout.
void toDateTime(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto iso = TsqlAdapter::readDateText(textOf(argv[0]), textOf(argv[1]));
    if (!iso)
        sqlite3_result_error(context, "Conversion failed", -1);
    else
        resultText(context, iso->size() == 10 ? *iso + QStringLiteral(" 00:00:00") : *iso);
}

// The tables and views the program's statements name, with the columns they read and write.
const char* const kSchema = R"(
CREATE TABLE ZELTeacher (id_teacher INTEGER, id_zel_login INTEGER, id_kafedra INTEGER);
CREATE TABLE t_fio (id_teacher INTEGER, s_t_fio TEXT, t_fio TEXT);
CREATE TABLE VuzDefaults (id_vuz_defaults INTEGER, id_field INTEGER);
CREATE VIEW V_GetCurrentAcademicIdYear AS SELECT 3 AS id_a_year;
CREATE VIEW V_GetCurrentAcademicIdWS AS SELECT 1 AS id_ws;
CREATE TABLE User_Kafedra (id_login INTEGER, id_kafedra INTEGER);
CREATE TABLE Kafedra (id_kafedra INTEGER PRIMARY KEY, f1 TEXT);
CREATE TABLE plamPermiss (id_plamPermiss INTEGER PRIMARY KEY, id_a_year INTEGER, id_ws INTEGER,
    id_kafedra INTEGER, begDate DATE, endDate DATE);
CREATE VIEW V_plamPermiss AS SELECT p.*, k.f1 AS f1,
    CASE WHEN p.begDate <= plam_today() AND p.endDate >= plam_today() THEN 1 ELSE 0 END AS colors
    FROM plamPermiss p JOIN Kafedra k ON k.id_kafedra = p.id_kafedra;
CREATE TABLE a_year (id_a_year INTEGER PRIMARY KEY, p32 TEXT, sh_year INTEGER, u_god INTEGER);
CREATE TABLE w_s (id_w_s INTEGER PRIMARY KEY, p42 TEXT, ws_sort INTEGER);
CREATE TABLE PLAM (id_plam INTEGER PRIMARY KEY, id_educ_sh INTEGER, id_teacher INTEGER, id_group INTEGER,
    n_lk REAL, n_lb REAL, n_pr REAL, n_sem REAL, manual_kp REAL, gr_kons REAL, ind_zan REAL, ind_kons REAL,
    prov_reyt REAL, recenth_reyt REAL, recenth_kr REAL, rukov_uch_pr REAL, rukov_pr_pr REAL, rukov_pd_pr REAL,
    rukov_d_proj REAL, konsul_dl REAL, recenth_dp REAL, uchastie_v_gak REAL, irs REAL, prochie REAL,
    rec_ruk_kontrrab REAL, isKPV INTEGER, id_type_chasov INTEGER, recenth REAL, rucov REAL, plan_fakt INTEGER,
    indivKonsult REAL, groupKonsult REAL, srsPriemKontrol REAL, id_ebe_var INTEGER, interactive REAL,
    online REAL, offline REAL, beg_nedel INTEGER, end_nedel INTEGER, Vedomost INTEGER, ZEL_user TEXT,
    ZEL_update DATETIME);
CREATE TABLE TypeChasov (id_type_chasov INTEGER PRIMARY KEY, n_type_chasov TEXT);
CREATE TABLE plam_elements (id_plam_elements INTEGER PRIMARY KEY, r_element TEXT, n_element TEXT,
    visible INTEGER, order_pole INTEGER, formula TEXT, short_n_element TEXT);
CREATE TABLE bk (id_bk INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE semester (id_semester INTEGER PRIMARY KEY, p43 TEXT, id_w_s INTEGER);
CREATE TABLE educ_sh (id_educ_sh INTEGER PRIMARY KEY, id_semester INTEGER, id_a_year INTEGER,
    id_kafedra INTEGER, isSelect INTEGER, id_speciality INTEGER);
CREATE TABLE PLAM_gr_kolst (id_group INTEGER, id_rate INTEGER, kol_b INTEGER, kol_k INTEGER);
CREATE TABLE g_r_y (id_group INTEGER, id_rate INTEGER, id_a_year INTEGER);
CREATE TABLE "group" (id_group INTEGER PRIMARY KEY, p20 TEXT, id_sub_group_int INTEGER);
CREATE TABLE PLAMkrdt (id_plamKrdt INTEGER PRIMARY KEY, id_a_year INTEGER, id_w_s INTEGER, id_f_educ INTEGER,
    id_o_z INTEGER, id_kafedra INTEGER, id_teacher INTEGER, id_discipline INTEGER, kredit INTEGER,
    id_examination INTEGER, subgroup INTEGER, id_vid_zaniatiy INTEGER, id_ebe_var INTEGER, dop_potokname TEXT);
CREATE TABLE vid_zaniatiy (id_vid_zaniatiy INTEGER PRIMARY KEY, name_vid_zaniatiy TEXT);
CREATE TABLE DisciplineForStudent (id_student INTEGER, id_ins_semester INTEGER, subgroup INTEGER,
    id_ins_year INTEGER, id_discipline INTEGER, id_teacher INTEGER, id_examination INTEGER);
CREATE TABLE PLAM_krdt_kolst (id_plam_krdt_kolst INTEGER PRIMARY KEY, id_plamkrdt INTEGER, id_faculty INTEGER,
    kol_b INTEGER, kol_k INTEGER);
CREATE TABLE specialityV (id_speciality INTEGER, p108 TEXT);
CREATE TABLE f_educ (id_f_educ INTEGER PRIMARY KEY, p108 TEXT);
CREATE TABLE PLAM_doljnost (id_plam_doljnost INTEGER PRIMARY KEY, id_a_year INTEGER, n_doljnost TEXT,
    chasy INTEGER);
CREATE TABLE PLAM_pps (id_plam_pps INTEGER PRIMARY KEY, id_a_year INTEGER, id_kafedra INTEGER,
    id_teacher INTEGER, id_plam_doljnost INTEGER, id_f_educ INTEGER, skor_stavka REAL, id_kassa INTEGER);
CREATE TABLE Kassa (id_kassa INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE PLAMDop (id_plam_dop INTEGER PRIMARY KEY, id_a_year INTEGER, id_ws INTEGER, id_kassa INTEGER,
    id_kafedra INTEGER, id_teacher INTEGER, hour REAL, forWhat TEXT, id_bk INTEGER, id_type_chasov INTEGER,
    plan_fakt INTEGER);
CREATE TABLE Report_url (id_report_url INTEGER, report_prog TEXT, report_url TEXT);
CREATE TABLE users (login TEXT);
CREATE TABLE t (id INTEGER PRIMARY KEY, x INTEGER, d DATE, dt DATETIME, s TEXT, n REAL);
INSERT INTO Kafedra VALUES (5, 'Кафедра');
INSERT INTO ZELTeacher VALUES (12, 7, 5);
INSERT INTO t_fio VALUES (12, 'Иванов Иван Иванович', 'Иванов И.И.');
INSERT INTO "group" VALUES (9, 'Леч-101', 1), (13, 'Леч-102', 2);
INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk, prov_reyt, irs, n_pr, plan_fakt, id_type_chasov,
    ZEL_user, ZEL_update) VALUES (21, 11, 12, 9, 36, 2, 4, 10, 0, 1, 'petrov', '2022-01-01 10:00:00');
INSERT INTO users VALUES ('ivanov'), ('petrov');
INSERT INTO t (id, x, d, dt, s, n) VALUES (1, 1, '2022-03-05', '2022-03-05 10:00:00', '05.03.2022', 2.5);
)";

// An in-memory SQLite database with the fixture schema and the engine's functions.
class Fixture
{
public:
    // Each test, and each data row of a data-driven test, builds its own Fixture. Rows inserted by
    // one never reach another, and each starts from the rows in kSchema.
    Fixture()
    {
        // ":memory:" gives a private database that exists only while this handle is open.
        sqlite3_open(":memory:", &m_db);
        // Double-quoted text must name a column, never fall back to a string.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // Each function is registered with a fixed argument count, zero for the clock functions
        // and two for the conversions. A translation that called one with another count would fail
        // to prepare and fail its test. The functions are registered before the schema script
        // runs, which creates a view that calls plam_today.
        sqlite3_create_function_v2(m_db, "plam_getdate", 0, SQLITE_UTF8, nullptr, getdate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "plam_today", 0, SQLITE_UTF8, nullptr, today, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "plam_to_text", 2, SQLITE_UTF8, nullptr, toText, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "plam_to_date", 2, SQLITE_UTF8, nullptr, toDate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "plam_to_datetime", 2, SQLITE_UTF8, nullptr, toDateTime, nullptr, nullptr,
                                   nullptr);
        // The schema and seed rows are run as one script through exec(), which fails the current
        // test with SQLite's message if any statement is refused.
        exec(QString::fromUtf8(kSchema));
    }
    // The destructor releases the connection, and with it the whole in-memory database.
    ~Fixture() { sqlite3_close(m_db); }
    // Copying is disabled because the object owns a raw handle that the destructor closes; two
    // copies would close the same handle twice.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // sqlite3_exec runs every statement of a multi-statement script, which run() refuses to do. It
    // is used for fixture setup, never for translated text. SQLite's message is copied before
    // sqlite3_free releases it.
    void exec(const QString& script)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message);
            sqlite3_free(message);
            QFAIL(qPrintable(text));
        }
    }

    // Runs exactly one statement; on failure returns false with SQLite's message in error.
    bool run(const QString& sql, QVector<QVariantList>* rows, QString* error)
    {
        // The UTF-8 bytes are kept in a named local so the text pointer and the tail pointer stay
        // valid for the whole call.
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // prepare compiles only the first statement in the text and sets tail to the first byte
        // after it.
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        // A null statement means the text held only blanks or comments; a tail with anything but
        // blanks means a second statement follows. Both are failures, so a translation that yields
        // no statement, or more than one, fails the test instead of running partly.
        if (!statement || QByteArray(tail).trimmed().size() > 0) {
            sqlite3_finalize(statement);
            *error = QStringLiteral("not exactly one statement");
            return false;
        }
        int rc;
        // Each step yields one row until SQLITE_DONE. Any other code, such as the SQLITE_ERROR
        // raised by plam_to_date on bad text, ends the loop.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // Storage classes map to QVariant types: INTEGER becomes qlonglong, FLOAT becomes
                // double, NULL becomes an invalid QVariant, and text or blobs become QString. This
                // is why the expected rows use qlonglong(13), 0.0 and QVariant().
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row << QVariant(qlonglong(sqlite3_column_int64(statement, i)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(statement, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
                }
            }
            // rows may be null when the caller only needs to know that the statement ran.
            if (rows)
                rows->push_back(row);
        }
        // SQLite's message is read before the statement is finalized, while the connection still
        // holds this failure.
        if (rc != SQLITE_DONE)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        // The statement is finalized on both paths. Success means the loop reached SQLITE_DONE.
        return rc == SQLITE_DONE;
    }

    // Translates a statement and runs the query; the rows it returns.
    QVector<QVariantList> query(const QString& statement, const TsqlAdapter::Context& ctx = context())
    {
        // A refused statement throws DatabaseError here, which escapes query() and fails the
        // calling test. Only a failure inside SQLite is turned into a warning.
        const TsqlAdapter::Translation translation = TsqlAdapter::translate(statement, ctx);
        QVector<QVariantList> rows;
        QString error;
        // On a run failure the warning shows the original text, the translated text and SQLite's
        // error, and the rows read so far are returned. The caller's comparison then fails with
        // the cause already printed.
        if (!run(translation.sql, &rows, &error))
            qWarning("%s\n  -> %s: %s", qPrintable(statement), qPrintable(translation.sql), qPrintable(error));
        return rows;
    }

private:
    // Owned by this object: opened in the constructor and closed in the destructor.
    sqlite3* m_db = nullptr;
};

// The copy statement of the add-group dialog, composed as the dialog composes it.
QString copyStatement(const QString& group, const QString& user, const QString& stamp, const QString& idPlam)
{
    // Most values are fixed text. The group, the user and the stamp are spliced between single
    // quotes, and idPlam is appended unquoted at the end. The user is inserted as given, so a
    // caller passes any quote already doubled, as programStatementResults does. The list omits
    // n_lk and prov_reyt and writes the literal '0' for irs.
    return u("INSERT INTO [ZEL].[dbo].[PLAM]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],"
             "[manual_kp],[gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],"
             "[rukov_pr_pr] ,[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],"
             "[prochie] ,[ZEL_user],[ZEL_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] ,"
             "[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] ,[online],"
             "[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, id_teacher,'") +
           group + u("', n_lb, n_pr, n_sem, manual_kp, gr_kons, ") +
           u("ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, ") +
           u("rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'") + u("0") + u("', prochie, '") +
           user + u("','") + stamp + u("',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, ") +
           u("plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, interactive, ") +
           u("[online], [offline], beg_nedel, end_nedel,Vedomost ") + u("FROM dbo.PLAM ") + u("WHERE id_plam =") +
           idPlam;
}

// Builds the positional nine-argument sign-in call. newPassword goes in as given, so a caller
// passes either NULL or an already quoted literal. The login appears twice and the count is
// quoted.
QString getUserStatement(const QString& login, const QString& digest, const QString& newPassword, const QString& count)
{
    return u("EXEC GET_USER '") + login + u("',") + u("'") + digest + u("',") + newPassword + u(", ") + u("'") +
           u("ZEL 6") + u("'") + u(", '") + u("10.0.0.5") + u("', ") + u("'") + u("WS-KAF-01") + u("'") + u(", '") +
           login + u("',") + u("'0',") + u("'") + count + u("'");
}

} // namespace

// Each test slot is a separate QTest function. Those with a _data twin run once per data row, and
// each row builds its own Context and Fixture.
class TestTsqlAdapter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every statement text the program composes, with example ids: it translates to what is
    // expected, and SQLite runs each translated query on the fixture.
    void programStatements_data()
    {
        // Rows carry the kind the translation must report, so a statement wrongly read as a query
        // or as a call fails on the kind before any text is checked.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<Kind>("kind");
        // Procedure: the call as describe() prints it; SetDateFormat: the order; Query: fragments.
        QTest::addColumn<QStringList>("expected");

        // A procedure row holds one expected describe() text. procedureCalls covers how the
        // arguments themselves are read.
        const auto call = [](const char* tag, const QString& text, const QString& expected) {
            QTest::newRow(tag) << text << Kind::Procedure << QStringList{expected};
        };
        // A query row holds fragments that must all appear in the translated text. Where one
        // fragment is the whole statement, the row pins the exact text apart from what the
        // fragment leaves out.
        const auto select = [](const char* tag, const QString& text, const QStringList& fragments) {
            QTest::newRow(tag) << text << Kind::Query << fragments;
        };

        // Main window and sign-in.
        call("rights", u("exec SP_user_prog  @id_ZEL_user=") + u("7") + u(", @id_prog_list=29"),
             u("SP_user_prog(@id_ZEL_user=7, @id_prog_list=29)"));
        // Every dbo. prefix is expected to disappear, in the column list, the join condition and
        // the filter alike, leaving the bare table names that exist in the fixture.
        select("teacher name",
               u("SELECT dbo.t_fio.s_t_fio FROM dbo.ZELTeacher INNER JOIN dbo.t_fio ON dbo.ZELTeacher.id_teacher = "
                 "dbo.t_fio.id_teacher WHERE dbo.ZELTeacher.id_zel_login =") +
                   u("7"),
               {u("SELECT t_fio.s_t_fio FROM ZELTeacher INNER JOIN t_fio ON ZELTeacher.id_teacher = "
                  "t_fio.id_teacher WHERE ZELTeacher.id_zel_login =7")});
        select("site switch", u("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"),
               {u("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60")});
        select("current year", u("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
               {u("FROM V_GetCurrentAcademicIdYear")});
        select("current half-year", u("SELECT id_ws FROM V_GetCurrentAcademicIdWS"),
               {u("FROM V_GetCurrentAcademicIdWS")});
        select("user departments",
               u("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE User_Kafedra.id_kafedra "
                 "= Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
                   u("7") + u(" ORDER BY Kafedra.f1"),
               {u("Kafedra.id_kafedra  AND User_Kafedra.id_login =7 ORDER BY Kafedra.f1")});
        // Double spaces and "=3" without a space are expected to pass through as typed; only
        // T-SQL-specific parts are rewritten.
        select("permission",
               u("SELECT colors FROM V_plamPermiss  WHERE id_a_year =") + u("3") + u(" and id_ws =") + u("1") +
                   u(" and id_kafedra=") + u("5"),
               {u("SELECT colors FROM V_plamPermiss  WHERE id_a_year =3 and id_ws =1 and id_kafedra=5")});
        // A date format row is checked by the order it sets, not by any query text.
        QTest::newRow("date format") << u("SET DATEFORMAT dmy") << Kind::SetDateFormat << QStringList{u("dmy")};
        // Outside a comparison, GETDATE() is expected to become the date-time function
        // plam_getdate().
        select("connection probe", u("SELECT GETDATE()"), {u("SELECT plam_getdate()")});
        // Nine positional values: the describe() text shows each string quoted and the NULL bare,
        // in the order written.
        call("user check", getUserStatement(u("ivanov"), u("D41D8CD98F00B204E9800998ECF8427E"), u("NULL"), u("4")),
             u("GET_USER('ivanov', 'D41D8CD98F00B204E9800998ECF8427E', NULL, 'ZEL 6', '10.0.0.5', 'WS-KAF-01', "
               "'ivanov', '0', '4')"));
        // The third argument here is a quoted string instead of NULL, and the count differs. The
        // call is otherwise the same shape, so the parser must read either form in third position.
        call("user check with new password",
             getUserStatement(u("Ivanov"), u("D41D8CD98F00B204E9800998ECF8427E"),
                              u("'5F4DCC3B5AA765D61D8327DEB882CF99'"), u("34")),
             u("GET_USER('Ivanov', 'D41D8CD98F00B204E9800998ECF8427E', '5F4DCC3B5AA765D61D8327DEB882CF99', 'ZEL 6', "
               "'10.0.0.5', 'WS-KAF-01', 'Ivanov', '0', '34')"));

        // Main data module: fixed lists (their lines joined as the dataset joins them).
        select("years", u("SELECT  id_a_year, p32, sh_year, u_god\r\nFROM  a_year\r\n"),
               {u("SELECT  id_a_year, p32, sh_year, u_god\r\nFROM  a_year")});
        // Lines ending in CR LF, including a trailing break, are expected to translate without
        // complaint.
        select("half-years", u("SELECT id_w_s, p42\r\nFROM w_s\r\nORDER BY ws_sort\r\n"), {u("ORDER BY ws_sort")});
        select("load rows design", u("SELECT *\r\nFROM   PLAM\r\n"), {u("FROM   PLAM")});
        // Cyrillic literals inside a UNION are expected to pass through unchanged;
        // programStatementResults also checks the rows they produce.
        select("plan or fact list",
               u("Select 0 As id_plan_fakt, 'План' As plan_fakt\r\nUnion\r\nSelect 1 As id_plan_fakt, 'Факт' As "
                 "plan_fakt\r\n"),
               {u("'План' As plan_fakt"), u("'Факт' As plan_fakt")});
        select("types of hours", u("SELECT id_type_chasov, n_type_chasov\r\nFROM TypeChasov\r\n"),
               {u("FROM TypeChasov")});
        select("column settings", u("SELECT *\r\nFROM  plam_elements\r\nORDER BY order_pole\r\n"),
               {u("ORDER BY order_pole")});
        // Runs of spaces are kept; only the schema prefix goes.
        select("budget or contract", u("SELECT   id_bk, name FROM   dbo.bk"), {u("SELECT   id_bk, name FROM   bk")});
        // In a comparison with a date column, GETDATE() is expected to become plam_today(), the
        // date-only function, so a period ending today still counts.
        select("plan-or-fact test",
               u("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = ") + u("3") +
                   u(" AND id_kafedra = ") + u("5") + u(" AND endDate >= GETDATE()"),
               {u("AND endDate >= plam_today()")});

        // Fixed-discipline load window.
        select("teachers of the department",
               u("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, ") + u("5") + u(")"),
               {u("FROM (SELECT z.id_teacher"), u("WHERE (4) = 4 AND z.id_kafedra = (5)"), u(") AS GetTFIO_with_pps")});
        // A length-limited text conversion with a style is expected to become plam_to_text with
        // the style number, wrapped in substr to the declared length: nvarchar(10) becomes
        // substr(..., 1, 10).
        select("filling period",
               u("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, 104) as "
                 "endDate  FROM V_plamPermiss  WHERE id_a_year = ") +
                   u("3") + u(" and id_ws = ") + u("1") + u(" and id_kafedra= ") + u("5"),
               {u("SELECT substr(plam_to_text(begDate, 104), 1, 10) as begDate, "
                  "substr(plam_to_text(endDate, 104), 1, 10) as endDate  FROM V_plamPermiss")});
        // Schema prefixes are expected to go from the select list, the join and the GROUP BY
        // alike.
        select("semesters",
               u("SELECT dbo.semester.id_semester, dbo.semester.p43 FROM dbo.educ_sh INNER JOIN dbo.semester ON "
                 "dbo.educ_sh.id_semester = dbo.semester.id_semester WHERE dbo.educ_sh.id_a_year =") +
                   u("3") + u(" AND dbo.educ_sh.id_kafedra =") + u("5") + u(" AND dbo.semester.id_w_s =") + u("1") +
                   u(" AND dbo.educ_sh.isSelect = 0 ") +
                   u("GROUP BY dbo.semester.id_semester, dbo.semester.p43, dbo.semester.id_w_s"),
               {u("FROM educ_sh INNER JOIN semester ON educ_sh.id_semester = semester.id_semester"),
                u("GROUP BY semester.id_semester, semester.p43, semester.id_w_s")});
        // A tab before an argument is read like a space, and describe() normalises the spacing.
        call("structural units",
             u("exec SP_plam_faculty @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(",\t@id_semester =") +
                 u("4") + u(", @id_kafedra =") + u("5"),
             u("SP_plam_faculty(@id_a_year=3, @id_w_s=1, @id_semester=4, @id_kafedra=5)"));
        call("disciplines",
             u("exec SP_plam_discipline @id_a_year = ") + u("3") + u(", @id_semester = ") + u("4") +
                 u(", @id_faculty =") + u("6") + u(", @id_kafedra =") + u("5"),
             u("SP_plam_discipline(@id_a_year=3, @id_semester=4, @id_faculty=6, @id_kafedra=5)"));
        // Irregular spacing around the equals sign, such as two spaces after it, is accepted.
        // @isSelect=0 written without spaces prints the same.
        call("forms of control",
             u("exec SP_plam_examination  @id_a_year =  ") + u("3") + u(", @id_semester = ") + u("4") +
                 u(", @id_faculty = ") + u("6") + u(", @id_kafedra = ") + u("5") + u(", @id_discipline = ") + u("8") +
                 u(", @Krdt = ") + u("5") + u(", @isSelect=0"),
             u("SP_plam_examination(@id_a_year=3, @id_semester=4, @id_faculty=6, @id_kafedra=5, @id_discipline=8, "
               "@Krdt=5, @isSelect=0)"));
        call("groups",
             u("exec SP_plam_group  @id_a_year =") + u("3") + u(", @id_semester =") + u("4") + u(", @id_faculty =") +
                 u("6") + u(", @id_kafedra =") + u("5") + u(", @id_discipline =") + u("8") + u(", @Krdt =") + u("5") +
                 u(", @id_examination =") + u("3"),
             u("SP_plam_group(@id_a_year=3, @id_semester=4, @id_faculty=6, @id_kafedra=5, @id_discipline=8, "
               "@Krdt=5, @id_examination=3)"));
        // Parenthesised arithmetic in the select list and a double space after INNER JOIN are
        // expected to survive unchanged.
        select("planned students",
               u("SELECT dbo.PLAM_gr_kolst.kol_b , dbo.PLAM_gr_kolst.kol_k, "
                 "(dbo.PLAM_gr_kolst.kol_b+dbo.PLAM_gr_kolst.kol_k) As kol_vsego_plan, dbo.PLAM_gr_kolst.id_group, "
                 "dbo.g_r_y.id_a_year FROM dbo.PLAM_gr_kolst INNER JOIN   dbo.g_r_y  ON dbo.PLAM_gr_kolst.id_rate = "
                 "dbo.g_r_y.id_rate AND dbo.PLAM_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =") +
                   u("3") + u(" AND  dbo.PLAM_gr_kolst.id_group =") + u("9"),
               {u("(PLAM_gr_kolst.kol_b+PLAM_gr_kolst.kol_k) As kol_vsego_plan"),
                u("FROM PLAM_gr_kolst INNER JOIN   g_r_y  ON")});
        select("load rows", u("Select * From plam Where id_educ_sh=") + u("11") + u(" AND id_group =") + u("9"),
               {u("Select * From plam Where id_educ_sh=11 AND id_group =9")});
        // Leading commas written as " ,@" separate arguments just as trailing ones do.
        call("grades check",
             u("exec SP_plam_check   @id_a_year=") + u("3") + u(" ,@id_semester =") + u("4") + u(" ,@id_group = ") +
                 u("9") + u(" ,@id_examination = ") + u("3") + u(" ,@id_discipline  = ") + u("8") + u(" ,@kredits = ") +
                 u("5") + u(" ,@id_teacher = ") + u("12") + u(" ,@isSelect =0"),
             u("SP_plam_check(@id_a_year=3, @id_semester=4, @id_group=9, @id_examination=3, @id_discipline=8, "
               "@kredits=5, @id_teacher=12, @isSelect=0)"));

        // Group and stream dialogs.
        call("candidate groups (no EXEC)",
             u("SP_plam_group_educ_sh_select @id_educ_sh =") + u("11") + u(", @id_teacher =") + u("12"),
             u("SP_plam_group_educ_sh_select(@id_educ_sh=11, @id_teacher=12)"));
        // group is an SQL keyword, so the bracketed [group] is expected to come out in double
        // quotes, never bare, everywhere it appears.
        const QString takenGroups =
            u("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] ON PLAM.id_group = [group].id_group "
              "WHERE PLAM.id_educ_sh =") +
            u("11") + u(" AND PLAM.id_teacher =") + u("12");
        // The ORDER BY reference to [group].p20 is quoted the same way as the FROM clause.
        select("taken groups", takenGroups + u(" ORDER BY [group].p20"),
               {u("SELECT \"group\".id_group, \"group\".p20 FROM PLAM INNER JOIN \"group\" ON"),
                u("ORDER BY \"group\".p20")});
        // Expected: database and schema dropped and every bracketed name double-quoted. The
        // day-month-year stamp is written as year-month-day with seconds, because the context
        // marks PLAM.ZEL_update as a date-time column and the stamp's position in the SELECT list
        // lines up with it.
        select("copy row to group", copyStatement(u("13"), u("ivanov"), u("12.12.2026 15:31:00"), u("21")),
               {u("INSERT INTO \"PLAM\"(\"id_educ_sh\",\"id_teacher\",\"id_group\","),
                u("SELECT id_educ_sh, id_teacher,'13', n_lb"), u("'ivanov','2026-12-12 15:31:00',rec_ruk_kontrrab"),
                u("\"online\", \"offline\", beg_nedel"), u("FROM PLAM WHERE id_plam =21")});
        // This ordering column is not bracketed, so it stays as written.
        select("taken groups by subgroup", takenGroups + u(" ORDER BY id_sub_group_int"),
               {u("ORDER BY id_sub_group_int")});
        // The bracketed schema and name of an EXEC are expected to reduce to the bare procedure
        // name in describe().
        call("stream candidates",
             u("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") + u("8") + u(" ,@id_teacher=") + u("12"),
             u("SP_Group_all(@id_educ_sh=8, @id_teacher=12)"));
        // Both the dbo.[group] form and the GROUP BY over three columns are rewritten the same
        // way.
        select("stream groups taken",
               u("SELECT dbo.PLAM.id_group, dbo.[group].p20 FROM dbo.PLAM INNER JOIN dbo.[group] ON dbo.PLAM.id_group "
                 "= dbo.[group].id_group WHERE dbo.PLAM.id_educ_sh =") +
                   u("8") + u(" AND dbo.PLAM.id_teacher =") + u("12") +
                   u(" GROUP BY dbo.PLAM.id_group, dbo.[group].id_sub_group_int, dbo.[group].p20 ") +
                   u("ORDER BY dbo.[group].id_sub_group_int"),
               {u("SELECT PLAM.id_group, \"group\".p20 FROM PLAM INNER JOIN \"group\" ON PLAM.id_group = "
                  "\"group\".id_group"),
                u("ORDER BY \"group\".id_sub_group_int")});
        // A quoted argument keeps its quotes in describe(); the number arguments print as
        // integers.
        call("create stream rows",
             u("EXEC [CreateGroupsPLAM]  @id_educ_sh =") + u("11") + u(" ,@id_teacher =") + u("12") +
                 u(" ,@id_group =") + u("13") + u(" ,@ZEL_user='") + u("ivanov") + u("'"),
             u("CreateGroupsPLAM(@id_educ_sh=11, @id_teacher=12, @id_group=13, @ZEL_user='ivanov')"));
        // The text ends with "n_lk=" so each row can append a whole or a fractional number.
        const QString streamGroups =
            u("SELECT PLAM.id_educ_sh, PLAM.id_teacher, PLAM.id_group, [group].p20, PLAM.n_lk FROM PLAM INNER JOIN "
              "[group] ON PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh =") +
            u("11") + u(" AND PLAM.id_teacher =") + u("12") + u(" AND PLAM.n_lk=");
        // An integer literal is expected to stay exactly as typed.
        select("stream of the lecture", streamGroups + u("36"), {u("AND PLAM.n_lk=36")});
        // A fractional literal also stays as typed, with no rounding or reformatting.
        select("stream of fractional hours", streamGroups + u("1.5"), {u("AND PLAM.n_lk=1.5")});
        // 40.5 is read as a double, so describe() prints it as dbl(40.5), while the other numbers
        // stay integers.
        call("new lecture hours",
             u("EXEC [UpdateGroupsPLAM_n_lk]  @id_educ_sh =") + u("11") + u(" ,@id_teacher =") + u("12") +
                 u(" ,@id_group =") + u("13") + u(" ,@ZEL_user='") + u("ivanov") + u("'") + u(" ,@n_lk=") + u("40.5"),
             u("UpdateGroupsPLAM_n_lk(@id_educ_sh=11, @id_teacher=12, @id_group=13, @ZEL_user='ivanov', "
               "@n_lk=dbl(40.5))"));

        // Credit data module and elective load window.
        select("credit rows design", u("SELECT   *\r\nFROM     dbo.PLAMkrdt\r\n"), {u("FROM     PLAMkrdt")});
        select("stream record",
               u("SELECT subgroup,id_plamKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname FROM dbo.PLAMkrdt WHERE "
                 "id_PLAMkrdt =") +
                   u("31"),
               {u("dop_potokname FROM PLAMkrdt WHERE id_PLAMkrdt =31")});
        // A CR LF layout in the column list is kept.
        select("kinds of activity", u("SELECT  id_vid_zaniatiy, name_vid_zaniatiy\r\nFROM  vid_zaniatiy\r\n"),
               {u("FROM  vid_zaniatiy")});
        // The same table function written without a schema is still inlined as a subquery under
        // its own name.
        select("teachers without schema", u("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, ") + u("5") + u(")"),
               {u("FROM (SELECT z.id_teacher"), u(") AS GetTFIO_with_pps")});
        // The name's case differs from the list entry, but the lowercased lookup still finds it;
        // describe() keeps the name as written.
        call("forms of education",
             u("exec SP_PLAM_f_educ @id_a_year =") + u("3") + u(" ,@id_w_s =") + u("1") + u(" ,@id_kafedra =") +
                 u("5") + u(" ,@isSelect =1"),
             u("SP_PLAM_f_educ(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @isSelect=1)"));
        call("elective disciplines",
             u("exec SP_plam_discipline   @id_a_year =") + u("3") + u(" ,@id_w_s =") + u("1") + u(" ,@id_kafedra =") +
                 u("5") + u(" ,@id_teacher =") + u("12") + u(" ,@id_f_educ  =") + u("2") + u(" ,@isSelect =1"),
             u("SP_plam_discipline(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @id_teacher=12, @id_f_educ=2, "
               "@isSelect=1)"));
        call("control forms",
             u("exec SP_plam_examination   @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(", @id_kafedra =") +
                 u("5") + u(", @id_teacher =") + u("12") + u(", @id_f_educ  =") + u("2") + u(", @id_discipline =") +
                 u("8") + u(", @Krdt =") + u("5") + u(", @isSelect= 1"),
             u("SP_plam_examination(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @id_teacher=12, @id_f_educ=2, "
               "@id_discipline=8, @Krdt=5, @isSelect=1)"));
        call("streams",
             u("EXEC GetKPVPLAM   @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(", @id_kafedra =") + u("5") +
                 u(", @id_discipline =") + u("8") + u(", @id_teacher =") + u("12") + u(", @id_examination =") + u("3") +
                 u(", @id_o_z =") + u("1") + u(", @kredit =") + u("5") + u(", @id_f_educ =") + u("2"),
             u("GetKPVPLAM(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @id_discipline=8, @id_teacher=12, "
               "@id_examination=3, @id_o_z=1, @kredit=5, @id_f_educ=2)"));
        call("curriculum hours",
             u("exec SP_plam_chas_educSh  @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(", @id_kafedra =") +
                 u("5") + u(", @id_discipline  =") + u("8") + u(", @id_examination =") + u("3") + u(", @kredit=") +
                 u("5") + u(", @id_f_educ =") + u("2") + u(", @isSelect =1"),
             u("SP_plam_chas_educSh(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @id_discipline=8, @id_examination=3, "
               "@kredit=5, @id_f_educ=2, @isSelect=1)"));
        call("registered students",
             u("exec SP_PLAM_kol_st   @id_a_year=") + u("3") + u(", @id_w_s=") + u("1") + u(", @id_teacher=") +
                 u("12") + u(", @subgroup=") + u("2") + u(", @id_f_educ=") + u("2") + u(", @id_discipline=") + u("8") +
                 u(", @id_examination=") + u("3") + u(", @isSelect=1"),
             u("SP_PLAM_kol_st(@id_a_year=3, @id_w_s=1, @id_teacher=12, @subgroup=2, @id_f_educ=2, "
               "@id_discipline=8, @id_examination=3, @isSelect=1)"));
        // subGroup differs in case from the schema's column; SQLite names are case-insensitive, so
        // no rewrite is needed.
        select("credit rows of the stream",
               u("SELECT * FROM PLAMkrdt Where id_a_year =") + u("3") + u(" AND id_w_s =") + u("1") +
                   u(" AND id_f_educ =") + u("2") + u(" AND id_o_z =") + u("1") + u(" AND id_kafedra =") + u("5") +
                   u(" AND id_teacher =") + u("12") + u(" AND id_discipline =") + u("8") + u(" AND kredit =") + u("5") +
                   u(" AND id_examination =") + u("3") + u(" AND subGroup=") + u("2"),
               {u("AND subGroup=2")});
        // TOP (100) PERCENT inside the derived table is expected to vanish entirely, leaving the
        // subquery's ORDER BY and its alias in place.
        select("students of the stream",
               u("SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
                 "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN dbo.DisciplineForStudent ON "
                 "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
                 "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
                 "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
                 "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, dbo.semester.id_w_s "
                 "HAVING dbo.DisciplineForStudent.subgroup =") +
                   u("2") + u(" AND dbo.DisciplineForStudent.id_ins_year = ") + u("3") +
                   u(" AND dbo.DisciplineForStudent.id_discipline =") + u("8") +
                   u(" AND dbo.DisciplineForStudent.id_teacher =") + u("12") +
                   u(" AND dbo.DisciplineForStudent.id_examination =") + u("3") + u(" AND dbo.semester.id_w_s =") +
                   u("1") + u(" ORDER BY dbo.DisciplineForStudent.id_student) AS TT"),
               {u("FROM (SELECT DisciplineForStudent.id_student FROM semester"),
                u("ORDER BY DisciplineForStudent.id_student) AS TT")});
        // Database, schema and brackets go, and the table name comes out double-quoted.
        select("delete student counts", u("DELETE FROM [ZEL].[dbo].[PLAM_krdt_kolst] WHERE id_plamkrdt =") + u("31"),
               {u("DELETE FROM \"PLAM_krdt_kolst\" WHERE id_plamkrdt =31")});

        // Stream window and dialogs.
        call("counted units (no EXEC)",
             u("SP_PLAM_faculty_select @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(", @id_kafedra = ") +
                 u("5") + u(", @Krdt = ") + u("5") + u(", @id_discipline =") + u("8") + u(", @isSelect = 1"),
             u("SP_PLAM_faculty_select(@id_a_year=3, @id_w_s=1, @id_kafedra=5, @Krdt=5, @id_discipline=8, "
               "@isSelect=1)"));
        select("student counts", u("SELECT * FROM PLAM_krdt_kolst WHERE id_PLAMkrdt =") + u("31"),
               {u("SELECT * FROM PLAM_krdt_kolst WHERE id_PLAMkrdt =31")});
        // "Exec" in mixed case is accepted as the call keyword.
        call("kinds of the discipline",
             u("Exec GetVidZaniatiyFromEducSH  @id_a_year=") + u("3") + u(", @id_kafedra =") + u("5") +
                 u(", @id_discipline=") + u("8"),
             u("GetVidZaniatiyFromEducSH(@id_a_year=3, @id_kafedra=5, @id_discipline=8)"));
        // ISNULL becomes IFNULL, and TOP (1) becomes LIMIT 1 placed at the end of the subquery,
        // just before its closing parenthesis and alias.
        select("next stream number",
               u("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS subgroup_max "
                 "FROM dbo.PLAMkrdt WHERE id_a_year =") +
                   u("3") + u(" and id_teacher =") + u("12") + u(") AS TT"),
               {u("SELECT IFNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT MAX(subgroup) AS subgroup_max FROM "
                  "PLAMkrdt WHERE id_a_year =3 and id_teacher =12 LIMIT 1) AS TT")});
        // A quoted argument with commas and Cyrillic text stays one argument, and describe() shows
        // it whole and quoted.
        call("new stream",
             u("EXEC SP_PLAMkrdt_insert   @id_a_year =") + u("3") + u(", @id_w_s =") + u("1") + u(", @id_f_educ =") +
                 u("2") + u(", @id_o_z = ") + u("1") + u(", @id_kafedra =") + u("5") + u(", @id_teacher =") + u("12") +
                 u(", @id_discipline =") + u("8") + u(", @kredit =") + u("5") + u(", @id_examination =") + u("3") +
                 u(", @subgroup =") + u("3") + u(", @dop_potokname ='") + u("Леч1, 3-курс, 1,2,3,4,5 -группа") +
                 u("'") + u(", @id_vid_zaniatiy =") + u("2") + u(", @ZEL_user ='") + u("ivanov") + u("'") +
                 u(", @plan_fakt =") + u("0"),
             u("SP_PLAMkrdt_insert(@id_a_year=3, @id_w_s=1, @id_f_educ=2, @id_o_z=1, @id_kafedra=5, @id_teacher=12, "
               "@id_discipline=8, @kredit=5, @id_examination=3, @subgroup=3, "
               "@dop_potokname='Леч1, 3-курс, 1,2,3,4,5 -группа', @id_vid_zaniatiy=2, @ZEL_user='ivanov', "
               "@plan_fakt=0)"));

        // Filling schedule, staff positions, additional load, reports.
        select("all departments", u("SELECT   id_kafedra, f1\r\nFROM  dbo.kafedra\r\n"), {u("FROM  kafedra")});
        // A call without EXEC is recognised only because the name is in the context's procedure
        // list.
        call("permission rows (no EXEC)", u("SP_plamPermiss_insert @id_a_year=") + u("3") + u(", @id_ws=") + u("1"),
             u("SP_plamPermiss_insert(@id_a_year=3, @id_ws=1)"));
        select("schedule",
               u("SELECT * FROM V_plamPermiss WHERE id_a_year =") + u("3") + u(" and id_ws =") + u("1") +
                   u(" Order By f1"),
               {u("SELECT * FROM V_plamPermiss WHERE id_a_year =3 and id_ws =1 Order By f1")});
        // CONVERT(DATE, literal) is expected to fold into an ISO literal at translation time,
        // using the dmy order, and the bracketed columns come out double-quoted.
        select("set period for all",
               u("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '") + u("01.09.2022") + u("')") +
                   u(", [endDate] = CONVERT(DATE, '") + u("30.09.2022") + u("')") + u(" WHERE id_a_year =") + u("3") +
                   u(" and id_ws =") + u("1"),
               {u("UPDATE plamPermiss  SET \"begDate\" = '2022-09-01', \"endDate\" = '2022-09-30' WHERE id_a_year =3 "
                  "and id_ws =1")});
        call("department teachers",
             u("exec SP_PLAM_teacher_select @id_a_year =") + u("3") + u(", @id_kafedra =") + u("5"),
             u("SP_PLAM_teacher_select(@id_a_year=3, @id_kafedra=5)"));
        select("forms of education of the curricula",
               u("SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
                 "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON dbo.specialityV.id_speciality = "
                 "dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = ") +
                   u("5") + u(" AND dbo.educ_sh.id_a_year = ") + u("3") +
                   u(" GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"),
               {u("GROUP BY f_educ.id_f_educ, f_educ.p108")});
        select("positions", u("SELECT * FROM PLAM_doljnost  ORDER BY n_doljnost"),
               {u("SELECT * FROM PLAM_doljnost  ORDER BY n_doljnost")});
        call("staff rows",
             u("exec SP_PLAM_pps_insert @id_a_year =") + u("3") + u(", @id_kafedra =") + u("5") + u(" ,@id_kassa  =") +
                 u("1"),
             u("SP_PLAM_pps_insert(@id_a_year=3, @id_kafedra=5, @id_kassa=1)"));
        select("staff list",
               u("SELECT * FROM PLAM_pps WHERE  id_kafedra=") + u("5") + u(" AND id_a_year =") + u("3") +
                   u(" AND id_kassa =") + u("1"),
               {u("SELECT * FROM PLAM_pps WHERE  id_kafedra=5 AND id_a_year =3 AND id_kassa =1")});
        select("structural units list", u("SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0"),
               {u("SELECT   id_kassa, name  FROM  Kassa WHERE   id_kassa > 0")});
        select("additional load",
               u("SELECT * FROM PLAMDop WHERE id_a_year =") + u("3") + u(" and id_ws =") + u("1") +
                   u(" and id_kassa =") + u("1") + u(" and id_kafedra = ") + u("5"),
               {u("and id_kafedra = 5")});
        // Four rows that differ only in the report number, one for each id from 1 to 4.
        for (int n = 1; n <= 4; ++n) {
            const QByteArray tag = "report address " + QByteArray::number(n);
            select(tag.constData(),
                   u("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = ") +
                       QString::number(n),
                   {u("WHERE report_prog = 'kafedra' and id_report_url = ") + QString::number(n)});
        }
    }
    // Checks run in order: the kind first, then, by kind, the call, the date order or the query
    // text. Only query text goes on to SQLite.
    void programStatements()
    {
        QFETCH(QString, statement);
        QFETCH(Kind, kind);
        QFETCH(QStringList, expected);

        const TsqlAdapter::Translation translation = TsqlAdapter::translate(statement, context());
        QCOMPARE(translation.kind, kind);
        if (kind == Kind::Procedure) {
            QCOMPARE(describe(translation.call), expected.first());
            return;
        }
        if (kind == Kind::SetDateFormat) {
            QCOMPARE(translation.dateFormat, expected.first());
            return;
        }
        const QString& sql = translation.sql;
        for (const QString& fragment : expected)
            QVERIFY2(sql.contains(fragment), qPrintable(sql));
        // Nothing of T-SQL's own is left for SQLite to misread.
        QVERIFY2(!sql.contains(QLatin1String("dbo."), Qt::CaseInsensitive), qPrintable(sql));
        QVERIFY2(!sql.contains(QLatin1Char('[')), qPrintable(sql));
        // Word boundaries keep names such as plam_today or a column ending in "top" from matching.
        // Only the T-SQL words themselves, in any case, fail the check.
        QVERIFY2(!sql.contains(QRegularExpression(QStringLiteral("\\bGETDATE\\b|\\bISNULL\\b|\\bTOP\\b|\\bPERCENT\\b"),
                                                  QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(sql));

        // The fixture tables are mostly empty, so this checks only that SQLite prepares and runs
        // the text. rows is null because no result is compared.
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.run(sql, nullptr, &error), qPrintable(sql + QLatin1String("\n") + error));
    }

    // Statements whose results depend on the translation, run on fixture data.
    void programStatementResults()
    {
        // One fixture serves the whole test, so each step sees the rows inserted by the steps
        // before it.
        Fixture fixture;
        // The next stream number: no stream yet reads 0, then the highest number.
        const QString next = u("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
                               "subgroup_max FROM dbo.PLAMkrdt WHERE id_a_year =3 and id_teacher =12) AS TT");
        // With no PLAMkrdt rows, MAX gives NULL, and IFNULL turns it into the integer 0.
        QCOMPARE(fixture.query(next), (QVector<QVariantList>{{qlonglong(0)}}));
        // Only the rows with year 3 and teacher 12 count: subgroups 1, 5 and 2. The rows for year
        // 4 and teacher 13 are filtered out, so the highest is 5.
        fixture.exec(QStringLiteral("INSERT INTO PLAMkrdt (id_a_year, id_teacher, subgroup) VALUES (3, 12, 1), (3, 12, "
                                    "5), (3, 12, 2), (4, 12, 9), (3, 13, 7)"));
        QCOMPARE(fixture.query(next), (QVector<QVariantList>{{qlonglong(5)}}));

        // Set the period for all, then read it as the load window shows it.
        fixture.exec(QStringLiteral("INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra) VALUES (3, 1, 5)"));
        // Run only for its effect; the date literals must be converted to ISO when stored, or the
        // next read could not reformat them.
        fixture.query(u("UPDATE plamPermiss  SET [begDate] = CONVERT(DATE, '01.09.2022'), [endDate] = CONVERT(DATE, "
                        "'30.09.2022') WHERE id_a_year =3 and id_ws =1"));
        // The stored ISO dates come back through plam_to_text with style 104, so they read in
        // day.month.year form, cut to 10 characters.
        QCOMPARE(fixture.query(u("SELECT Convert(nvarchar(10),begDate, 104) as begDate, Convert(nvarchar(10),endDate, "
                                 "104) as endDate  FROM V_plamPermiss  WHERE id_a_year = 3 and id_ws = 1 and "
                                 "id_kafedra= 5")),
                 (QVector<QVariantList>{{u("01.09.2022"), u("30.09.2022")}}));

        // The copied load row: other group, no lecture or credit hours, irs 0, the user and the stamp.
        fixture.query(copyStatement(u("13"), u("o''neil"), u("12.12.2026 15:31:00"), u("21")));
        // The copy of row 21 has group 13; the text '13' becomes an integer in an INTEGER column.
        // n_lk and prov_reyt are NULL because the copy does not list them. irs is 0.0 from the
        // literal '0' stored in a REAL column, n_pr is copied as 10.0, the doubled quote is stored
        // as one, and the stamp is in ISO form.
        QCOMPARE(fixture.query(u("SELECT id_group, n_lk, prov_reyt, irs, n_pr, plan_fakt, ZEL_user, ZEL_update FROM "
                                 "PLAM WHERE id_plam <> 21")),
                 (QVector<QVariantList>{{qlonglong(13), QVariant(), QVariant(), 0.0, 10.0, qlonglong(0), u("o'neil"),
                                         u("2026-12-12 15:31:00")}}));

        // The plan-or-fact list keeps its Cyrillic texts.
        QCOMPARE(fixture.query(u("Select 0 As id_plan_fakt, 'План' As plan_fakt\r\nUnion\r\nSelect 1 As "
                                 "id_plan_fakt, 'Факт' As plan_fakt\r\n")),
                 (QVector<QVariantList>{{qlonglong(0), u("План")}, {qlonglong(1), u("Факт")}}));
    }

    // A date column compared with GETDATE() counts its whole day: a period ending today is open.
    void getdateComparisonCountsWholeDay_data()
    {
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<qlonglong>("count");
        // With an offset of 0 the stored end date is today's ISO date. It equals plam_today(), so
        // the >= test passes and the count is 1.
        QTest::newRow("ends today") << 0 << qlonglong(1);
        QTest::newRow("ends tomorrow") << 1 << qlonglong(1);
        // With an offset of -1 the end date sorts before today's date and the count is 0.
        QTest::newRow("ended yesterday") << -1 << qlonglong(0);
    }
    // Each row gets a fresh fixture with one permission row, so the count is 1 or 0 depending only
    // on the end date.
    void getdateComparisonCountsWholeDay()
    {
        QFETCH(int, endOffset);
        QFETCH(qlonglong, count);
        Fixture fixture;
        // The end date is written in ISO form, as the fixture's date columns store it.
        const QString end = QDate::currentDate().addDays(endOffset).toString(Qt::ISODate);
        fixture.exec(QStringLiteral("INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES "
                                    "(3, 2, 5, '2000-01-01', '%1')")
                         .arg(end));
        QCOMPARE(fixture.query(u("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = 3 AND "
                                 "id_kafedra = 5 AND endDate >= GETDATE()")),
                 (QVector<QVariantList>{{count}}));
    }

    // Small statements and their exact SQLite text; each also runs on the fixture.
    void rewrites_data()
    {
        // Each row gives the exact expected SQLite text, plus the session date order the
        // translation starts from.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("sql");

        // Names.
        QTest::newRow("dbo schema") << "SELECT dbo.t.x FROM dbo.t"
                                    << "dmy"
                                    << "SELECT t.x FROM t";
        // Brackets become double quotes, and the database and schema prefix is removed.
        QTest::newRow("database and schema") << "SELECT [t].[x] FROM [ZEL].[dbo].[t]"
                                             << "dmy"
                                             << "SELECT \"t\".\"x\" FROM \"t\"";
        // The database and the schema are recognised in any letter case.
        QTest::newRow("database in other case") << "SELECT x FROM zel.DBO.t"
                                                << "dmy"
                                                << "SELECT x FROM t";
        // The two-dot form with an empty schema is also stripped to the bare table.
        QTest::newRow("database with default schema") << "SELECT x FROM ZEL..t"
                                                      << "dmy"
                                                      << "SELECT x FROM t";
        // Inside brackets, ]] stands for one ]. The name comes out as a]b inside double quotes.
        QTest::newRow("bracket escape") << "SELECT x AS [a]]b] FROM t"
                                        << "dmy"
                                        << "SELECT x AS \"a]b\" FROM t";
        // Double-quoted names are already valid in SQLite and stay byte for byte, doubled quote
        // included.
        QTest::newRow("double-quoted name") << "SELECT x AS \"q\"\"r\" FROM t"
                                            << "dmy"
                                            << "SELECT x AS \"q\"\"r\" FROM t";
        QTest::newRow("star of a table") << "SELECT t.* FROM dbo.t"
                                         << "dmy"
                                         << "SELECT t.* FROM t";
        // The N prefix of a national string is dropped; SQLite text is always Unicode.
        QTest::newRow("national string") << u("SELECT N'Факт'") << "dmy" << u("SELECT 'Факт'");
        // Each comment becomes one blank. The blanks before and after the nested comment plus its
        // own blank give the three spaces, and the trailing line comment is dropped along with the
        // blanks before it.
        QTest::newRow("comments") << "SELECT x /* a /* nested */ b */ FROM t -- tail"
                                  << "dmy"
                                  << "SELECT x   FROM t";
        // A trailing semicolon and any blanks or line breaks after it are removed.
        QTest::newRow("trailing semicolon") << "SELECT x FROM t;  \r\n"
                                            << "dmy"
                                            << "SELECT x FROM t";
        // The T-SQL operators "not less than" and "not greater than" become >= and <=.
        QTest::newRow("not less than") << "SELECT x FROM t WHERE x !< 1 AND x !> 5"
                                       << "dmy"
                                       << "SELECT x FROM t WHERE x >= 1 AND x <= 5";
        // Both ways of reading the last inserted identity map to last_insert_rowid().
        QTest::newRow("identity") << "SELECT SCOPE_IDENTITY(), @@IDENTITY"
                                  << "dmy"
                                  << "SELECT last_insert_rowid(), last_insert_rowid()";
        // INSERT without INTO gains the INTO that SQLite requires.
        QTest::newRow("insert without INTO") << "INSERT t (x) VALUES (1)"
                                             << "dmy"
                                             << "INSERT INTO t (x) VALUES (1)";
        // DELETE without FROM gains its FROM, and the schema prefix goes.
        QTest::newRow("delete without FROM") << "DELETE dbo.t WHERE id = 2"
                                             << "dmy"
                                             << "DELETE FROM t WHERE id = 2";

        // TOP and PERCENT.
        QTest::newRow("TOP n") << "SELECT TOP 5 x FROM t ORDER BY x"
                               << "dmy"
                               << "SELECT x FROM t ORDER BY x LIMIT 5";
        // A parenthesised count works like a bare one; LIMIT goes at the end of that SELECT.
        QTest::newRow("TOP (n)") << "SELECT TOP (1) x FROM t"
                                 << "dmy"
                                 << "SELECT x FROM t LIMIT 1";
        // Lower-case top with no space before the parenthesis is read the same way; DISTINCT stays
        // before the columns.
        QTest::newRow("DISTINCT TOP") << "select distinct top(2) x from t"
                                      << "dmy"
                                      << "select distinct x from t LIMIT 2";
        // TOP (100) PERCENT keeps every row, so it is removed without adding a LIMIT.
        QTest::newRow("TOP 100 PERCENT") << "SELECT * FROM (SELECT TOP (100) PERCENT x FROM t ORDER BY x) AS q"
                                         << "dmy"
                                         << "SELECT * FROM (SELECT x FROM t ORDER BY x) AS q";
        // The LIMIT goes inside the subquery's parentheses, after its own ORDER BY, not at the end
        // of the outer statement.
        QTest::newRow("TOP in a subquery") << "SELECT x FROM t WHERE id IN (SELECT TOP 1 id FROM t ORDER BY id DESC)"
                                           << "dmy"
                                           << "SELECT x FROM t WHERE id IN (SELECT id FROM t ORDER BY id DESC LIMIT 1)";
        // Each nesting level gets its own LIMIT at its own end.
        QTest::newRow("TOP at two levels") << "SELECT TOP 3 x FROM t WHERE id IN (SELECT TOP (1) id FROM t)"
                                           << "dmy"
                                           << "SELECT x FROM t WHERE id IN (SELECT id FROM t LIMIT 1) LIMIT 3";

        // ISNULL.
        QTest::newRow("ISNULL") << "SELECT ISNULL(x, 0), isnull(s,'-') FROM t"
                                << "dmy"
                                << "SELECT IFNULL(x, 0), IFNULL(s,'-') FROM t";

        // GETDATE in a comparison and elsewhere.
        QTest::newRow("GETDATE in the column list") << "SELECT GETDATE() AS now"
                                                    << "dmy"
                                                    << "SELECT plam_getdate() AS now";
        // A date column compared with GETDATE() gets the date-only plam_today().
        QTest::newRow("GETDATE on the right") << "SELECT x FROM t WHERE d >= GETDATE()"
                                              << "dmy"
                                              << "SELECT x FROM t WHERE d >= plam_today()";
        // A comparison with GETDATE() on the left is rewritten the same way, with no space needed
        // before the operator.
        QTest::newRow("GETDATE on the left") << "SELECT x FROM t WHERE GETDATE()<=d"
                                             << "dmy"
                                             << "SELECT x FROM t WHERE plam_today()<=d";
        // BETWEEN counts as a comparison whether GETDATE() is the tested value or a bound.
        QTest::newRow("GETDATE BETWEEN") << "SELECT x FROM t WHERE GETDATE() BETWEEN d AND dt"
                                         << "dmy"
                                         << "SELECT x FROM t WHERE plam_today() BETWEEN d AND dt";
        QTest::newRow("GETDATE as BETWEEN bounds")
            << "SELECT x FROM t WHERE d BETWEEN GETDATE() AND GETDATE() AND x = 1"
            << "dmy"
            << "SELECT x FROM t WHERE d BETWEEN plam_today() AND plam_today() AND x = 1";
        // Inside one statement each occurrence is judged alone: the compared one becomes
        // plam_today(), the one in the column list becomes plam_getdate().
        QTest::newRow("GETDATE in CASE and list")
            << "SELECT CASE WHEN d <> GETDATE() THEN 1 ELSE 0 END, GETDATE() FROM t"
            << "dmy"
            << "SELECT CASE WHEN d <> plam_today() THEN 1 ELSE 0 END, plam_getdate() FROM t";
        // An assigned GETDATE() keeps the time, while a compared one keeps only the date.
        QTest::newRow("GETDATE assigned and compared") << "UPDATE t SET dt = GETDATE() WHERE d <= GETDATE()"
                                                       << "dmy"
                                                       << "UPDATE t SET dt = plam_getdate() WHERE d <= plam_today()";

        // CONVERT and CAST.
        QTest::newRow("date text in dmy") << "SELECT CONVERT(DATE, '05.03.2022')"
                                          << "dmy"
                                          << "SELECT '2022-03-05'";
        // The same text read with month first gives a different ISO date: the session order
        // decides which field is the day.
        QTest::newRow("date text in mdy") << "SELECT CONVERT(DATE, '05.03.2022')"
                                          << "mdy"
                                          << "SELECT '2022-05-03'";
        // ISO text is read as year-month-day whatever the session order.
        QTest::newRow("date text ISO") << "SELECT CONVERT(date, '2022-03-05')"
                                       << "mdy"
                                       << "SELECT '2022-03-05'";
        // Style 103 reads the day first and overrides the session order mdy.
        QTest::newRow("date text with style") << "SELECT CONVERT(date, '03/05/2022', 103)"
                                              << "mdy"
                                              << "SELECT '2022-05-03'";
        // A date-time literal keeps its time and is written in the 19-character ISO layout.
        QTest::newRow("date time text") << "SELECT CONVERT(datetime, '12.12.2026 15:31:00')"
                                        << "dmy"
                                        << "SELECT '2026-12-12 15:31:00'";
        // smalldatetime is treated as a date-time, so a date-only literal gains the midnight time.
        QTest::newRow("date time of a date") << "SELECT CONVERT(smalldatetime, '05.03.2022')"
                                             << "dmy"
                                             << "SELECT '2022-03-05 00:00:00'";
        // A column value cannot be folded at translation time, so it becomes plam_to_date with the
        // session order.
        QTest::newRow("date of a column") << "SELECT CONVERT(DATE, s) FROM t"
                                          << "dmy"
                                          << "SELECT plam_to_date(s, 'dmy') FROM t";
        // Style 104 gives the order 'dmy' even though the session order is mdy.
        QTest::newRow("date time of a column with style") << "SELECT CONVERT(datetime, s, 104) FROM t"
                                                          << "mdy"
                                                          << "SELECT plam_to_datetime(s, 'dmy') FROM t";
        // CAST has no style, so the session order mdy is passed.
        QTest::newRow("CAST to date") << "SELECT CAST(s AS date) FROM t"
                                      << "mdy"
                                      << "SELECT plam_to_date(s, 'mdy') FROM t";
        // A CAST of literal ISO text folds to the literal itself.
        QTest::newRow("CAST of text to date") << "SELECT CAST('2022-03-05' AS date)"
                                              << "dmy"
                                              << "SELECT '2022-03-05'";
        // The declared length 10 becomes substr(..., 1, 10), and the style 104 is passed on to
        // plam_to_text.
        QTest::newRow("text with style") << "SELECT Convert(nvarchar(10),d, 104) AS x FROM t"
                                         << "dmy"
                                         << "SELECT substr(plam_to_text(d, 104), 1, 10) AS x FROM t";
        // varchar without a length becomes substr to 30 characters, the length T-SQL uses by
        // default for CONVERT.
        QTest::newRow("text of default length") << "SELECT CONVERT(varchar, n) FROM t"
                                                << "dmy"
                                                << "SELECT substr(plam_to_text(n, NULL), 1, 30) FROM t";
        // max means no limit, so no substr wraps the call.
        QTest::newRow("text of any length") << "SELECT CONVERT(nvarchar(max), n) FROM t"
                                            << "dmy"
                                            << "SELECT plam_to_text(n, NULL) FROM t";
        // varchar(5) cuts the text to 5 characters; CAST passes NULL as the style.
        QTest::newRow("CAST to text") << "SELECT CAST(n AS varchar(5)) FROM t"
                                      << "dmy"
                                      << "SELECT substr(plam_to_text(n, NULL), 1, 5) FROM t";
        // All T-SQL integer types map to SQLite's INTEGER cast.
        QTest::newRow("integer") << "SELECT CONVERT(int, n) FROM t"
                                 << "dmy"
                                 << "SELECT CAST(n AS INTEGER) FROM t";
        QTest::newRow("CAST to bigint") << "SELECT CAST(s AS bigint) FROM t"
                                        << "dmy"
                                        << "SELECT CAST(s AS INTEGER) FROM t";
        // float maps to REAL.
        QTest::newRow("float") << "SELECT CONVERT(float, s) FROM t"
                               << "dmy"
                               << "SELECT CAST(s AS REAL) FROM t";
        // decimal(10,2) keeps its scale of 2 as the ROUND digits; the precision of 10 is dropped.
        QTest::newRow("decimal") << "SELECT CONVERT(decimal(10,2), n) FROM t"
                                 << "dmy"
                                 << "SELECT ROUND(CAST(n AS REAL), 2) FROM t";
        // numeric without a scale rounds to 0 digits.
        QTest::newRow("numeric without scale") << "SELECT CAST(n AS numeric) FROM t"
                                               << "dmy"
                                               << "SELECT ROUND(CAST(n AS REAL), 0) FROM t";
        // money is rounded to 4 digits.
        QTest::newRow("money") << "SELECT CONVERT(money, n) FROM t"
                               << "dmy"
                               << "SELECT ROUND(CAST(n AS REAL), 4) FROM t";
        // bit becomes a comparison with zero, which SQLite evaluates to 1 or 0.
        QTest::newRow("bit") << "SELECT CONVERT(bit, n) FROM t"
                             << "dmy"
                             << "SELECT (CAST(n AS REAL) <> 0) FROM t";
        // Nested conversions are translated inside out, with ISNULL inside them becoming IFNULL.
        QTest::newRow("nested") << "SELECT CONVERT(int, ISNULL(CONVERT(float, s), 0)) FROM t"
                                << "dmy"
                                << "SELECT CAST(IFNULL(CAST(s AS REAL), 0) AS INTEGER) FROM t";
        // A GETDATE() that is the argument of CONVERT becomes plam_getdate(), and the conversion
        // to date becomes plam_to_date, even inside a comparison.
        QTest::newRow("compared with today") << "SELECT x FROM t WHERE d >= CONVERT(date, GETDATE())"
                                             << "dmy"
                                             << "SELECT x FROM t WHERE d >= plam_to_date(plam_getdate(), 'dmy')";

        // Date text written to date columns; other text stays as it is.
        QTest::newRow("insert dates in dmy")
            << "INSERT INTO t (d, dt, s) VALUES ('05.03.2022', '05.03.2022 10:15', '05.03.2022')"
            << "dmy"
            << "INSERT INTO t (d, dt, s) VALUES ('2022-03-05', '2022-03-05 10:15:00', '05.03.2022')";
        // Under mdy the month comes first. 1:05 PM becomes 13:05:00, the N prefix goes, and the
        // bracketed columns are double-quoted.
        QTest::newRow("insert dates in mdy")
            << "INSERT INTO dbo.t ([d], [dt]) VALUES (N'05.03.2022', '5/3/2022 1:05 PM')"
            << "mdy"
            << "INSERT INTO t (\"d\", \"dt\") VALUES ('2022-05-03', '2022-05-03 13:05:00')";
        // In INSERT ... SELECT, a literal is matched to its target column by position: the first
        // select item goes to dt and is converted, the second is a column and is left alone.
        QTest::newRow("insert select date") << "INSERT INTO t (dt, s) SELECT '12.12.2026 15:31:00', s FROM t"
                                            << "dmy"
                                            << "INSERT INTO t (dt, s) SELECT '2026-12-12 15:31:00', s FROM t";
        // The same text is converted in the Date column d but left as written in the text column
        // s.
        QTest::newRow("update dates") << "UPDATE t SET d = '31.12.2022', s = '31.12.2022' WHERE id = 1"
                                      << "dmy"
                                      << "UPDATE t SET d = '2022-12-31', s = '31.12.2022' WHERE id = 1";
        // The T between date and time becomes a space, so the stored value has the same layout as
        // every other date-time.
        QTest::newRow("update date time") << "UPDATE [t] SET [dt] = N'2022-03-05T08:09:10'"
                                          << "dmy"
                                          << "UPDATE \"t\" SET \"dt\" = '2022-03-05 08:09:10'";
    }
    // The kind must be Query and the text must match exactly, then SQLite must run it on a fresh
    // fixture.
    void rewrites()
    {
        QFETCH(QString, statement);
        QFETCH(QString, dateFormat);
        QFETCH(QString, sql);
        const TsqlAdapter::Translation translation = TsqlAdapter::translate(statement, context(dateFormat));
        QCOMPARE(translation.kind, Kind::Query);
        QCOMPARE(translation.sql, sql);
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.run(translation.sql, nullptr, &error), qPrintable(error));
    }

    // Each refused construct raises DatabaseError naming it.
    void refusals_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");

        // Every construct message has the same sentence around a name; only the quoted name
        // differs between rows.
        const auto construct = [](const char* name) {
            return QStringLiteral("The construct '%1' is not supported by the embedded database.").arg(u(name));
        };
        QTest::newRow("DECLARE") << "DECLARE @x int" << construct("DECLARE");
        QTest::newRow("BEGIN TRAN") << "BEGIN TRAN" << construct("BEGIN TRAN");
        QTest::newRow("begin transaction") << "begin transaction" << construct("BEGIN TRANSACTION");
        QTest::newRow("COMMIT") << "COMMIT" << construct("COMMIT");
        QTest::newRow("ROLLBACK TRANSACTION") << "ROLLBACK TRANSACTION" << construct("ROLLBACK TRANSACTION");
        QTest::newRow("SAVE TRAN") << "SAVE TRAN point" << construct("SAVE TRAN");
        QTest::newRow("GO") << "GO" << construct("GO");
        // GO is refused even after a complete query on its own line.
        QTest::newRow("GO after a query") << "SELECT x FROM t\r\nGO" << construct("GO");
        QTest::newRow("CREATE") << "CREATE TABLE x (a int)" << construct("CREATE");
        QTest::newRow("ALTER") << "ALTER TABLE t ADD y int" << construct("ALTER");
        QTest::newRow("DROP") << "DROP TABLE t" << construct("DROP");
        QTest::newRow("TRUNCATE") << "TRUNCATE TABLE t" << construct("TRUNCATE");
        QTest::newRow("GRANT") << "GRANT SELECT ON t TO u" << construct("GRANT");
        QTest::newRow("REVOKE") << "REVOKE SELECT ON t FROM u" << construct("REVOKE");
        QTest::newRow("DENY") << "DENY SELECT ON t TO u" << construct("DENY");
        QTest::newRow("ATTACH") << "ATTACH DATABASE 'x.db' AS y" << construct("ATTACH");
        QTest::newRow("DETACH") << "DETACH y" << construct("DETACH");
        QTest::newRow("PRAGMA") << "PRAGMA table_info(t)" << construct("PRAGMA");
        QTest::newRow("VACUUM") << "VACUUM" << construct("VACUUM");
        QTest::newRow("REINDEX") << "REINDEX t" << construct("REINDEX");
        QTest::newRow("USE") << "USE master" << construct("USE");
        QTest::newRow("WAITFOR") << "WAITFOR DELAY '00:00:05'" << construct("WAITFOR");
        // A table hint in WITH (...) is refused, and the message names the hint.
        QTest::newRow("table hint") << "SELECT x FROM t WITH (NOLOCK)" << construct("WITH (NOLOCK)");
        // The older form, a hint in parentheses right after the table, gets its own message.
        QTest::newRow("old table hint") << "SELECT x FROM t (nolock)" << construct("table hint (NOLOCK)");
        // WITH at the start of a statement is recognised as a common table expression, not as a
        // table hint.
        QTest::newRow("common table expression")
            << "WITH q AS (SELECT 1 AS a) SELECT a FROM q" << construct("WITH (common table expression)");
        QTest::newRow("OPENROWSET") << "SELECT * FROM OPENROWSET('a', 'b', 'c')" << construct("OPENROWSET");
        QTest::newRow("OPENQUERY") << "SELECT * FROM OPENQUERY(srv, 'SELECT 1')" << construct("OPENQUERY");
        QTest::newRow("SELECT INTO") << "SELECT x INTO t2 FROM t" << construct("SELECT ... INTO");
        QTest::newRow("CROSS APPLY") << "SELECT x FROM t CROSS APPLY f(t.x)" << construct("CROSS APPLY");
        QTest::newRow("FOR XML") << "SELECT x FROM t FOR XML AUTO" << construct("FOR XML");
        QTest::newRow("OFFSET FETCH") << "SELECT x FROM t ORDER BY x OFFSET 5 ROWS" << construct("OFFSET");
        // Only TOP (100) PERCENT is accepted; any other percentage is refused with its number in
        // the message.
        QTest::newRow("TOP n PERCENT") << "SELECT TOP 5 PERCENT x FROM t" << construct("TOP 5 PERCENT");
        // A TOP in one branch of a UNION is refused instead of rewritten: in SQLite a LIMIT at the
        // end of a compound select applies to the whole union.
        QTest::newRow("TOP in a UNION") << "SELECT TOP 1 x FROM t UNION SELECT x FROM t" << construct("TOP in a UNION");
        QTest::newRow("TOP WITH TIES") << "SELECT TOP 1 WITH TIES x FROM t ORDER BY x"
                                       << construct("TOP ... WITH TIES");
        QTest::newRow("TOP of an expression") << "SELECT TOP (1 + 1) x FROM t" << construct("TOP (expression)");
        QTest::newRow("UPDATE TOP") << "UPDATE TOP (1) t SET x = 1" << construct("UPDATE TOP");
        QTest::newRow("alias = expression") << "SELECT a = x FROM t" << construct("column alias = expression");
        QTest::newRow("UPDATE FROM") << "UPDATE t SET x = 1 FROM t JOIN u ON t.id = u.id"
                                     << construct("UPDATE ... FROM");
        QTest::newRow("DELETE FROM FROM") << "DELETE t FROM t JOIN u ON t.id = u.id" << construct("DELETE ... FROM");
        // In SQLite + always adds numbers, so text joined with + is refused instead of being
        // silently treated as arithmetic.
        QTest::newRow("text joined with +") << "SELECT 'a' + s FROM t" << construct("+ on text");
        QTest::newRow("GETDATE arithmetic") << "SELECT GETDATE() + 1" << construct("GETDATE() arithmetic");
        QTest::newRow("CONVERT to xml") << "SELECT CONVERT(xml, s) FROM t" << construct("CONVERT to XML");
        // Style 107 is refused; the other styles used in these tests, 103 and 104, are accepted.
        QTest::newRow("CONVERT style of names")
            << "SELECT CONVERT(date, s, 107) FROM t" << construct("CONVERT style 107");
        QTest::newRow("EXEC of a string") << "EXEC ('DROP TABLE t')" << construct("EXEC (string)");
        QTest::newRow("EXEC into a variable") << "EXEC @rc = p" << construct("EXEC @variable");
        QTest::newRow("SET other option") << "SET NOCOUNT ON" << construct("SET NOCOUNT");
        QTest::newRow("system variable") << "SELECT @@ROWCOUNT" << construct("@@ROWCOUNT");
        QTest::newRow("temporary table") << "SELECT x FROM #tmp" << construct("temporary table #tmp");
        // The NUL is appended as a QChar instead of written in the literal, because a C string
        // would end at it.
        QTest::newRow("NUL character") << QString(u("SELECT 'a") + QChar(0) + u("'")) << construct("NUL character");

        // The second statement is named by its first word.
        const auto second = [](const char* word) {
            return QStringLiteral("Only one statement per request is allowed; found '%1'.").arg(u(word));
        };
        QTest::newRow("second statement") << "SELECT x FROM t; DROP TABLE t" << second("DROP");
        // The empty statements between doubled semicolons are skipped, and the second SELECT is
        // still found.
        QTest::newRow("second select") << "SELECT 1;; SELECT 2;" << second("SELECT");
        // A second statement is found even without a semicolon, from a statement word where the
        // first statement could not go on.
        QTest::newRow("batch without semicolon") << "SELECT 1 SELECT 2" << second("SELECT");
        QTest::newRow("delete after a query") << "SELECT x FROM t WHERE id = 1 DELETE FROM t" << second("DELETE");
        // SET after an UPDATE is a second statement, not part of the SET clause.
        QTest::newRow("set after an update") << "UPDATE t SET x = 1 SET DATEFORMAT dmy" << second("SET");
        QTest::newRow("statement after a call") << "EXEC p @a=1; DROP TABLE t" << second("DROP");

        // Syntax errors name the token the parse stopped at, in the server's wording.
        const auto syntax = [](const char* near) {
            return QStringLiteral("Incorrect syntax near '%1'.").arg(u(near));
        };
        QTest::newRow("unclosed parenthesis") << "SELECT (1" << syntax("(");
        QTest::newRow("extra parenthesis") << "SELECT 1)" << syntax(")");
        QTest::newRow("semicolon inside") << "SELECT (1;)" << syntax(";");
        // LIMIT is SQLite syntax, not T-SQL, so it is refused as a syntax error instead of passed
        // through.
        QTest::newRow("LIMIT") << "SELECT x FROM t LIMIT 1" << syntax("LIMIT");
        QTest::newRow("concatenation bars") << "SELECT s || 'a' FROM t" << syntax("||");
        QTest::newRow("double equals") << "SELECT x FROM t WHERE x == 1" << syntax("==");
        // IS followed by a value is SQLite syntax; the error names the value after IS.
        QTest::newRow("SQLite IS") << "SELECT x FROM t WHERE x IS 1" << syntax("1");
        QTest::newRow("postfix ISNULL") << "SELECT x FROM t WHERE x ISNULL" << syntax("ISNULL");
        // A ? placeholder is refused; values arrive as literals.
        QTest::newRow("question mark") << "SELECT x FROM t WHERE x = ?" << syntax("?");
        QTest::newRow("backtick") << "SELECT `x` FROM t" << syntax("`");
        // Hexadecimal literals are refused; the message quotes only the 0x.
        QTest::newRow("hexadecimal") << "SELECT 0x1F" << syntax("0x");
        // An unknown word followed by a parenthesis is a syntax error, while a bare unknown word
        // is read as a procedure name, as the unknown word row below shows.
        QTest::newRow("unknown start") << "foo(1)" << syntax("foo");

        // The message repeats the text after the opening quote, as the server does.
        QTest::newRow("unclosed string") << "SELECT 'abc"
                                         << u("Unclosed quotation mark after the character string 'abc'.");
        // An unclosed bracketed name gets the same message as an unclosed string.
        QTest::newRow("unclosed name") << "SELECT [abc"
                                       << u("Unclosed quotation mark after the character string 'abc'.");
        // The inner comment is closed but the outer one is not, so nesting is counted.
        QTest::newRow("unclosed comment") << "SELECT 1 /* x /* y */" << u("Missing end comment mark '*/'.");
        // A variable outside a procedure call's argument list is refused with the server's
        // message.
        QTest::newRow("variable") << "SELECT x FROM t WHERE x = @x" << u("Must declare the scalar variable \"@x\".");
        // Any database name other than the one the statements use is refused.
        QTest::newRow("other database") << "SELECT x FROM other.dbo.t"
                                        << u("Database 'other' does not exist. Make sure that the name is entered "
                                             "correctly.");
        // A literal date is checked when the statement is translated, so a day that does not exist
        // fails before anything runs.
        QTest::newRow("invalid date text") << "SELECT x FROM t WHERE d = CONVERT(date, '31.02.2022')"
                                           << u("Conversion failed when converting date and/or time from character "
                                                "string.");
        // Under dmy a year-first dotted text is not a valid date, and t.d is a Date column, so the
        // insert is refused.
        QTest::newRow("invalid date in insert")
            << "INSERT INTO t (d) VALUES ('2022.03.05')"
            << u("Conversion failed when converting date and/or time from character string.");
        // Text that is only blanks and comments counts as empty.
        QTest::newRow("empty") << " \r\n -- nothing\r\n" << u("Command text was not set for the command object.");
        QTest::newRow("date format") << "SET DATEFORMAT xyz" << u("'xyz' is not a valid date format.");
        // A bare call of a name not in the procedure list is refused with the name as written.
        QTest::newRow("unknown procedure") << "SP_unknown @a=1" << u("Could not find stored procedure 'SP_unknown'.");
        QTest::newRow("unknown word") << "NoSuchThing" << u("Could not find stored procedure 'NoSuchThing'.");
        // SQLite's own catalog tables are refused as unknown objects.
        QTest::newRow("SQLite's own table")
            << "SELECT * FROM sqlite_master" << u("Invalid object name 'sqlite_master'.");
        // The catalog name is matched in any case, even with a schema prefix, and the message
        // keeps the name as written.
        QTest::newRow("SQLite's own table in any case")
            << "select * from dbo.SQLite_Schema" << u("Invalid object name 'SQLite_Schema'.");
        QTest::newRow("SQLite's pragma function")
            << "SELECT * FROM Pragma_table_info('PLAM')" << u("Invalid object name 'Pragma_table_info'.");
        // An unknown name called in FROM is an unknown object, not a table function.
        QTest::newRow("unknown table function")
            << "SELECT * FROM unknownfn(1)" << u("Invalid object name 'unknownfn'.");
    }
    // errorOf returns the message of the refusal. A statement that translated would give an empty
    // string and fail the comparison.
    void refusals()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        QCOMPARE(errorOf(statement), message);
    }

    // Nesting up to the limit translates; deeper text is refused with the server's
    // message, and refused at once however deep it goes (the walk is linear in the text).
    void nesting()
    {
        // Builds a select nested to the given depth. For example, depth 2 with "(SELECT " gives
        // SELECT (SELECT (SELECT 1)) AS v, and depth 2 with "(" gives SELECT ((1)) AS v.
        const auto nested = [](int depth, const char* open) {
            return u("SELECT ") + QString::fromLatin1(open).repeated(depth) + u("1") + u(")").repeated(depth) +
                   u(" AS v");
        };
        const QString tooDeep = u("Some part of your SQL statement is nested too deeply. Rewrite the query or break "
                                  "it up into smaller queries.");
        // 64 levels are accepted and 65 are refused, for parentheses and for subqueries alike, so
        // the limit is 64 levels either way.
        QCOMPARE(errorOf(nested(64, "(")), QString());
        QCOMPARE(errorOf(nested(64, "(SELECT ")), QString());
        QCOMPARE(errorOf(nested(65, "(")), tooDeep);
        QCOMPARE(errorOf(nested(65, "(SELECT ")), tooDeep);
        // Subqueries side by side, each nested a little, stay within the limit whatever their number.
        QStringList wide;
        // 2000 sibling expressions, each three levels deep, count their depth separately; the
        // total number of parentheses does not matter.
        for (int i = 0; i < 2000; ++i)
            wide << u("CONVERT(int, (SELECT (SELECT %1)))").arg(i);
        QCOMPARE(errorOf(u("SELECT ") + wide.join(u(", "))), QString());
        QElapsedTimer timer;
        timer.start();
        // At 80000 levels the subquery text is about 720000 characters. The timer covers both
        // refusals together and must stay under 2000 ms.
        QCOMPARE(errorOf(nested(80000, "(SELECT ")), tooDeep);
        QCOMPARE(errorOf(nested(80000, "(")), tooDeep);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(u("%1 ms").arg(timer.elapsed())));
    }

    // Text between quotes stays one literal, byte for byte, whatever it holds.
    void quotesRoundTrip_data()
    {
        // Every value must come back unchanged, and as one literal, through translation and
        // SQLite.
        QTest::addColumn<QString>("value");
        QTest::newRow("injection attempt") << u("x' OR '1'='1");
        QTest::newRow("doubled quote") << u("O'Brien");
        QTest::newRow("only a quote") << u("'");
        // An empty QString quotes to two single quotes, an empty literal.
        QTest::newRow("empty") << QString();
        QTest::newRow("cyrillic") << u("Леч1, 3-курс, 1,2,3,4,5 -группа");
        QTest::newRow("comment marks") << u("-- not /* a */ comment");
        QTest::newRow("statement words") << u(
            "[dbo].[x] dbo.t ZEL.dbo.t GETDATE() ISNULL( TOP (1) N'x' @x @@IDENTITY; DROP TABLE t");
        QTest::newRow("double quotes and brackets") << u("\"q\" [b]] ]");
        QTest::newRow("line breaks") << u("a\tb\r\nc");
        // Characters outside the basic plane are surrogate pairs in QString; they must survive
        // both the quoting and the UTF-8 conversion.
        QTest::newRow("outside the basic plane") << u("𝔘𝔫𝔦 😀");
    }
    // The literal is checked in three ways: as query text, as a filter value, and as a procedure
    // argument.
    void quotesRoundTrip()
    {
        QFETCH(QString, value);
        const QString literal = quote(value);
        Fixture fixture;

        // The translated text must be identical to the input; nothing inside the quotes is
        // rewritten.
        const TsqlAdapter::Translation plain = TsqlAdapter::translate(u("SELECT ") + literal + u(" AS v"), context());
        QCOMPARE(plain.sql, u("SELECT ") + literal + u(" AS v"));
        // With the N prefix, which the translation drops, SQLite returns exactly the original
        // value.
        QCOMPARE(fixture.query(u("SELECT N") + literal + u(" AS v")), (QVector<QVariantList>{{value}}));

        // A quoted login can never widen the condition it stands in.
        QCOMPARE(fixture.query(u("SELECT COUNT(*) AS n FROM users WHERE login = ") + literal),
                 (QVector<QVariantList>{{qlonglong(0)}}));
        // Once the value itself is inserted, exactly that one row matches.
        fixture.exec(u("INSERT INTO users VALUES (") + literal + u(")"));
        QCOMPARE(fixture.query(u("SELECT COUNT(*) AS n FROM users WHERE login = ") + literal),
                 (QVector<QVariantList>{{qlonglong(1)}}));

        // As the first positional argument of a call, the value must come out unchanged, and it
        // must not change the number of arguments.
        const TsqlAdapter::Translation call =
            TsqlAdapter::translate(u("EXEC GET_USER ") + literal + u(",'pw', NULL"), context());
        QCOMPARE(call.call.arguments.size(), 3);
        QCOMPARE(call.call.arguments[0].value, QVariant(value));
    }

    void procedureCalls_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("result"); // describe() of the call, or the error message

        // Several spellings of the same call must all print this one text.
        const QString permiss = u("SP_plamPermiss_insert(@id_a_year=3, @id_ws=1)");
        QTest::newRow("bare") << "SP_plamPermiss_insert @id_a_year=3, @id_ws=1" << permiss;
        // The lowercased name is found in the list, and describe() prints it as written.
        QTest::newRow("bare in other case")
            << "sp_plampermiss_insert @id_a_year=3, @id_ws=1" << u("sp_plampermiss_insert(@id_a_year=3, @id_ws=1)");
        QTest::newRow("exec") << "exec SP_plamPermiss_insert @id_a_year=3, @id_ws=1" << permiss;
        // The dbo schema and a trailing semicolon are both accepted.
        QTest::newRow("EXECUTE with schema") << "EXECUTE dbo.SP_plamPermiss_insert @id_a_year=3, @id_ws=1;" << permiss;
        // Database, schema and brackets plus spaces around = and commas are all accepted.
        QTest::newRow("Exec with database")
            << "Exec [ZEL].[dbo].[SP_plamPermiss_insert] @id_a_year = 3 , @id_ws = 1" << permiss;
        // Line breaks and tabs between arguments are read as spaces.
        QTest::newRow("bare bracketed") << "[dbo].[SP_plamPermiss_insert]\r\n\t@id_a_year=3,\r\n\t@id_ws=1" << permiss;
        // A call with no arguments prints empty parentheses.
        QTest::newRow("no arguments") << "EXEC p" << u("p()");
        // Lower-case null reads as NULL, and -2 is an integer.
        QTest::newRow("positional") << "EXEC p 'a', 1, NULL, null, -2" << u("p('a', 1, NULL, NULL, -2)");
        // Each number keeps its type. "- 2.5" with a space is still a negative double, +7 is the
        // integer 7, .5 is a double, 9223372036854775807 is the largest 64-bit integer and still
        // fits, and 1e3 is the double 1000.
        QTest::newRow("numbers")
            << "EXEC p @a = -5, @b=- 2.5, @c = +7, @d=.5, @e=9223372036854775807, @f=1e3"
            << u("p(@a=-5, @b=dbl(-2.5), @c=7, @d=dbl(0.5), @e=9223372036854775807, @f=dbl(1000))");
        // A doubled quote is one quote in the value, shown doubled again by describe(). The N
        // prefix is dropped, and an empty string stays empty.
        QTest::newRow("strings") << u("EXEC p @s = 'O''Brien', @t = N'Леч1', @u=''")
                                 << u("p(@s='O''Brien', @t='Леч1', @u='')");
        // Comments between the name and the arguments, or after them, are ignored.
        QTest::newRow("comments between") << "EXEC p /* first */ @a = 1 -- tail" << u("p(@a=1)");

        // An argument with no value is refused at the comma that follows it.
        QTest::newRow("missing value") << u("exec SP_plam_group  @id_a_year =3, @id_semester =4, @id_faculty =6, "
                                            "@id_kafedra =5, @id_discipline =8, @Krdt =, @id_examination =3")
                                       << u("Incorrect syntax near ','.");
        QTest::newRow("missing last value") << "EXEC p @a =" << u("Incorrect syntax near '='.");
        QTest::newRow("trailing comma") << "EXEC p @a = 1," << u("Incorrect syntax near ','.");
        // An argument value must be a single literal, so an expression is refused at its operator.
        QTest::newRow("expression") << "EXEC p @a = 1 + 1" << u("Incorrect syntax near '+'.");
        // Parentheses after the procedure name are refused.
        QTest::newRow("parenthesised") << "EXEC p(1)" << u("Incorrect syntax near '('.");
        // After one named argument, a positional one is refused with the server's message,
        // numbering the argument.
        QTest::newRow("positional after named")
            << "EXEC p @a = 1, 2"
            << u("Must pass parameter number 2 and subsequent parameters as '@name = value'. After the form "
                 "'@name = value' has been used, all subsequent parameters must be passed in the form "
                 "'@name = value'.");
        // Parameter names are compared in any case, and the message uses the second spelling.
        QTest::newRow("named twice") << "EXEC p @a = 1, @A = 2" << u("Parameter '@A' was supplied multiple times.");
        QTest::newRow("variable value") << "EXEC p @a = @b" << u("Must declare the scalar variable \"@b\".");
        // A 20-digit number is larger than the largest 64-bit integer, so it overflows instead of
        // being read as a double.
        QTest::newRow("too large") << "EXEC p @a = 99999999999999999999"
                                   << u("Arithmetic overflow error converting expression to data type bigint.");
        QTest::newRow("output") << "EXEC p @a = 1 OUTPUT"
                                << u("The construct 'OUTPUT parameter' is not supported by the embedded database.");
        // An unknown schema is not stripped: the name is reported whole.
        QTest::newRow("schema-qualified unknown") << "EXEC other.p" << u("Could not find stored procedure 'other.p'.");
    }
    // Both outcomes are turned into one string, either the call text or the error message, so one
    // column covers both.
    void procedureCalls()
    {
        QFETCH(QString, statement);
        QFETCH(QString, result);
        QString actual;
        try {
            const TsqlAdapter::Translation translation = TsqlAdapter::translate(statement, context());
            QCOMPARE(translation.kind, Kind::Procedure);
            actual = describe(translation.call);
        } catch (const DatabaseError& error) {
            actual = error.message();
        }
        QCOMPARE(actual, result);
    }

    void setDateFormat_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("order");
        QTest::newRow("dmy") << "SET DATEFORMAT dmy"
                             << "dmy";
        // An upper-case order and a trailing semicolon are accepted; the order comes out in lower
        // case.
        QTest::newRow("upper case") << "set dateformat YMD;"
                                    << "ymd";
        // The order may be given as a quoted string.
        QTest::newRow("quoted") << "SET DATEFORMAT 'mdy'"
                                << "mdy";
        QTest::newRow("ydm") << "SET DATEFORMAT ydm"
                             << "ydm";
        QTest::newRow("myd") << "SET DATEFORMAT myd"
                             << "myd";
        QTest::newRow("dym") << "SET DATEFORMAT dym"
                             << "dym";
    }
    // The context starts at mdy, so a row expecting another order shows that the statement sets
    // it.
    void setDateFormat()
    {
        QFETCH(QString, statement);
        QFETCH(QString, order);
        const TsqlAdapter::Translation translation = TsqlAdapter::translate(statement, context(u("mdy")));
        QCOMPARE(translation.kind, Kind::SetDateFormat);
        QCOMPARE(translation.dateFormat, order);
    }

    void tableFunctions_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("result"); // the SQLite text, or the error message

        // Builds the expected inlined body: each argument is wrapped in parentheses in place of
        // its parameter. With the arguments 4 and 5, "@selector =" becomes "(4) =" and @ID_KAFEDRA
        // becomes "(5)", while the quoted '@selector' stays as it is.
        const auto body = [](const char* selector, const char* kafedra) {
            return QString(kFunctionBody)
                .replace(u("@selector ="), u("(%1) =").arg(u(selector)))
                .replace(u("@ID_KAFEDRA"), u("(%1)").arg(u(kafedra)));
        };
        // Without an alias, the subquery is named after the function so qualified references still
        // resolve.
        QTest::newRow("with schema") << "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 5)"
                                     << u("SELECT id_teacher, t_fio FROM (") + body("4", "5") +
                                            u(") AS GetTFIO_with_pps");
        // A given alias replaces the function name.
        QTest::newRow("own alias") << "SELECT f.t_fio FROM GetTFIO_with_pps(4, 5) AS f"
                                   << u("SELECT f.t_fio FROM (") + body("4", "5") + u(") AS f");
        // An alias without AS is kept as written, without adding AS.
        QTest::newRow("alias without AS")
            << "SELECT f.t_fio FROM GetTFIO_with_pps(4,5) f WHERE f.id_teacher = 12"
            << u("SELECT f.t_fio FROM (") + body("4", "5") + u(") f WHERE f.id_teacher = 12");
        // A bracketed function name becomes the alias in double quotes.
        QTest::newRow("joined") << "SELECT z.id_teacher FROM ZELTeacher z JOIN [GetTFIO_with_pps](4, 5) ON 1 = 1"
                                << u("SELECT z.id_teacher FROM ZELTeacher z JOIN (") + body("4", "5") +
                                       u(") AS \"GetTFIO_with_pps\" ON 1 = 1");
        QTest::newRow("after a comma") << "SELECT 1 FROM t, GetTFIO_with_pps(4, 5)"
                                       << u("SELECT 1 FROM t, (") + body("4", "5") + u(") AS GetTFIO_with_pps");
        // A negative argument gets its own parentheses, so -4 becomes ((-4)) in the body. A quoted
        // argument keeps its doubled quote.
        QTest::newRow("text, negative and NULL arguments")
            << "SELECT * FROM GetTFIO_with_pps(-4, 'a''b')"
            << u("SELECT * FROM (") + body("(-4)", "'a''b'") + u(") AS GetTFIO_with_pps");
        QTest::newRow("NULL argument") << "SELECT * FROM GetTFIO_with_pps(NULL, 2.5)"
                                       << u("SELECT * FROM (") + body("NULL", "2.5") + u(") AS GetTFIO_with_pps");

        // The argument count must match the two parameters; too few and too many have separate
        // messages.
        QTest::newRow("too few arguments")
            << "SELECT * FROM GetTFIO_with_pps(4)"
            << u("An insufficient number of arguments were supplied for the procedure or function GetTFIO_with_pps.");
        QTest::newRow("too many arguments")
            << "SELECT * FROM GetTFIO_with_pps(4, 5, 6)"
            << u("Procedure or function GetTFIO_with_pps has too many arguments specified.");
        // Only literal arguments can be inlined; a column name is refused and named in the
        // message.
        QTest::newRow("column argument")
            << "SELECT * FROM GetTFIO_with_pps(4, x)"
            << u("The arguments of the table-valued function GetTFIO_with_pps must be literal values; found 'x'.");
        QTest::newRow("expression argument")
            << "SELECT * FROM GetTFIO_with_pps(4, 1 + 1)"
            << u("The arguments of the table-valued function GetTFIO_with_pps must be literal values; found '+'.");
        QTest::newRow("variable argument")
            << "SELECT * FROM GetTFIO_with_pps(@k, 1)"
            << u("The arguments of the table-valued function GetTFIO_with_pps must be literal values; found '@k'.");
    }
    // Only successful translations, which begin with SELECT, are run on the fixture; a message is
    // just compared.
    void tableFunctions()
    {
        QFETCH(QString, statement);
        QFETCH(QString, result);
        QString actual;
        try {
            actual = TsqlAdapter::translate(statement, context()).sql;
        } catch (const DatabaseError& error) {
            actual = error.message();
        }
        QCOMPARE(actual, result);
        if (!result.startsWith(u("SELECT")))
            return;
        Fixture fixture;
        QString error;
        QVERIFY2(fixture.run(actual, nullptr, &error), qPrintable(error));
    }

    // The fixture holds one teacher, in department 5. With selector 4, department 5 returns that
    // teacher's id and short name, and department 6 returns no rows.
    void functionRows()
    {
        Fixture fixture;
        QCOMPARE(fixture.query(u("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 5)")),
                 (QVector<QVariantList>{{qlonglong(12), u("Иванов И.И.")}}));
        QCOMPARE(fixture.query(u("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 6)")), QVector<QVariantList>());
    }

    void readDateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("order");
        // An empty expected value means readDateText returns no value.
        QTest::addColumn<QString>("iso"); // empty: not a valid date

        QTest::newRow("dmy") << "05.03.2022"
                             << "dmy"
                             << "2022-03-05";
        QTest::newRow("mdy") << "05.03.2022"
                             << "mdy"
                             << "2022-05-03";
        // One-digit days and months are accepted and padded to two digits.
        QTest::newRow("short day and month") << "5.3.2022"
                                             << "dmy"
                                             << "2022-03-05";
        // Slashes and dashes work like dots as separators.
        QTest::newRow("slashes") << "05/03/2022"
                                 << "dmy"
                                 << "2022-03-05";
        QTest::newRow("dashes") << "05-03-2022"
                                << "mdy"
                                << "2022-05-03";
        QTest::newRow("ymd") << "2022.03.05"
                             << "ymd"
                             << "2022-03-05";
        // Under ydm the year comes first, then the day, then the month.
        QTest::newRow("ydm") << "2022/05/03"
                             << "ydm"
                             << "2022-03-05";
        QTest::newRow("myd") << "03.2022.05"
                             << "myd"
                             << "2022-03-05";
        QTest::newRow("dym") << "05.2022.03"
                             << "dym"
                             << "2022-03-05";
        // The order is read in any case.
        QTest::newRow("upper-case order") << "05.03.2022"
                                          << "DMY"
                                          << "2022-03-05";
        // A time without seconds gains :00.
        QTest::newRow("with minutes") << "12.12.2026 15:31"
                                      << "dmy"
                                      << "2026-12-12 15:31:00";
        QTest::newRow("with seconds") << "12.12.2026 15:31:07"
                                      << "dmy"
                                      << "2026-12-12 15:31:07";
        // Fractions of a second are dropped; the seconds stay.
        QTest::newRow("with fraction") << "12.12.2026 15:31:07.123"
                                       << "dmy"
                                       << "2026-12-12 15:31:07";
        // PM adds 12 to hours from 1 to 11, so 1:05:09 PM becomes 13:05:09.
        QTest::newRow("afternoon") << "3/5/2022 1:05:09 PM"
                                   << "mdy"
                                   << "2022-03-05 13:05:09";
        // 12 AM is hour 0.
        QTest::newRow("midnight") << "3/5/2022 12:00 AM"
                                  << "mdy"
                                  << "2022-03-05 00:00:00";
        // Four-digit-year ISO text is read as year-month-day whatever the order.
        QTest::newRow("ISO whatever the order") << "2022-03-05"
                                                << "dmy"
                                                << "2022-03-05";
        QTest::newRow("ISO with time") << "2022-03-05 08:09:10"
                                       << "mdy"
                                       << "2022-03-05 08:09:10";
        // A T between date and time is accepted only in the ISO form, and it comes out as a space.
        QTest::newRow("ISO with T") << "2022-03-05T08:09:10"
                                    << "dmy"
                                    << "2022-03-05 08:09:10";
        // Eight digits without separators are read as year, month and day.
        QTest::newRow("ISO without separators") << "20220305"
                                                << "dmy"
                                                << "2022-03-05";
        // Blanks around the text are ignored.
        QTest::newRow("blanks around") << "  05.03.2022 "
                                       << "dmy"
                                       << "2022-03-05";
        // 29 February is valid only in a leap year; the common-year row below must fail.
        QTest::newRow("leap day") << "29.02.2024"
                                  << "dmy"
                                  << "2024-02-29";

        QTest::newRow("31 February") << "31.02.2022"
                                     << "dmy"
                                     << "";
        QTest::newRow("29 February of a common year") << "29.02.2023"
                                                      << "dmy"
                                                      << "";
        QTest::newRow("month 13") << "05.13.2022"
                                  << "dmy"
                                  << "";
        // A two-digit year is refused instead of being guessed.
        QTest::newRow("two-digit year") << "05.03.22"
                                        << "dmy"
                                        << "";
        // A year where the order expects a day is refused, not reinterpreted.
        QTest::newRow("year in the wrong place") << "2022.03.05"
                                                 << "dmy"
                                                 << "";
        // Both date separators must be the same character.
        QTest::newRow("mixed separators") << "05.03/2022"
                                          << "dmy"
                                          << "";
        // The hour must be 0 to 23, and the minute 0 to 59.
        QTest::newRow("hour 24") << "05.03.2022 24:00"
                                 << "dmy"
                                 << "";
        QTest::newRow("minute 60") << "05.03.2022 10:60"
                                   << "dmy"
                                   << "";
        // With AM or PM the hour must be 1 to 12.
        QTest::newRow("hour 13 PM") << "05.03.2022 13:00 PM"
                                    << "dmy"
                                    << "";
        // A T is refused after a non-ISO date.
        QTest::newRow("T outside ISO") << "05.03.2022T10:00"
                                       << "dmy"
                                       << "";
        QTest::newRow("words") << "5 March 2022"
                               << "dmy"
                               << "";
        QTest::newRow("empty") << ""
                               << "dmy"
                               << "";
        // An order that repeats a letter is refused even when the text itself is valid.
        QTest::newRow("bad order") << "05.03.2022"
                                   << "ddy"
                                   << "";
    }
    // A missing result is compared as an empty string, which is how the data rows spell "invalid".
    void readDateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, order);
        QFETCH(QString, iso);
        const std::optional<QString> read = TsqlAdapter::readDateText(text, order);
        QCOMPARE(read.value_or(QString()), iso);
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestTsqlAdapter)
#include "test_tsql_adapter.moc"
