#pragma once

// Reading back a workbook the program wrote: its parts (a zip archive, read with unzip) and the
// cells of its first sheet.

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace XlsxReader {

// A part of the workbook, e.g. "xl/worksheets/sheet1.xml".
inline QString part(const QString& workbook, const QString& name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, name});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cells of the first sheet: reference -> value (shared strings resolved, numbers as written).
inline QMap<QString, QString> cellsOf(const QString& workbook)
{
    QStringList strings;
    const QRegularExpression stringItem(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    for (auto it = stringItem.globalMatch(part(workbook, QStringLiteral("xl/sharedStrings.xml"))); it.hasNext();)
        strings << it.next().captured(1);
    QMap<QString, QString> cells;
    const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<v>([^<]*)</v>)?</c>"));
    for (auto it = cell.globalMatch(part(workbook, QStringLiteral("xl/worksheets/sheet1.xml"))); it.hasNext();) {
        const auto m = it.next();
        const QString value = m.captured(3);
        cells.insert(m.captured(1),
                     m.captured(2).contains(QLatin1String("t=\"s\"")) ? strings.value(value.toInt()) : value);
    }
    return cells;
}

} // namespace XlsxReader
