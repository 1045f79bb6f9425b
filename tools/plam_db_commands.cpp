/*
 * Implements the four plam-db commands, each parsing its arguments with CommandLine and reporting
 * failures as UsageError or DatabaseError for main to turn into an exit status. init builds
 * DIR/Data/ZEL.db under a temporary name, gives it a service login with a random password,
 * optionally fills the demo university, renames the file into place and only then writes the
 * settings file DIR/Data/ZEL. sql opens that database either as the owner or through a Connection
 * under a given login, and prints the first result set as CSV. settings writes or shows a settings
 * file, and user add opens the database as owner and adds one sign-in user inside a transaction.
 */
#include "plam_db_commands.h"

#include "command_line.h"
#include "csv.h"
#include "data/connection.h"
#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/settings_file.h"
#include "data/statement_trace.h"
#include "demo_university.h"
#include "sign_in_users.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace {

const QLatin1String kServiceLogin("plam_service");
const QLatin1String kEmbeddedServer("embedded");
const QLatin1String kDatabaseName("ZEL");
// The service password fills its 20-byte slot of the settings file.
constexpr int kServicePasswordLength = SettingsFile::kSlotSize;
// Length of the demo users' password that init draws when --demo comes without --password.
constexpr int kDemoPasswordLength = 10;
// Upper bound of --scale; init rejects a larger value through CommandLine::integer.
constexpr int kMaxScale = 10000;

void print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// Messages show the absolute path with native separators, so a relative DIR such as "." still
// tells the user which file is meant.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString dataDirectory(const QString& dir)
{
    return QDir(dir).absoluteFilePath(QStringLiteral("Data"));
}

// DIR/Data/ZEL.db, which must exist.
QString existingDatabase(const QString& dir)
{
    const QString path = dataDirectory(dir) + QStringLiteral("/ZEL.db");
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("there is no database %1 (plam-db init creates one)").arg(shown(path)));
    return path;
}

// Removes the database file and its -wal and -shm side files; a suffix that does not exist only
// makes QFile::remove return false, so a missing file is not an error.
void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

void printDemoSummary(const DemoSummary& summary, int scale, qint64 milliseconds, const QString& password,
                      bool passwordGiven)
{
    // The build time goes out with one decimal, for example 2345 ms as "2.3 s".
    QString text = QStringLiteral("\nDemo university (scale %1), built in %2 s:\n")
                       .arg(scale)
                       .arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    for (const auto& [table, rows] : summary.counts)
        text += QStringLiteral("  %1 %2\n").arg(table + QLatin1Char(':'), -22).arg(rows);
    // A password given on the command line is not echoed back; a random one is printed, since the
    // console is the only place it appears.
    text += passwordGiven ? QStringLiteral("\nSign-in users (each with the password given with --password):\n")
                          : QStringLiteral("\nSign-in users (each with the password %1):\n").arg(password);
    for (const DemoUser& user : summary.users) {
        // The multi-argument arg fills all four placeholders in one pass, so a '%' inside a login
        // or department name is not substituted again.
        text += QStringLiteral("  %1 (%2; %3)\n      %4\n")
                    .arg(user.login, user.teacher, user.departments.join(QStringLiteral(", ")), user.demonstrates);
    }
    print(text);
}

} // namespace

namespace PlamDb {

QString usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  plam-db init DIR [--demo [--scale N] [--password PW]]\n"
        "      Creates the embedded ZEL database DIR/Data/ZEL.db and its connection settings file\n"
        "      DIR/Data/ZEL, which names a service login with a random password. --demo fills in a\n"
        "      demo university, N times larger with --scale N, whose users sign in with PW or with\n"
        "      a random password that is printed.\n"
        "  plam-db sql DIR [--login L --password P] STATEMENT\n"
        "      Runs one statement on DIR/Data/ZEL.db as the database owner, or under the database\n"
        "      login L with its rights, and prints the first result set as CSV.\n"
        "  plam-db settings FILE --server S --database D --login L --password P\n"
        "      Writes a connection settings file for a site's SQL Server database.\n"
        "  plam-db settings FILE --show\n"
        "      Prints the server, database and service login of a settings file, never the password.\n"
        "  plam-db user add DIR --login L --password P --teacher ID --departments ID[,ID...]\n"
        "                       [--schedule-rights]\n"
        "      Adds a sign-in user linked to a teacher and working for the departments, with a\n"
        "      personal database login; --schedule-rights lets the user set the filling schedule.\n"
        "  plam-db --help\n"
        "\n"
        "A password given as - is read from standard input, so that it need not stand on the\n"
        "command line. Exit status: 0 done, 1 a database or file error, 2 a wrong command line.\n");
}

