// libFuzzer target of the T-SQL adapter: any text either translates or raises DatabaseError.
// Every other exception, a crash or a sanitizer report is a finding. A translated query is
// also prepared by SQLite on a small schema: when SQLite accepts it, it must be exactly one
// statement with no parameters that only reads or changes rows; anything else aborts.
#include "data/database_error.h"
#include "data/embedded/tsql_adapter.h"

#include <QString>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Tables that translated queries may name; "group" is quoted because it is an SQL keyword.
// Prepared once into the in-memory database by database().
const char* const kSchema = R"(
CREATE TABLE t (id INTEGER PRIMARY KEY, x INTEGER, d DATE, dt DATETIME, s TEXT, n REAL);
CREATE TABLE PLAM (id_plam INTEGER PRIMARY KEY, id_educ_sh INTEGER, id_teacher INTEGER, id_group INTEGER,
    n_lk REAL, irs REAL, ZEL_user TEXT, ZEL_update DATETIME);
CREATE TABLE plamPermiss (id_plamPermiss INTEGER PRIMARY KEY, id_a_year INTEGER, id_ws INTEGER,
    id_kafedra INTEGER, begDate DATE, endDate DATE);
CREATE TABLE ZELTeacher (id_teacher INTEGER, id_zel_login INTEGER, id_kafedra INTEGER);
CREATE TABLE t_fio (id_teacher INTEGER, s_t_fio TEXT, t_fio TEXT);
CREATE TABLE "group" (id_group INTEGER PRIMARY KEY, p20 TEXT, id_sub_group_int INTEGER);
)";

// Set by authorize() while SQLite compiles a statement. checkQuery() clears it before each prepare
// and reads it afterwards, so it reflects only the statement just prepared.
bool g_violation = false;

// Only reading and changing rows is what a translated statement may do.
int authorize(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    default:
        g_violation = true;
        return SQLITE_OK;
    }
}

// Registered under the engine's function names so that statements calling them compile. Statements
// are only prepared and never stepped, so the NULL it returns is never seen.
void nullFunction(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_null(context);
}

sqlite3* database()
{
    // Built once per process and shared by every input. The authorizer is installed last, so
    // creating the schema does not pass through it.
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        // With double-quoted string literals off, a double-quoted name that matches no column is
        // an error rather than a text value.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_exec(handle, kSchema, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(handle, "plam_getdate", 0, SQLITE_UTF8, nullptr, nullFunction, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(handle, "plam_today", 0, SQLITE_UTF8, nullptr, nullFunction, nullptr, nullptr,
                                   nullptr);
        // Only two-argument forms are registered. A call with another argument count fails to
        // prepare, and checkQuery() simply returns.
        for (const char* name : {"plam_to_text", "plam_to_date", "plam_to_datetime"})
            sqlite3_create_function_v2(handle, name, 2, SQLITE_UTF8, nullptr, nullFunction, nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(handle, authorize, nullptr);
        return handle;
    }();
    return db;
}

const TsqlAdapter::Context& context()
{
    // Created once for every input. The columnType checks run in order, so "dt" in plamPermiss is
    // DateTime because the first test wins, while any other column of plamPermiss is Date.
    static const TsqlAdapter::Context context = [] {
        TsqlAdapter::Context c;
        c.dateFormat = QStringLiteral("dmy");
        c.isProcedure = [](const QString& name) {
            return name.compare(QLatin1String("SP_plamPermiss_insert"), Qt::CaseInsensitive) == 0 ||
                   name.compare(QLatin1String("SP_plam_group_educ_sh_select"), Qt::CaseInsensitive) == 0;
        };
        c.function = [](const QString& name) -> std::optional<TsqlAdapter::InlineFunction> {
            if (name.compare(QLatin1String("GetTFIO_with_pps"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return TsqlAdapter::InlineFunction{
                {QStringLiteral("selector"), QStringLiteral("id_kafedra")},
                QStringLiteral("SELECT z.id_teacher, f.t_fio FROM ZELTeacher z JOIN t_fio f ON f.id_teacher = "
                               "z.id_teacher WHERE @selector = 4 AND z.id_kafedra = @id_kafedra")};
        };
        c.columnType = [](const QString& table, const QString& column) {
            if (column.compare(QLatin1String("ZEL_update"), Qt::CaseInsensitive) == 0 ||
                column.compare(QLatin1String("dt"), Qt::CaseInsensitive) == 0)
                return TsqlAdapter::ColumnType::DateTime;
            if (table.compare(QLatin1String("plamPermiss"), Qt::CaseInsensitive) == 0 ||
                column.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0)
                return TsqlAdapter::ColumnType::Date;
            return TsqlAdapter::ColumnType::Other;
        };
        return c;
    }();
    return context;
}

void checkQuery(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // strlen stops at the first NUL. A shorter length than size() means an embedded NUL, which
    // would hide the rest of the text from SQLite.
    if (std::strlen(text.constData()) != std::size_t(text.size()))
        std::abort(); // a NUL would cut the statement short
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    g_violation = false;
    // A failed prepare, or a null statement for text with only whitespace or comments, is not a
    // finding.
    if (sqlite3_prepare_v2(database(), text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK ||
        !statement) {
        sqlite3_finalize(statement);
        return;
    }
    // tail points just past the first statement. Any character other than whitespace after it
    // aborts, so a trailing comment or a second semicolon aborts too.
    for (const char* p = tail; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            std::abort(); // a second statement slipped through
    }
    // A translated query must carry its values inline, with no placeholders left.
    if (sqlite3_bind_parameter_count(statement) != 0 || g_violation)
        std::abort();
    sqlite3_finalize(statement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fromUtf8 replaces invalid byte sequences, so every input becomes some text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TsqlAdapter::Translation translation = TsqlAdapter::translate(text, context());
        // Only query translations are prepared; procedure calls and other kinds are only
        // translated.
        if (translation.kind == TsqlAdapter::Translation::Kind::Query)
            checkQuery(translation.sql);
    } catch (const DatabaseError&) {
    }
    // Runs on every input whatever the translation gave, outside the try block, so any exception
    // it throws ends the run as a finding.
    TsqlAdapter::readDateText(text, QStringLiteral("dmy"));
    TsqlAdapter::readDateText(text, QStringLiteral("ydm"));
    return 0;
}
