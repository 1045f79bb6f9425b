#pragma once

#include <QString>
#include <QStringList>

// The commands of plam-db. Each takes the arguments after its name and returns the exit
// status; a wrong command line raises UsageError, a database or file failure DatabaseError.
namespace PlamDb {

QString usage();

int init(const QStringList& arguments);
int sql(const QStringList& arguments);
int settings(const QStringList& arguments);
int user(const QStringList& arguments);

} // namespace PlamDb
