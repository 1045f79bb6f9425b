/*
 * Tests OdbcBackend in three ways. The connection strings it composes are read back with an
 * independent parser, and unsafe values must be refused. Statements, parameters, transactions and
 * table metadata run through the real SQLite ODBC driver. A fake server on a loopback socket
 * records the login packet FreeTDS sends, and a listener that never answers checks the login
 * timeout. The global data row runs every test twice, and DriverOverride reads the resulting
 * swappedText flag. It also sets the environment variables that pick the driver and text
 * functions, and restores them when its scope ends.
 */
#include "data/connection_parameters.h"
#include "data/database_error.h"
#include "data/odbc/odbc_backend.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The driver name that DriverOverride sets for every test that talks to a real SQLite database
// file.
const QString sqliteDriver = QStringLiteral("SQLite3");

// Reads an ODBC connection string the way a driver manager does: a value in braces runs to the
// '}' that is not doubled. Returns the attributes in order, or nothing when the text is malformed.
std::optional<QList<QPair<QString, QString>>> parseConnectionString(const QString& text)
{
    // Attributes keep the order of the text, because the caller compares the whole list, order
    // included, with the expected one. Empty text yields an empty list, not nullopt.
    QList<QPair<QString, QString>> attributes;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), i);
        if (equals < 0)
            return std::nullopt;
        const QString key = text.mid(i, equals - i);
        i = equals + 1;
        QString value;
        // A braced value starts after '{' and ends at the first single '}'. For example, "{a}}b};"
        // reads 'a', turns the doubled "}}" into one '}', reads 'b', stops at the lone '}' and
        // gives "a}b".
        if (i < text.size() && text[i] == QLatin1Char('{')) {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == QLatin1Char('}')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // After a closing brace only ';' or the end of the text may follow. Anything else
            // means the value escaped its braces.
            if (i < text.size() && text[i] != QLatin1Char(';'))
                return std::nullopt;
        } else {
            // An unbraced value runs to the next ';' or to the end of the text. With no ';', i is
            // set to the end so the loop stops.
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? text.size() : end;
        }
        attributes.append({key, value});
        // This steps past the ';'. At the end of the text it moves i one past the size, which
        // still ends the while loop.
        ++i; // ';'
    }
    return attributes;
}

// Fills only the four fields the tests vary. Every other field of ConnectionParameters keeps its
// default.
ConnectionParameters parameters(const QString& server, const QString& database, const QString& login,
                                const QString& password)
{
    ConnectionParameters p;
    p.server = server;
    p.database = database;
    p.login = login;
    p.password = password;
    return p;
}

// Set by the global data row: the SQLite driver gets its text through the wide functions, as
// FreeTDS does, so that both ways run against a real driver. (FreeTDS itself reads a narrow
// connection string as Latin-1 whatever ClientCharset says: it always gets wide text.)
bool swappedText = false;

