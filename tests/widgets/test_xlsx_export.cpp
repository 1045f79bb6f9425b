// The Excel workbook writer: cells by type, header, footer, frozen titles, widths, and a failed
// write that leaves nothing behind.

#include "widgets/xlsx_export.h"
#include "xlsx_reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using XlsxReader::cellsOf;
using XlsxReader::part;

class TestXlsxExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsByType()
    {
        QStandardItemModel model(2, 5);
        model.setHorizontalHeaderLabels({QStringLiteral("Преподаватель"), QStringLiteral("Часы"),
                                         QStringLiteral("Дата"), QStringLiteral("Ведомость"), QStringLiteral("Код")});
        model.setData(model.index(0, 0), QStringLiteral("Иванов И.И."));
        model.setData(model.index(0, 1), 72.5);
        model.setData(model.index(0, 2), QDate(2024, 9, 1));
        auto* check = new QStandardItem;
        check->setCheckable(true);
        check->setCheckState(Qt::Checked);
        model.setItem(0, 3, check);
        model.setData(model.index(0, 4), QStringLiteral("007")); // text stays text
        model.setData(model.index(1, 0), QStringLiteral("Петрова А.С."));
        model.setData(model.index(1, 1), 18);
        auto* unchecked = new QStandardItem;
        unchecked->setCheckable(true);
        unchecked->setCheckState(Qt::Unchecked);
        model.setItem(1, 3, unchecked);
        QFont bold;
        bold.setBold(true);
        model.setData(model.index(1, 1), bold, Qt::FontRole);
        model.setData(model.index(1, 1), QColor(255, 200, 200), Qt::BackgroundRole);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("нагрузка.xlsx"));
        XlsxTable table;
        table.sheetName = QStringLiteral("Нагрузка: 2024/2025");
        table.titleLines = {QStringLiteral("Сводка кафедры"), QStringLiteral("2024-2025")};
        table.model = &model;
        table.footer = {QStringLiteral("Итого"), 90.5};
        QString error;
        QVERIFY2(writeXlsx(path, table, &error), qPrintable(error));

        const QMap<QString, QString> cells = cellsOf(path);
        QCOMPARE(cells.value(QStringLiteral("A1")), QStringLiteral("Сводка кафедры"));
        QCOMPARE(cells.value(QStringLiteral("A2")), QStringLiteral("2024-2025"));
        // Row 3 is blank, the header is row 4.
        QCOMPARE(cells.value(QStringLiteral("A4")), QStringLiteral("Преподаватель"));
        QCOMPARE(cells.value(QStringLiteral("E4")), QStringLiteral("Код"));
        QCOMPARE(cells.value(QStringLiteral("A5")), QStringLiteral("Иванов И.И."));
        QCOMPARE(cells.value(QStringLiteral("B5")), QStringLiteral("72.5"));
        QCOMPARE(cells.value(QStringLiteral("C5")), QStringLiteral("45536")); // 01.09.2024 as an Excel date
        QCOMPARE(cells.value(QStringLiteral("D5")), QStringLiteral("Да"));
        QCOMPARE(cells.value(QStringLiteral("E5")), QStringLiteral("007"));
        QCOMPARE(cells.value(QStringLiteral("B6")), QStringLiteral("18"));
        QCOMPARE(cells.value(QStringLiteral("D6")), QStringLiteral("Нет"));
        QCOMPARE(cells.value(QStringLiteral("A7")), QStringLiteral("Итого"));
        QCOMPARE(cells.value(QStringLiteral("B7")), QStringLiteral("90.5"));
        QVERIFY(!cells.contains(QStringLiteral("C6")));

        const QString sheet = part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // Numbers are written as numbers (no type attribute), text as shared strings.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B5\" s=\"\\d+\"><v>72.5</v>"))));
        // Titles down to the header stay in view.
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"4\" topLeftCell=\"A5\"")));
        // The first column fits its longest text ("Преподаватель", 13 characters, and a margin).
        QVERIFY(sheet.contains(QLatin1String("<col min=\"1\" max=\"1\" width=\"15.7")));
        const QString workbook = part(path, QStringLiteral("xl/workbook.xml"));
        QVERIFY(workbook.contains(QStringLiteral("name=\"Нагрузка_ 2024_2025\"")));
        const QString styles = part(path, QStringLiteral("xl/styles.xml"));
        QVERIFY(styles.contains(QLatin1String("FFFFC8C8")));
        QVERIFY(styles.contains(QLatin1String("dd.mm.yyyy")));
        // Nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("нагрузка.xlsx")});
    }

    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << QStringLiteral("нет/отчет.xlsx");
        QTest::newRow("target is a folder") << QStringLiteral("папка");
    }
    void failedWriteLeavesNothing()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("папка"));
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 1.0);
        XlsxTable table;
        table.model = &model;
        QString error;
        QVERIFY(!writeXlsx(dir.filePath(target), table, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось сохранить книгу Excel «")), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Stopping the write (the progress dialog's Cancel) leaves nothing, not even an old file changed.
    void stoppedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("отчет.xlsx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QStandardItemModel model(1000, 2);
        XlsxTable table;
        table.model = &model;
        QList<int> seen;
        table.progress = [&seen](int written, int rows) {
            seen << written;
            return rows == 1000 && written < 512;
        };
        QString error = QStringLiteral("unchanged");
        QVERIFY(!writeXlsx(path, table, &error));
        QCOMPARE(error, QString());
        QCOMPARE(seen, (QList<int>{0, 256, 512}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("отчет.xlsx")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

QTEST_MAIN(TestXlsxExport)
#include "test_xlsx_export.moc"
