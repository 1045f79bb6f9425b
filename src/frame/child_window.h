#pragma once

#include "frame/form_events.h"

#include <QDate>
#include <QWidget>

// A window shown in the main window's client area (a load window). The main window creates it,
// sets its caption and hosts it; it frees itself when closed.
class ChildWindow : public QWidget, public FormEvents
{
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* parent = nullptr);

    // What the main window's status bar shows while this window is active (empty: nothing).
    virtual QString statusText() const { return m_statusText; }

Q_SIGNALS:
    void statusTextChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A load window's filling period as its labels show it (dd.MM.yyyy, empty when there is
    // none) becomes the status line, as of today.
    void showFillingPeriod(const QString& begin, const QString& end);

private:
    QString m_statusText;
};

// The status line of a department's filling period: "открыто до 25.12.2026, осталось 13 дн." while
// today lies within [begin, end] (the last day included), "заполнение закрыто" otherwise or when
// the department has no period.
QString fillingPeriodStatus(const QDate& begin, const QDate& end, const QDate& today);
