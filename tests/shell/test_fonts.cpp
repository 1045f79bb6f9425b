#include "shell/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QtTest>

#include <algorithm>

namespace {

// Whether the font database lists the family (by any foundry: "Family [Foundry]").
bool installed(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [&](const QString& name) {
        return name.section(QLatin1String(" ["), 0, 0).compare(family, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// The program's fonts, as the program sets them up: Type 1 files left out before the application
// object exists (main below), the designed families' substitutes installed.
class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }

    // The family named is the face Qt itself draws the designed font with, and the font keeps to
    // that face only when it has both Latin and Cyrillic letters.
    void installedFaceIsTheOneQtChooses_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::newRow("Palatino Linotype, bold") << QStringLiteral("Palatino Linotype") << int(QFont::Bold) << false;
        QTest::newRow("Palatino Linotype, bold italic")
            << QStringLiteral("Palatino Linotype") << int(QFont::Bold) << true;
        QTest::newRow("Arial, bold") << QStringLiteral("Arial") << int(QFont::Bold) << false;
        QTest::newRow("Courier New") << QStringLiteral("Courier New") << int(QFont::Normal) << false;
        QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << int(QFont::Normal) << false;
        QTest::newRow("installed as named") << QStringLiteral("DejaVu Sans") << int(QFont::Normal) << false;
        QTest::newRow("neither installed nor substituted")
            << QStringLiteral("No Such Face 7") << int(QFont::Normal) << false;
    }
    void installedFaceIsTheOneQtChooses()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        const QFont designed(family, 10, weight, italic);
        const QFont own = ownFaceWhereItCovers(designed);

        QCOMPARE(QFontInfo(own).family(), QFontInfo(designed).family());
        QCOMPARE(QFontInfo(own).bold(), QFontInfo(designed).bold());
        QCOMPARE(QFontInfo(own).italic(), QFontInfo(designed).italic());
        QCOMPARE(own.pointSize(), 10);

        const bool known = installed(own.family());
        if (family == QLatin1String("No Such Face 7")) {
            // Nothing to name instead: Qt's own fallback decides, with other faces merged in.
            QCOMPARE(own.family(), family);
            QVERIFY(!(own.styleStrategy() & QFont::NoFontMerging));
            return;
        }
        QVERIFY2(known, qPrintable(own.family()));
        const QList<QFontDatabase::WritingSystem> scripts = QFontDatabase::writingSystems(own.family());
        const bool covers = scripts.contains(QFontDatabase::Latin) && scripts.contains(QFontDatabase::Cyrillic);
        QCOMPARE(bool(own.styleStrategy() & QFont::NoFontMerging), covers);
    }

    // A face installed both as Type 1 and as OpenType is drawn from its OpenType file (the URW
    // Palatino substitute is both on Debian); fonts of other formats all stay.
    void type1FilesLeftOut()
    {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        if (!installed(QStringLiteral("P052")))
            QSKIP("The URW fonts are not installed");
        QFont face(QStringLiteral("P052"), 10, QFont::Bold);
        face.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont raw = QRawFont::fromFont(face);
        QVERIFY(raw.isValid());
        // An OpenType file has tables; a Type 1 file has none.
        QVERIFY(!raw.fontTable("CFF ").isEmpty() || !raw.fontTable("glyf").isEmpty());
    }
};

int main(int argc, char** argv)
{
    leaveOutType1Fonts();
    QApplication application(argc, argv);
    TestFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fonts.moc"
