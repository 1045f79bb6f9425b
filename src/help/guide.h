#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// A page of the user guide: its file name without ".md", its title and the windows it describes
// (their objectNames or class names, from the page's "<!-- окна: ... -->" line).
struct GuidePage
{
    QString name;
    QString title;
    QStringList windows;

    // The rendered page among the program's resources.
    QUrl url() const;
};

// The user guide built into the program: its pages in the order of the contents, which page
// describes which window, and a search over the pages' text.
class Guide
{
public:
    // The guide of the program's resources (read once).
    static const Guide& builtIn();

    const QList<GuidePage>& pages() const { return m_pages; }
    // The contents page (the first page); null when the guide has no pages.
    const GuidePage* contents() const;
    const GuidePage* page(const QString& name) const;
    // The page of the window a widget belongs to: from the widget up through its parents, the
    // first whose objectName or class name a page lists. Null when none is listed.
    const GuidePage* pageFor(const QWidget* widget) const;
    // The pages whose text holds every word of `words` (case and ё/е ignored), in contents order.
    QList<const GuidePage*> search(const QString& words) const;

private:
    Guide();

    QList<GuidePage> m_pages;
    QStringList m_texts; // each page's plain text, folded for the search
    QHash<QString, qsizetype> m_pageOfWindow;
};
