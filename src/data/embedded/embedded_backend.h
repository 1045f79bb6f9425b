#pragma once

#include "data/backend.h"
#include "data/embedded/catalog.h"
#include "data/embedded/statement_cache.h"
#include "data/embedded/tsql_adapter.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The embedded ZEL database: one SQLite file (or a shared in-memory database named
// "memory:<name>", used by tests), reached under a login that the database checks.
// Client statements go through the T-SQL adapter; procedure calls run the catalog's
// procedure in one transaction. Every failure throws DatabaseError.
class EmbeddedBackend : public Backend
{
public:
    // A client's statement is stopped after this long unless sys_setting names another limit.
    static constexpr int kDefaultTimeLimitMs = 30000;
    // The longest text or binary value a client's statement may make.
    static constexpr int kMaxValueBytes = 16 * 1024 * 1024;

    enum class Role {
        Owner,   // administration: plain SQLite, no checks (plam-db, database creation)
        Service, // the service login: GET_USER and nothing else
        User     // a personal login: data statements and catalog procedures only
    };

    ~EmbeddedBackend() override;

    // Opens an existing database and checks the login ("Login failed for user 'x'.").
    static std::unique_ptr<EmbeddedBackend> open(const QString& location, const QString& login,
                                                 const QString& password);
    // Opens an existing database as its owner, with no login.
    static std::unique_ptr<EmbeddedBackend> openAsOwner(const QString& location);
    // Creates an empty database file (or in-memory database) and opens it as owner.
    static std::unique_ptr<EmbeddedBackend> createAsOwner(const QString& location);

    ResultSet execute(const QString& statement) override;
    int executeWithParameters(const QString& statement, const QVariantList& parameters) override;
    qint64 lastInsertIdentity(const QString& table) override;
    QVector<TableColumn> tableColumns(const QString& table) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    // The translation the adapter makes of a statement in this session (for diagnostics and
    // benchmarks); execute() does the same before running it.
    TsqlAdapter::Translation translate(const QString& statement)
    {
        return TsqlAdapter::translate(statement, adapterContext());
    }

    // Whether the session keeps this exact statement text from an earlier run (diagnostics, tests).
    bool isCached(const QString& statement) const { return m_cache.contains(statement); }
    // The engine's own handle (benchmarks run plain SQLite beside the adapter on it).
    sqlite3* handle() const { return m_db; }

    Role role() const { return m_role; }
    // The sign-in user (zel_login) whose personal database login opened this session, 0 for none.
    qint64 userId() const { return m_userId; }
    bool hasScheduleRights() const { return m_scheduleRights; }
    const QString& login() const { return m_login; }
    const QString& dateFormat() const { return m_dateFormat; }

    // Owner only: runs a script of plain SQLite statements.
    void executeScript(const QString& script);
    // Owner only: runs work inside one transaction (committed when it returns, rolled back
    // when it throws).
    void transaction(const std::function<void()>& work);
    // Re-reads the catalog after it changed.
    void reloadCatalog();

    // The engine's own SQL functions that translated statements and procedure bodies call
    // (raise_error, plam_getdate, plam_today, plam_to_text, ...), on a SQLite handle.
    static void registerSqlFunctions(sqlite3* db);

private:
    EmbeddedBackend(sqlite3* db, Role role, QString login, QString databaseName);
    static sqlite3* openHandle(const QString& location, bool create);
    static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* context);
    static int progress(void* self);
    int deny(const QString& message);
    quint8 rightsOf(const char* object);
    void startSession();
    void createRowChecks();
    void loadTriggersAndViews();
    void checkLogin(const QString& login, const QString& password);
    void requireOwner(const char* what) const;
    ResultSet runTranslation(const TsqlAdapter::Translation& translation, StatementCache::Entry* entry);
    ResultSet runQuery(const QString& sql, StatementCache::Entry* entry);
    void forgetSchema();
    void finalizeProcedureStatements();
    ResultSet runProcedure(const TsqlAdapter::ProcedureCall& call);
    void bindProcedureArgument(sqlite3_stmt* stmt, int index, const QVariant& value);
    QVariant convertArgument(const CatalogObject& procedure, const CatalogObject::Parameter& parameter,
                             const QVariant& value) const;
    TsqlAdapter::Context adapterContext();
    TsqlAdapter::ColumnType columnType(const QString& table, const QString& column);
    sqlite3_stmt* prepareCached(const QString& sql);
    void finalizeCache();
    void startStatement();
    void endStatement() { m_deadline = 0; }
    [[noreturn]] void fail(const QString& context = QString()) const;
    // Runs one of the engine's own transaction statements (past the authorizer).
    bool runInternal(const char* sql);

    sqlite3* m_db = nullptr;
    Role m_role;
    QString m_login;
    QString m_dateFormat = QStringLiteral("mdy");
    QString m_databaseName;
    bool m_internal = false;    // the engine's own statements (transactions, table_info) pass the authorizer
    bool m_inProcedure = false; // a catalog procedure may use the protected tables; clients may not
    QSet<QString> m_protected;  // lower-case names of the tables listed in sys_protected
    QHash<QString, CatalogObject> m_catalog; // key: lower-case name
    QHash<QString, QVector<TableColumn>> m_tableColumns;
    QHash<QString, QHash<QString, TsqlAdapter::ColumnType>> m_columnTypes;
    std::list<std::pair<QString, sqlite3_stmt*>> m_statementCache; // most recently used first

    // Rights of a personal login's session (sys_grant, db/embedded/README.md): permission bits
    // by lower-case object name, and the last object the authorizer looked up.
    QHash<QString, quint8> m_grants;
    QByteArray m_lastObject;
    quint8 m_lastRights = 0;
    QSet<QString> m_triggers; // lower-case names: trigger bodies are the owner's code
    mutable QString m_denied; // what the authorizer refused while the last statement was prepared
    qint64 m_userId = 0;      // the sign-in user whose personal login this is (0: none)
    bool m_scheduleRights = false;
    int m_timeLimitMs = 0; // per statement of a client, 0 for none
    qint64 m_deadline = 0; // steady-clock ms at which the running statement is stopped, 0 for none
    // Client statements seen before: translation and prepared query, by exact text.
    StatementCache m_cache{128};
    bool m_schemaConsulted = false; // the translation being made read a table's column types
    // The prepared statements of each catalog procedure's body (key: lower-case name), prepared
    // as the procedure runs them; kept apart from client statements, as they pass other rights.
    struct ProcedureStatements
    {
        std::vector<sqlite3_stmt*> statements;
        qsizetype next = 0; // byte offset of the body text not prepared yet
        bool complete = false;
    };
    QHash<QString, ProcedureStatements> m_procedureStatements;
};
