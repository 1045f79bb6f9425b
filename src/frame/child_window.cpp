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
