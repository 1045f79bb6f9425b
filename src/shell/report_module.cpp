#include "shell/report_module.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

using CreateWindow = QDialog* (*)(int kind, QWidget* parent);

constexpr const char* kFileName = "plam-reports.so";

struct Loaded
{
    CreateWindow create = nullptr;
    QString error; // why the module cannot be used; empty once it is loaded
};

// The module's places, in order: beside the program (the build tree, a program unpacked in one
// folder), then the installed layout (/usr/bin/plam, /usr/lib/plam/plam-reports.so).
QStringList places()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {QDir(programFolder).filePath(QLatin1String(kFileName)),
            QDir::cleanPath(programFolder + QStringLiteral("/../lib/plam/") + QLatin1String(kFileName))};
}

Loaded load()
{
    Loaded loaded;
    const QStringList paths = places();
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        // Every symbol resolved now: a module that does not fit the program fails here, with
        // the loader's text, rather than at some later call.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            loaded.error = library.errorString();
            return loaded;
        }
        loaded.create = reinterpret_cast<CreateWindow>(library.resolve("plamCreateReportWindow"));
        if (!loaded.create)
            loaded.error = library.errorString();
        // The module stays loaded for the rest of the program (QLibrary's destructor keeps it).
        return loaded;
    }
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    loaded.error = QStringLiteral("не найден модуль отчетов (искали: %1)").arg(shown.join(QStringLiteral(", ")));
    return loaded;
}

} // namespace

QDialog* ReportModule::createWindow(Window window, QWidget* parent, QString* error)
{
    static const Loaded loaded = load();
    if (!loaded.create) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    QDialog* dialog = loaded.create(int(window), parent);
    if (!dialog && error)
        *error = QStringLiteral("модуль отчетов не знает этого окна");
    return dialog;
}
