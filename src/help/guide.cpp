/*
 * Loads the guide rendered into the program's resources and answers three questions about it:
 * which page is the contents, which page describes a window, and which pages hold a set of words.
 * The constructor reads pages.tsv once. For each listed page it keeps the entry, maps the page's
 * window names to its index, and stores the page's HTML as folded plain text at the same index, so
 * m_pages and m_texts stay parallel. All later lookups use only this in-memory copy.
 */
#include "help/guide.h"

#include <QFile>
#include <QTextDocumentFragment>
#include <QWidget>

// The rendered guide is a resource of this static library; it is registered by hand.
static void initGuideResource()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so the macro sits in a function outside
    // one.
    Q_INIT_RESOURCE(guide);
}

namespace {

const QString kRoot = QStringLiteral(":/guide/");

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Text as the search compares it: lower case, ё as е.
QString folded(const QString& text)
{
    QString result = text.toLower();
    // Lower-casing comes first, so a capital Ё has already become ё when it is replaced.
    result.replace(QChar(0x0451), QChar(0x0435));
    return result;
}

} // namespace

QUrl GuidePage::url() const
{
    return QUrl(QStringLiteral("qrc:/guide/") + name + QStringLiteral(".html"));
}

const Guide& Guide::builtIn()
{
    static const Guide guide;
    return guide;
}

Guide::Guide()
{
    initGuideResource();
    // One line per page in contents order: name, title and windows separated by tabs.
    const QStringList lines =
        readResource(kRoot + QStringLiteral("pages.tsv")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() < 2)
            continue;
        GuidePage page;
        page.name = parts[0];
        page.title = parts[1];
        if (parts.size() > 2)
            page.windows = parts[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& window : page.windows)
            m_pageOfWindow.insert(window, m_pages.size());
        const QString html = readResource(kRoot + page.name + QStringLiteral(".html"));
        m_texts.append(folded(QTextDocumentFragment::fromHtml(html).toPlainText()));
        m_pages.append(page);
    }
}

const GuidePage* Guide::contents() const
{
    return m_pages.isEmpty() ? nullptr : &m_pages.first();
}

const GuidePage* Guide::page(const QString& name) const
{
    for (const GuidePage& page : m_pages)
        if (page.name == name)
            return &page;
    return nullptr;
}

const GuidePage* Guide::pageFor(const QWidget* widget) const
{
    for (; widget; widget = widget->parentWidget()) {
        // For each widget the objectName is tried before the class name, and the widget nearest
        // the start wins over its parents.
        for (const QString& name : {widget->objectName(), QString::fromLatin1(widget->metaObject()->className())}) {
            const auto found = m_pageOfWindow.constFind(name);
            if (!name.isEmpty() && found != m_pageOfWindow.cend())
                return &m_pages[*found];
        }
    }
    return nullptr;
}

QList<const GuidePage*> Guide::search(const QString& words) const
{
    const QStringList wanted = folded(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<const GuidePage*> found;
    if (wanted.isEmpty())
        return found;
    // A page matches when every folded word is a substring of its text, so "port" also matches
    // "report".
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        const bool all =
            std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString& word) { return m_texts[i].contains(word); });
        if (all)
            found.append(&m_pages[i]);
    }
    return found;
}
