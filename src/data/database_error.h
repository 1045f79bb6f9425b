#pragma once

#include <QString>
#include <stdexcept>

// The one error every failing data operation throws. It carries the server's (or the
// driver's) message text unchanged; the windows show it in the application-wide error box.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
