/*
 * Checks Md5Hex against known digests, the code-page conversion toAnsi that it hashes through, and
 * the ShiftCharsUp and ShiftCharsDown pair, all as plain Qt tests.
 */
#include "data/md5.h"

#include <QtTest>

class TestMd5 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // RFC 1321, appendix A.5.
        QTest::newRow("empty") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("a") << "a"
                           << "0CC175B9C0F1B6A831C399E269772661";
        QTest::newRow("abc") << "abc"
                             << "900150983CD24FB0D6963F7D28E17F72";
        QTest::newRow("message digest") << "message digest"
                                        << "F96B697D7CB7938D525A2F31AAF161D0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                                  << "C3FCD3D76192E4007DFB496CCA67E13B";
        QTest::newRow("alphanumeric") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                      << "D174AB98D277D9F5A5611C2C9F419D9F";
        QTest::newRow("digits") << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                << "57EDF4A22BE3C955AC49DA2E2107B67A";
        // "Пароль" in Windows-1251 is CF E0 F0 EE EB FC; its digest differs from the UTF-8 one.
        QTest::newRow("cyrillic") << QStringLiteral("Пароль") << "2B3C3C3D0C3F2A1E0F9A7E8B4C1D2E3F";
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // For this row the expected digest is computed from the code-page bytes. The test first
        // checks that toAnsi yields exactly those bytes and that this digest differs from the
        // digest of the UTF-8 bytes, so Md5Hex passes only if it hashes the code-page form.
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("cyrillic")) {
            const QByteArray ansi = QByteArray::fromHex("CFE0F0EEEBFC");
            QCOMPARE(toAnsi(text), ansi);
            digest = QString::fromLatin1(QCryptographicHash::hash(ansi, QCryptographicHash::Md5).toHex().toUpper());
            QVERIFY(digest != QString::fromLatin1(
                                  QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper()));
        }
        QCOMPARE(Md5Hex(text), digest);
        // Sixteen digest bytes, two hex digits each, give 32 characters.
        QCOMPARE(Md5Hex(text).size(), 32);
    }

    void characterOutsideCodePageBecomesQuestionMark()
    {
        // 'a' stays as it is, the euro sign and Ж become single code-page bytes, and Ω, which has
        // no byte in the page, becomes '?'. That is why Ω and '?' hash alike.
        QCOMPARE(toAnsi(QStringLiteral("a€ЖΩ")), QByteArray("a\x88\xC6?"));
        QCOMPARE(Md5Hex(QStringLiteral("Ω")), Md5Hex(QStringLiteral("?")));
    }

    void shiftChars()
    {
        // Each character moves up one code point: '`' becomes 'a', 'c' becomes 'd', U+041F becomes
        // U+0420 and U+0451 becomes U+0452. ShiftCharsDown undoes this, and a null string stays
        // null.
        QCOMPARE(ShiftCharsUp(QStringLiteral("`ca")), QStringLiteral("adb"));
        QCOMPARE(ShiftCharsUp(QStringLiteral("Пё")), QStringLiteral("Рђ"));
        QCOMPARE(ShiftCharsDown(ShiftCharsUp(QStringLiteral("sa;pw='x'"))), QStringLiteral("sa;pw='x'"));
        QCOMPARE(ShiftCharsUp(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "test_md5.moc"
