/*
 * Runs the one help window and the application-wide F1 key. showFor picks the page for the widget
 * that asked, then reuses or creates the window held in g_window and re-parents it to the current
 * owner. showPage switches the browser's source, and each source change re-selects that page in
 * the list and rescales its pictures. The search box refills the list on every change through
 * fillList, and activating an entry opens its page at the first searched word. Closing deletes the
 * window, which clears g_window, so the next call builds a new one.
 */
#include "help/guide_window.h"

#include "help/guide.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QPointer<GuideWindow> g_window;

// Entries carry their page name under this role. The disabled placeholder shown when a search
// finds nothing has none, so it reads as an empty string.
const int kPageNameRole = Qt::UserRole;

// Tables with ruled cells and a little air; headings a step smaller than the defaults.
const QString kPageStyle = QStringLiteral("table { border-collapse: collapse; margin-top: 6px; margin-bottom: 6px; }"
                                          "th, td { border: 1px solid #9a9a9a; padding: 4px; vertical-align: top; }"
                                          "th { background-color: #ececec; }"
                                          "h1 { font-size: x-large; } h2 { font-size: large; margin-top: 14px; }"
                                          "code { background-color: #f2f2f2; } pre { background-color: #f2f2f2; }");

// Room kept beside a picture fitted into the page's width.
const int kPictureMargin = 24;

QString pageNameOf(const QUrl& url)
{
    const QString file = url.fileName();
    // For example "qrc:/guide/index.html" gives "index", and a URL whose file does not end in
    // ".html" gives an empty name.
    return file.endsWith(QLatin1String(".html")) ? file.chopped(5) : QString();
}

// F1 without modifiers (Shift+F1 stays "What's This") on any widget of the program.
class GuideKey : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees events for every object, but it only
        // considers key presses delivered to widgets.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so any F1 press with no other modifier counts. With Shift
        // or any other modifier the event passes on.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        GuideWindow::showFor(static_cast<QWidget*>(watched));
        return true;
    }
};

// The size of a picture as the document holds it: the file's bytes, or an image once shown.
QSize pictureSize(const QVariant& resource)
{
    switch (resource.typeId()) {
    case QMetaType::QImage:
        return resource.value<QImage>().size();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().size();
    case QMetaType::QByteArray:
        // Decoding the bytes is the only way to learn the size before the document has turned them
        // into an image; undecodable bytes give an empty size.
        return QImage::fromData(resource.toByteArray()).size();
    default:
        return QSize();
    }
}

} // namespace

