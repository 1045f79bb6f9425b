/*
 * Reads and writes OLE DB-style connection text. parse walks the text one key at a time: it
 * lower-cases keys, unquotes quoted values, stores every pair in the map and fills the four named
 * fields from it. compose writes the program's fixed sequence of keys and quotes only the values
 * that parse would otherwise misread.
 */
#include "data/connection_parameters.h"

#include "data/database_error.h"

namespace {

// A value needs quoting when, inserted as it is, it would end early or read differently.
bool needsQuoting(const QString& value)
{
    // Leading or trailing blanks count as well, since parse would drop the leading blanks of an
    // unquoted value.
    return value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('"')) ||
           value.startsWith(QLatin1Char('\'')) || value != value.trimmed();
}

QString valueText(const QString& value)
{
    if (!needsQuoting(value))
        return value;
    QString quoted = value;
    // Inner double quotes are doubled, so a value x"y that needs quoting for another reason
    // becomes "x""y".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString ConnectionParameters::compose(const QString& password, const QString& login, const QString& database,
                                      const QString& server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + valueText(password) +
           QStringLiteral(";Persist Security Info=True;User ID=") + valueText(login) +
           QStringLiteral(";Initial Catalog=") + valueText(database) + QStringLiteral(";Data Source=") +
           valueText(server) + QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;") +
           QStringLiteral("Packet Size=4096;Use Encryption for Data=False;") +
           QStringLiteral("Tag with column collation when possible=False");
}

ConnectionParameters ConnectionParameters::parse(const QString& text)
{
    ConnectionParameters result;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // Empty parts such as ";;" and the blanks between parts are skipped.
        while (i < n && (text[i] == QLatin1Char(';') || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const int eq = int(text.indexOf(QLatin1Char('='), i));
        const int semicolon = int(text.indexOf(QLatin1Char(';'), i));
        // A part with no '=' before the next ';' is refused: "Key;a=1" fails and the message names
        // "Key".
        if (eq < 0 || (semicolon >= 0 && semicolon < eq))
            throw DatabaseError(QStringLiteral("Malformed connection text: a part has no value (\"%1\").")
                                    .arg(text.mid(i, semicolon < 0 ? -1 : semicolon - i).trimmed()));
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        if (key.isEmpty())
            throw DatabaseError(QStringLiteral("Malformed connection text: a value has no key."));
        i = eq + 1;
        // Only spaces after '=' are skipped, not tabs.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote inside the value stands for one quote: 'it''s' gives it's.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw DatabaseError(QStringLiteral("Malformed connection text: the value of \"%1\" has no closing "
                                                   "quote.")
                                        .arg(key));
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            // After the closing quote only spaces may follow before the next ';' or the end of the
            // text.
            if (i < n && text[i] != QLatin1Char(';'))
                throw DatabaseError(
                    QStringLiteral("Malformed connection text: text after the quoted value of \"%1\".").arg(key));
        } else {
            // An unquoted value runs to the next ';' and keeps any trailing blanks.
            const int end = semicolon < 0 ? n : semicolon;
            value = text.mid(i, end - i);
            i = end;
        }
        // A key given twice keeps its last value.
        result.all.insert(key, value);
    }
    result.server = result.all.value(QStringLiteral("data source"));
    result.database = result.all.value(QStringLiteral("initial catalog"));
    result.login = result.all.value(QStringLiteral("user id"));
    result.password = result.all.value(QStringLiteral("password"));
    return result;
}
