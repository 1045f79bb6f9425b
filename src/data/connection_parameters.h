#pragma once

#include <QMap>
#include <QString>

// The values of an OLE DB-style connection text ("Key=Value;Key=Value"), as the sign-in
// composes it. Keys compare without regard to case.
struct ConnectionParameters
{
    QString server;             // Data Source
    QString database;           // Initial Catalog
    QString login;              // User ID
    QString password;           // Password
    QMap<QString, QString> all; // every key (lower case) with its value

    // Parses the text; a value may stand in double quotes ("" inside for one quote).
    // Malformed text raises DatabaseError.
    static ConnectionParameters parse(const QString& text);
    // The connection text of the program: the fixed keys in their fixed order. Values are
    // inserted as they are unless they contain a character that would end or re-open a value
    // (';', '=' at the start, quotes, leading or trailing blanks); those are quoted.
    static QString compose(const QString& password, const QString& login, const QString& database,
                           const QString& server);
};
