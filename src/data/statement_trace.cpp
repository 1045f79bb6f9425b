#include "data/statement_trace.h"

#include "data/database_error.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

StatementTrace* StatementTrace::s_active = nullptr;

namespace {

// The fatal signals after which the records held are written, and the handlers they had.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousHandlers[std::size(kFatalSignals)];

// Once a process: the records held are written at its exit and on a fatal signal; while the
// event loop runs, whenever it is about to wait.
void installFlushHooks()
{
    static std::atomic_flag installed = ATOMIC_FLAG_INIT;
    if (installed.test_and_set())
        return;
    std::atexit([] {
        if (StatementTrace* trace = StatementTrace::active())
            trace->flush();
    });
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction action = {};
        action.sa_handler = [](int signal) {
            if (StatementTrace* trace = StatementTrace::active())
                trace->flush();
            // The handler the signal had before (the default: end the program) takes it over;
            // a fault recurs when its instruction runs again, a raised signal is raised again.
            for (size_t k = 0; k < std::size(kFatalSignals); ++k)
                if (kFatalSignals[k] == signal)
                    sigaction(signal, &previousHandlers[k], nullptr);
            raise(signal);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        sigaction(kFatalSignals[i], &action, &previousHandlers[i]);
    }
}

// The event loop of the thread that started the trace flushes it whenever it is about to wait.
QMetaObject::Connection s_loopHook;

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

// The time as ISO 8601 with milliseconds, as Qt::ISODateWithMs writes it ("...T09:15:04.120Z"
// in UTC). Records come many a second: the text up to the seconds is made once a second.
void appendIsoTime(QByteArray& out, const QDateTime& time)
{
    if (time.timeSpec() != Qt::UTC) {
        out += time.toString(Qt::ISODateWithMs).toLatin1();
        return;
    }
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QByteArray cachedText; // "2026-03-02T09:15:04"
    const qint64 msecs = time.toMSecsSinceEpoch();
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    if (second != cachedSecond) {
        const QString text = time.toString(Qt::ISODateWithMs);
        // Everything before the seconds' point; the milliseconds follow it.
        const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
        if (point < 0) {
            out += text.toLatin1();
            return;
        }
        cachedText = text.left(point).toLatin1();
        cachedSecond = second;
    }
    const int millisecond = int(msecs - second * 1000);
    const char digits[] = {'.', char('0' + millisecond / 100), char('0' + millisecond / 10 % 10),
                           char('0' + millisecond % 10), 'Z'};
    out += cachedText;
    out.append(digits, sizeof digits);
}

// Milliseconds with three decimals ("0.412"), as QByteArray::number(value, 'f', 3) writes them.
void appendMilliseconds(QByteArray& out, double milliseconds)
{
    if (!(milliseconds >= 0 && milliseconds < 1e12)) {
        out += QByteArray::number(milliseconds, 'f', 3);
        return;
    }
    const auto thousandths = static_cast<qint64>(std::llround(milliseconds * 1000));
    out += QByteArray::number(thousandths / 1000);
    const int rest = int(thousandths % 1000);
    const char digits[] = {'.', char('0' + rest / 100), char('0' + rest / 10 % 10), char('0' + rest % 10)};
    out.append(digits, sizeof digits);
}

} // namespace

StatementTrace::StatementTrace(int descriptor)
    : m_descriptor(descriptor), m_buffer(std::make_unique<char[]>(size_t(kHeldCapacity)))
{
}

StatementTrace::~StatementTrace()
{
    flush();
    if (m_descriptor >= 0)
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
    installFlushHooks();
    s_active = new StatementTrace(descriptor);
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        s_loopHook = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [] {
            if (s_active)
                s_active->flush();
        });
    return QString();
}

void StatementTrace::stop()
{
    QObject::disconnect(s_loopHook);
    StatementTrace* trace = s_active;
    s_active = nullptr;
    delete trace;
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
    appendIsoTime(line, time);
    line += "\",\"ms\":";
    appendMilliseconds(line, milliseconds);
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
    if (m_held + line.size() > kHeldCapacity)
        flush();
    if (line.size() > kHeldCapacity) {
        writeOut(line.constData(), line.size());
        return;
    }
    // The record is copied first and counted after, so that the bytes held are always whole
    // records, whenever a crash handler writes them.
    std::memcpy(m_buffer.get() + m_held, line.constData(), size_t(line.size()));
    m_held = m_held + line.size();
    // A failure may be followed by the program's end: its record is written at once.
    if (!error.isEmpty())
        flush();
}

void StatementTrace::flush()
{
    const qsizetype held = m_held;
    if (held == 0 || m_descriptor < 0)
        return;
    writeOut(m_buffer.get(), held);
    m_held = 0;
}

void StatementTrace::writeOut(const char* data, qsizetype size)
{
    // One write for the lot: records of several processes appending to one file stay whole.
    qsizetype written = 0;
    while (written < size && m_descriptor >= 0) {
        const ssize_t n = ::write(m_descriptor, data + written, size_t(size - written));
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
