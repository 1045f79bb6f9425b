#pragma once

#include "frame/form_events.h"

#include <QDialog>

class QLabel;
class QGridLayout;

// A modal window of the program: a dialog opened from a window, or an administration or report
// window opened from the main window. Created anew for each opening with its component name and
// caption, a title bar with only the close box; shown with exec() and destroyed after it.
class ModalDialog : public QDialog, public FormEvents
{
    Q_OBJECT
public:
    ModalDialog(const QString& name, const QString& caption, QWidget* parent = nullptr);

    // Escape closes the window as its close box does: through FormCloseQuery and FormClose.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // A header line: a right-aligned caption and a bold value label named after its component, in
    // a row of the grid layout. Returns the value label.
    QLabel* addHeaderLine(QGridLayout* header, int row, const QString& caption, const char* name);
    // A label named after its component.
    QLabel* namedLabel(const char* name);

private:
    bool m_closing = false;
};
