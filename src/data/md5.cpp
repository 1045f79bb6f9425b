/*
 * Converts text to and from a single-byte code page chosen at run time, hashes the converted bytes
 * with MD5, and shifts every UTF-16 code unit by one. The code page name is read again on each
 * conversion, and a name the codecs do not know raises DatabaseError.
 */
#include "data/md5.h"

#include "data/database_error.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>

QString ansiCodePageName()
{
    const QByteArray name = qgetenv("PLAM_CODEPAGE");
    return name.isEmpty() ? QStringLiteral("windows-1251") : QString::fromLatin1(name);
}

QByteArray toAnsi(const QString& text)
{
    QStringEncoder encoder(ansiCodePageName().toLatin1().constData());
    if (!encoder.isValid())
        throw DatabaseError(QStringLiteral("The code page %1 is not available.").arg(ansiCodePageName()));
    // Encode character by character so that one the code page lacks becomes '?' in its place.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is encoded together with the unit after it, so a character outside the
        // Basic Multilingual Plane that the code page lacks becomes one '?'.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray encoded = encoder.encode(QStringView(text).mid(i, length));
        if (encoder.hasError() || encoded.isEmpty()) {
            bytes += '?';
            // Clears the failed state so the next character is encoded afresh.
            encoder.resetState();
        } else {
            bytes += encoded;
        }
        // Skips the low surrogate already taken by a two-unit step.
        i += length - 1;
    }
    return bytes;
}

QString fromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder(ansiCodePageName().toLatin1().constData());
    if (!decoder.isValid())
        throw DatabaseError(QStringLiteral("The code page %1 is not available.").arg(ansiCodePageName()));
    return decoder.decode(bytes);
}

QString Md5Hex(const QString& text)
{
    QByteArray bytes = toAnsi(text);
    // Pads with zero bytes, or cuts, to the count of UTF-16 code units: a surrogate pair turned
    // into one '?' leaves one trailing '\0'.
    bytes.resize(text.size(), '\0');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QString ShiftCharsUp(const QString& text)
{
    QString shifted = text;
    for (QChar& c : shifted)
        c = QChar(char16_t(c.unicode() + 1));
    return shifted;
}

QString ShiftCharsDown(const QString& text)
{
    QString shifted = text;
    for (QChar& c : shifted)
        c = QChar(char16_t(c.unicode() - 1));
    return shifted;
}
