#include "shell/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QSet>
#include <QStringList>

#include <fontconfig/fontconfig.h>

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("Palatino Linotype"),
                               {QStringLiteral("TeX Gyre Pagella"), QStringLiteral("P052"),
                                QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
}

void leaveOutType1Fonts()
{
    static const char rule[] = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"
                               "<fontconfig><selectfont><rejectfont><pattern><patelt name=\"fontformat\">"
                               "<string>Type 1</string></patelt></pattern></rejectfont></selectfont></fontconfig>";
    // The user's and the system's configuration, with the rule added before the fonts are read.
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule), FcFalse) &&
        FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    FcConfigDestroy(config);
}

namespace {

// The designed family where this machine has it, otherwise its first installed substitute. Naming
// the installed face spares Qt the failed lookup of the designed one, which asks fontconfig for
// fallback faces every time. The names are looked up in the font database's own list: asking it
// whether it has a family makes fontconfig run its whole configuration for the name.
QString installedFamily(const QString& family)
{
    QSet<QString> installed;
    const QStringList families = QFontDatabase::families();
    for (const QString& name : families) {
        // A family installed by several foundries is listed once for each as "Family [Foundry]".
        const qsizetype foundry = name.indexOf(QLatin1String(" ["));
        installed.insert((foundry < 0 ? name : name.left(foundry)).toCaseFolded());
    }
    if (installed.contains(family.toCaseFolded()))
        return family;
    const QStringList substitutes = QFont::substitutes(family);
    for (const QString& substitute : substitutes)
        if (installed.contains(substitute.toCaseFolded()))
            return substitute;
    return family;
}

} // namespace

QFont ownFaceWhereItCovers(QFont font)
{
    const QString family = installedFamily(font.family());
    font.setFamily(family);
    // The scripts come from the font database: no face is loaded to learn them.
    const QList<QFontDatabase::WritingSystem> scripts = QFontDatabase::writingSystems(family);
    if (scripts.contains(QFontDatabase::Latin) && scripts.contains(QFontDatabase::Cyrillic))
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return font;
}
