#pragma once

// The benchmark university: a copy of a database made beforehand with
// `plam-db init DIR --demo --scale N` when PLAM_BENCH_UNIVERSITY names its folder (or its
// ZEL.db), so that repeated runs skip building it; otherwise built here at the given scale.
// Either way the benchmark's own login "bench" is added.
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "demo_university.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

inline void makeUniversity(const QString& path, int scale)
{
    QElapsedTimer timer;
    timer.start();
    QString source = qEnvironmentVariable("PLAM_BENCH_UNIVERSITY");
    if (!source.isEmpty() && QFileInfo(source).isDir())
        source += QFileInfo::exists(source + QStringLiteral("/Data/ZEL.db")) ? QStringLiteral("/Data/ZEL.db")
                                                                             : QStringLiteral("/ZEL.db");
    if (!source.isEmpty()) {
        if (!QFile::copy(source, path))
            qFatal("cannot copy the university %s", qPrintable(source));
        if (QFileInfo::exists(source + QStringLiteral("-wal")))
            QFile::copy(source + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
        auto owner = EmbeddedBackend::openAsOwner(path);
        EmbeddedDatabase::setLogin(*owner, QStringLiteral("bench"), QStringLiteral("bench"), false);
        std::printf("university copied from %s (made at scale %d, it is said)\n", qPrintable(source), scale);
        return;
    }
    auto owner = EmbeddedDatabase::create(path);
    DemoOptions options;
    options.scale = scale;
    options.password = QStringLiteral("bench");
    fillDemoUniversity(*owner, options);
    EmbeddedDatabase::setLogin(*owner, QStringLiteral("bench"), QStringLiteral("bench"), false);
    std::printf("university of scale %d built in %.1f s\n", scale, timer.elapsed() / 1000.0);
}

// Opens the data module's shared lists as the program does once the user has signed in: the
// user's departments, the years, half-years and the other reference lists.
inline void openSharedLists(const QString& user)
{
    DM->ADOQ_Kafedra->setSql(QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                                            "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                                            "User_Kafedra.id_login =") +
                             user + QStringLiteral(" ORDER BY Kafedra.f1"));
    for (Query* list :
         {DM->ADOQ_Kafedra, DM->ADOQ_year, DM->ADOQ_WS, DM->ADOQ_bk, DM->ADOQ_plan_fakt, DM->ADOQ_TypeChasov})
        list->open();
}

// The university's current academic year and half-year, as the sign-in reads them.
struct CurrentTerm
{
    QString year;
    QString halfYear;
};
inline CurrentTerm currentTerm(EmbeddedBackend& owner)
{
    const auto first = [&owner](const char* statement) {
        const ResultSet result = owner.execute(QString::fromLatin1(statement));
        return result.rowCount() > 0 ? Field::textOf(result.at(0, 0)) : QString();
    };
    return {first("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
            first("SELECT id_ws FROM V_GetCurrentAcademicIdWS")};
}
