/*
 * Builds and administers embedded database files. create() makes a new database opened as owner
 * and, inside one owner transaction, creates the engine's tables, then (unless withSchema is
 * false) runs the compiled-in schema scripts, installs each catalog file into sys_catalog and runs
 * grants.sql, prefixing any error with the name of the file that failed. Only after that
 * transaction does the owner reload its catalog. setLogin() stores a salted PBKDF2-HMAC-SHA256
 * hash of a login's password, and the compiled-in files are read from the Qt resource tree under
 * :/db/embedded.
 */
#include "data/embedded/embedded_database.h"

#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

static void initEmbeddedResources()
{
    // The schema lives in a static library: its resources must be registered explicitly.
    Q_INIT_RESOURCE(embedded_db);
}

namespace {

// The engine's own tables. Their keys use NOCASE, so two login or object names that differ only in
// ASCII case collide.
const char* const kEngineTables = R"(
CREATE TABLE sys_login (
    login TEXT PRIMARY KEY COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    iterations INT NOT NULL,
    is_service INT NOT NULL DEFAULT 0
);
CREATE TABLE sys_protected (
    name TEXT PRIMARY KEY COLLATE NOCASE
);
CREATE TABLE sys_catalog (
    name TEXT PRIMARY KEY COLLATE NOCASE,
    kind TEXT NOT NULL,
    source TEXT NOT NULL
);
CREATE TABLE sys_grant (
    grantee TEXT NOT NULL COLLATE NOCASE,
    object TEXT NOT NULL COLLATE NOCASE,
    permission TEXT NOT NULL COLLATE NOCASE CHECK (permission IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'EXECUTE')),
    PRIMARY KEY (grantee, object, permission)
);
CREATE TABLE sys_department_scope (
    object TEXT PRIMARY KEY COLLATE NOCASE,
    department TEXT NOT NULL
);
CREATE TABLE sys_setting (
    name TEXT PRIMARY KEY,
    value
);
)";

constexpr int kLoginIterations = 10000;

// Names come sorted by name with the folder in front (schema/x.sql), the form resourceText()
// takes; this sorted order is the order in which create() applies them.
QStringList filesIn(const QString& folder)
{
    initEmbeddedResources();
    QStringList names;
    const QDir dir(QStringLiteral(":/db/embedded/") + folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        names << folder + QLatin1Char('/') + name;
    return names;
}

} // namespace

namespace EmbeddedDatabase {

QStringList schemaFiles()
{
    return filesIn(QStringLiteral("schema"));
}

QStringList catalogFiles()
{
    // Functions are installed before procedures.
    return filesIn(QStringLiteral("functions")) + filesIn(QStringLiteral("procedures"));
}

QString resourceText(const QString& name)
{
    initEmbeddedResources();
    QFile file(QStringLiteral(":/db/embedded/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The database file %1 is not compiled in.").arg(name));
    return QString::fromUtf8(file.readAll());
}

std::unique_ptr<EmbeddedBackend> create(const QString& location, bool withSchema)
{
    // An existing but empty file is accepted, and memory: locations are not checked at all.
    if (!location.startsWith(QLatin1String("memory:"))) {
        const QFileInfo info(location);
        if (info.exists() && info.size() > 0)
            throw DatabaseError(QStringLiteral("The database file %1 already exists.").arg(location));
    }
    auto owner = EmbeddedBackend::createAsOwner(location);
    // All steps share one transaction, so a failing script leaves no partly built schema behind.
    owner->transaction([&] {
        owner->executeScript(QString::fromLatin1(kEngineTables));
        if (!withSchema)
            return;
        for (const QString& name : schemaFiles()) {
            try {
                owner->executeScript(resourceText(name));
            } catch (const DatabaseError& e) {
                throw DatabaseError(QStringLiteral("%1: %2").arg(name, e.message()));
            }
        }
        for (const QString& name : catalogFiles()) {
            try {
                installCatalogObject(*owner, resourceText(name));
            } catch (const DatabaseError& e) {
                throw DatabaseError(QStringLiteral("%1: %2").arg(name, e.message()));
            }
        }
        try {
            owner->executeScript(resourceText(QStringLiteral("grants.sql")));
        } catch (const DatabaseError& e) {
            throw DatabaseError(QStringLiteral("grants.sql: %1").arg(e.message()));
        }
    });
    // Reloaded after the transaction has ended, so the returned session knows the catalog it just
    // installed.
    owner->reloadCatalog();
    return owner;
}

QString hashLoginPassword(const QString& password, const QByteArray& salt, int iterations)
{
    // The password is the MAC key and the salt is the first message, as PBKDF2 defines.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    // PBKDF2's block index 1, big-endian. Only this first block is made, so the hash is one
    // 32-byte SHA-256 output, 64 hex characters.
    mac.addData("\0\0\0\1", 4);
    QByteArray u = mac.result();
    QByteArray t = u;
    // Each round MACs the previous U and XORs it into T; with iterations of 1 or less, T stays U1.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return QString::fromLatin1(t.toHex());
}

void setLogin(EmbeddedBackend& owner, const QString& login, const QString& password, bool service)
{
    if (login.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("A login name must not be empty."));
    // 16 random bytes, filled as four 32-bit words from the system generator. Every call makes a
    // new salt.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    // INSERT OR REPLACE: setting an existing login, matched without case, replaces its hash, salt
    // and service flag.
    owner.executeWithParameters(
        QStringLiteral("INSERT OR REPLACE INTO [sys_login] ([login], [password_hash], [salt], [iterations], "
                       "[is_service]) VALUES (?, ?, ?, ?, ?)"),
        {login, hashLoginPassword(password, salt, kLoginIterations), QString::fromLatin1(salt.toHex()),
         kLoginIterations, service ? 1 : 0});
}

void installCatalogObject(EmbeddedBackend& owner, const QString& source)
{
    // The stored name and kind (P for a procedure, F otherwise) come from the parsed source, and
    // the full source text is kept.
    const CatalogObject object = CatalogObject::parse(source);
    owner.executeWithParameters(
        QStringLiteral("INSERT OR REPLACE INTO [sys_catalog] ([name], [kind], [source]) VALUES (?, ?, ?)"),
        {object.name, object.kind == CatalogObject::Kind::Procedure ? QStringLiteral("P") : QStringLiteral("F"),
         source});
}

} // namespace EmbeddedDatabase
