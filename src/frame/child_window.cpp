/*
 * Routes Qt's show and close events into the shared FormEvents handlers. It also turns a load
 * window's filling period into its status line and signals the main window that the line changed.
 */
#include "frame/child_window.h"

#include <QCloseEvent>
#include <QShowEvent>

ChildWindow::ChildWindow(QWidget* parent) : QWidget(parent) {}

void ChildWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    formShowing(event);
}

void ChildWindow::closeEvent(QCloseEvent* event)
{
    formClosing(event);
}

void ChildWindow::showFillingPeriod(const QString& begin, const QString& end)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    // A date that does not parse as dd.MM.yyyy, such as an empty label, is invalid and gives the
    // closed status.
    m_statusText =
        fillingPeriodStatus(QDate::fromString(begin, format), QDate::fromString(end, format), QDate::currentDate());
    Q_EMIT statusTextChanged();
}

QString fillingPeriodStatus(const QDate& begin, const QDate& end, const QDate& today)
{
    if (!begin.isValid() || !end.isValid() || today < begin || today > end)
        return QStringLiteral("заполнение закрыто");
    // With today 12.12 and end 25.12, 13 days are left; on the end day itself the count is 0.
    return QStringLiteral("открыто до %1, осталось %2 дн.")
        .arg(end.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(today.daysTo(end));
}
