/*
 * Builds the Debian package once from the build tree with cpack and extracts its file tree into a
 * temporary folder. The other slots read m_deb and m_root, so they rely on initTestCase, which
 * QtTest runs first. Every external program goes through run, which returns the exit code and the
 * decoded output. field reads one control field through that path. The checks cover the control
 * fields, the exact list of packaged files, and the extracted plam-db and plam actually running.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The Debian package made from this build tree: its control fields, its files, and the
// programs extracted from it running (plam-db creating and querying a database, plam starting
// offscreen far enough to load Qt and its platform).
class TestPackage : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 when the program cannot start or does not exit normally, for instance when it
        // crashes or is killed, so every check against 0 fails then.
        int status = -1;
        QString out;
        QString err;
    };

    // Holds both the cpack output and the extracted tree, and is removed when the test object
    // goes, so both last for the whole run.
    QTemporaryDir m_dir;
    QString m_deb;
    QString m_root;

    static Run run(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForStarted())
            return {-1, QString(), QStringLiteral("cannot start ") + program};
        // Gives the child end-of-file on standard input, so a program that reads it does not wait
        // forever.
        process.closeWriteChannel();
        // The limit is 300000 ms, five minutes; a killed process does not end with NormalExit, so
        // its status becomes -1.
        if (!process.waitForFinished(300000))
            process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QString field(const QString& name) const
    {
        // dpkg-deb -f prints the value followed by a newline, which trimmed drops; a missing field
        // yields an empty string and fails the comparison.
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, name}).out.trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
            QSKIP("dpkg-deb is missing (scripts/setup installs it): the package cannot be checked.");
        QVERIFY(m_dir.isValid());
        const QString output = m_dir.filePath(QStringLiteral("out"));
        // PLAM_CPACK, PLAM_BUILD_DIR and PLAM_VERSION are compile-time string macros, joined to
        // the literals by adjacent-literal concatenation.
        const Run cpack = run(QStringLiteral(PLAM_CPACK),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               QStringLiteral(PLAM_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), output});
        QVERIFY2(cpack.status == 0, qPrintable(cpack.out + cpack.err));
        // The name is the one cpack is expected to produce; version 1.2.3, for example, gives
        // plam_1.2.3_amd64.deb.
        m_deb = output + QStringLiteral("/plam_" PLAM_VERSION "_amd64.deb");
        QVERIFY2(QFileInfo::exists(m_deb), qPrintable(cpack.out));
        m_root = m_dir.filePath(QStringLiteral("root"));
        const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY2(extract.status == 0, qPrintable(extract.err));
    }

    void controlFields()
    {
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("plam"));
        QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(PLAM_VERSION));
        QCOMPARE(field(QStringLiteral("Architecture")), QStringLiteral("amd64"));
        // Declared from the libraries linked, with their versions, and the Excel writer loaded on export.
        const QString depends = field(QStringLiteral("Depends"));
        // Only the name and the opening of a version constraint are matched, so the version
        // numbers can change; libxlsxwriter4 is matched without "(>=".
        for (const char* library : {"libqt6widgets6 (>=", "libqt6charts6 (>=", "libsqlite3-0 (>=", "libodbc2 (>=",
                                    "libc6 (>=", "libxlsxwriter4"})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
    }

    void contents()
    {
        for (const char* program : {"usr/bin/plam", "usr/bin/plam-db"}) {
            const QFileInfo info(m_root + QLatin1Char('/') + QLatin1String(program));
            QVERIFY2(info.isFile() && info.isExecutable(), program);
        }
        QFile desktop(m_root + QStringLiteral("/usr/share/applications/plam.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray entry = desktop.readAll();
        // Each expected line ends in a newline, so it must be a whole line; "Exec=plam %U" would
        // fail.
        for (const char* line : {"Type=Application\n", "Exec=plam\n", "Icon=plam\n", "Categories=Office;Education;\n"})
            QVERIFY2(entry.contains(line), line);
        QFile icon(m_root + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/plam.svg"));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));
        // Nothing else: no database, settings file or demo password of the build tree.
        QStringList files;
        // QDir::Files yields files only, not folders, so an empty folder in the package passes
        // unnoticed.
        QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_root.size() + 1);
        // Sorting makes the comparison independent of iteration order; the expected list is
        // written already sorted.
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("usr/bin/plam"), QStringLiteral("usr/bin/plam-db"),
                                     QStringLiteral("usr/lib/plam/plam-reports.so"),
                                     QStringLiteral("usr/share/applications/plam.desktop"),
                                     QStringLiteral("usr/share/icons/hicolor/scalable/apps/plam.svg")}));
    }

    // The extracted plam-db creates a database and its settings file in a folder laid out as the
    // user's configuration folder (<config>/plam/Data/ZEL) and answers a statement on it.
    void extractedPlamDbWorks()
    {
        const QString plamDb = m_root + QStringLiteral("/usr/bin/plam-db");
        const QString site = m_dir.filePath(QStringLiteral("config/plam"));
        // Runs the extracted binary, not the one in the build tree, so a missing runtime library
        // or plugin in the package shows here.
        const Run init = run(plamDb, {QStringLiteral("init"), site, QStringLiteral("--demo"), QStringLiteral("--scale"),
                                      QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("demo-pass1")});
        QVERIFY2(init.status == 0, qPrintable(init.err));
        QVERIFY(QFileInfo::exists(site + QStringLiteral("/Data/ZEL")));
        const Run count =
            run(plamDb, {QStringLiteral("sql"), site, QStringLiteral("SELECT COUNT(*) > 0 AS n FROM Kafedra")});
        QVERIFY2(count.status == 0, qPrintable(count.err));
        // The result is one header line "n" and one value; COUNT(*) > 0 gives 1 when the demo data
        // has any department. Lines end in CRLF.
        QCOMPARE(count.out, QStringLiteral("n\r\n1\r\n"));
    }

    void extractedPlamStartsOffscreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run version = run(m_root + QStringLiteral("/usr/bin/plam"), {QStringLiteral("--version")}, environment);
        QVERIFY2(version.status == 0, qPrintable(version.err));
        QCOMPARE(version.out, QStringLiteral("PLAM " PLAM_VERSION "\n"));
    }
};

// A guiless main is enough here, since plam runs in its own process.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
