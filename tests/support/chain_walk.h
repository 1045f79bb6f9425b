#pragma once

// Walking a window's selection chain as the user does, for the tests of every window with one.

#include "widgets/lookup_combo.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace ChainWalk {

// Closes an open drop-down list the way its combo does (the user picks from it next).
inline void closePopup()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
            combo->hidePopup();
        else
            popup->close();
    }
}

// Drop-down lists of the offscreen platform cannot grab the keyboard or raise themselves; its
// warnings about that say nothing about the program.
inline void quietOffscreenPopups()
{
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
}

// Shows a load window (given by a pointer) as the main window opens it: its global pointer set, at
// a working size, the drop-down its start opens closed. False when it never showed.
template <class Window, class Global> bool openWindow(Window window, Global& global, int width, int height)
{
    global = window;
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    closePopup();
    return true;
}

// The window's combo DBLookupComboboxEh<component>.
inline LookupCombo* combo(const QWidget* window, int component)
{
    return window->findChild<LookupCombo*>(QStringLiteral("DBLookupComboboxEh%1").arg(component));
}

// Picks keys as the user does, "component=key" separated by commas; a drop-down opened by a
// pick is closed again (the user picks from it in the next step).
inline void walk(const QWidget* window, const QString& path)
{
    for (const QString& step : path.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        combo(window, step.section(QLatin1Char('='), 0, 0).toInt())
            ->setKeyValue(step.section(QLatin1Char('='), 1).toInt());
        closePopup();
    }
}

// Lets the event loop wait once, as it does between two user actions: what a window defers to
// the end of an action (the teacher's year total) runs then.
inline void betweenActions()
{
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace ChainWalk
