#pragma once

#include "data/connection.h"
#include "data/embedded/embedded_backend.h"

#include <QObject>
#include <QStringList>

#include <memory>

// A fresh in-memory embedded ZEL database for one test, built from the real schema and
// catalog (or from the engine tables alone), with helpers to add fixture data and logins
// and to open connections to it the way the program does.
class TestDatabase
{
public:
    enum class Schema { Zel, EngineOnly };

    explicit TestDatabase(Schema schema = Schema::Zel);
    ~TestDatabase();

    // The data directory to give a Connection ("memory:<unique>"); the database is "ZEL".
    const QString& dataDirectory() const { return m_dataDirectory; }
    EmbeddedBackend& owner() { return *m_owner; }

    // Runs plain SQLite statements as the owner (fixture data).
    void exec(const QString& script);
    void addLogin(const QString& login, const QString& password, bool service = false);
    void addCatalogObject(const QString& source);

    // A connection to this database under a login, opened.
    std::unique_ptr<Connection> connect(const QString& login, const QString& password);
    // A connection under a fresh personal login, opened. On the ZEL schema the login belongs
    // to a sign-in user "testerN" who works for every department (also those added later by
    // exec()) and may set the filling schedule.
    std::unique_ptr<Connection> connect();

private:
    QString m_dataDirectory;
    std::unique_ptr<EmbeddedBackend> m_owner;
    Schema m_schema;
    int m_logins = 0;
    void linkTestUsers();
};

// Records every statement text a connection sends, in order.
class StatementLog : public QObject
{
    Q_OBJECT
public:
    explicit StatementLog(Connection* connection);
    QStringList texts;
    void clear() { texts.clear(); }
};
