#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The application-wide error box: a DatabaseError (or any other std::exception) that leaves an
// event handler is shown with the caption "PLAM", the error icon and OK; the rest of that user
// action is abandoned and the program goes on.

// The text of the box: the message, with a full stop appended when it ends in a letter or digit.
QString errorBoxText(const QString& message);

// Shows an error the way the application-wide handler does (for code that has to catch it
// itself, such as a grid that must put its cursor back first).
void showError(const std::exception& error);
void showErrorMessage(const QString& message);

// Runs loading the program cannot go on without (the main window's show-time loading). On an
// error it shows the error box, asks the application to exit with code 1 (queued, so it takes
// effect as soon as the event loop runs, whether or not it is running yet) and returns false;
// otherwise it returns true.
bool runOrEndProgram(const std::function<void()>& loading);

// The application object of the program: catches what leaves an event handler.
class PlamApplication : public QApplication
{
    Q_OBJECT
public:
    PlamApplication(int& argc, char** argv);

    // Delivers the event; an exception thrown by its handler is shown in the error box and the
    // event counts as handled. A close event whose handler failed is refused: the window stays.
    bool notify(QObject* receiver, QEvent* event) override;
};
