#include "shell/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("Palatino Linotype"),
                               {QStringLiteral("TeX Gyre Pagella"), QStringLiteral("URW Palladio L"),
                                QStringLiteral("P052"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
}

QFont ownFaceWhereItCovers(QFont font)
{
    // The face the font resolves to (loaded once; the window draws with the same face).
    const QList<QFontDatabase::WritingSystem> scripts = QFontDatabase::writingSystems(QFontInfo(font).family());
    if (scripts.contains(QFontDatabase::Latin) && scripts.contains(QFontDatabase::Cyrillic))
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return font;
}
