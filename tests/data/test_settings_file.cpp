/*
 * Checks the connection settings file class against a fixed 84-byte layout: four 20-byte slots for
 * login, password, server and database, each with a count byte, holding Windows-1251 codes stored
 * one lower. One temporary folder, checked in initTestCase, holds the files these tests write.
 * Helpers write raw bytes, read them back and build layouts by hand, so a test can compare what
 * write produces or feed read a chosen image. Failing cases are caught through errorOf, and their
 * messages are checked for the reason and the file's path.
 */
#include "data/database_error.h"
#include "data/settings_file.h"
#include "error_of.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The 84-byte connection settings file: its layout, the shifted characters, the count bytes,
// and the errors the sign-in shows for a file it cannot use.
class TestSettingsFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files share one temporary folder, so two tests that use the same name overwrite each other's
    // file.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A QVERIFY inside a helper returns only from the helper, so the calling test keeps
        // running after a failed write, though the failure is recorded.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file yields an empty array, which the comparison then reports as
        // a mismatch.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // An 84-byte image: four slots of raw bytes and their four count bytes.
    static QByteArray image(const QByteArray& login, const QByteArray& password, const QByteArray& server,
                            const QByteArray& database, const QList<int>& counts)
    {
        // Slots are login 0–19, password 20–39, counts 40 and 41, server 42–61, database 62–81,
        // counts 82 and 83. Bytes go in as given, so callers pass the already shifted form, and
        // each value must fit in 20 bytes.
        QByteArray bytes(SettingsFile::kSize, '\0');
        bytes.replace(0, int(login.size()), login);
        bytes.replace(20, int(password.size()), password);
        bytes.replace(42, int(server.size()), server);
        bytes.replace(62, int(database.size()), database);
        // The count bytes are set apart from the slot contents, so a test can make them zero or
        // larger than 20.
        bytes[40] = char(counts[0]);
        bytes[41] = char(counts[1]);
        bytes[82] = char(counts[2]);
        bytes[83] = char(counts[3]);
        return bytes;
    }

