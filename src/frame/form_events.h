#pragma once

class QCloseEvent;
class QShowEvent;

// The events every window and dialog of the program has, handled in one place: FormShow runs on
// the first showing only; a close first asks FormCloseQuery (an exception there is shown in the
// error box and keeps the window open), then runs FormClose. Windows override what they need.
class FormEvents
{
public:
    virtual ~FormEvents() = default;

    virtual void FormShow() {}
    // False keeps the window open.
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}

protected:
    // Call from showEvent after the base class.
    void formShowing(QShowEvent* event);
    // Call from closeEvent; true when the window closes (the event is then accepted).
    bool formClosing(QCloseEvent* event);

private:
    bool m_shown = false;
};
