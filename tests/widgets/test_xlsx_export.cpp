// The Excel workbook writer: cells by type, header, footer, frozen titles, widths, a grid over a
// dataset read from its stored values as data() gives them, and a failed write that leaves
// nothing behind.

#include "data/query.h"
#include "fixture_schema.h"
#include "test_database.h"
#include "widgets/query_model.h"
#include "widgets/xlsx_export.h"
#include "xlsx_reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIdentityProxyModel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using XlsxReader::cellsOf;
using XlsxReader::part;

// Qt Test runs each private slot as a test case; a slot whose name ends in _data supplies the rows
// for the slot with the same name minus that suffix.
class TestXlsxExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With two title lines the sheet has the titles in rows 1 and 2, an empty row 3, the header in
    // row 4, model rows 0 and 1 in rows 5 and 6, and the footer in row 7. Sheet columns follow
    // model columns, so B is the hours column.
    void cellsByType()
    {
        QStandardItemModel model(2, 5);
        model.setHorizontalHeaderLabels({QStringLiteral("Преподаватель"), QStringLiteral("Часы"),
                                         QStringLiteral("Дата"), QStringLiteral("Ведомость"), QStringLiteral("Код")});
        model.setData(model.index(0, 0), QStringLiteral("Иванов И.И."));
        model.setData(model.index(0, 1), 72.5);
        model.setData(model.index(0, 2), QDate(2024, 9, 1));
        // A checkable item with no display value is exported by its check state: "Да" when checked
        // and "Нет" when unchecked (D5 and D6 below).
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
        // Font and background are set on B6 only. The background 255, 200, 200 appears in
        // styles.xml as FFFFC8C8, which is alpha 0xFF followed by 0xFF, 0xC8 and 0xC8.
        model.setData(model.index(1, 1), bold, Qt::FontRole);
        model.setData(model.index(1, 1), QColor(255, 200, 200), Qt::BackgroundRole);

        QTemporaryDir dir;
        // The Cyrillic file name checks that a non-ASCII path is written and that it is the only
        // file left afterwards.
        const QString path = dir.filePath(QStringLiteral("нагрузка.xlsx"));
        XlsxTable table;
        // The name contains ':' and '/', and workbook.xml records both as '_' (checked below).
        table.sheetName = QStringLiteral("Нагрузка: 2024/2025");
        table.titleLines = {QStringLiteral("Сводка кафедры"), QStringLiteral("2024-2025")};
        table.model = &model;
        // Footer values fill the row after the data, starting at column A: the text goes in A7 and
        // 90.5 in B7.
        table.footer = {QStringLiteral("Итого"), 90.5};
        QString error;
        QVERIFY2(writeXlsx(path, table, &error), qPrintable(error));

        // cellsOf maps a cell reference such as "B5" to that cell's text as read back from the
        // file. A cell that was never written has no key.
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
        // Model row 1 sets no date, so C6 is not written at all, rather than written empty.
        QVERIFY(!cells.contains(QStringLiteral("C6")));

        // part returns one entry of the .xlsx archive as text.
        const QString sheet = part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // Numbers are written as numbers (no type attribute), text as shared strings.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B5\" s=\"\\d+\"><v>72.5</v>"))));
        // Titles down to the header stay in view.
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"4\" topLeftCell=\"A5\"")));
        // The first column fits its longest text ("Преподаватель", 13 characters, and a margin).
        QVERIFY(sheet.contains(QLatin1String("<col min=\"1\" max=\"1\" width=\"15.7")));
        // The sheet name as stored, with ':' and '/' turned into '_'.
        const QString workbook = part(path, QStringLiteral("xl/workbook.xml"));
        QVERIFY(workbook.contains(QStringLiteral("name=\"Нагрузка_ 2024_2025\"")));
        const QString styles = part(path, QStringLiteral("xl/styles.xml"));
        // FFFFC8C8 is the pink background as ARGB hex. dd.mm.yyyy is the date number format.
        QVERIFY(styles.contains(QLatin1String("FFFFC8C8")));
        QVERIFY(styles.contains(QLatin1String("dd.mm.yyyy")));
        // Nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("нагрузка.xlsx")});
    }

    // A grid over a dataset is read from the dataset's stored values; behind another model (here
    // a proxy) the same grid goes through data(). Both give the same workbook, byte for byte:
    // every kind of value, nulls, texts fetched, decoded, edited, calculated, malformed or with a
    // byte order mark, dates before 1900 and 1970, moments at midnight and with milliseconds.
    void datasetGridAsDataGivesIt()
    {
        // An engine-only database that also has the fixture tables, which supply the t_fio rows
        // used by the teacher lookup.
        TestDatabase db(TestDatabase::Schema::EngineOnly);
        db.exec(FixtureSchema::tables());
        // The rows cover the cases listed in the comment above. Row 3 is all NULL. Row 4 has an
        // empty name and an id_teacher with no name. Row 5 has characters outside the BMP. Row 6
        // starts with U+FEFF. Row 7 holds malformed text. The grants let the Query read the table
        // and post the edit below.
        db.exec(QStringLiteral(
            "CREATE TABLE cells (id INTEGER PRIMARY KEY, id_teacher INT, n FLOAT, flag BIT, num INT, day DATE, "
            "moment DATETIME, name NVARCHAR(50));"
            "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'cells', 'SELECT'), "
            "('public', 'cells', 'UPDATE');"
            "INSERT INTO cells VALUES "
            "(1, 10, 72.5, 1, 7, '2024-09-01', '2024-09-01 13:45:30.250', 'Иванов И.И.'),"
            "(2, 11, -0.004, 0, -12, '1960-02-29', '2024-09-01 00:00:00', 'строка' || char(10) || 'вторая строка'),"
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(4, 99, 123456789.5, 1, 0, '1899-12-31', '1969-12-31 23:59:59.999', ''),"
            "(5, 12, 1e15, 0, 3, '2100-02-28', '1900-03-01 06:00:00', 'улыбки 😀😀😀😀😀'),"
            "(6, 10, 0.5, 1, 1, '2000-02-29', '1970-01-01 00:00:00', char(65279) || 'метка'),"
            "(7, 10, 2, 0, 2, '2024-12-31', '2024-12-31 23:59:59', CAST(X'41D0' AS TEXT)),"
            "(8, 10, 3, 1, 5, '2025-01-01', '2025-01-01 00:00:00.001', 'Петров П.П.');"));
        const auto connection = db.connect();
        // This is the source for the tfio lookup: each row's id_teacher is matched against this
        // query's id_teacher, and the matching t_fio is shown. J2 below reads the name found for
        // teacher 10.
        Query teachers(connection.get(), QStringLiteral("ADOQ_t_fio"));
        teachers.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        teachers.open();
        Query rows(connection.get(), QStringLiteral("ADOQ_cells"));
        // flag is declared Boolean, so it exports as Да/Нет even in a column without a check box
        // (G2).
        rows.addField(QStringLiteral("flag"), FieldType::Boolean);
        rows.addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"), &teachers,
                            QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        // caption is "№ " followed by the text of num, so row id 1 gives "№ 7" (B2).
        rows.addCalculatedField(QStringLiteral("caption"), FieldType::WideString, 20);
        // Fetched moments have whole seconds; a calculated one carries milliseconds.
        rows.addCalculatedField(QStringLiteral("stamp"), FieldType::DateTime);
        // Runs for each row. stamp is set only when moment is not NULL, so it stays NULL
        // otherwise.
        rows.setCalcFields([](Query& q) {
            q.fieldByName(QStringLiteral("caption"))
                .setAsString(QStringLiteral("№ ") + q.fieldByName(QStringLiteral("num")).asString());
            const Field moment = q.fieldByName(QStringLiteral("moment"));
            if (!moment.isNull())
                q.fieldByName(QStringLiteral("stamp")).setAsDateTime(moment.asDateTime().addMSecs(250));
        });
        rows.setSql(QStringLiteral("SELECT id, id_teacher, n, flag, num, day, moment, name FROM cells ORDER BY id"));
        rows.open();
        // Row 1's name decoded (as a grid that showed it), row 8's changed by an edit.
        QCOMPARE(rows.value(0, rows.fieldIndex(QStringLiteral("name"))).toString(), QStringLiteral("Иванов И.И."));
        // Row index 7 is the row with id 8, which lands in sheet row 9 (C9).
        rows.setCurrentRow(7);
        rows.edit();
        rows.fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("Сидорова А.Б."));
        // The posted edit must reach the export: C9 has to read the new name, not the stored one.
        rows.post();

        QueryModel model;
        model.setQuery(&rows);
        // flag appears twice: at index 3 with a check box and at index 4 without one. num at index
        // 5 also gets a check box, so -12 exports as "Да" and 0 as "Нет".
        const QStringList fields{QStringLiteral("id"),      QStringLiteral("tfio"),   QStringLiteral("n"),
                                 QStringLiteral("flag"),    QStringLiteral("flag"),   QStringLiteral("num"),
                                 QStringLiteral("day"),     QStringLiteral("moment"), QStringLiteral("name"),
                                 QStringLiteral("caption"), QStringLiteral("stamp")};
        for (int c = 0; c < fields.size(); ++c)
            model.addColumn(fields[c], fields[c]).setCheckBox(c == 3 || c == 5);
        // The button column becomes model column 11. It holds no value, so its sheet column (A)
        // stays empty.
        model.addButtonColumn(QStringLiteral("Удалить"));
        QIdentityProxyModel proxy;
        proxy.setSourceModel(&model);

        QTemporaryDir dir;
        // For each setting of uniformColumns, the model and the proxy must give the same bytes.
        // The second round overwrites the same two files, so the grid0.xlsx read below was written
        // with uniformColumns false.
        for (const bool uniform : {true, false}) {
            QStringList parts[2];
            for (int pass = 0; pass < 2; ++pass) {
                const QString path = dir.filePath(QStringLiteral("grid%1.xlsx").arg(pass));
                XlsxTable table;
                // Pass 0 hands over the QueryModel itself. Pass 1 hands over the identity proxy,
                // so the values come through data() with valueRole.
                table.model = pass == 0 ? static_cast<const QAbstractItemModel*>(&model) : &proxy;
                table.valueRole = QueryModel::ValueRole;
                table.displayFallback = false;
                table.uniformColumns = uniform;
                table.columns = {11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10};
                QString error;
                QVERIFY2(writeXlsx(path, table, &error), qPrintable(error));
                for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"})
                    parts[pass] << XlsxReader::part(path, QString::fromLatin1(name));
            }
            // Compares the text of sheet1, sharedStrings and styles between the two passes.
            QCOMPARE(parts[0], parts[1]);
        }

        // And what they both hold: columns in reverse, the button column empty, the moments last.
        const QMap<QString, QString> cells = XlsxReader::cellsOf(dir.filePath(QStringLiteral("grid0.xlsx")));
        // There are no title lines, so the header is row 1 and sheet row r holds the record with
        // id r - 1.
        QCOMPARE(cells.value(QStringLiteral("B2")), QStringLiteral("№ 7"));
        QCOMPARE(cells.value(QStringLiteral("C2")), QStringLiteral("Иванов И.И."));
        QCOMPARE(cells.value(QStringLiteral("C7")), QStringLiteral("метка")); // the byte order mark dropped
        QCOMPARE(cells.value(QStringLiteral("C8")), QStringLiteral("A\uFFFD"));
        QCOMPARE(cells.value(QStringLiteral("C9")), QStringLiteral("Сидорова А.Б."));
        // The fetched moment has whole seconds: 13:45:30 is 49530 s, and 49530 / 86400 =
        // 0.57326388889. The 0.250 s stored in the table is gone.
        QCOMPARE(cells.value(QStringLiteral("D2")), QStringLiteral("45536.57326388889"));
        // Row id 2's moment is exactly midnight, so only the whole-day serial remains.
        QCOMPARE(cells.value(QStringLiteral("D3")), QStringLiteral("45536"));
        // stamp adds 250 ms to the fetched 13:45:30, giving 49530.25 / 86400 = 0.5732667824.
        QCOMPARE(cells.value(QStringLiteral("L2")), QStringLiteral("45536.5732667824"));
        QCOMPARE(cells.value(QStringLiteral("L5")), QStringLiteral("25568.99999131944")); // 31.12.1969 23:59:59.250
        QCOMPARE(cells.value(QStringLiteral("E2")), QStringLiteral("45536"));
        QCOMPARE(cells.value(QStringLiteral("E3")), QStringLiteral("21975")); // 29.02.1960
        QCOMPARE(cells.value(QStringLiteral("F2")), QStringLiteral("Да"));
        QCOMPARE(cells.value(QStringLiteral("F3")), QStringLiteral("Да")); // -12 ticked
        QCOMPARE(cells.value(QStringLiteral("F5")), QStringLiteral("Нет"));
        QCOMPARE(cells.value(QStringLiteral("G2")), QStringLiteral("Да"));
        QCOMPARE(cells.value(QStringLiteral("H4")), QStringLiteral("Нет")); // a null flag in a check box
        QCOMPARE(cells.value(QStringLiteral("I2")), QStringLiteral("72.5"));
        QCOMPARE(cells.value(QStringLiteral("J2")), QStringLiteral("Иванов И.И."));
        QCOMPARE(cells.value(QStringLiteral("K2")), QStringLiteral("1"));
        // Each of these cells must be absent: A2 is the button column; C4, D4, E4, G4, I4 and J4
        // are the NULLs of row id 3; C5 is the empty name; J5 is teacher 99, who has no name.
        for (const char* empty : {"A2", "C4", "C5", "D4", "E4", "G4", "I4", "J4", "J5"})
            QVERIFY2(!cells.contains(QString::fromLatin1(empty)), empty);
        const QString sheet =
            XlsxReader::part(dir.filePath(QStringLiteral("grid0.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml"));
        // The name column fits "улыбки 😀😀😀😀😀" (17 units of UTF-16 and a margin); the numbers fit
        // "1000000000000000".
        QVERIFY(sheet.contains(QLatin1String("<col min=\"3\" max=\"3\" width=\"19.7")));
        // 18.7 fits "1000000000000000", the 16 characters of 1e15. Together with 15.7 for the
        // 13-character header and 19.7 for the 17-unit name, each width starts at the text's
        // length plus 2.7.
        QVERIFY(sheet.contains(QLatin1String("<col min=\"9\" max=\"9\" width=\"18.7")));
    }

    // Two rows: a path inside a folder that does not exist, and a path that names an existing
    // folder.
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
        // The folder is created for every row. The second row targets it, and the listing below
        // counts files only, so the folder itself never appears there.
        QDir(dir.path()).mkdir(QStringLiteral("папка"));
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 1.0);
        XlsxTable table;
        table.model = &model;
        QString error;
        // The write must fail, return false and fill in the error.
        QVERIFY(!writeXlsx(dir.filePath(target), table, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось сохранить книгу Excel «")), qPrintable(error));
        // No temporary or partial file may remain in the folder.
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
        // 1000 rows, enough to reach several progress calls.
        QStandardItemModel model(1000, 2);
        XlsxTable table;
        table.model = &model;
        QList<int> seen;
        // The writer calls progress with the number of rows written and the total, and a false
        // return stops it. As seen, the calls come at 0, 256 and 512: the callback returns true at
        // 0 and 256, and false at 512 because 512 is not below 512.
        table.progress = [&seen](int written, int rows) {
            seen << written;
            return rows == 1000 && written < 512;
        };
        // The error is preset to non-empty text, so the empty result below shows that a stop
        // clears the error rather than leaving it as it was.
        QString error = QStringLiteral("unchanged");
        QVERIFY(!writeXlsx(path, table, &error));
        QCOMPARE(error, QString());
        QCOMPARE(seen, (QList<int>{0, 256, 512}));
        // Only the old file is there, with no temporary copy beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("отчет.xlsx")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The old content survives, so the stopped write never touched the target.
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

// Generates main(), which runs every test slot of TestXlsxExport.
QTEST_MAIN(TestXlsxExport)
#include "test_xlsx_export.moc"