private Q_SLOTS:
    // If the temporary folder could not be made, initTestCase fails and no other test runs.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void writesTheLayoutWithShiftedCharacters()
    {
        SettingsFile settings;
        settings.serviceLogin = QStringLiteral("sa");
        settings.servicePassword = QStringLiteral("Пароль1");
        settings.server = QStringLiteral("srv\\SQL");
        settings.database = QStringLiteral("ZEL");
        // "srv\\SQL" has 7 characters, so its count is 7, and 's' 'r' 'v' '\\' 'S' 'Q' 'L' are
        // stored as 'r' 'q' 'u' '[' 'R' 'P' 'K'.
        settings.write(path(QStringLiteral("layout")));

        // Every character one code lower: 's' 'a' -> 'r' '`'; "Пароль1" in Windows-1251 is
        // CF E0 F0 EE EB FC 31, stored as CE DF EF ED EA FB 30.
        const QByteArray expected = image("r`", QByteArray::fromHex("CEDFEFEDEAFB30"), "rqu[RPK", "YDK", {2, 7, 7, 3});
        QCOMPARE(readBytes(path(QStringLiteral("layout"))), expected);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");

        // Read takes only the first count bytes of a slot and adds one to each: count 2 on "r`xx…"
        // gives "sa", and count 4 on "ordqxyz" gives "pser".
        QTest::newRow("counts cut the slots")
            << image("r`xxxxxxxxxxxxxxxxxx", "ordqxyz", "rqu", "YDK", {2, 4, 3, 3}) << "sa"
            << "pser"
            << "srv"
            << "ZEL";
        // Every count above 20, up to 255, is read as 20, so each slot comes back whole: 'a'..'t'
        // become 'b'..'u', and '9' becomes ':'.
        QTest::newRow("counts above 20 take all 20")
            << image("abcdefghijklmnopqrst", "01234567890123456789", "ABCDEFGHIJKLMNOPQRST", "klmnopqrstuvwxyzabcd",
                     {21, 255, 20, 100})
            << "bcdefghijklmnopqrstu"
            << "123456789:123456789:"
            << "BCDEFGHIJKLMNOPQRSTU"
            << "lmnopqrstuvwxyz{bcde";
        // Zero counts give empty strings even though the slots hold bytes.
        QTest::newRow("zero counts") << image("r`", "ow", "rqu", "YDK", {0, 0, 0, 0}) << ""
                                     << ""
                                     << ""
                                     << "";
        // A file longer than 84 bytes is read from its first 84 bytes; only a shorter file is
        // refused.
        QTest::newRow("bytes after 84 are ignored") << image("r`", "ow", "rqu", "YDK", {2, 2, 3, 3}) + "trailing"
                                                    << "sa"
                                                    << "px"
                                                    << "srv"
                                                    << "ZEL";
        // D1 E5 F0 E2 E8 F1 is "Сервис" in Windows-1251; stored one lower it reads back as it.
        QTest::newRow("cyrillic") << image(QByteArray::fromHex("D0E4EFE1E7F0"), "", "", "", {6, 0, 0, 0})
                                  << QStringLiteral("Сервис") << ""
                                  << ""
                                  << "";
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        // The data tag gives each row its own file name.
        const QString file = path(QStringLiteral("read_%1").arg(QTest::currentDataTag()));
        writeBytes(file, bytes);
        const SettingsFile settings = SettingsFile::read(file);
        QTEST(settings.serviceLogin, "login");
        QTEST(settings.servicePassword, "password");
        QTEST(settings.server, "server");
        QTEST(settings.database, "database");
    }

    void roundTripsCyrillicAndFullSlots()
    {
        SettingsFile settings;
        settings.serviceLogin = QStringLiteral("Служба_ЗЕЛ");
        // At exactly 20 characters the password fills its slot, so the round trip has a count of
        // 20 and nothing to drop.
        settings.servicePassword = QStringLiteral("пароль;Data Source=x"); // exactly 20 characters
        settings.server = QStringLiteral("сервер-1\\Кафедра");
        settings.database = QStringLiteral("ЗЕЛ база");
        const QString file = path(QStringLiteral("roundtrip"));
        settings.write(file);
        // Write produces exactly 84 bytes, whatever the lengths of the values.
        QCOMPARE(QFileInfo(file).size(), qint64(SettingsFile::kSize));
        const SettingsFile back = SettingsFile::read(file);
        QCOMPARE(back.serviceLogin, settings.serviceLogin);
        QCOMPARE(back.servicePassword, settings.servicePassword);
        QCOMPARE(back.server, settings.server);
        QCOMPARE(back.database, settings.database);
    }

    void fileIsWrittenForItsOwnerOnly()
    {
        const QString file = path(QStringLiteral("permissions"));
        writeBytes(file, "old contents");
        // The file starts out readable by group and others, so the test shows that write resets
        // the permissions of a file that already exists.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        SettingsFile settings;
        settings.serviceLogin = QStringLiteral("svc");
        settings.write(file);
        // ReadUser and its like describe the current user rather than the file's mode, so only the
        // nine owner, group and other bits are compared.
        const auto permissions =
            QFileInfo(file).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        QCOMPARE(permissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(SettingsFile::read(file).serviceLogin, QStringLiteral("svc"));
    }

    void refusesValuesItCannotStore_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The limit is on the encoded bytes, which is why the message speaks of bytes rather than
        // characters.
        QTest::newRow("21 characters") << "server" << QString(21, QLatin1Char('s')) << "longer than 20 bytes";
        // 'Ω' has no Windows-1251 code, so the value is refused before any shift.
        QTest::newRow("not in Windows-1251") << "database" << QStringLiteral("ΩZEL") << "cannot store";
        // 'Ё' is in Windows-1251, but the character one code below it is not.
        QTest::newRow("shifted form not in Windows-1251") << "login" << QStringLiteral("Ёлка") << "cannot store";
        // The message for the password names the field, not the value.
        QTest::newRow("long password") << "password" << QString(25, QLatin1Char('p')) << "service password";
    }
    void refusesValuesItCannotStore()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const QString file = path(QStringLiteral("refused"));
        writeBytes(file, "previous");
        SettingsFile settings;
        (field == QLatin1String("server")     ? settings.server
         : field == QLatin1String("database") ? settings.database
         : field == QLatin1String("login")    ? settings.serviceLogin
                                              : settings.servicePassword) = value;
        // Write must fail before it touches the file: the check on the previous contents shows
        // that a refused value leaves the old file as it was.
        const QString error = errorOf([&] { settings.write(file); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QVERIFY2(!error.contains(value), qPrintable(error)); // a secret is never echoed
        QCOMPARE(readBytes(file), QByteArray("previous"));
    }

    void unusableFilesRaiseAnErrorNamingTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size"); // -1: no file, -2: a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << -1 << "does not exist";
        // The message gives the actual byte count against the 84 needed, even for an empty file.
        QTest::newRow("empty") << "empty" << 0 << "holds 0 bytes, 84 are needed";
        QTest::newRow("83 bytes") << "short" << 83 << "holds 83 bytes, 84 are needed";
        QTest::newRow("a folder") << "folder" << -2 << "is a folder";
    }
    void unusableFilesRaiseAnErrorNamingTheFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, message);
        const QString file = path(name);
        if (size >= 0)
            writeBytes(file, QByteArray(size, 'x'));
        else if (size == -2)
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        const QString error = errorOf([&] { SettingsFile::read(file); });
        QVERIFY2(error.contains(message), qPrintable(error));
        // The message holds the absolute path with native separators, so it is compared in that
        // form.
        QVERIFY2(error.contains(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())), qPrintable(error));
    }

    // The places of an installed program, in order: the first folder holding Data/ZEL wins;
    // with none, the error names every place looked in.
    void locateTakesTheFirstPlaceHoldingTheFile_data()
    {
        QTest::addColumn<QList<int>>("holding"); // the folders (0, 1, 2) that hold the file
        QTest::addColumn<int>("found");          // -1: none
        QTest::newRow("beside the program") << QList<int>{0, 1, 2} << 0;
        QTest::newRow("the user's folder") << QList<int>{1, 2} << 1;
        QTest::newRow("the system's folder") << QList<int>{2} << 2;
        QTest::newRow("nowhere") << QList<int>{} << -1;
    }
    void locateTakesTheFirstPlaceHoldingTheFile()
    {
        QFETCH(QList<int>, holding);
        QFETCH(int, found);
        // A fresh folder for each row keeps the files of one row from showing up in another.
        const QTemporaryDir places;
        QStringList folders;
        for (int i = 0; i < 3; ++i) {
            folders << places.filePath(QStringLiteral("place%1").arg(i));
            if (holding.contains(i)) {
                QVERIFY(QDir().mkpath(folders[i] + QStringLiteral("/Data")));
                // pathIn puts the file at Data/ZEL under the folder, and 84 bytes give it the size
                // read needs.
                writeBytes(SettingsFile::pathIn(folders[i]), QByteArray(SettingsFile::kSize, 'x'));
            }
        }
        if (found >= 0) {
            // Locate returns the first folder in list order that holds the file, even when later
            // folders hold one too.
            QCOMPARE(SettingsFile::locate(folders), folders[found] + QStringLiteral("/Data/ZEL"));
            return;
        }
        // With the file nowhere, each of the three candidate paths must appear in the message.
        const QString error = errorOf([&] { SettingsFile::locate(folders); });
        QVERIFY2(error.startsWith(QStringLiteral("The connection settings file was not found. Looked in: ")),
                 qPrintable(error));
        for (const QString& folder : folders)
            QVERIFY2(error.contains(QDir::toNativeSeparators(folder + QStringLiteral("/Data/ZEL"))), qPrintable(error));
    }

    void unreadableFileRaisesAnError()
    {
        // The superuser can read a file without a read bit, so the open would succeed and the test
        // would prove nothing.
        if (geteuid() == 0)
            QSKIP("The superuser reads every file.");
        const QString file = path(QStringLiteral("unreadable"));
        writeBytes(file, QByteArray(SettingsFile::kSize, 'x'));
        // Only the owner's write bit is left, so the file exists with 84 bytes but cannot be
        // opened for reading, which leads to the read error rather than the missing or short one.
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        const QString error = errorOf([&] { SettingsFile::read(file); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot read the connection settings file")), qPrintable(error));
    }
};

// QTEST_GUILESS_MAIN runs the private slots in declaration order under a QCoreApplication.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
