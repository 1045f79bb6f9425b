#include "test_database.h"

#include "data/embedded/embedded_database.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace {
QAtomicInt counter;
}

TestDatabase::TestDatabase(Schema schema)
    : m_dataDirectory(QStringLiteral("memory:plamtest%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(counter.fetchAndAddRelaxed(1)))
{
    m_owner = EmbeddedDatabase::create(m_dataDirectory + QStringLiteral("/ZEL"), schema == Schema::Zel);
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::exec(const QString& script)
{
    m_owner->executeScript(script);
}

void TestDatabase::addLogin(const QString& login, const QString& password, bool service)
{
    EmbeddedDatabase::setLogin(*m_owner, login, password, service);
}

void TestDatabase::addCatalogObject(const QString& source)
{
    EmbeddedDatabase::installCatalogObject(*m_owner, source);
    m_owner->reloadCatalog();
}

std::unique_ptr<Connection> TestDatabase::connect(const QString& login, const QString& password)
{
    auto connection = std::make_unique<Connection>();
    connection->setDataDirectory(m_dataDirectory);
    connection->setConnectionText(
        ConnectionParameters::compose(password, login, QStringLiteral("ZEL"), QStringLiteral("embedded")));
    connection->open();
    return connection;
}

std::unique_ptr<Connection> TestDatabase::connect()
{
    const QString login = QStringLiteral("tester%1").arg(++m_logins);
    addLogin(login, QStringLiteral("pw"));
    return connect(login, QStringLiteral("pw"));
}

StatementLog::StatementLog(Connection* connection)
{
    connect(connection, &Connection::statementSent, this, [this](const QString& text) { texts << text; });
}
