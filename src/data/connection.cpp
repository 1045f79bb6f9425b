/*
 * Owns the program's single back end and routes every statement, parameterized write, identity
 * lookup, column query and transaction call through requireOpen, so each of them throws
 * DatabaseError while the connection is closed. open parses the connection text and uses the
 * server name to choose between the embedded and the ODBC back end. close drops the back end
 * together with the per-table column cache. Text statements are announced by statementSent before
 * they run and, when a statement trace is active, run inside it. TransactionScope pairs
 * beginTransaction with a rollback on scope exit unless commit succeeded.
 */
#include "data/connection.h"

#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/odbc/odbc_backend.h"
#include "data/statement_trace.h"

#include <QCoreApplication>

Connection::Connection(QObject* parent) : QObject(parent), m_dataDirectory(defaultDataDirectory()) {}

Connection::~Connection() = default;

QString Connection::defaultDataDirectory()
{
    // The default folder follows the executable's location, not the working directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Data");
}

void Connection::open()
{
    // Opening a connection that is already open does nothing, so a changed connection text takes
    // effect only after close().
    if (m_backend)
        return;
    const ConnectionParameters parameters = ConnectionParameters::parse(m_text);
    if (parameters.server.isEmpty())
        throw DatabaseError(QStringLiteral("The connection text names no server (Data Source)."));
    if (parameters.server.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0) {
        if (parameters.database.isEmpty())
            throw DatabaseError(QStringLiteral("The connection text names no database (Initial Catalog)."));
        // A name with a slash, a backslash or a leading dot could reach outside the data directory
        // or name a hidden file, so only a bare name is accepted.
        if (parameters.database.contains(QLatin1Char('/')) || parameters.database.contains(QLatin1Char('\\')) ||
            parameters.database.startsWith(QLatin1Char('.')))
            throw DatabaseError(
                QStringLiteral("Cannot open database \"%1\": not a database name.").arg(parameters.database));
        // For database ZEL this gives <data directory>/ZEL.db on disk, or memory:<name>/ZEL, with
        // no suffix, for a shared in-memory database.
        const QString location = m_dataDirectory.startsWith(QLatin1String("memory:"))
                                     ? m_dataDirectory + QLatin1Char('/') + parameters.database
                                     : m_dataDirectory + QLatin1Char('/') + parameters.database + QStringLiteral(".db");
        m_backend = EmbeddedBackend::open(location, parameters.login, parameters.password);
    } else {
        m_backend = std::make_unique<OdbcBackend>(parameters);
    }
    // Stored only after the back end opened, so a failed open leaves parameters() as they were
    // after the last close.
    m_parameters = parameters;
    Q_EMIT opened();
}

void Connection::close()
{
    if (!m_backend)
        return;
    m_backend.reset(); // the database rolls back a transaction left open
    // The old session's state is cleared, so a reopen starts with no transaction and an empty
    // column cache.
    m_inTransaction = false;
    m_tableColumns.clear();
    m_parameters = ConnectionParameters();
    Q_EMIT closed();
}

Backend& Connection::requireOpen()
{
    if (!m_backend)
        throw DatabaseError(QStringLiteral("Operation is not allowed when the connection is closed."));
    return *m_backend;
}

ResultSet Connection::execute(const QString& statement)
{
    Backend& backend = requireOpen();
    // Emitted before the run, so a statement that fails is still reported.
    Q_EMIT statementSent(statement);
    if (StatementTrace* trace = StatementTrace::active()) [[unlikely]]
        return trace->run(statement, [&] { return backend.execute(statement); });
    return backend.execute(statement);
}

int Connection::executeWithParameters(const QString& statement, const QVariantList& parameters)
{
    Backend& backend = requireOpen();
    Q_EMIT statementSent(statement);
    if (StatementTrace* trace = StatementTrace::active()) [[unlikely]]
        return trace->run(statement, [&] { return backend.executeWithParameters(statement, parameters); });
    return backend.executeWithParameters(statement, parameters);
}

qint64 Connection::lastInsertIdentity(const QString& table)
{
    return requireOpen().lastInsertIdentity(table);
}

QVector<Backend::TableColumn> Connection::tableColumns(const QString& table)
{
    Backend& backend = requireOpen();
    // The key is lower case, so "Kafedra" and "kafedra" share one entry; the empty list of a
    // missing table is cached like any other.
    const QString key = table.toLower();
    if (const auto it = m_tableColumns.constFind(key); it != m_tableColumns.constEnd())
        return *it;
    const auto columns = backend.tableColumns(table);
    m_tableColumns.insert(key, columns);
    return columns;
}

void Connection::beginTransaction()
{
    Backend& backend = requireOpen();
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("A transaction is already open on this connection."));
    if (StatementTrace* trace = StatementTrace::active()) [[unlikely]]
        trace->run(QStringLiteral("BEGIN TRANSACTION"), [&] { backend.beginTransaction(); });
    else
        backend.beginTransaction();
    // Set only after the back end began, so a failed begin leaves the connection outside a
    // transaction.
    m_inTransaction = true;
}

void Connection::commitTransaction()
{
    Backend& backend = requireOpen();
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("No transaction is open on this connection."));
    if (StatementTrace* trace = StatementTrace::active()) [[unlikely]]
        trace->run(QStringLiteral("COMMIT TRANSACTION"), [&] { backend.commitTransaction(); });
    else
        backend.commitTransaction();
    m_inTransaction = false;
}

void Connection::rollbackTransaction()
{
    Backend& backend = requireOpen();
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("No transaction is open on this connection."));
    // Cleared before the back end is asked, so a rollback that throws still leaves the connection
    // out of the transaction and a later beginTransaction is accepted.
    m_inTransaction = false;
    if (StatementTrace* trace = StatementTrace::active()) [[unlikely]]
        trace->run(QStringLiteral("ROLLBACK TRANSACTION"), [&] { backend.rollbackTransaction(); });
    else
        backend.rollbackTransaction();
}

TransactionScope::TransactionScope(Connection* connection) : m_connection(connection)
{
    m_connection->beginTransaction();
}

TransactionScope::~TransactionScope()
{
    // There is nothing to undo after commit(), or when the transaction already ended, for example
    // by close() or by an explicit rollback.
    if (!m_open || !m_connection->inTransaction())
        return;
    // Runs while an error is on its way to the user; a failing rollback must not replace it
    // (the database drops the transaction with the connection at the latest).
    try {
        m_connection->rollbackTransaction();
    } catch (const DatabaseError&) {
    }
}

void TransactionScope::commit()
{
    m_connection->commitTransaction();
    // Cleared only after the commit succeeded: a throwing commit leaves the scope open, and its
    // destructor then tries a rollback.
    m_open = false;
}
