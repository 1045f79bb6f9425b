#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// What the sign-in takes from the machine it runs on. The program uses system(); tests put
// the settings file in a folder of their own, name the computer and make the wait return at once.
struct SignInEnvironment
{
    // The program's folder: the stale batch file is in it, the settings file Data/ZEL first looked
    // for below it.
    QString programDirectory;
    // The computer's local IPv4 address in dotted form.
    std::function<QString()> localAddress;
    // The computer's name.
    std::function<QString()> computerName;
    // The blocking wait of the version refusal.
    std::function<void(std::chrono::milliseconds)> wait;
    // The folders looked in for the settings file Data/ZEL, in order; empty: the program's
    // folder alone.
    QStringList settingsFolders{};
    // The embedded database is the one beside the settings file found (the connection's data
    // directory follows it); false: the connection keeps the data directory it was given.
    bool databaseBesideSettings = false;

    // The program's: the settings file beside the program, then in the user's configuration
    // folder, then in the system's (see settingsFoldersOf), with the database beside it.
    static SignInEnvironment system();
    // Beside the program (<program>/Data/ZEL), the user's configuration folder
    // ($XDG_CONFIG_HOME/plam/Data/ZEL, by default ~/.config/plam/Data/ZEL), then /etc/plam/Data/ZEL.
    static QStringList settingsFoldersOf(const QString& programDirectory);
    // The first IPv4 address of an interface that is up and is not the loopback, in the order
    // the network stack lists them; "127.0.0.1" when the computer has none.
    static QString firstLocalIpv4Address();
    // The host name the operating system reports, at most 256 characters.
    static QString localComputerName();
};
