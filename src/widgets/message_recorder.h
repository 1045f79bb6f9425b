#pragma once

#include "widgets/messages.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// For tests: while it exists, every message box is logged here instead of shown, and answered
// from a scripted queue of buttons; with the queue empty a box is answered with its first button
// (in the order Ok, Cancel, Yes, No: OK for OK/Cancel, Yes for Yes/No).
class MessageRecorder : public Messages::Responder
{
public:
    struct Box
    {
        QString text;
        QString caption;
        Messages::Icon icon = Messages::Icon::None;
        Messages::Buttons buttons;
    };

    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // The answer to the next box not yet shown (Messages::Ok, Cancel, Yes or No).
    void answerNext(int button) { m_script.enqueue(button); }

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList texts() const;
    int count() const { return int(m_boxes.size()); }
    void clear() { m_boxes.clear(); }

    int answer(const QString& text, const QString& caption, Messages::Icon icon, Messages::Buttons buttons) override;

private:
    Messages::Responder* m_previous;
    QList<Box> m_boxes;
    QQueue<int> m_script;
};
