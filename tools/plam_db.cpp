// plam-db: creates and inspects embedded ZEL databases and connection settings files.

#include "command_line.h"
#include "data/database_error.h"
#include "plam_db_commands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Messages go out as one line each.
QByteArray oneLine(const QString& message)
{
    QString line = message;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    try {
        if (arguments.isEmpty())
            throw UsageError(QStringLiteral("no command given"));
        const int optionsEnd = int(arguments.indexOf(QStringLiteral("--")));
        const QStringList options = optionsEnd < 0 ? arguments : arguments.mid(0, optionsEnd);
        if (options.contains(QStringLiteral("--help")) || options.first() == QLatin1String("-h") ||
            options.first() == QLatin1String("help")) {
            std::fputs(PlamDb::usage().toUtf8().constData(), stdout);
            return 0;
        }
        const QString command = arguments.takeFirst();
        if (command == QLatin1String("init"))
            return PlamDb::init(arguments);
        if (command == QLatin1String("sql"))
            return PlamDb::sql(arguments);
        if (command == QLatin1String("settings"))
            return PlamDb::settings(arguments);
        if (command == QLatin1String("user"))
            return PlamDb::user(arguments);
        throw UsageError(QStringLiteral("unknown command '%1'").arg(command));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "plam-db: %s (see plam-db --help)\n", oneLine(e.message()).constData());
        return 2;
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "plam-db: %s\n", oneLine(e.message()).constData());
        return 1;
    }
}
