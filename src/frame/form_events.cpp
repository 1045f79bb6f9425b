/*
 * Keeps the show and close order that every window and dialog shares.
 */
#include "frame/form_events.h"

#include "widgets/error_box.h"

#include <QCloseEvent>
#include <QShowEvent>

void FormEvents::formShowing(QShowEvent*)
{
    // m_shown lets FormShow run only once, so showing the window again does not repeat it.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

bool FormEvents::formClosing(QCloseEvent* event)
{
    bool canClose = false;
    try {
        canClose = FormCloseQuery();
    } catch (const std::exception& error) {
        showError(error);
    }
    if (!canClose) {
        event->ignore();
        return false;
    }
    FormClose();
    event->accept();
    return true;
}
