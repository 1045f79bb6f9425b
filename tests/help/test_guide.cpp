// The user guide built into the program and its help window: every window of the program is
// described by exactly one page and F1 on it opens that page, every picture a page shows is
// built in, the search finds pages by their words, and the build's renderer refuses a guide
// with a broken link.

#include "admin/additional_load_window.h"
#include "admin/filling_schedule_window.h"
#include "admin/staff_window.h"
#include "elective_load/add_stream_dialog.h"
#include "elective_load/edit_stream_dialog.h"
#include "elective_load/elective_window.h"
#include "elective_load/stream_window.h"
#include "fixed_load/add_group_dialog.h"
#include "fixed_load/add_groups_to_stream_dialog.h"
#include "fixed_load/load_window.h"
#include "fixed_load/stream_lecture_hours_dialog.h"
#include "help/guide.h"
#include "help/guide_window.h"
#include "program_fixture.h"
#include "reports/department_reports_window.h"
#include "reports/report.h"
#include "reports/report_window.h"
#include "reports/teacher_plan_window.h"
#include "shell/main_window.h"
#include "shell/sign_in_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

const QString kSourceDir = QStringLiteral(PLAM_SOURCE_DIR);
const QString kGuideDir = kSourceDir + QStringLiteral("/docs/guide");

// The window classes of the program, found in its sources: classes of the window folders and the
// shell derived (directly or through another such class) from a window base. A base that another
// window class derives from (a shared dialog base) is not a window of its own.
QStringList windowClassesInSource()
{
    static const QRegularExpression declaration(QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))"));
    std::map<QString, QString> baseOf;
    const QStringList layers{QStringLiteral("data"), QStringLiteral("widgets"), QStringLiteral("frame")};
    QDirIterator files(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString folder =
            QDir(kSourceDir + QStringLiteral("/src")).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        if (layers.contains(folder))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (auto match = declaration.globalMatch(QString::fromUtf8(file.readAll())); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            baseOf[m.captured(1)] = m.captured(2);
        }
    }
    const QStringList windowBases{QStringLiteral("QDialog"), QStringLiteral("QMainWindow"), QStringLiteral("QWidget"),
                                  QStringLiteral("ModalDialog"), QStringLiteral("ChildWindow")};
    std::function<bool(const QString&)> isWindow = [&](const QString& name) {
        const auto found = baseOf.find(name);
        if (found == baseOf.end())
            return false;
        return windowBases.contains(found->second) || isWindow(found->second);
    };
    QStringList windows;
    for (const auto& [name, base] : baseOf) {
        const bool isBase =
            std::any_of(baseOf.begin(), baseOf.end(), [&](const auto& entry) { return entry.second == name; });
        if (isWindow(name) && !isBase)
            windows << name;
    }
    return windows;
}

// The pages of the guide that list a window by its objectName or its class name.
QStringList pagesListing(const QWidget* window)
{
    QStringList pages;
    const QString className = QString::fromLatin1(window->metaObject()->className());
    for (const GuidePage& page : Guide::builtIn().pages())
        if (page.windows.contains(window->objectName()) || page.windows.contains(className))
            pages << page.name;
    return pages;
}

// The first widget of a window that can take the focus (where F1 is pressed), else the window.
QWidget* focusTarget(QWidget* window)
{
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (child->focusPolicy() != Qt::NoFocus && !child->isWindow())
            return child;
    return window;
}

void closeGuideWindow()
{
    if (GuideWindow* window = GuideWindow::current()) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(!GuideWindow::current());
}