// Refuses to touch an existing database or settings file, then creates the database, writes the
// settings file and, with --demo, prints the summary; returns 0, or throws so that main sets the
// exit status.
int init(const QStringList& arguments)
{
    const CommandLine line(QStringLiteral("init"), arguments, {QStringLiteral("scale"), QStringLiteral("password")},
                           {QStringLiteral("demo")});
    line.expectPositional({QStringLiteral("DIR")});
    const bool demo = line.has(QStringLiteral("demo"));
    // --scale and --password only make sense for the demo, so they are rejected without --demo.
    if (!demo)
        line.forbid({QStringLiteral("scale"), QStringLiteral("password")}, QStringLiteral("without --demo"));
    const int scale = line.has(QStringLiteral("scale")) ? int(line.integer(QStringLiteral("scale"), 1, kMaxScale)) : 1;
    const bool passwordGiven = line.has(QStringLiteral("password"));
    // A random password is drawn even without --demo; only the demo uses it.
    const QString password =
        passwordGiven ? secretValue(line.value(QStringLiteral("password"))) : randomPassword(kDemoPasswordLength);

    const QString data = dataDirectory(line.positional()[0]);
    const QString database = data + QStringLiteral("/ZEL.db");
    const QString settingsPath = data + QStringLiteral("/ZEL");
    // Both files are checked before the folder is made, so a refused init creates nothing.
    if (QFileInfo::exists(database))
        throw DatabaseError(
            QStringLiteral("the database %1 already exists; init never replaces one").arg(shown(database)));
    if (QFileInfo::exists(settingsPath))
        throw DatabaseError(
            QStringLiteral("the settings file %1 already exists; init never replaces one").arg(shown(settingsPath)));
    if (!QDir().mkpath(data))
        throw DatabaseError(QStringLiteral("cannot create the folder %1").arg(shown(data)));

    QElapsedTimer timer;
    timer.start();
    // The database is built under a temporary name and renamed when it is complete, so an
    // interrupted init leaves no half-made ZEL.db behind (only a stray temporary file).
    const QString building = QStringLiteral("%1.%2.new").arg(database).arg(QCoreApplication::applicationPid());
    // These flags tell the catch block which files exist by then, so a failure removes exactly
    // what this run created and nothing else.
    bool created = false;
    bool renamed = false;
    try {
        auto owner = EmbeddedDatabase::create(building);
        created = true;
        const QString servicePassword = randomPassword(kServicePasswordLength);
        // The service login gets a random password as long as its 20-byte slot in the settings
        // file; the same password is written to that file below.
        EmbeddedDatabase::setLogin(*owner, kServiceLogin, servicePassword, true);
        DemoSummary summary;
        if (demo) {
            DemoOptions options;
            options.scale = scale;
            options.password = password;
            summary = fillDemoUniversity(*owner, options);
        }
        // The owner is released before the rename, so the database is closed when its file is
        // moved.
        owner.reset();
        const qint64 elapsed = timer.elapsed();
        // QFile::rename does not overwrite an existing target; the explicit check also stops when
        // a ZEL.db has appeared since the check at the start.
        if (QFileInfo::exists(database) || !QFile::rename(building, database))
            throw DatabaseError(
                QStringLiteral("cannot move the new database %1 to %2").arg(shown(building), shown(database)));
        // From here on a failure, for example while writing the settings file, removes the renamed
        // database, so no ZEL.db is left without its settings file.
        renamed = true;

        SettingsFile settings;
        settings.serviceLogin = kServiceLogin;
        settings.servicePassword = servicePassword;
        settings.server = kEmbeddedServer;
        settings.database = kDatabaseName;
        settings.write(settingsPath);

        print(QStringLiteral("Created the database %1 and its settings file %2 (server \"%3\", database \"%4\", "
                             "service login \"%5\").\n")
                  .arg(shown(database), shown(settingsPath), kEmbeddedServer, kDatabaseName, kServiceLogin));
        if (demo)
            printDemoSummary(summary, scale, elapsed, password, passwordGiven);
    } catch (...) {
        if (created)
            removeDatabaseFiles(building);
        if (renamed)
            removeDatabaseFiles(database);
        // The error is thrown again, so main prints it and returns 1 or 2.
        throw;
    }
    return 0;
}

