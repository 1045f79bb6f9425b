/*
 * Clicks each administration and report button of the main window Form4 twice, while a 20 ms timer
 * watches the active modal widget. The timer records every dialog with the expected object name
 * once, together with its title and modality, and closes it. Because the timer can fire only while
 * an event loop runs, the window that each click opens must supply that loop, and the counts after
 * both clicks show that each click produced its own dialog.
 */
#include "admin_fixture.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The main window's administration and report buttons: each click opens a new modal window with
// the button's whole caption, destroyed when it closes.
class TestAdminCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }

    void buttonOpensFreshModalWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("staff positions") << "RzBitBtn8"
                                         << "Form18" << QStringLiteral("Должности ППС");
        QTest::newRow("additional load") << "RzBitBtn9"
                                         << "Form19" << QStringLiteral("Дополнительная \nнагрузка");
        QTest::newRow("filling schedule") << "RzBitBtn10"
                                          << "Form21" << QStringLiteral("График распределения\nнагрузки кафедр");
        // The report windows come from the reports module (plam-reports.so beside the tests), loaded
        // on the first click as the program loads it.
        QTest::newRow("department reports") << "RzBitBtn6"
                                            << "Form22" << QStringLiteral("Отчеты  кафедры");
        QTest::newRow("teacher's plan") << "RzBitBtn7"
                                        << "Form20" << QStringLiteral("Отчет индивидуальный план преподавателя");
    }
    void buttonOpensFreshModalWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        AdminFixture::Environment env(1);
        auto* command = Form4->findChild<QPushButton*>(button);
        QVERIFY(command->isEnabled());
        QList<QPointer<QDialog>> seen;
        QStringList titles;
        bool modal = true;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, &closer, [&] {
            ChainWalk::closePopup();
            // Dialogs of other names, and ticks with no modal window, are ignored.
            auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!open || open->objectName() != window)
                return;
            // A dialog may be seen on several ticks before it closes, so it is recorded once; the
            // first dialog's QPointer turns null when the dialog is deleted, so a second dialog at
            // the same address still counts as new.
            if (seen.isEmpty() || seen.last() != open) {
                seen << open;
                titles << open->windowTitle();
                modal = modal && open->isModal();
            }
            open->close();
        });
        closer.start();
        command->click();
        command->click();
        closer.stop();
        // Exactly two dialogs means one per click, never reused and never opened twice.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(titles, QStringList({caption, caption}));
        QVERIFY(modal);
        QVERIFY(seen[0].isNull() && seen[1].isNull()); // destroyed once closed
    }
};

QTEST_MAIN(TestAdminCommands)
#include "test_admin_commands.moc"
