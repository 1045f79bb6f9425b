/*
 * Routes exceptions into the program's error box so that none crosses the Qt event loop. notify
 * catches those thrown by event handlers, and runOrEndProgram catches those from loading. Both
 * then go through showError to showErrorMessage.
 */
#include "widgets/error_box.h"

#include "data/database_error.h"
#include "widgets/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty()) {
        const QChar last = message.back();
        // An ending such as '.', '!' or ')' is kept as it is, and an empty message stays empty.
        if (last.isLetter() || last.isDigit())
            return message + QLatin1Char('.');
    }
    return message;
}

void showErrorMessage(const QString& message)
{
    Messages::show(errorBoxText(message), QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok);
}

void showError(const std::exception& error)
{
    // Any other exception shows what(), read as UTF-8.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error))
        showErrorMessage(database->message());
    else
        showErrorMessage(QString::fromUtf8(error.what()));
}

bool runOrEndProgram(const std::function<void()>& loading)
{
    try {
        loading();
        return true;
    } catch (const std::exception& error) {
        showError(error);
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return false;
    }
}

PlamApplication::PlamApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("PLAM"));
}

bool PlamApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (event->type() == QEvent::Close)
            event->ignore();
        showError(error);
        // True tells Qt that the event was handled, so it is not passed on further.
        return true;
    }
}