// Restores an environment variable at the end of a scope.
class SavedVariable
{
public:
    // Records both whether the variable existed and its value. An unset variable is then restored
    // as unset, not as an empty string.
    explicit SavedVariable(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
    }
    ~SavedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Names the driver (PLAM_ODBC_DRIVER; a null string for the default) and chooses the text
// functions (PLAM_ODBC_TEXT) for one scope.
class DriverOverride
{
public:
    // The two SavedVariable members are built before this body runs, so the old values are saved
    // before it changes them. Their destructors put the values back when the override goes out of
    // scope.
    explicit DriverOverride(const QString& driver)
    {
        if (driver.isNull())
            qunsetenv("PLAM_ODBC_DRIVER");
        else
            qputenv("PLAM_ODBC_DRIVER", driver.toUtf8());
        qunsetenv("PLAM_ODBC_TEXT");
        // Wide text is forced only on the swapped row, and only for a driver that normally takes
        // narrow text. SQLite3 gets "wide" that way, while FreeTDS, which narrowText reports false
        // for, is left alone. configuredDriver already sees the PLAM_ODBC_DRIVER set just above.
        if (swappedText && OdbcBackend::narrowText(OdbcBackend::configuredDriver()))
            qputenv("PLAM_ODBC_TEXT", "wide");
    }

private:
    SavedVariable m_driver{"PLAM_ODBC_DRIVER"};
    SavedVariable m_text{"PLAM_ODBC_TEXT"};
};

// A TCP socket listening on a free loopback port. The kernel completes connections into the
// backlog, so a client connects and then waits for an answer that never comes.
class LoopbackListener
{
public:
    // sin_port is left at zero, so bind lets the kernel pick a free port, and getsockname reads
    // the chosen port back. If any step fails, m_port stays 0, which the timeout test checks.
    LoopbackListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(); }
    // Can be called more than once: after the first call the socket is -1 and nothing more is
    // closed.
    void close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }
    quint16 port() const { return m_port; }
    int socket() const { return m_socket; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// Plays a SQL Server far enough to read a client's login: answers the pre-login packet
// (no encryption), records the LOGIN7 packet and hangs up.
class TdsLoginRecorder
{
public:
    struct Login
    {
        quint32 tdsVersion = 0;
        QString user;
        QString password;
        QString database;
    };

    // Members are built in declaration order, and m_thread is declared last. m_listener is
    // therefore bound and listening, and m_login exists, before serve starts on the new thread.
    TdsLoginRecorder() : m_thread([this] { m_login = serve(); }) {}
    // Joins only if wait has not already joined, so the object can be destroyed whether or not the
    // result was read.
    ~TdsLoginRecorder()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_listener.port(); }
    // Blocks until serve returns, which can take up to about 20 seconds for each poll that times
    // out. m_login is read only after the join, so there is no race with the server thread.
    std::optional<Login> wait()
    {
        m_thread.join();
        return m_login;
    }

private:
    // recv may return fewer bytes than asked, so the loop goes on until size reaches zero. It
    // gives up on a 20-second silence, a closed peer (0) or an error.
    static bool readFully(int socket, char* data, size_t size)
    {
        while (size > 0) {
            pollfd ready = {socket, POLLIN, 0};
            if (::poll(&ready, 1, 20000) != 1)
                return false;
            const ssize_t got = ::recv(socket, data, size, 0);
            if (got <= 0)
                return false;
            data += got;
            size -= size_t(got);
        }
        return true;
    }

    // One message, put together from its packets.
    static std::optional<QByteArray> readMessage(int socket)
    {
        QByteArray message;
        for (;;) {
            char header[8];
            if (!readFully(socket, header, sizeof header))
                return std::nullopt;
            // The header's length is big-endian in bytes 2 and 3 and counts the 8 header bytes.
            // For example, 0x00 0x4A means 74 bytes in all, of which 66 are body.
            const int length = (quint8(header[2]) << 8) | quint8(header[3]);
            QByteArray body(length - 8, Qt::Uninitialized);
            if (length < 8 || !readFully(socket, body.data(), size_t(body.size())))
                return std::nullopt;
            message += body;
            if (header[1] & 1) // end of message
                return message;
        }
    }

    // Serves a single client, then closes it. It returns nullopt when no one connects within 20
    // seconds, when the pre-login does not arrive, or when the LOGIN7 message is missing or
    // shorter than 72 bytes.
    std::optional<Login> serve()
    {
        pollfd ready = {m_listener.socket(), POLLIN, 0};
        if (::poll(&ready, 1, 20000) != 1)
            return std::nullopt;
        const int client = ::accept(m_listener.socket(), nullptr, nullptr);
        if (client < 0)
            return std::nullopt;
        std::optional<Login> login;
        if (readMessage(client)) {
            // Pre-login answer: VERSION (6 bytes) and ENCRYPTION = not supported.
            const char answer[] = {4, 1, 0,  26, 0, 0,          1,  0, 0, 0,          11, 0, 6,
                                   1, 0, 17, 0,  1, char(0xff), 15, 0, 7, char(0xd0), 0,  0, 2};
            ::send(client, answer, sizeof answer, MSG_NOSIGNAL);
            // 72 bytes is the least that covers every offset-table entry read below. The database
            // field 8 has its length at bytes 38 + 4×8 = 70 and 71.
            if (const std::optional<QByteArray> packet = readMessage(client); packet && packet->size() >= 72) {
                // Reads a little-endian 16-bit value at the given byte offset of the login
                // message.
                const auto u16 = [&](int at) {
                    return quint16(quint8(packet->at(at)) | quint8(packet->at(at + 1)) << 8);
                };
                const auto text = [&](int field, bool password) {
                    // Field n has its offset at 36 + 4n and its length at 38 + 4n. For example,
                    // field 1 (user) is read at 40 and 42, and field 2 (password) at 44 and 46.
                    // The length counts UTF-16 units, hence the 2 * length bytes.
                    const int offset = u16(36 + 4 * field), length = u16(38 + 4 * field);
                    QByteArray bytes = packet->mid(offset, 2 * length);
                    if (password) // each byte XOR 0xA5 and nibbles swapped
                        for (char& c : bytes) {
                            const quint8 x = quint8(c) ^ 0xa5;
                            c = char(quint8((x >> 4) | (x << 4)));
                        }
                    // The bytes are taken as UTF-16 code units in host byte order, half as many
                    // characters as bytes.
                    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
                };
                Login recorded;
                recorded.tdsVersion = quint32(quint8(packet->at(4))) | quint32(quint8(packet->at(5))) << 8 |
                                      quint32(quint8(packet->at(6))) << 16 | quint32(quint8(packet->at(7))) << 24;
                recorded.user = text(1, false);
                recorded.password = text(2, true);
                recorded.database = text(8, false);
                login = recorded;
            }
        }
        ::close(client);
        return login;
    }

    LoopbackListener m_listener;
    std::optional<Login> m_login;
    std::thread m_thread;
};

} // namespace