// Runs the build's renderer on a guide folder; returns its exit code and writes its errors.
int renderGuide(const QString& guide, const QString& out, QString* errors)
{
    QProcess process;
    process.start(QStringLiteral(PLAM_RENDER_GUIDE), {guide, out});
    if (!process.waitForFinished(60000))
        return -1;
    *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

class TestGuide : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_program = std::make_unique<ProgramFixture>(QString(), 1, QStringLiteral("metodist"));
        installGuideKey();
    }

    void cleanup()
    {
        closeGuideWindow();
        m_windows.clear();
        m_loadWindow = nullptr;
        m_electiveWindow = nullptr;
        m_streamWindow = nullptr;
        m_report.reset();
        m_program.reset();
    }

    // Every page of docs/guide is built in, with its title, the contents page first.
    void everyPageIsBuiltIn()
    {
        const QStringList files = QDir(kGuideDir).entryList({QStringLiteral("*.md")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        QStringList names;
        for (const GuidePage& page : Guide::builtIn().pages()) {
            names << page.name + QStringLiteral(".md");
            QVERIFY2(!page.title.isEmpty(), qPrintable(page.name));
            QVERIFY2(QFile::exists(QStringLiteral(":/guide/") + page.name + QStringLiteral(".html")),
                     qPrintable(page.name));
        }
        QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>(files.begin(), files.end()));
        if (files.contains(QStringLiteral("index.md")))
            QCOMPARE(Guide::builtIn().contents()->name, QStringLiteral("index"));
    }

    // Every picture and page a rendered page refers to is among the program's resources.
    void everyPictureExists()
    {
        static const QRegularExpression reference(QStringLiteral(R"((?:src|href)="([^"#:]+)(?:#[^"]*)?")"));
        for (const GuidePage& page : Guide::builtIn().pages()) {
            QFile html(QStringLiteral(":/guide/") + page.name + QStringLiteral(".html"));
            QVERIFY(html.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(html.readAll());
            for (auto match = reference.globalMatch(text); match.hasNext();) {
                const QString target = QUrl::fromPercentEncoding(match.next().captured(1).toUtf8());
                QVERIFY2(QFile::exists(QStringLiteral(":/guide/") + target),
                         qPrintable(page.name + QStringLiteral(": ") + target));
            }
        }
    }

    // Each window of the program (found in the sources, made by the table below) is on exactly
    // one page, and F1 on a widget of it opens that page.
    void f1OpensTheWindowsPage_data()
    {
        QTest::addColumn<QString>("windowClass");
        for (const QString& name : windowClassesInSource())
            QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("message box") << QStringLiteral("QMessageBox");
    }

    void f1OpensTheWindowsPage()
    {
        QFETCH(QString, windowClass);
        QWidget* window = makeWindow(windowClass);
        QVERIFY2(
            window,
            qPrintable(
                QStringLiteral("the window %1 is new: add it to makeWindow() and to a guide page").arg(windowClass)));
        const QStringList pages = pagesListing(window);
        if (pages.isEmpty() && !QFile::exists(kGuideDir + QStringLiteral("/index.md")))
            QSKIP("the guide's pages of the program's windows are not written yet");
        QVERIFY2(pages.size() == 1, qPrintable(QStringLiteral("%1 (%2) is listed on %3 pages: %4")
                                                   .arg(windowClass, window->objectName())
                                                   .arg(pages.size())
                                                   .arg(pages.join(QStringLiteral(", ")))));

        QTest::keyClick(focusTarget(window), Qt::Key_F1);
        GuideWindow* guide = GuideWindow::current();
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
        QCOMPARE(guide->pageName(), pages.first());
        QVERIFY(!guide->pageView->toPlainText().isEmpty());
    }

    // A widget of no listed window gets the contents; Shift+F1 is left alone.
    void f1ElsewhereOpensTheContents()
    {
        QWidget plain;
        auto* edit = new QLineEdit(&plain);
        QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(!GuideWindow::current());
        QTest::keyClick(edit, Qt::Key_F1);
        QVERIFY(GuideWindow::current());
        QCOMPARE(GuideWindow::current()->pageName(), Guide::builtIn().contents()->name);
        QCOMPARE(GuideWindow::current()->parentWidget(), &plain);
    }

    // Opened from a modal window, the help window belongs to it (so the modal window does not
    // block it); one help window serves every F1.
    void helpWindowBelongsToTheModalWindow()
    {
        TForm18 staff;
        staff.setWindowModality(Qt::ApplicationModal);
        staff.show();
        QCOMPARE(QApplication::activeModalWidget(), &staff);
        QTest::keyClick(focusTarget(&staff), Qt::Key_F1);
        GuideWindow* guide = GuideWindow::current();
        QVERIFY(guide);
        QCOMPARE(guide->parentWidget(), &staff);
        QVERIFY(guide->isWindow());

        // F1 inside the help window keeps it where it is.
        QTest::keyClick(guide->searchEdit, Qt::Key_F1);
        QCOMPARE(GuideWindow::current(), guide);
        QCOMPARE(guide->parentWidget(), &staff);
        staff.hide();
    }

    // The search finds pages by their words (case and ё ignored), the list shows what it found,
    // and opening a result shows the page at the word.
    void searchFindsPages()
    {
        const Guide& guide = Guide::builtIn();
        const GuidePage* messages = guide.page(QStringLiteral("messages"));
        QVERIFY(messages);
        QVERIFY(guide.search(QStringLiteral("ПЕРИОД заполнения")).contains(messages));
        QVERIFY(guide.search(QStringLiteral("учетной")).contains(messages)); // written "учётной"
        QVERIFY(guide.search(QStringLiteral("заполнения qwxzv")).isEmpty());
        QVERIFY(guide.search(QStringLiteral("  ")).isEmpty());

        GuideWindow* window = GuideWindow::showFor(nullptr);
        QCOMPARE(window->pageList->count(), guide.pages().size());
        window->searchEdit->setText(QStringLiteral("qwxzv"));
        QCOMPARE(window->pageList->count(), 1);
        QCOMPARE(window->pageList->item(0)->text(), QStringLiteral("Ничего не найдено"));
        QVERIFY(!(window->pageList->item(0)->flags() & Qt::ItemIsEnabled));

        window->searchEdit->setText(QStringLiteral("стуктуру"));
        QVERIFY(window->pageList->count() >= 1);
        QTest::keyClick(window->searchEdit, Qt::Key_Return);
        QCOMPARE(window->pageName(), guide.search(QStringLiteral("стуктуру")).first()->name);
        QCOMPARE(window->pageView->textCursor().selectedText(), QStringLiteral("стуктуру"));

        window->searchEdit->clear();
        QCOMPARE(window->pageList->count(), guide.pages().size());
        window->contentsButton->click();
        QCOMPARE(window->pageName(), guide.contents()->name);
    }

    // A link between pages opens the linked page in the window.
    void linksBetweenPagesAreFollowed()
    {
        GuideWindow* window = GuideWindow::showFor(nullptr);
        window->showPage(QStringLiteral("messages"));
        QVERIFY(window->pageView->toHtml().contains(QStringLiteral("administrator.html")));
        window->pageView->setSource(QUrl(QStringLiteral("administrator.html")));
        QCOMPARE(window->pageName(), QStringLiteral("administrator"));
        QVERIFY(window->backButton->isEnabled());
        window->backButton->click();
        QCOMPARE(window->pageName(), QStringLiteral("messages"));
    }

    // The renderer the build runs: a page linking to a missing picture or page, out of the guide's
    // folder, without a title, or naming a window another page names fails the build and says
    // where; a sound guide renders with its links made into the rendered pages' names.
    void rendererRefusesBrokenGuide_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing picture") << QStringLiteral("# Страница\n\nТекст.\n\n![Окно](pictures/none.png)\n")
                                         << QStringLiteral("bad.md:5: missing picture: pictures/none.png");
        QTest::newRow("missing page") << QStringLiteral("# Страница\n\nСм. [другую](other.md).\n")
                                      << QStringLiteral("bad.md:3: missing page: other.md");
        QTest::newRow("outside the guide") << QStringLiteral("# Страница\n\n![x](../good.md)\n")
                                           << QStringLiteral("bad.md:3: missing picture: ../good.md");
        QTest::newRow("picture on the web") << QStringLiteral("# Страница\n\n![x](https://example.org/a.png)\n")
                                            << QStringLiteral("bad.md:3: picture outside the guide");
        QTest::newRow("no title") << QStringLiteral("Текст без заголовка.\n")
                                  << QStringLiteral("bad.md:1: the page has no \"# Title\" line");
        QTest::newRow("window on two pages")
            << QStringLiteral("# Страница\n<!-- окна: TForm1 -->\n")
            << QStringLiteral("good.md:1: window TForm1 is already described by bad.md");
    }

    void rendererRefusesBrokenGuide()
    {
        QFETCH(QString, page);
        QFETCH(QString, error);
        QTemporaryDir dir;
        writeText(dir.filePath(QStringLiteral("guide/good.md")), QStringLiteral("# Хорошая\n<!-- окна: TForm1 -->\n"));
        writeText(dir.filePath(QStringLiteral("guide/bad.md")), page);
        QString errors;
        QCOMPARE(renderGuide(dir.filePath(QStringLiteral("guide")), dir.filePath(QStringLiteral("out")), &errors), 1);
        QVERIFY2(errors.contains(error), qPrintable(errors));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out/guide.qrc"))));
    }

    void rendererRendersSoundGuide()
    {
        QTemporaryDir dir;
        const QString guide = dir.filePath(QStringLiteral("guide"));
        writeText(guide + QStringLiteral("/index.md"),
                  QStringLiteral("# Содержание\n\n- [Вход](sign-in.md)\n- [Отчеты](reports.md#excel)\n"));
        writeText(guide + QStringLiteral("/reports.md"), QStringLiteral("# Отчеты\n<!-- окна: TForm20 TForm22 -->\n"));
        writeText(guide + QStringLiteral("/sign-in.md"),
                  QStringLiteral("# Вход\n<!-- окна: TForm7 -->\n\n![Окно входа](pictures/sign-in.png)\n\n"
                                 "<script>alert(1)</script>\n[Сайт](https://example.org)\n"));
        writeText(guide + QStringLiteral("/pictures/sign-in.png"), QStringLiteral("png"));
        writeText(guide + QStringLiteral("/pictures/unused.png"), QStringLiteral("png"));
        QString errors;
        QCOMPARE(renderGuide(guide, dir.filePath(QStringLiteral("out")), &errors), 0);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        QFile list(dir.filePath(QStringLiteral("out/guide/pages.tsv")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The contents page, then the pages in the order it links them.
        QCOMPARE(QString::fromUtf8(list.readAll()),
                 QStringLiteral("index\tСодержание\t\nsign-in\tВход\tTForm7\nreports\tОтчеты\tTForm20 TForm22\n"));
        QFile index(dir.filePath(QStringLiteral("out/guide/index.html")));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QString indexHtml = QString::fromUtf8(index.readAll());
        QVERIFY2(indexHtml.contains(QStringLiteral("href=\"sign-in.html\"")), qPrintable(indexHtml));
        QVERIFY(indexHtml.contains(QStringLiteral("href=\"reports.html#excel\"")));
        QFile signIn(dir.filePath(QStringLiteral("out/guide/sign-in.html")));
        QVERIFY(signIn.open(QIODevice::ReadOnly));
        const QString signInHtml = QString::fromUtf8(signIn.readAll());
        QVERIFY(signInHtml.contains(QStringLiteral("src=\"pictures/sign-in.png\"")));
        QVERIFY(!signInHtml.contains(QStringLiteral("<script>")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out/guide/pictures/sign-in.png"))));
        // Only the pictures the pages show are built in.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out/guide/pictures/unused.png"))));
        QFile qrc(dir.filePath(QStringLiteral("out/guide.qrc")));
        QVERIFY(qrc.open(QIODevice::ReadOnly));
        QVERIFY(qrc.readAll().contains("alias=\"pictures/sign-in.png\""));
    }

private:
    // Makes a window of the class (owned by the test), or null for a class it does not know.
    QWidget* makeWindow(const QString& name)
    {
        auto keep = [this](QWidget* window) {
            m_windows.emplace_back(window);
            return window;
        };
        const std::map<QString, std::function<QWidget*()>> factories{
            {QStringLiteral("TForm4"),
             [] {
                 return static_cast<QWidget*>(Form4);
             }},
            {QStringLiteral("TForm7"),
             [&] {
                 return keep(new TForm7);
             }},
            {QStringLiteral("TForm1"),
             [&] {
                 return keep(new TForm1);
             }},
            {QStringLiteral("TForm5"),
             [&] {
                 return keep(new TForm5(loadWindow()));
             }},
            {QStringLiteral("TForm6"),
             [&] {
                 return keep(new TForm6(loadWindow()));
             }},
            {QStringLiteral("TForm9"),
             [&] {
                 return keep(new TForm9(loadWindow()));
             }},
            {QStringLiteral("TForm10"),
             [&] {
                 return keep(new TForm10);
             }},
            {QStringLiteral("TForm12"),
             [&] {
                 return keep(new TForm12(*electiveWindow()));
             }},
            {QStringLiteral("TForm13"),
             [&] {
                 return keep(new TForm13(*streamWindow()));
             }},
            {QStringLiteral("TForm14"),
             [&] {
                 return keep(new TForm14(*streamWindow()));
             }},
            {QStringLiteral("TForm18"),
             [&] {
                 return keep(new TForm18);
             }},
            {QStringLiteral("TForm19"),
             [&] {
                 return keep(new TForm19);
             }},
            {QStringLiteral("TForm20"),
             [&] {
                 return keep(new TForm20);
             }},
            {QStringLiteral("TForm21"),
             [&] {
                 return keep(new TForm21);
             }},
            {QStringLiteral("TForm22"),
             [&] {
                 return keep(new TForm22);
             }},
            {QStringLiteral("TReportWindow"),
             [&] {
                 return keep(new TReportWindow(*report()));
             }},
            {QStringLiteral("GuideWindow"),
             [] {
                 return static_cast<QWidget*>(GuideWindow::showFor(nullptr));
             }},
            {QStringLiteral("QMessageBox"),
             [&] {
                 return keep(new QMessageBox(QMessageBox::NoIcon, QString(), QStringLiteral("Сохранено")));
             }},
        };
        const auto found = factories.find(name);
        return found == factories.end() ? nullptr : found->second();
    }

    TForm1* loadWindow()
    {
        if (!m_loadWindow)
            m_windows.emplace_back(m_loadWindow = new TForm1);
        return m_loadWindow;
    }
    TForm10* electiveWindow()
    {
        if (!m_electiveWindow)
            m_windows.emplace_back(m_electiveWindow = new TForm10);
        return m_electiveWindow;
    }
    TForm12* streamWindow()
    {
        if (!m_streamWindow)
            m_windows.emplace_back(m_streamWindow = new TForm12(*electiveWindow()));
        return m_streamWindow;
    }
    Report* report()
    {
        if (!m_report) {
            m_report = std::make_unique<Report>();
            m_report->title = QStringLiteral("Отчет");
        }
        return m_report.get();
    }

    std::unique_ptr<ProgramFixture> m_program;
    // Destroyed in reverse order of creation: dialogs before the windows they belong to.
    struct Windows : std::vector<std::unique_ptr<QWidget>>
    {
        void clear()
        {
            while (!empty())
                pop_back();
        }
        ~Windows() { clear(); }
    } m_windows;
    TForm1* m_loadWindow = nullptr;
    TForm10* m_electiveWindow = nullptr;
    TForm12* m_streamWindow = nullptr;
    std::unique_ptr<Report> m_report;
};

QTEST_MAIN(TestGuide)
#include "test_guide.moc"
