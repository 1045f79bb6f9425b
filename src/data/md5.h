#pragma once

#include <QByteArray>
#include <QString>

// The system's ANSI code page: Windows-1251 unless the environment variable PLAM_CODEPAGE
// names another encoding.
QString ansiCodePageName();
// The text in the ANSI code page; characters it cannot hold become '?', as on Windows.
QByteArray toAnsi(const QString& text);
// Text from bytes in the ANSI code page.
QString fromAnsi(const QByteArray& bytes);

// MD5 (RFC 1321) of the text in the ANSI code page, taking exactly as many bytes as the text
// has characters: 32 upper-case hexadecimal digits.
QString Md5Hex(const QString& text);

// The text with every UTF-16 code unit raised by one (how the settings file and the sign-in
// answer store their secrets).
QString ShiftCharsUp(const QString& text);
// The inverse: every code unit lowered by one.
QString ShiftCharsDown(const QString& text);