// Every test runs once for each global data row, so each check covers both the default and the
// swapped text functions unless it skips itself.
class TestOdbcBackend : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts the databases opened so far, so that each openSqlite call gets a new file:
    // db1.sqlite, db2.sqlite and so on.
    int m_databases = 0;

    // A backend on a new SQLite database file through the SQLite ODBC driver.
    std::unique_ptr<OdbcBackend> openSqlite(const QString& password = QString())
    {
        // The override lasts only for this function. The backend is built while it holds, and the
        // variables are restored once the function returns.
        DriverOverride driver(sqliteDriver);
        const QString path = m_dir.filePath(QStringLiteral("db%1.sqlite").arg(++m_databases));
        return std::make_unique<OdbcBackend>(parameters(QString(), path, QString(), password));
    }

private slots:
    // Global data: QtTest runs the whole test list once per row, with QFETCH_GLOBAL giving the
    // row's value.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::newRow("default text functions") << false;
        QTest::newRow("swapped text functions") << true;
    }

    void init()
    {
        QFETCH_GLOBAL(bool, swapped);
        // Copied before each test so that DriverOverride, which only sees this global, applies the
        // current row.
        swappedText = swapped;
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        std::unique_ptr<OdbcBackend> backend;
        try {
            backend = openSqlite();
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(QStringLiteral("the SQLite3 ODBC driver (package libsqliteodbc) is needed: ") +
                             e.message()));
        }
        // Checks that the connection reached the SQLite driver and not some other driver named by
        // the environment.
        QCOMPARE(backend->dbmsName(), QStringLiteral("SQLite"));
    }

    void connectionStringKeepsEveryValueWhole_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // Each row puts ';', '=', braces, blanks or nothing into every field, so any escaping gap
        // would show up as an extra attribute or a changed value when the text is parsed back.
        QTest::newRow("plain") << "db.example,1433"
                               << "ZEL"
                               << "ivanov"
                               << "secret";
        QTest::newRow("semicolon adds no attribute") << "srv;Port=1"
                                                     << "ZEL;Trusted_Connection=yes"
                                                     << "u;PWD=x"
                                                     << "p;DRIVER={evil}";
        QTest::newRow("closing brace") << "srv}"
                                       << "}ZEL"
                                       << "u}}"
                                       << "S3cr3t};DRIVER={x}";
        QTest::newRow("opening brace and equals") << "{srv"
                                                  << "=ZEL"
                                                  << "a=b"
                                                  << "{p}=;";
        QTest::newRow("blanks") << " srv "
                                << "Z E L"
                                << "  "
                                << " p ";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    // Read back by the rules of ODBC connection strings, every value is the one given and no
    // value added an attribute.
    void connectionStringKeepsEveryValueWhole()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, login);
        QFETCH(QString, password);
        // With this driver the string carries just these five attributes. The FreeTDS rows below
        // also get TDS_Version and ClientCharset.
        DriverOverride driver(QStringLiteral("ODBC Driver 18 for SQL Server"));
        const QString text = OdbcBackend::connectionString(parameters(server, database, login, password));
        const auto attributes = parseConnectionString(text);
        QVERIFY2(attributes, qPrintable(text));
        const QList<QPair<QString, QString>> expected = {
            {"DRIVER", "ODBC Driver 18 for SQL Server"},
            {"SERVER", server},
            {"DATABASE", database},
            {"UID", login},
            {"PWD", password},
        };
        // The whole list, order included, must match, so one extra attribute smuggled in by a
        // value fails the test.
        QCOMPARE(*attributes, expected);
    }

    void connectionStringText_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("expected");
        // Every value is braced. "a{b;c=d" stays unchanged inside the braces because only '}'
        // needs doubling.
        QTest::newRow("FreeTDS") << "FreeTDS"
                                 << "DRIVER={FreeTDS};SERVER={srv,1433};DATABASE={Z E L};UID={u};PWD={a{b;c=d};"
                                    "TDS_Version={7.4};ClientCharset={UTF-8};";
        QTest::newRow("FreeTDS by library path")
            << "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"
            << "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={srv,1433};DATABASE={Z E L};UID={u};"
               "PWD={a{b;c=d};TDS_Version={7.4};ClientCharset={UTF-8};";
        // A '}' in a driver name is doubled inside its braces, "My}Driver" becoming
        // "{My}}Driver}". This driver gets no TDS_Version or ClientCharset.
        QTest::newRow("other driver") << "My}Driver"
                                      << "DRIVER={My}}Driver};SERVER={srv,1433};DATABASE={Z E L};UID={u};"
                                         "PWD={a{b;c=d};";
        // For SQLite3 only DRIVER and an unbraced DATABASE are written: the server, login and
        // password are dropped.
        QTest::newRow("SQLite takes the file alone") << "SQLite3"
                                                     << "DRIVER={SQLite3};DATABASE=Z E L;";
    }

    void connectionStringText()
    {
        QFETCH(QString, driver);
        QFETCH(QString, expected);
        DriverOverride override(driver);
        QCOMPARE(OdbcBackend::connectionString(parameters("srv,1433", "Z E L", "u", "a{b;c=d")), expected);
    }

    // Values the driver itself would misread are refused before anything is sent.
    void connectionStringRefusesWhatTheDriverMisreads_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // Each FreeTDS value contains a '}', and each SQLite path either contains a ';' or starts
        // with '{'. The text column is what the error must name in place of the value.
        QTest::newRow("FreeTDS server") << "FreeTDS"
                                        << "server"
                                        << "srv};UID={sa"
                                        << "server name";
        QTest::newRow("FreeTDS database") << "FreeTDS"
                                          << "database"
                                          << "ZEL}"
                                          << "database name";
        QTest::newRow("FreeTDS login") << "FreeTDS"
                                       << "login"
                                       << "u}x"
                                       << "login";
        QTest::newRow("FreeTDS password") << "FreeTDS"
                                          << "password"
                                          << "S3cr3t;PWD=x}"
                                          << "password";
        QTest::newRow("SQLite path with ;") << "SQLite3"
                                            << "database"
                                            << "/tmp/a;LoadExt=/tmp/x.so"
                                            << "';'";
        QTest::newRow("SQLite path with {") << "SQLite3"
                                            << "database"
                                            << "{/tmp/a}DRIVER=x"
                                            << "'{'";
    }

    void connectionStringRefusesWhatTheDriverMisreads()
    {
        QFETCH(QString, driver);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, text);
        DriverOverride override(driver);
        ConnectionParameters p = parameters("srv", "ZEL", "u", "p");
        (field == "server"     ? p.server
         : field == "database" ? p.database
         : field == "login"    ? p.login
                               : p.password) = value;
        try {
            OdbcBackend::connectionString(p);
            QFAIL("accepted");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(text), qPrintable(e.message()));
            // The message names the field but never repeats the refused value, since the value may
            // be a password.
            QVERIFY2(!e.message().contains(value), qPrintable(e.message()));
        }
        // The constructor refuses the same parameters, so nothing is sent to a driver.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, OdbcBackend backend(p));
    }

    void defaultDriverIsFreeTds()
    {
        // The swapped row would set PLAM_ODBC_TEXT through DriverOverride, and this test checks
        // the untouched defaults.
        if (swappedText)
            QSKIP("checks the defaults");
        DriverOverride unset{QString()};
        QVERIFY(!OdbcBackend::narrowText("FreeTDS"));
        QVERIFY(OdbcBackend::narrowText("SQLite3"));
        const QString driver = OdbcBackend::configuredDriver();
        // Either the driver name or the library path is accepted as the default.
        QVERIFY2(driver == "FreeTDS" || driver == "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", qPrintable(driver));
        // A named driver in PLAM_ODBC_DRIVER replaces the default exactly.
        DriverOverride named(QStringLiteral("Other Driver"));
        QCOMPARE(OdbcBackend::configuredDriver(), QStringLiteral("Other Driver"));
    }

    // The driver manager and the driver read the path back whole: the file is created at exactly
    // the path given.
    void databasePathWithSeparatorsOpensThatFile()
    {
        DriverOverride driver(sqliteDriver);
        // The path holds a blank, '=', '{' and '}'. It is accepted here, while a path starting
        // with '{' is refused in the rows above.
        const QString path = m_dir.filePath(QStringLiteral("a b=c{d}%1.sqlite").arg(++m_databases));
        {
            OdbcBackend backend(parameters(QString(), path, QString(), QString()));
            backend.execute("CREATE TABLE t (x integer)");
        }
        QVERIFY(QFileInfo::exists(path));
    }

    // Through the driver manager and FreeTDS to the wire: the login packet a server receives
    // carries the values exactly as given, and TDS 7.4.
    void freeTdsSendsTheValuesUnchanged()
    {
        // FreeTDS takes wide text on both rows, so the swapped row would repeat the default one.
        if (swappedText)
            QSKIP("FreeTDS always takes wide text");
        DriverOverride unset{QString()};
        // The recorder is already listening when the backend connects to its port.
        TdsLoginRecorder server;
        // The values mix ';', '=', braces, leading and trailing blanks and Cyrillic letters, so
        // any change on the way to the wire shows.
        const ConnectionParameters p =
            parameters(QStringLiteral("127.0.0.1,%1").arg(server.port()), QStringLiteral(" Z;E=L{ "),
                       QStringLiteral("Иванов{b;c=d "), QStringLiteral("S3cr3t;PWD=x{ё"));
        try {
            OdbcBackend backend(p);
            // The recorder hangs up after the login packet, so the constructor must throw.
            // Reaching this line fails the test.
            QFAIL("connected");
        } catch (const DatabaseError& e) {
            QVERIFY2(!e.message().contains(QStringLiteral("S3cr3t")), qPrintable(e.message()));
        }
        // Joins the server thread, so the recorded login is complete before it is compared.
        const std::optional<TdsLoginRecorder::Login> login = server.wait();
        QVERIFY(login);
        QCOMPARE(login->tdsVersion, 0x74000004u);
        QCOMPARE(login->user, p.login);
        QCOMPARE(login->password, p.password);
        QCOMPARE(login->database, p.database);
    }

    void columnKindsAndValues()
    {
        auto db = openSqlite();
        db->execute("CREATE TABLE t (i integer, r real, n numeric(10,2), b bit, s text, v varchar(20), d date, "
                    "dt datetime, bin blob)");
        // The first row fills every column, the second holds only NULLs, and the third holds zero,
        // empty and false values.
        db->execute("INSERT INTO t VALUES (-9000000000, 2.5, 12.25, 1, 'text', 'v', '2022-03-05', "
                    "'2022-03-05 14:30:15', X'00FF10')");
        db->execute("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        db->execute("INSERT INTO t VALUES (0, 0, 0, 0, '', '', NULL, NULL, X'')");
        const ResultSet result = db->execute("SELECT * FROM t ORDER BY rowid");
        QVERIFY(result.hasResult);
        using Kind = ResultSet::ColumnKind;
        // The numeric(10,2) column is reported as Float, the same as real.
        const QVector<Kind> kinds = {Kind::Integer, Kind::Float, Kind::Float,    Kind::Boolean, Kind::Text,
                                     Kind::Text,    Kind::Date,  Kind::DateTime, Kind::Binary};
        QCOMPARE(result.columnCount(), kinds.size());
        for (int c = 0; c < kinds.size(); ++c)
            QCOMPARE(int(result.columns[c].kind), int(kinds[c]));
        QCOMPARE(result.columns[0].name, QStringLiteral("i"));
        QCOMPARE(result.rowCount(), 3);

        const QVariantList first = {qlonglong(-9000000000),
                                    2.5,
                                    12.25,
                                    true,
                                    QStringLiteral("text"),
                                    QStringLiteral("v"),
                                    QDate(2022, 3, 5),
                                    QDateTime(QDate(2022, 3, 5), QTime(14, 30, 15)),
                                    QByteArray("\x00\xff\x10", 3)};
        for (int c = 0; c < kinds.size(); ++c) {
            QCOMPARE(result.at(0, c), first[c]);
            QCOMPARE(result.at(0, c).metaType(), metaTypeOfKind(kinds[c]));
            // NULL is a null value of the column's type.
            QVERIFY(result.at(1, c).isNull());
            QCOMPARE(result.at(1, c).metaType(), metaTypeOfKind(kinds[c]));
        }
        // Zero, false and empty values are values, not NULL.
        for (int c : {0, 1, 3, 4, 5, 8})
            QVERIFY2(!result.at(2, c).isNull(), qPrintable(result.columns[c].name));
        QCOMPARE(result.at(2, 3), QVariant(false));
        // An empty text value compares equal to an empty QString, but the check above already
        // proved it is not null.
        QCOMPARE(result.at(2, 4), QVariant(QString()));
    }

    void statementsWithoutResultSet_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<int>("rows");
        // Statements that return no rows report no result and a row count of 0, even the update
        // that changes both rows.
        QTest::newRow("create") << "CREATE TABLE other (x integer)" << false << 0;
        QTest::newRow("update touching rows") << "UPDATE t SET x = x + 1" << false << 0;
        QTest::newRow("update touching none") << "UPDATE t SET x = 0 WHERE x > 100" << false << 0;
        QTest::newRow("delete touching none") << "DELETE FROM t WHERE x > 100" << false << 0;
        // A select that matches nothing still has a result and keeps its column names, checked
        // below.
        QTest::newRow("empty select keeps its columns") << "SELECT x FROM t WHERE x > 100" << true << 0;
    }

    void statementsWithoutResultSet()
    {
        QFETCH(QString, statement);
        QFETCH(bool, hasResult);
        QFETCH(int, rows);
        auto db = openSqlite();
        db->execute("CREATE TABLE t (x integer)");
        db->execute("INSERT INTO t VALUES (1)");
        db->execute("INSERT INTO t VALUES (2)");
        const ResultSet result = db->execute(statement);
        QCOMPARE(result.hasResult, hasResult);
        QCOMPARE(result.rowCount(), rows);
        if (hasResult)
            QCOMPARE(result.columns.value(0).name, QStringLiteral("x"));
    }

    void cyrillicRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << QStringLiteral("Иванов И.И.");
        // Longer than one read chunk, so it arrives in pieces (with a character outside the BMP).
        QTest::newRow("long") << QString(QStringLiteral("Щука ёж 😀 ")).repeated(1200);
    }

    void cyrillicRoundTrip()
    {
        QFETCH(QString, text);
        auto db = openSqlite();
        db->execute("CREATE TABLE t (id integer, s varchar(50))");
        QCOMPARE(db->executeWithParameters("INSERT INTO t VALUES (?, ?)", {qlonglong(1), text}), 1);
        ResultSet result = db->execute("SELECT s, length(s), unicode(s) FROM t");
        QCOMPARE(result.at(0, 0).toString(), text);
        // The database holds characters, not bytes mistaken for characters.
        QCOMPARE(result.at(0, 1).toLongLong(), qlonglong(text.toUcs4().size()));
        QCOMPARE(result.at(0, 2).toLongLong(), qlonglong(text.toUcs4().first()));

        // Parameters went through above on both rows. Only the literal form below depends on the
        // statement text's encoding.
        if (swappedText)
            QSKIP("unixODBC narrows wide statement text for the SQLite driver, which has no wide functions");
        QString literal = text;
        // Quotes are doubled so the text can stand as a SQL string literal.
        literal.replace('\'', "''");
        db->execute("INSERT INTO t VALUES (2, '" + literal + "')");
        result = db->execute("SELECT s, length(s) FROM t ORDER BY id");
        QCOMPARE(result.rowCount(), 2);
        QCOMPARE(result.at(1, 0).toString(), text);
        QCOMPARE(result.at(1, 1), result.at(0, 1));
        // Both rows hold the same text, so a literal comparison that survives the encoding matches
        // 2.
        QCOMPARE(db->execute("SELECT count(*) FROM t WHERE s = '" + literal + "'").at(0, 0), QVariant(qlonglong(2)));
        // Names and messages come back whole too.
        QCOMPARE(db->execute("SELECT 1 AS \"Часы\"").columns.value(0).name, QStringLiteral("Часы"));
        try {
            db->execute("SELECT * FROM Таблица");
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("no such table: Таблица")), qPrintable(e.message()));
        }
    }

    void parameterTypesRoundTrip_data()
    {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected"); // invalid: NULL
        // Compared with CAST(v AS text), so that it shows the form the value is stored in, such as
        // the date without a time or the datetime with milliseconds.
        QTest::addColumn<QString>("stored");    // the value as the database holds it, when it matters
        using Kind = ResultSet::ColumnKind;
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
        const QByteArray bytes("\x01\x00\x02", 3);
        QTest::newRow("qlonglong") << "integer" << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40) << "";
        // An int parameter comes back as a qlonglong, the type of an integer column.
        QTest::newRow("int") << "integer" << QVariant(-7) << QVariant(qlonglong(-7)) << "-7";
        QTest::newRow("double") << "real" << QVariant(-0.125) << QVariant(-0.125) << "";
        QTest::newRow("bool true") << "bit" << QVariant(true) << QVariant(true) << "1";
        QTest::newRow("bool false") << "bit" << QVariant(false) << QVariant(false) << "0";
        QTest::newRow("text with quote") << "varchar(10)" << QVariant(QStringLiteral("O'Neil")) << QVariant("O'Neil")
                                         << "O'Neil";
        QTest::newRow("empty text") << "varchar(10)" << QVariant(QStringLiteral("")) << QVariant(QString("")) << "";
        QTest::newRow("date has no time")
            << "date" << QVariant(QDate(2022, 3, 5)) << QVariant(QDate(2022, 3, 5)) << "2022-03-05";
        QTest::newRow("datetime keeps milliseconds")
            << "datetime" << QVariant(stamp) << QVariant(stamp) << "2024-02-29 23:59:58.125";
        QTest::newRow("bytes") << "blob" << QVariant(bytes) << QVariant(bytes) << "";
        const QList<QPair<Kind, const char*>> typedNulls = {
            {Kind::Integer, "integer"}, {Kind::Float, "real"},        {Kind::Boolean, "bit"}, {Kind::Text, "text"},
            {Kind::Date, "date"},       {Kind::DateTime, "datetime"}, {Kind::Binary, "blob"},
        };
        // A null of each kind, as well as an untyped QVariant and an invalid QDate, must all be
        // stored as SQL NULL.
        for (const auto& [kind, type] : typedNulls)
            QTest::addRow("typed null %s", type) << type << nullOfKind(kind) << QVariant() << "";
        QTest::newRow("untyped null") << "integer" << QVariant() << QVariant() << "";
        QTest::newRow("invalid date is null") << "date" << QVariant(QDate()) << QVariant() << "";
    }

    void parameterTypesRoundTrip()
    {
        QFETCH(QString, columnType);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QFETCH(QString, stored);
        auto db = openSqlite();
        db->execute("CREATE TABLE t (v " + columnType + ")");
        QCOMPARE(db->executeWithParameters("INSERT INTO t (v) VALUES (?)", {value}), 1);
        const ResultSet result = db->execute("SELECT v, v IS NULL, CAST(v AS text) FROM t");
        QCOMPARE(result.rowCount(), 1);
        // An invalid expected value stands for NULL. The second column, "v IS NULL", comes back as
        // the qlonglong 1 or 0.
        if (expected.isValid()) {
            QCOMPARE(result.at(0, 0), expected);
            QCOMPARE(result.at(0, 1), QVariant(qlonglong(0)));
        } else {
            QVERIFY(result.at(0, 0).isNull());
            QCOMPARE(result.at(0, 1), QVariant(qlonglong(1)));
        }
        if (!stored.isEmpty())
            QCOMPARE(result.at(0, 2).toString(), stored);
    }

    void writeBackByKey()
    {
        auto db = openSqlite();
        db->execute("CREATE TABLE PLAM (id integer PRIMARY KEY AUTOINCREMENT, name varchar(50), hours real, "
                    "changed datetime)");
        // Row 1 is inserted without parameters, so the next identity is 2 and shows the counter as
        // the table sees it.
        db->execute("INSERT INTO PLAM (name) VALUES ('seed')"); // id 1, not through the parameters
        const QDateTime now(QDate(2024, 9, 1), QTime(10, 0));
        QCOMPARE(db->executeWithParameters("INSERT INTO [PLAM] ([name], [hours], [changed]) VALUES (?, ?, ?)",
                                           {QStringLiteral("Иванов И.И."), 12.5, now}),
                 1);
        QCOMPARE(db->lastInsertIdentity("PLAM"), qint64(2));
        // Leading blanks and lower-case "insert" still give an identity of 3.
        QCOMPARE(db->executeWithParameters("  insert INTO [PLAM] ([name]) VALUES (?)", {QStringLiteral("Петров")}), 1);
        QCOMPARE(db->lastInsertIdentity("PLAM"), qint64(3));

        // The WHERE clause carries the old value beside the key. The first update finds hours 12.5
        // and changes one row, and the repeat finds 20 and changes none.
        QCOMPARE(db->executeWithParameters("UPDATE [PLAM] SET [hours] = ? WHERE [id] = ? AND [hours] = ?",
                                           {20.0, qlonglong(2), 12.5}),
                 1);
        // The original value no longer matches: nothing is updated.
        QCOMPARE(db->executeWithParameters("UPDATE [PLAM] SET [hours] = ? WHERE [id] = ? AND [hours] = ?",
                                           {30.0, qlonglong(2), 12.5}),
                 0);
        QCOMPARE(db->executeWithParameters("UPDATE [PLAM] SET [hours] = ? WHERE [id] = ?", {1.0, qlonglong(99)}), 0);
        QCOMPARE(db->executeWithParameters("DELETE FROM [PLAM] WHERE [id] = ?", {qlonglong(3)}), 1);
        // The return value is the number of rows affected: 1 the first time, and 0 once the row is
        // gone.
        QCOMPARE(db->executeWithParameters("DELETE FROM [PLAM] WHERE [id] = ?", {qlonglong(3)}), 0);

        const ResultSet rows = db->execute("SELECT id, name, hours, changed FROM PLAM ORDER BY id");
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.at(1, 0), QVariant(qlonglong(2)));
        QCOMPARE(rows.at(1, 1), QVariant(QStringLiteral("Иванов И.И.")));
        QCOMPARE(rows.at(1, 2), QVariant(20.0));
        QCOMPARE(rows.at(1, 3), QVariant(now));
    }

    void transactionCommitsOrRollsBack()
    {
        auto db = openSqlite();
        db->execute("CREATE TABLE t (id integer PRIMARY KEY, x integer)");
        db->beginTransaction();
        db->executeWithParameters("INSERT INTO t (x) VALUES (?)", {1});
        db->executeWithParameters("INSERT INTO t (x) VALUES (?)", {2});
        db->rollbackTransaction();
        QCOMPARE(db->execute("SELECT COUNT(*) FROM t").at(0, 0).toInt(), 0);
        db->beginTransaction();
        db->executeWithParameters("INSERT INTO t (x) VALUES (?)", {3});
        db->commitTransaction();
        // Back to a commit per statement: this one stays without a commit of its own.
        db->executeWithParameters("INSERT INTO t (x) VALUES (?)", {4});
        db->beginTransaction();
        db->rollbackTransaction();
        // Rows 1 and 2 were rolled back, row 3 was committed, and row 4 was saved before the empty
        // transaction began, so two rows remain.
        QCOMPARE(db->execute("SELECT COUNT(*) FROM t").at(0, 0).toInt(), 2);
    }

    void lastInsertIdentityIsThisConnections()
    {
        DriverOverride driver(sqliteDriver);
        const QString path = m_dir.filePath(QStringLiteral("shared%1.sqlite").arg(++m_databases));
        OdbcBackend first(parameters(QString(), path, QString(), QString()));
        first.execute("CREATE TABLE t (id integer PRIMARY KEY, x integer)");
        // A second connection opened on the same file.
        OdbcBackend second(parameters(QString(), path, QString(), QString()));
        // Before this connection has inserted anything there is no identity to report, and the
        // call throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, first.lastInsertIdentity("t"));
        first.executeWithParameters("INSERT INTO t (x) VALUES (?)", {1});
        second.executeWithParameters("INSERT INTO t (x) VALUES (?)", {2});
        // Each connection reports its own insert, 1 and 2, not the table's latest row.
        QCOMPARE(first.lastInsertIdentity("t"), qint64(1));
        QCOMPARE(second.lastInsertIdentity("t"), qint64(2));
    }

    void tableColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("autoIncrement");
        QTest::newRow("integer key numbers rows")
            << "plam_elements" << QStringList{"id", "name"} << QStringList{"id"} << QStringList{"id"};
        // The brackets are stripped and the name is matched without regard to case.
        QTest::newRow("bracketed, other case")
            << "[PLAM_Elements]" << QStringList{"id", "name"} << QStringList{"id"} << QStringList{"id"};
        // Asking for plamXelements returns only its own three columns, with no key.
        QTest::newRow("pattern characters match only themselves")
            << "plamXelements" << QStringList{"a", "b", "c"} << QStringList{} << QStringList{};
        // Only "integer PRIMARY KEY" is an alias of SQLite's rowid. An "int" key is a plain key
        // and is not auto-incremented.
        QTest::newRow("int key is not the rowid")
            << "intkey" << QStringList{"id", "v"} << QStringList{"id"} << QStringList{};
        QTest::newRow("composite key") << "pair" << QStringList{"a", "b", "v"} << QStringList{"a", "b"}
                                       << QStringList{};
        QTest::newRow("view") << "v_pair" << QStringList{"a", "v"} << QStringList{} << QStringList{};
        // A name with no table gives an empty list rather than an error.
        QTest::newRow("missing") << "nothing" << QStringList{} << QStringList{} << QStringList{};
    }

    void tableColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, autoIncrement);
        auto db = openSqlite();
        db->execute("CREATE TABLE plam_elements (id integer PRIMARY KEY AUTOINCREMENT, name varchar(20))");
        db->execute("CREATE TABLE plamXelements (a integer, b text, c real)");
        db->execute("CREATE TABLE intkey (id int PRIMARY KEY, v text)");
        db->execute("CREATE TABLE pair (a integer, b integer, v text, PRIMARY KEY (a, b))");
        db->execute("CREATE VIEW v_pair AS SELECT a, v FROM pair");
        const QVector<Backend::TableColumn> columns = db->tableColumns(table);
        QStringList gotNames, gotKeys, gotAuto;
        for (const auto& column : columns) {
            gotNames << column.name;
            if (column.primaryKey)
                gotKeys << column.name;
            if (column.autoIncrement)
                gotAuto << column.name;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotAuto, autoIncrement);
    }

    void errorsCarryTheDriversText_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("parameters");
        QTest::addColumn<QString>("text");
        QTest::newRow("execute") << "SELECT * FROM missing_table" << QVariantList() << "no such table";
        QTest::newRow("with parameters") << "UPDATE missing_table SET x = ?" << QVariantList{1} << "no such table";
        QTest::newRow("constraint") << "INSERT INTO t (id) VALUES (?)" << QVariantList{1} << "UNIQUE";
        // A QSize has no SQL type, and the error names the type it could not bind.
        QTest::newRow("unsupported parameter") << "UPDATE t SET id = ?" << QVariantList{QSize(1, 2)} << "QSize";
    }

    void errorsCarryTheDriversText()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, parameters);
        QFETCH(QString, text);
        auto db = openSqlite();
        db->execute("CREATE TABLE t (id integer PRIMARY KEY)");
        db->execute("INSERT INTO t VALUES (1)");
        try {
            if (parameters.isEmpty())
                db->execute(statement);
            else
                db->executeWithParameters(statement, parameters);
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(text, Qt::CaseInsensitive), qPrintable(e.message()));
            // The driver manager's bracketed prefix is removed, so the message starts with the
            // driver's own text.
            QVERIFY2(!e.message().startsWith('['), qPrintable(e.message()));
        }
        // The connection goes on working after a failure.
        QCOMPARE(db->execute("SELECT count(*) FROM t").at(0, 0), QVariant(qlonglong(1)));
    }

    void errorsNeverShowThePassword()
    {
        auto db = openSqlite(QStringLiteral("S3cr3t"));
        try {
            // The driver's error names the table, which is spelled like the password. The message
            // must still not contain it.
            db->execute("SELECT * FROM S3cr3t");
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("no such table"), qPrintable(e.message()));
            QVERIFY2(!e.message().contains("S3cr3t"), qPrintable(e.message()));
        }
    }

    void unreachableServerFailsInTime_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("listener never answers") << true;
    }

    void unreachableServerFailsInTime()
    {
        QFETCH(bool, listening);
        if (swappedText)
            QSKIP("FreeTDS always takes wide text");
        DriverOverride unset{QString()};
        LoopbackListener listener;
        const quint16 port = listener.port();
        // Port 0 means the listener could not bind.
        QVERIFY(port != 0);
        if (!listening)
            listener.close(); // the port was free a moment ago: connecting is refused
        const QString password = QStringLiteral("S3cr3t;PWD=x{");
        QElapsedTimer timer;
        timer.start();
        try {
            OdbcBackend backend(parameters(QStringLiteral("127.0.0.1,%1").arg(port), "ZEL", "plam", password));
            QFAIL("connected");
        } catch (const DatabaseError& e) {
            // FreeTDS: "Unable to connect: Adaptive Server is unavailable or does not exist" when
            // refused, "Timeout expired" and "Unable to connect to data source" when nobody answers.
            QVERIFY2(e.message().contains("Unable to connect"), qPrintable(e.message()));
            QVERIFY2(!e.message().startsWith('['), qPrintable(e.message()));
            // Both the whole password and the part before its ';' must be absent from the message.
            for (const QString& secret : {password, QStringLiteral("S3cr3t")})
                QVERIFY2(!e.message().contains(secret), qPrintable(e.message()));
        }
        // The failure must come within the backend's login timeout plus 15 seconds.
        QVERIFY2(timer.elapsed() < (OdbcBackend::loginTimeoutSeconds + 15) * 1000,
                 qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestOdbcBackend)
#include "test_odbc_backend.moc"
