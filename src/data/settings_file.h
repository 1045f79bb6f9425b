#pragma once

#include <QString>
#include <QStringList>

// The connection settings file "Data/ZEL": 84 bytes naming the service login, its password,
// the server and the database that the sign-in connects to first.
//
//   offset  0: service login     (20-byte slot)   offset 40: its character count
//   offset 20: service password  (20-byte slot)   offset 41: its character count
//   offset 42: server name       (20-byte slot)   offset 82: its character count
//   offset 62: database name     (20-byte slot)   offset 83: its character count
//
// Slots hold ANSI code page (Windows-1251) bytes, every character stored one code lower than
// it is; only the first count bytes of a slot count, and a count above 20 takes all 20.
struct SettingsFile
{
    static constexpr int kSize = 84;
    static constexpr int kSlotSize = 20;

    QString serviceLogin;
    QString servicePassword;
    QString server;
    QString database;

    // The settings file's place below a folder it is looked for in: "Data/ZEL". The embedded
    // database of the file lives beside it (Data/<database>.db).
    static QString pathIn(const QString& folder);
    // The first folder of the list (in order) holding Data/ZEL, and its file's path. When none
    // holds it, raises DatabaseError naming every place looked in.
    static QString locate(const QStringList& folders);

    // Reads the file. A missing, unreadable or short file raises DatabaseError naming it.
    static SettingsFile read(const QString& path);
    // Writes the file atomically, readable and writable by its owner only. A value longer than
    // a slot, or one the code page cannot hold once shifted, raises DatabaseError and leaves
    // any existing file as it was.
    void write(const QString& path) const;
};
