#include "data/statement_trace.h"

#include "data/database_error.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

StatementTrace* StatementTrace::s_active = nullptr;

namespace {

// JSON string contents: quotes, backslashes and control characters escaped; the rest as UTF-8,
// so that a person reads Cyrillic text as it is. Runs of plain bytes are copied whole.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const char* const data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(data + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
        }
    }
    out.append(data + plainFrom, size - plainFrom);
    out += '"';
}

// Whether a text holds "password" in any case: a plain scan, as every traced statement is checked.
bool namesPassword(QStringView text)
{
    static constexpr char16_t kWord[] = u"password";
    constexpr qsizetype kLength = 8;
    for (qsizetype i = 0; i + kLength <= text.size(); ++i) {
        if ((text[i].unicode() | 0x20) != u'p')
            continue;
        qsizetype k = 1;
        while (k < kLength && text[i + k].unicode() < 0x80 && (text[i + k].unicode() | 0x20) == kWord[k])
            ++k;
        if (k == kLength)
            return true;
    }
    return false;
}

// Every string literal ('...' with '' inside, also N'...') of a statement replaced by '***'.
QString literalsMasked(const QString& statement)
{
    QString out;
    out.reserve(statement.size());
    qsizetype i = 0;
    const qsizetype n = statement.size();
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('[')) {
            // A bracketed name is copied whole: a quote inside it starts no literal.
            const qsizetype end = statement.indexOf(QLatin1Char(']'), i);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(statement).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (statement[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && statement[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += QStringLiteral("'***'");
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

StatementTrace::StatementTrace(int descriptor) : m_descriptor(descriptor) {}

StatementTrace::~StatementTrace()
{
    ::close(m_descriptor);
}

QString StatementTrace::requestedFile(const QString& commandLineFile)
{
    if (!commandLineFile.isEmpty())
        return commandLineFile;
    return qEnvironmentVariable(kVariable);
}

QString StatementTrace::start(const QString& path)
{
    stop();
    if (path.isEmpty())
        return QString();
    const QByteArray name = QFile::encodeName(path);
    // Created for its owner alone: the trace holds the statements and the data they name.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    s_active = new StatementTrace(descriptor);
    return QString();
}

void StatementTrace::stop()
{
    delete s_active;
    s_active = nullptr;
}

double StatementTrace::elapsedMs(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

QString StatementTrace::errorText(const std::exception& error)
{
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error))
        return database->message();
    return QString::fromUtf8(error.what());
}

QString StatementTrace::masked(const QString& statement)
{
    // The sign-in procedure: its arguments are the login, password digests, the computer and
    // its address. The call stays, the arguments go.
    static const QRegularExpression signIn(
        QStringLiteral(R"(^\s*EXEC(UTE)?\s+(\[?dbo\]?\s*\.\s*)?\[?GET_USER\]?(?=[\s;]|$))"),
        QRegularExpression::CaseInsensitiveOption);
    // Only a text that starts with EXEC can be the call: others skip the expression.
    const QStringView start = QStringView(statement).trimmed();
    if (start.startsWith(QLatin1String("EXEC"), Qt::CaseInsensitive)) {
        const QRegularExpressionMatch call = signIn.match(statement);
        if (call.hasMatch())
            return call.captured(0) + QStringLiteral(" ***");
    }
    if (namesPassword(statement))
        return literalsMasked(statement);
    return statement;
}

QByteArray StatementTrace::recordLine(const QDateTime& time, const QString& statement, double milliseconds,
                                      std::optional<qint64> rows, const QString& error)
{
    QByteArray line;
    line.reserve(statement.size() + 96);
    line += "{\"time\":\"";
    line += time.toString(Qt::ISODateWithMs).toLatin1();
    line += "\",\"ms\":";
    line += QByteArray::number(milliseconds, 'f', 3);
    if (rows) {
        line += ",\"rows\":";
        line += QByteArray::number(*rows);
    }
    const QString shownStatement = masked(statement);
    line += ",\"statement\":";
    appendJsonString(line, shownStatement);
    if (!error.isEmpty()) {
        // A server may quote a value in its error text ("converting the varchar value '...'"):
        // the quoted values of an error of a masked statement are masked too.
        line += ",\"error\":";
        appendJsonString(line, shownStatement == statement ? error : literalsMasked(error));
    }
    line += "}\n";
    return line;
}

void StatementTrace::record(const QDateTime& time, const QString& statement, double milliseconds,
                            std::optional<qint64> rows, const QString& error)
{
    if (m_descriptor < 0)
        return;
    const QByteArray line = recordLine(time, statement, milliseconds, rows, error);
    // One write a record: records of several processes appending to one file stay whole.
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_descriptor, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A full disk or a lost file: the trace stops, the program goes on.
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
        written += n;
    }
}
