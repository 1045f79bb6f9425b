/*
 * Supplies the sign-in with the real machine: the program folder, the settings folders to search,
 * the first local IPv4 address, the host name, and a wait that blocks the calling thread.
 */
#include "shell/sign_in_environment.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

SignInEnvironment SignInEnvironment::system()
{
    SignInEnvironment environment;
    environment.programDirectory = QCoreApplication::applicationDirPath();
    environment.settingsFolders = settingsFoldersOf(environment.programDirectory);
    environment.databaseBesideSettings = true;
    environment.localAddress = &SignInEnvironment::firstLocalIpv4Address;
    environment.computerName = &SignInEnvironment::localComputerName;
    environment.wait = [](std::chrono::milliseconds duration) {
        QThread::msleep(duration.count());
    };
    return environment;
}

QStringList SignInEnvironment::settingsFoldersOf(const QString& programDirectory)
{
    // Searched in this order: beside the program, then the user's configuration folder, then the
    // system-wide folder.
    return {programDirectory,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plam"),
            QStringLiteral("/etc/plam")};
}

// The system's own calls rather than Qt Network: the program links no network library, which
// keeps its start (the sign-in window) quick.
QString SignInEnvironment::firstLocalIpv4Address()
{
    ifaddrs* addresses = nullptr;
    // The loopback address is returned when the interface list cannot be read or no interface
    // qualifies.
    QString found = QStringLiteral("127.0.0.1");
    if (getifaddrs(&addresses) != 0)
        return found;
    for (const ifaddrs* entry = addresses; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text)) {
            found = QString::fromLatin1(text);
            break;
        }
    }
    freeifaddrs(addresses);
    return found;
}

QString SignInEnvironment::localComputerName()
{
    // The buffer is one byte longer than the size passed, so the name stays terminated even when
    // gethostname truncates it.
    char name[257] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name).left(256);
}
