#pragma once

#include "data/backend.h"
#include "data/connection_parameters.h"

#include <QHash>
#include <QObject>

#include <memory>

// The one database connection of the program (ADOCon). It takes the connection text that
// the sign-in composes and opens the back end its server name selects: "embedded" opens the
// embedded database <data directory>/<database>.db, any other name SQL Server through ODBC.
// Every text sent is reported by statementSent, in order, and recorded by the statement trace
// when it is on (data/statement_trace.h).
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Takes effect at the next open().
    void setConnectionText(const QString& text) { m_text = text; }
    const QString& connectionText() const { return m_text; }

    // Where embedded databases live: the program's "Data" folder by default. "memory:<name>"
    // selects shared in-memory databases (tests).
    void setDataDirectory(const QString& directory) { m_dataDirectory = directory; }
    const QString& dataDirectory() const { return m_dataDirectory; }
    static QString defaultDataDirectory();

    void open();
    void close();
    bool isOpen() const { return m_backend != nullptr; }
    // The parameters of the connection text the connection was opened with.
    const ConnectionParameters& parameters() const { return m_parameters; }

    ResultSet execute(const QString& statement);
    int executeWithParameters(const QString& statement, const QVariantList& parameters);
    qint64 lastInsertIdentity(const QString& table);
    // Columns of a table or view (cached while the connection stays open).
    QVector<Backend::TableColumn> tableColumns(const QString& table);

    // ADO's BeginTrans, CommitTrans and RollbackTrans: the statements in between form one unit.
    // A transaction does not nest; closing the connection rolls an open one back.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const { return m_inTransaction; }

    Backend* backend() const { return m_backend.get(); }

Q_SIGNALS:
    void statementSent(const QString& text);
    void opened();
    void closed();

private:
    Backend& requireOpen();

    QString m_text;
    QString m_dataDirectory;
    ConnectionParameters m_parameters;
    std::unique_ptr<Backend> m_backend;
    QHash<QString, QVector<Backend::TableColumn>> m_tableColumns;
    bool m_inTransaction = false;
};

// A transaction for the length of a block: begun when created, rolled back when the block is
// left (also by an exception) without commit().
class TransactionScope
{
public:
    explicit TransactionScope(Connection* connection);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();

private:
    Connection* m_connection;
    bool m_open = true;
};
