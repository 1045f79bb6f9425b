#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
struct GuidePage;

// The help window: the guide's contents or the pages a search found on the left, the page on
// the right with its pictures; links between pages are followed in place. One window at a time
// (GuideWindow::current()); it is deleted when closed.
class GuideWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows the page of the window `from` belongs to (the contents when no page describes it) in
    // the help window, creating it if needed. The window belongs to the modal window open at the
    // time, else to `from`'s window, so a modal window never blocks it and it closes with its
    // owner.
    static GuideWindow* showFor(QWidget* from);
    static GuideWindow* current();

    // The name of the page shown (its file name without ".md"); empty when none.
    QString pageName() const;
    void showPage(const QString& name);
    void showContents();

    QLineEdit* searchEdit = nullptr;
    QListWidget* pageList = nullptr;
    QTextBrowser* pageView = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* contentsButton = nullptr;

private:
    explicit GuideWindow(QWidget* owner);
    // Fills the list: every page while the search box is empty, else the pages found.
    void fillList();
    void listItemActivated();
    void selectShownPage();
    // Scales the pictures wider than the page down to its width.
    void fitPictures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes F1 open the help window application-wide: on the page of the window whose widget has
// the focus. Call once after the application object exists.
void installGuideKey();
