/*
 * Turns a command's raw arguments into positional values and declared options, checking them as it
 * goes, then answers typed questions about them. The constructor parses everything in one pass and
 * throws UsageError at the first fault, so a constructed CommandLine holds only declared,
 * unrepeated options. The accessors read m_values and m_positional and throw UsageError for an
 * option that is missing, malformed or forbidden. secretValue stands apart: it turns the value "-"
 * into one line read from standard input.
 */
#include "command_line.h"

#include <QFile>

#include <cstdio>

// Each argument is one of: a positional value, "--" ending the options, "--name=value", "--name
// value", or a bare "--flag". A single-dash argument other than "-" itself, such as "-v" or "-5",
// throws as an unknown option.
CommandLine::CommandLine(const QString& command, const QStringList& arguments, const QStringList& valued,
                         const QStringList& flags)
    : m_command(command)
{
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is a value, not an option. After "--", everything is positional, even text
        // that looks like "--x".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            m_positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("unknown option %1 for '%2'").arg(argument, command));
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        // The split happens at the first '=', so "--where=a=b" gives name "where" and value "a=b".
        // "--name=" gives an empty value that still counts as given.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        if (!valued.contains(name) && !flags.contains(name))
            throw UsageError(QStringLiteral("unknown option --%1 for '%2'").arg(name, command));
        // A repeated option throws even when both values are the same.
        if (m_values.contains(name))
            throw UsageError(QStringLiteral("option --%1 is given twice").arg(name));
        if (flags.contains(name)) {
            if (hasValue)
                throw UsageError(QStringLiteral("option --%1 takes no value").arg(name));
            // Flags are stored with an empty value so that has() finds them.
            m_values.insert(name, QString());
            continue;
        }
        // The value is the next argument, which is then skipped. "--key -" takes "-" and "--key
        // -5" takes "-5", because only a leading "--" is refused.
        if (!hasValue) {
            // A following option is a forgotten value, not the value.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))
                throw UsageError(QStringLiteral("option --%1 needs a value").arg(name));
            value = arguments[++i];
        }
        m_values.insert(name, value);
    }
}

// With names {"source", "target"} and one positional value, the message names "target", the first
// one missing. With three values, it quotes the third, the first one extra.
void CommandLine::expectPositional(const QStringList& names) const
{
    if (m_positional.size() < names.size())
        throw UsageError(QStringLiteral("'%1' needs %2").arg(m_command, names[m_positional.size()]));
    if (m_positional.size() > names.size())
        throw UsageError(
            QStringLiteral("unexpected argument '%1' for '%2'").arg(m_positional[names.size()], m_command));
}

// has() is true for an option given with an empty value, so "--name=" makes this return an empty
// string.
QString CommandLine::required(const QString& option) const
{
    if (!has(option))
        throw UsageError(QStringLiteral("'%1' needs --%2").arg(m_command, option));
    return value(option);
}

// Goes through required, so a missing option throws first. The conversion fails on empty text,
// non-digits and values outside qint64. The trimmed comparison also refuses text with surrounding
// spaces, such as " 5". Both bounds are inclusive.
qint64 CommandLine::integer(const QString& option, qint64 minimum, qint64 maximum) const
{
    const QString text = required(option);
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || text.trimmed() != text || number < minimum || number > maximum)
        throw UsageError(QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'")
                             .arg(option)
                             .arg(minimum)
                             .arg(maximum)
                             .arg(text));
    return number;
}

// Each part is checked as in integer() and must be at least 1. Duplicates are dropped and the
// first order is kept, so "3,1,3" gives {3, 1}. An empty part, as in "1,,2" or a trailing comma,
// fails the whole option.
QList<qint64> CommandLine::integerList(const QString& option) const
{
    const QString text = required(option);
    QList<qint64> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 number = part.toLongLong(&ok);
        if (!ok || part.trimmed() != part || number < 1)
            throw UsageError(QStringLiteral("--%1 must list positive whole numbers separated by commas, not '%2'")
                                 .arg(option, text));
        if (!numbers.contains(number))
            numbers << number;
    }
    return numbers;
}

// Throws for the first given option in the order listed. because follows "cannot be used" in the
// message, e.g. "with --show".
void CommandLine::forbid(const QStringList& options, const QString& because) const
{
    for (const QString& option : options)
        if (has(option))
            throw UsageError(QStringLiteral("--%1 cannot be used %2").arg(option, because));
}

// Reads only the first line of standard input, decoded as UTF-8, and strips every trailing CR and
// LF, so "abc\r\n" gives "abc". Empty input gives an empty secret.
QString secretValue(const QString& given)
{
    if (given != QLatin1String("-"))
        return given;
    QFile input;
    // Opens the C stdin stream through QFile.
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("cannot read the secret from standard input"));
    QByteArray line = input.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
