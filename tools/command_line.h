#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A wrong use of plam-db: an unknown command or option, a missing or malformed value.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The arguments of one plam-db command: positional values and "--name value", "--name=value"
// options. Every option must be one the command declares; "--" ends the options.
class CommandLine
{
public:
    // command names the command in messages; valued are the options that take a value,
    // flags those that take none (names without the leading dashes).
    CommandLine(const QString& command, const QStringList& arguments, const QStringList& valued,
                const QStringList& flags);

    const QString& command() const { return m_command; }
    const QStringList& positional() const { return m_positional; }
    // Requires exactly these positional values, named in the message when one is missing.
    void expectPositional(const QStringList& names) const;

    bool has(const QString& option) const { return m_values.contains(option); }
    QString value(const QString& option) const { return m_values.value(option); }
    // The value of a required option.
    QString required(const QString& option) const;
    // A whole number in [minimum, maximum].
    qint64 integer(const QString& option, qint64 minimum, qint64 maximum) const;
    // A comma-separated list of positive whole numbers.
    QList<qint64> integerList(const QString& option) const;
    // Refuses each of the options that is given ("--x cannot be used with --show").
    void forbid(const QStringList& options, const QString& because) const;

private:
    QString m_command;
    QStringList m_positional;
    QHash<QString, QString> m_values; // flags map to an empty value
};

// Reads a secret given as "-" from standard input (one line), so that it need not appear on a
// command line where other users of the machine could see it; any other text is the secret.
QString secretValue(const QString& given);
