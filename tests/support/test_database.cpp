/*
 * Builds each test's database as an in-memory embedded store named by the process id and a
 * process-wide atomic counter, so no two databases in one process share a name. The owner backend
 * runs fixture scripts and installs logins and catalog objects, while connect() opens ordinary
 * Connections on the same data directory. On the ZEL schema, each fresh testerN login gets a
 * sign-in user with an unusable password. linkTestUsers links those users to every department
 * present and runs again after each exec(), so departments added later are linked too.
 */
#include "test_database.h"

#include "data/embedded/embedded_database.h"
#include "data/md5.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace {
QAtomicInt counter;
}

TestDatabase::TestDatabase(Schema schema)
    : m_dataDirectory(QStringLiteral("memory:plamtest%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(counter.fetchAndAddRelaxed(1))),
      m_schema(schema)
{
    m_owner = EmbeddedDatabase::create(m_dataDirectory + QStringLiteral("/ZEL"), schema == Schema::Zel);
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::exec(const QString& script)
{
    m_owner->executeScript(script);
    linkTestUsers();
}

void TestDatabase::linkTestUsers()
{
    // Does nothing until connect() has made a tester login; INSERT OR IGNORE means a repeated run
    // adds only the links still missing.
    if (m_schema != Schema::Zel || m_logins == 0)
        return;
    m_owner->executeScript(
        QStringLiteral("INSERT OR IGNORE INTO User_Kafedra (id_login, id_kafedra) SELECT z.id_zel_login, k.id_kafedra "
                       "FROM zel_login z, Kafedra k WHERE z.login GLOB 'tester[0-9]*' AND z.password_md5 = '-';"));
}

void TestDatabase::addLogin(const QString& login, const QString& password, bool service)
{
    EmbeddedDatabase::setLogin(*m_owner, login, password, service);
}

void TestDatabase::addCatalogObject(const QString& source)
{
    EmbeddedDatabase::installCatalogObject(*m_owner, source);
    // A procedure the test adds is callable by every personal login.
    m_owner->executeWithParameters(
        QStringLiteral("INSERT OR IGNORE INTO sys_grant (grantee, object, permission) VALUES ('public', ?, 'EXECUTE')"),
        {CatalogObject::parse(source).name});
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
    // Logins are numbered from 1, so the first call creates tester1.
    const QString login = QStringLiteral("tester%1").arg(++m_logins);
    addLogin(login, QStringLiteral("pw"));
    if (m_schema == Schema::Zel) {
        // A sign-in user that cannot sign in (no digest matches '-') holding the personal login.
        m_owner->executeWithParameters(
            QStringLiteral("INSERT INTO zel_login (login, password_md5, db_login) VALUES (?, '-', ?)"),
            {login, ShiftCharsDown(login)});
        // The row is keyed by the zel_login key just inserted, so this must follow that insert; OR
        // REPLACE overwrites any existing row for the key.
        m_owner->executeWithParameters(
            QStringLiteral(
                "INSERT OR REPLACE INTO zel_login_prog (id_zel_login, id_prog_list, securitys) VALUES (?, 29, 1)"),
            {m_owner->lastInsertIdentity(QStringLiteral("zel_login"))});
        linkTestUsers();
    }
    return connect(login, QStringLiteral("pw"));
}

StatementLog::StatementLog(Connection* connection)
{
    connect(connection, &Connection::statementSent, this, [this](const QString& text) { texts << text; });
}
