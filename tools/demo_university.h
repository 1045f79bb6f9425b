#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class EmbeddedBackend;

struct DemoOptions
{
    // How many times larger than the base university: copy k > 1 is a branch ("филиал k")
    // with its own faculties, departments, teachers, groups, students and load.
    int scale = 1;
    // The sign-in password of every demo user.
    QString password;
    // The day the demo is built around: its academic year is the current one.
    QDate today = QDate::currentDate();
};

// A sign-in user of the demo and what signing in as that user shows.
struct DemoUser
{
    QString login;
    QString teacher;
    QStringList departments;
    QString demonstrates;
};

struct DemoSummary
{
    QList<DemoUser> users;
    QList<QPair<QString, qint64>> counts; // table, rows
};

// Fills a new ZEL database (schema and catalog installed, no data yet) with a demo university,
// inside one transaction of the owner: three academic years around today, departments with
// teachers, curricula of fixed and elective disciplines, groups and students, load rows,
// streams with registered students, grades, filling periods, staff positions, additional
// load, grid-column settings, report addresses and the demo sign-in users. The data is the
// same for the same day and scale.
DemoSummary fillDemoUniversity(EmbeddedBackend& owner, const DemoOptions& options);
