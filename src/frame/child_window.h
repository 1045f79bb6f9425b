#pragma once

#include "frame/form_events.h"

#include <QWidget>

// A window shown in the main window's client area (a load window). The main window creates it,
// sets its caption and hosts it; it frees itself when closed.
class ChildWindow : public QWidget, public FormEvents
{
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
