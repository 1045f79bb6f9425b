#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class EmbeddedBackend;

// Creating and administering embedded ZEL database files. A database is one SQLite file
// (WAL journal) holding the schema of db/embedded/schema, the catalog of procedures and
// inline table-valued functions (db/embedded/procedures, db/embedded/functions), and the
// engine's own tables: sys_login (database logins) and sys_catalog (the catalog).
namespace EmbeddedDatabase {

// Creates a new database at location (a file path, or "memory:<name>" for a shared in-memory
// database) with the engine tables, runs every compiled-in schema file and installs every
// catalog file, and returns it opened as owner. Refuses an existing non-empty file.
// withSchema false creates the engine tables only (for tests of the engine itself).
std::unique_ptr<EmbeddedBackend> create(const QString& location, bool withSchema = true);

// Adds or replaces a database login. A service login may call GET_USER and nothing else.
void setLogin(EmbeddedBackend& owner, const QString& login, const QString& password, bool service);

// Installs (or replaces) one catalog object from the text of its SQL file.
void installCatalogObject(EmbeddedBackend& owner, const QString& source);

// The names of the compiled-in schema and catalog files, in the order they are applied.
QStringList schemaFiles();
QStringList catalogFiles();

// The text of a compiled-in file, by its name relative to db/embedded.
QString resourceText(const QString& name);

// PBKDF2-HMAC-SHA256 of a login password, as sys_login stores it (hex).
QString hashLoginPassword(const QString& password, const QByteArray& salt, int iterations);

} // namespace EmbeddedDatabase