// Qt::Window makes it a separate top-level window even though it has an owner, and it is deleted
// along with that owner.
GuideWindow::GuideWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(QStringLiteral("Справка PLAM"));
    setAttribute(Qt::WA_DeleteOnClose);

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("Поиск по справке"));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setAccessibleName(QStringLiteral("Поиск по справке"));
    pageList = new QListWidget(this);
    pageList->setObjectName(QStringLiteral("pageList"));
    pageList->setAccessibleName(QStringLiteral("Содержание"));
    pageList->setWordWrap(true);
    pageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageView = new QTextBrowser(this);
    pageView->setObjectName(QStringLiteral("pageView"));
    pageView->setOpenExternalLinks(true);
    pageView->document()->setDefaultStyleSheet(kPageStyle);
    // Resizes of the viewport reach eventFilter, which refits the pictures to the new width.
    pageView->viewport()->installEventFilter(this);
    backButton = new QPushButton(QStringLiteral("Назад"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setEnabled(false);
    forwardButton = new QPushButton(QStringLiteral("Вперед"), this);
    forwardButton->setObjectName(QStringLiteral("forwardButton"));
    forwardButton->setEnabled(false);
    contentsButton = new QPushButton(QStringLiteral("Содержание"), this);
    contentsButton->setObjectName(QStringLiteral("contentsButton"));

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(searchEdit);
    leftLayout->addWidget(pageList);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(pageView);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addWidget(contentsButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter);

    connect(searchEdit, &QLineEdit::textChanged, this, &GuideWindow::fillList);
    connect(searchEdit, &QLineEdit::returnPressed, this, [this] {
        // Enter opens the first entry, unless that entry is the disabled placeholder left by a
        // search that found nothing.
        if (pageList->count() > 0 && (pageList->item(0)->flags() & Qt::ItemIsEnabled)) {
            pageList->setCurrentRow(0);
            listItemActivated();
        }
    });
    connect(pageList, &QListWidget::itemActivated, this, &GuideWindow::listItemActivated);
    // Both signals lead to the same slot, which reads the list's current item rather than the item
    // passed.
    connect(pageList, &QListWidget::itemClicked, this, &GuideWindow::listItemActivated);
    // Because of this connection order, a page change re-selects the list entry before the
    // pictures are refitted.
    connect(pageView, &QTextBrowser::sourceChanged, this, &GuideWindow::selectShownPage);
    connect(pageView, &QTextBrowser::sourceChanged, this, &GuideWindow::fitPictures);
    connect(pageView, &QTextBrowser::backwardAvailable, backButton, &QPushButton::setEnabled);
    connect(pageView, &QTextBrowser::forwardAvailable, forwardButton, &QPushButton::setEnabled);
    connect(backButton, &QPushButton::clicked, pageView, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, pageView, &QTextBrowser::forward);
    connect(contentsButton, &QPushButton::clicked, this, &GuideWindow::showContents);

    fillList();
    QSize size(1100, 720);
    if (const QScreen* screen = owner ? owner->screen() : QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

GuideWindow* GuideWindow::current()
{
    return g_window;
}

GuideWindow* GuideWindow::showFor(QWidget* from)
{
    const Guide& guide = Guide::builtIn();
    // A null widget, or one with no page anywhere in its chain of parents, gets the contents page.
    // With an empty guide, page stays null and only the window is shown.
    const GuidePage* page = from ? guide.pageFor(from) : nullptr;
    if (!page)
        page = guide.contents();

    // F1 in the help window itself keeps its owner.
    const bool inside = g_window && from && (from == g_window || g_window->isAncestorOf(from));
    if (!inside) {
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner && from)
            owner = from->window();
        // The help window cannot be its own parent, so in that case it becomes ownerless.
        if (owner == g_window)
            owner = nullptr;
        if (!g_window) {
            g_window = new GuideWindow(owner);
        } else if (g_window->parentWidget() != owner) {
            const QRect geometry = g_window->geometry();
            // setParent with Qt::Window hides the window and may move it. The geometry is
            // therefore saved before and restored after, and show() below makes it visible again.
            g_window->setParent(owner, Qt::Window);
            g_window->setGeometry(geometry);
        }
    }
    if (page)
        g_window->showPage(page->name);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

QString GuideWindow::pageName() const
{
    return pageNameOf(pageView->source());
}

void GuideWindow::showPage(const QString& name)
{
    // An unknown name is ignored, and the page already shown is not set again, so its scroll
    // position and back history stay as they are.
    if (const GuidePage* page = Guide::builtIn().page(name); page && pageName() != name)
        pageView->setSource(page->url());
}

void GuideWindow::showContents()
{
    if (const GuidePage* page = Guide::builtIn().contents())
        showPage(page->name);
}

void GuideWindow::fillList()
{
    const Guide& guide = Guide::builtIn();
    const QString words = searchEdit->text().trimmed();
    QList<const GuidePage*> shown;
    if (words.isEmpty()) {
        for (const GuidePage& page : guide.pages())
            shown.append(&page);
    } else {
        shown = guide.search(words);
    }
    pageList->clear();
    for (const GuidePage* page : shown) {
        auto* item = new QListWidgetItem(page->title, pageList);
        item->setData(kPageNameRole, page->name);
    }
    if (!words.isEmpty() && shown.isEmpty()) {
        auto* item = new QListWidgetItem(QStringLiteral("Ничего не найдено"), pageList);
        // With no flags the placeholder can be neither selected nor activated; both the Enter
        // handler and listItemActivated check this.
        item->setFlags(Qt::NoItemFlags);
    }
    selectShownPage();
}

void GuideWindow::listItemActivated()
{
    const QListWidgetItem* item = pageList->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    showPage(item->data(kPageNameRole).toString());
    // A page found by a search opens at the first place that holds the first word.
    const QStringList words = searchEdit->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        // find searches forward from the cursor, so the cursor goes to the start first in order to
        // reach the word's first place.
        pageView->moveCursor(QTextCursor::Start);
        if (pageView->find(words.first())) {
            // The place found a third of the way down, rather than at the bottom edge.
            QScrollBar* bar = pageView->verticalScrollBar();
            // cursorRect is in viewport coordinates. For example, a word at 580 px in a 600 px
            // viewport moves the bar down 380 px, leaving the word 200 px from the top.
            bar->setValue(bar->value() + pageView->cursorRect().top() - pageView->viewport()->height() / 3);
        }
    }
}

void GuideWindow::selectShownPage()
{
    const QString name = pageName();
    for (int row = 0; row < pageList->count(); ++row) {
        if (pageList->item(row)->data(kPageNameRole).toString() == name) {
            // The list emits no signals while its current row is moved to the shown page.
            const QSignalBlocker blocker(pageList);
            pageList->setCurrentRow(row);
            return;
        }
    }
    pageList->clearSelection();
}

void GuideWindow::fitPictures()
{
    // A screenshot wider than the page is shown scaled down to the page's width; a narrower one
    // at its own size.
    const int room = std::max(pageView->viewport()->width() - kPictureMargin, 100);
    QTextDocument* document = pageView->document();
    struct Picture
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Picture> changed;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.isValid() || !part.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = part.charFormat().toImageFormat();
            const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
            const QSize natural = pictureSize(resource);
            if (natural.isEmpty())
                continue;
            // For example, a 1600×900 picture in 776 px of room gets 776×436.5, while a 400×300
            // one keeps 400×300.
            const int width = std::min(natural.width(), room);
            // An unset width reads as 0, so each picture is sized on its first pass. Once the
            // width matches, later calls on resize leave the document untouched.
            if (qRound(format.width()) == width)
                continue;
            format.setWidth(width);
            format.setHeight(double(natural.height()) * width / natural.width());
            // Changes are collected and applied after the walk, because setting a format while
            // iterating could split or merge the fragments being walked.
            changed.append({part.position(), part.length(), format});
        }
    }
    for (const Picture& picture : changed) {
        QTextCursor cursor(document);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
}

bool GuideWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pageView->viewport() && event->type() == QEvent::Resize)
        fitPictures();
    // The event is never consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void installGuideKey()
{
    static QPointer<GuideKey> key;
    // A second call finds the filter already installed and does nothing. The filter is a child of
    // qApp, so it lives as long as the application.
    if (key)
        return;
    key = new GuideKey(qApp);
    qApp->installEventFilter(key);
}
