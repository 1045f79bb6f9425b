/*
 * Sets QLocale's default to Russian (Russia), then loads and installs Qt's qtbase Russian
 * translation; the locale stays Russian even when loading fails.
 */
#include "shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installRussianTranslations(const QString& folder)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString path = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), path)) {
        // A translation that could not be loaded is deleted rather than installed.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