// Runs one statement and prints its first result set as CSV; returns 1 on a database error and 0
// otherwise, including for a statement with no result set.
int sql(const QStringList& arguments)
{
    const CommandLine line(QStringLiteral("sql"), arguments, {QStringLiteral("login"), QStringLiteral("password")}, {});
    line.expectPositional({QStringLiteral("DIR"), QStringLiteral("STATEMENT")});
    // A login without a password, or a password without a login, is a usage error; either both are
    // given or neither is.
    if (line.has(QStringLiteral("login")) != line.has(QStringLiteral("password")))
        throw UsageError(QStringLiteral("--login and --password go together"));
    const QString dir = line.positional()[0];
    const QString statement = line.positional()[1];
    const QString database = existingDatabase(dir);

    // PLAM_SQL_TRACE records the statement as the program's trace does.
    const QString traceFile = StatementTrace::requestedFile();
    // A trace file that cannot be opened only draws a warning, and the statement still runs.
    if (const QString reason = StatementTrace::start(traceFile); !reason.isEmpty())
        std::fprintf(stderr, "plam-db: cannot write the statement trace file %s: %s; going on without it\n",
                     shown(traceFile).toUtf8().constData(), reason.toUtf8().constData());

    ResultSet result;
    try {
        // With --login the statement goes through Connection and a composed connection text, the
        // same way the program connects, so it runs with that login's rights; without it, the
        // database is opened as the owner.
        if (line.has(QStringLiteral("login"))) {
            // The way the program connects: a connection text naming the embedded server.
            Connection connection;
            connection.setDataDirectory(dataDirectory(dir));
            connection.setConnectionText(
                ConnectionParameters::compose(secretValue(line.value(QStringLiteral("password"))),
                                              line.value(QStringLiteral("login")), kDatabaseName, kEmbeddedServer));
            connection.open();
            result = connection.execute(statement);
        } else {
            const auto owner = EmbeddedBackend::openAsOwner(database);
            // When tracing is on, the owner's statement runs inside the trace so that it is
            // recorded.
            if (StatementTrace* trace = StatementTrace::active())
                result = trace->run(statement, [&] { return owner->execute(statement); });
            else
                result = owner->execute(statement);
        }
    } catch (const DatabaseError& e) {
        // Database errors from the statement are caught here rather than in main: they are printed
        // bare, without the "plam-db:" prefix, with line breaks turned into spaces, and give exit
        // status 1.
        QString message = e.message();
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return 1;
    }
    // A statement that returns no result set, such as an UPDATE, prints nothing.
    if (result.hasResult)
        print(Csv::document(result));
    return 0;
}

// With --show, prints the server, database and service login of FILE and leaves out the password;
// otherwise writes FILE from the four options that are required.
int settings(const QStringList& arguments)
{
    const QStringList values{QStringLiteral("server"), QStringLiteral("database"), QStringLiteral("login"),
                             QStringLiteral("password")};
    const CommandLine line(QStringLiteral("settings"), arguments, values, {QStringLiteral("show")});
    line.expectPositional({QStringLiteral("FILE")});
    const QString file = line.positional()[0];
    if (line.has(QStringLiteral("show"))) {
        // --show cannot be mixed with the options used for writing, so a command line mixing both
        // is refused instead of silently ignored.
        line.forbid(values, QStringLiteral("with --show"));
        const SettingsFile settings = SettingsFile::read(file);
        print(QStringLiteral("server: %1\ndatabase: %2\nlogin: %3\n")
                  .arg(settings.server, settings.database, settings.serviceLogin));
        return 0;
    }
    SettingsFile settings;
    settings.server = line.required(QStringLiteral("server"));
    settings.database = line.required(QStringLiteral("database"));
    settings.serviceLogin = line.required(QStringLiteral("login"));
    settings.servicePassword = secretValue(line.required(QStringLiteral("password")));
    settings.write(file);
    print(QStringLiteral("Wrote the settings file %1 (server \"%2\", database \"%3\", service login \"%4\").\n")
              .arg(shown(file), settings.server, settings.database, settings.serviceLogin));
    return 0;
}

// Handles "user add": validates the options, opens DIR's database as owner and adds the user in
// one transaction, then prints the new id and the database login.
int user(const QStringList& arguments)
{
    // The subcommand is checked before parsing, and only "add" exists; the remaining arguments are
    // parsed without it.
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("'user' needs a subcommand: add"));
    if (arguments.first() != QLatin1String("add"))
        throw UsageError(QStringLiteral("unknown command 'user %1'").arg(arguments.first()));
    const CommandLine line(
        QStringLiteral("user add"), arguments.mid(1),
        {QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("teacher"), QStringLiteral("departments")},
        {QStringLiteral("schedule-rights")});
    line.expectPositional({QStringLiteral("DIR")});
    SignInUser user;
    user.login = line.required(QStringLiteral("login"));
    const QString givenPassword = line.required(QStringLiteral("password"));
    // The teacher must be a positive id; whether that teacher exists is checked later by
    // addSignInUser.
    user.teacher = line.integer(QStringLiteral("teacher"), 1, std::numeric_limits<qint64>::max());
    user.departments = line.integerList(QStringLiteral("departments"));
    user.scheduleRights = line.has(QStringLiteral("schedule-rights"));
    // The password is resolved only after every option has been validated, so a wrong command line
    // fails before anything is read for a '-' password.
    user.password = secretValue(givenPassword);

    auto owner = EmbeddedBackend::openAsOwner(existingDatabase(line.positional()[0]));
    qint64 id = 0;
    owner->transaction([&] { id = addSignInUser(*owner, user); });
    // plam_u followed by the id is the same name that addSignInUser gives the personal database
    // login.
    print(QStringLiteral("Added the user \"%1\" (id %2) with the personal database login plam_u%2.\n")
              .arg(user.login)
              .arg(id));
    return 0;
}

} // namespace PlamDb
