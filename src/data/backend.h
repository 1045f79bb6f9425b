#pragma once

#include "data/result_set.h"

#include <QStringList>
#include <QVariantList>

struct ConnectionParameters;

// A database back end behind the one connection: the embedded ZEL database or SQL Server.
// Every failure throws DatabaseError with the server's text.
class Backend
{
public:
    struct TableColumn
    {
        QString name;
        bool primaryKey = false;
        bool autoIncrement = false;
    };

    virtual ~Backend() = default;

    // Sends one statement as text, unchanged, and returns its first result set
    // (hasResult false when it returned none).
    virtual ResultSet execute(const QString& statement) = 0;

    // Runs a statement with positional '?' parameters, composed by the data layer for
    // writing rows back. Identifiers in it are [bracketed]. Returns the affected row count.
    virtual int executeWithParameters(const QString& statement, const QVariantList& parameters) = 0;

    // The value the last insert of this connection gave an auto-increment column.
    virtual qint64 lastInsertIdentity(const QString& table) = 0;

    // Columns of a table or view, in order; empty when there is no such object.
    virtual QVector<TableColumn> tableColumns(const QString& table) = 0;

    // A transaction of the connection: every statement between begin and commit or rollback
    // takes effect together or not at all. Transactions do not nest.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
};
