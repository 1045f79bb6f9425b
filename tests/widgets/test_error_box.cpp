#include "data/database_error.h"
#include "widgets/error_box.h"
#include "widgets/message_recorder.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

// Qt is not exception-safe: when an exception leaves a handler, the temporaries of the Qt frames
// it unwinds through (the copied mouse event inside QApplication::notify and its point data) are
// not destroyed. That small loss per failed action is the price of one application-wide handler;
// the sanitizer build is told to expect exactly these.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QApplication::notify\nleak:QMutableEventPoint::detach\n";
}
// Qt's libraries have no frame pointers: only the full unwinder sees the frames named above.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

// A window whose closing fails, as a window whose close handler posts a row the server refuses.
class FailingCloseWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent*) override { throw DatabaseError(QStringLiteral("Запись не сохранена")); }
};

} // namespace

// The application-wide error box and what happens to the action that failed.
class TestErrorBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("latin letter") << QStringLiteral("Timeout expired") << QStringLiteral("Timeout expired.");
        QTest::newRow("cyrillic letter") << QStringLiteral("Ошибка сервера") << QStringLiteral("Ошибка сервера.");
        QTest::newRow("digit") << QStringLiteral("Код 42") << QStringLiteral("Код 42.");
        QTest::newRow("full stop") << QStringLiteral("Ошибка.") << QStringLiteral("Ошибка.");
        QTest::newRow("quote") << QStringLiteral("Invalid object name 'x'")
                               << QStringLiteral("Invalid object name 'x'");
        QTest::newRow("bracket") << QStringLiteral("Ошибка (x)") << QStringLiteral("Ошибка (x)");
        QTest::newRow("trailing blank") << QStringLiteral("Нельзя ") << QStringLiteral("Нельзя ");
        QTest::newRow("exclamation") << QStringLiteral("Стоп!") << QStringLiteral("Стоп!");
        QTest::newRow("empty") << QString() << QString();
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
        MessageRecorder recorder;
        showError(DatabaseError(message));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.boxes().at(0).text, shown);
        QCOMPARE(recorder.boxes().at(0).caption, QStringLiteral("PLAM"));
        QCOMPARE(recorder.boxes().at(0).icon, Messages::Icon::Error);
        QCOMPARE(recorder.boxes().at(0).buttons, Messages::Buttons(Messages::Ok));
    }

    // An exception leaving a click handler: the box shows, the rest of the handler is abandoned,
    // and the program goes on handling the next click.
    void handlerExceptionDoesNotEndTheProgram()
    {
        MessageRecorder recorder;
        QPushButton button(QStringLiteral("Сохранить"));
        int started = 0;
        int finished = 0;
        std::function<void()> failure = [] {
            throw DatabaseError(QStringLiteral("Нарушено ограничение CHECK"));
        };
        connect(&button, &QPushButton::clicked, this, [&] {
            ++started;
            if (failure)
                failure();
            ++finished;
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(started, 1);
        QCOMPARE(finished, 0);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Нарушено ограничение CHECK.")});

        // Any std::exception is shown the same way.
        failure = [] {
            throw std::runtime_error("Нет памяти");
        };
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(started, 2);
        QCOMPARE(finished, 0);
        QCOMPARE(recorder.count(), 2);
        QCOMPARE(recorder.boxes().at(1).text, QStringLiteral("Нет памяти."));

        failure = nullptr;
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(finished, 1);
        QCOMPARE(recorder.count(), 2);
        // The event loop still runs.
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void failedCloseKeepsTheWindowOpen()
    {
        MessageRecorder recorder;
        FailingCloseWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Запись не сохранена.")});
    }

    // Loading the program cannot go on without: the box, then the program ends (exit code 1).
    void failedEssentialLoadingEndsTheProgram()
    {
        MessageRecorder recorder;
        bool completed = true;
        QTimer::singleShot(0, this, [&] {
            completed = runOrEndProgram([] { throw DatabaseError(QStringLiteral("Could not find stored procedure")); });
        });
        QTimer::singleShot(5000, this, [] { QCoreApplication::exit(2); }); // the test's own guard
        QCOMPARE(QCoreApplication::exec(), 1);
        QVERIFY(!completed);
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Could not find stored procedure.")});

        QVERIFY(runOrEndProgram([] {}));
        QCOMPARE(recorder.count(), 1);
    }
};

int main(int argc, char** argv)
{
    PlamApplication application(argc, argv);
    TestErrorBox test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_error_box.moc"
