#pragma once

#include <QString>

#include <chrono>
#include <functional>

// What the sign-in takes from the machine it runs on. The program uses system(); tests put
// the settings file in a folder of their own, name the computer and make the wait return at once.
struct SignInEnvironment
{
    // The program's folder: the settings file is Data/ZEL below it, the stale batch file in it.
    QString programDirectory;
    // The computer's local IPv4 address in dotted form.
    std::function<QString()> localAddress;
    // The computer's name.
    std::function<QString()> computerName;
    // The blocking wait of the version refusal.
    std::function<void(std::chrono::milliseconds)> wait;

    static SignInEnvironment system();
    // The first IPv4 address of an interface that is up and is not the loopback, in the order
    // the network stack lists them; "127.0.0.1" when the computer has none.
    static QString firstLocalIpv4Address();
    // The host name the operating system reports, at most 256 characters.
    static QString localComputerName();
};
