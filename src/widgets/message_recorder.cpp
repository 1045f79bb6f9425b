/*
 * Installs itself as the message responder for its lifetime, restoring the responder it replaced
 * when destroyed, and records every box it answers.
 */
#include "widgets/message_recorder.h"

MessageRecorder::MessageRecorder() : m_previous(Messages::responder())
{
    Messages::setResponder(this);
}

MessageRecorder::~MessageRecorder()
{
    Messages::setResponder(m_previous);
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result << box.text;
    return result;
}

int MessageRecorder::answer(const QString& text, const QString& caption, Messages::Icon icon, Messages::Buttons buttons)
{
    m_boxes.append({text, caption, icon, buttons});
    // A scripted answer is returned as queued, even when the box has no such button.
    if (!m_script.isEmpty())
        return m_script.dequeue();
    for (Messages::Button button : {Messages::Ok, Messages::Cancel, Messages::Yes, Messages::No})
        if (buttons & button)
            return button;
    return Messages::Ok;
}
