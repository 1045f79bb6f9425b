#pragma once

#include "data/backend.h"

#include <QString>

#include <optional>

struct ConnectionParameters;

// SQL Server (or another ODBC data source) through the unixODBC driver manager and the ODBC C API.
// The driver is FreeTDS unless the environment variable PLAM_ODBC_DRIVER names another; the
// SQLite ODBC driver ("SQLite3", database = file path) serves for tests.
// Every failure throws DatabaseError with the driver's or server's text, never the password.
class OdbcBackend : public Backend
{
public:
    // Connects at once; throws DatabaseError when the driver or the server refuses, or when the
    // server does not answer within the login timeout.
    explicit OdbcBackend(const ConnectionParameters& parameters);
    ~OdbcBackend() override;

    OdbcBackend(const OdbcBackend&) = delete;
    OdbcBackend& operator=(const OdbcBackend&) = delete;

    // Skips the row counts ahead of the first result set; fetches it whole and closes the cursor.
    ResultSet execute(const QString& statement) override;
    // Returns the statement's affected row count. An INSERT also records the identity it gave:
    // on SQL Server by SCOPE_IDENTITY() in the same batch, on SQLite by last_insert_rowid().
    int executeWithParameters(const QString& statement, const QVariantList& parameters) override;
    // The identity recorded by the last INSERT through executeWithParameters on this connection
    // (the table name serves the message only); DatabaseError when there is none.
    qint64 lastInsertIdentity(const QString& table) override;
    // Through SQLColumns and SQLPrimaryKeys; a name may be qualified and [bracketed].
    QVector<TableColumn> tableColumns(const QString& table) override;
    // Manual commit mode from begin to the end of the transaction (SQLEndTran).
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    // The DBMS the driver reports (SQL_DBMS_NAME), e.g. "Microsoft SQL Server" or "SQLite".
    QString dbmsName() const { return m_dbmsName; }

    // The ODBC connection string for the parameters and configuredDriver(). Every value is braced
    // with each '}' doubled, so no value can end itself early or add an attribute. Two drivers
    // read values their own way; a value they would misread raises DatabaseError instead:
    // FreeTDS (no '}' anywhere) and SQLite ("DATABASE=<path>" unbraced, no ';', no leading '{').
    static QString connectionString(const ConnectionParameters& parameters);
    static QString connectionString(const ConnectionParameters& parameters, const QString& driver);
    // PLAM_ODBC_DRIVER when set; otherwise FreeTDS, by its registered name or, when the driver
    // manager has no driver of that name, by the path of its library.
    static QString configuredDriver();

    // Whether statement text, names and messages cross the driver manager as UTF-8 through the
    // narrow ODBC functions rather than as UTF-16 through the wide ones. PLAM_ODBC_TEXT ("narrow"
    // or "wide") decides when set; otherwise narrow for the SQLite driver only: Debian builds it
    // without wide functions, and unixODBC narrows wide text for it by dropping the high byte of
    // each character. Values (parameters and columns) travel as UTF-16 either way. FreeTDS needs
    // wide text: it reads a narrow connection string as Latin-1 whatever ClientCharset says.
    static bool narrowText(const QString& driver);

    static constexpr int loginTimeoutSeconds = 15;

private:
    enum class Dbms { SqlServer, Sqlite, Other };

    void connect(const ConnectionParameters& parameters);
    void endTransaction(short completionType);

    void* m_environment = nullptr; // SQLHENV
    void* m_connection = nullptr;  // SQLHDBC
    bool m_connected = false;
    bool m_narrow = false;
    Dbms m_dbms = Dbms::Other;
    QString m_dbmsName;
    QString m_password; // only to keep it out of error messages
    std::optional<qint64> m_lastIdentity;
    bool m_inserted = false;
};
