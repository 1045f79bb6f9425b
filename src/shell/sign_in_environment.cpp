#include "shell/sign_in_environment.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QThread>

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
    return {programDirectory,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plam"),
            QStringLiteral("/etc/plam")};
}

QString SignInEnvironment::firstLocalIpv4Address()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        const auto flags = networkInterface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QString SignInEnvironment::localComputerName()
{
    return QHostInfo::localHostName().left(256);
}
