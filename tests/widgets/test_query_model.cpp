/*
 * Drives a QueryModel over a Query on a fresh test database, checking the Qt model signals it
 * emits as the dataset edits, inserts, removes, closes and reopens. It also checks the footer
 * totals, kept by differences rather than rescans, and how typed hour, integer and lookup text is
 * parsed or refused. init builds the teacher list first, then the row dataset with its lookup,
 * calculated total and after-insert hook, then the model columns, and opens the rows only after
 * the model is attached. cleanup tears them down in reverse. The footer figures below rest on the
 * two fixture rows: row 0 has 2 lectures, null labs and 3 online; row 1 has 4,5 lectures and 1
 * lab.
 */
#include "data/query.h"
#include "fixture_schema.h"
#include "test_database.h"
#include "widgets/message_recorder.h"
#include "widgets/query_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// The grid model over a dataset: structure signals, footers kept by differences, typed input.
class TestQueryModel : public QObject
{
    Q_OBJECT

    enum Column { Teacher, Lectures, Labs, Online, Total, Sheet };

    // Rebuilt by init for every test. cleanup resets them explicitly, model first, so declaration
    // order does not decide teardown.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_teachers;
    std::unique_ptr<Query> m_rows;
    std::unique_ptr<QueryModel> m_model;

    // Footer text as the grid shows it, with a decimal comma. It is empty for a column without a
    // footer and while the dataset is closed.
    QString footer(int column) const { return m_model->footerText(column); }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own database, so rows posted or deleted by one test never reach the
        // next.
        m_db = std::make_unique<TestDatabase>(TestDatabase::Schema::EngineOnly);
        m_db->exec(FixtureSchema::tables());
        m_connection = m_db->connect();
        m_teachers = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        m_teachers->setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        // The teacher list is open before the rows, so the tfio lookup can resolve names from the
        // first open of m_rows.
        m_teachers->open();

        m_rows = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_PLAM"));
        m_rows->addField(QStringLiteral("id_plam"), FieldType::AutoInc);
        m_rows->addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
        m_rows->addField(QStringLiteral("id_group"), FieldType::Integer);
        m_rows->addField(QStringLiteral("id_teacher"), FieldType::Integer);
        // tfio shows the t_fio of the m_teachers row whose id_teacher matches this row's
        // id_teacher.
        m_rows->addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"),
                               m_teachers.get(), QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        m_rows->addField(QStringLiteral("n_lk"), FieldType::Float);
        m_rows->addField(QStringLiteral("n_lb"), FieldType::Float);
        m_rows->addField(QStringLiteral("online"), FieldType::Float);
        m_rows->addField(QStringLiteral("Vedomost"), FieldType::Boolean);
        m_rows->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
        // The total is recomputed per row from the three hour fields, with a null field giving 0.
        // The model shows it read-only and repaints it beside an edited hour cell, so one edit
        // emits two dataChanged signals.
        m_rows->setCalcFields([](Query& q) {
            q.fieldByName(QStringLiteral("vsegoChasov"))
                .setAsFloat(q.fieldByName(QStringLiteral("n_lk")).asFloat() +
                            q.fieldByName(QStringLiteral("n_lb")).asFloat() +
                            q.fieldByName(QStringLiteral("online")).asFloat());
        });
        // New rows get the same id_educ_sh and id_group the SQL filters on, so a posted row is
        // still in the result after a reopen.
        m_rows->setAfterInsert([](Query& q) {
            q.fieldByName(QStringLiteral("id_educ_sh")).setAsInteger(7);
            q.fieldByName(QStringLiteral("id_group")).setAsInteger(100);
        });
        m_rows->setSql(QStringLiteral("Select * From plam Where id_educ_sh=7 AND id_group =100"));

        m_model = std::make_unique<QueryModel>();
        // Column order must match the Column enum, since tests address cells by it. Teacher counts
        // rows, the hour columns and the total sum, Sheet has no footer, and the button column
        // lands at index 6.
        m_model->addColumn(QStringLiteral("tfio"), QStringLiteral("ФИО")).setFooter(GridColumn::Footer::Count);
        m_model->addColumn(QStringLiteral("n_lk"), QStringLiteral("Лекционные")).setFooter(GridColumn::Footer::Sum);
        m_model->addColumn(QStringLiteral("n_lb"), QStringLiteral("Лабораторные")).setFooter(GridColumn::Footer::Sum);
        m_model->addColumn(QStringLiteral("online"), QStringLiteral("Онлайн")).setFooter(GridColumn::Footer::Sum);
        m_model->addColumn(QStringLiteral("vsegoChasov"), QStringLiteral(" Всего часов"))
            .setFooter(GridColumn::Footer::Sum);
        m_model->addColumn(QStringLiteral("Vedomost"), QStringLiteral(" Ведомость")).setCheckBox();
        m_model->addButtonColumn(QStringLiteral("Удалить запись"));
        // The model is attached before the first open, so it sees that open like any later one.
        m_model->setQuery(m_rows.get());
        m_rows->open();
    }
    void cleanup()
    {
        // Model first, because it watches both datasets; datasets next, before the connection and
        // the database they use.
        m_model.reset();
        m_rows.reset();
        m_teachers.reset();
        m_connection.reset();
        m_db.reset();
    }

    // Every change of the dataset, watched by the model tester.
    void modelTester()
    {
        // The recorder catches any error box, so the final empty check proves no edit in the
        // sequence was refused.
        MessageRecorder messages;
        // In QtTest mode, any inconsistency the tester finds in the model's answers or signals
        // fails the test at the call that caused it.
        QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

        QVERIFY(m_model->setData(m_model->index(1, Lectures), QStringLiteral("5")));
        QCOMPARE(changed.count(), 2); // the cell and the row total
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), m_model->index(1, Lectures));
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>(), m_model->index(1, Total));
        // post() ends the edit before insert(); insert adds the new row at the current row, which
        // is still row 1.
        m_rows->post();
        m_rows->insert();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1); // before the current row
        // The new row is row 1; Online takes a decimal comma, so 2,5 is stored as 2.5.
        QVERIFY(m_model->setData(m_model->index(1, Online), QStringLiteral("2,5")));
        m_rows->post();
        m_rows->setCurrentRow(0);
        // Removing row 0 of three leaves two rows, reported as a single rowsRemoved.
        m_rows->remove();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(m_model->rowCount(), 2);
        m_rows->close();
        QCOMPARE(m_model->rowCount(), 0);
        m_rows->open();
        // close and open each emitted one modelReset, the only resets since the spies started.
        QCOMPARE(resets.count(), 2);
        QCOMPARE(m_model->rowCount(), 2);
        QVERIFY(messages.boxes().isEmpty());
    }

    // Reopening keeps the fields' layout (and the model its map of them) only while the result
    // columns are the same; other columns in another order are mapped anew.
    void reopeningWithOtherColumns()
    {
        // user is the index the next column gets: 7, after six data columns and the button column.
        const int user = m_model->columnCount();
        m_model->addColumn(QStringLiteral("ZEL_user"), QStringLiteral("Пользователь")); // not declared
        // layoutGeneration is read before and after each reopen to tell whether the dataset
        // rebuilt its field layout.
        const quint64 layout = m_rows->layoutGeneration();
        m_rows->close();
        m_rows->setSql(QStringLiteral("Select * From plam Where id_educ_sh=7 AND id_group =100 AND id_plam > 1"));
        m_rows->open();
        QCOMPARE(m_rows->layoutGeneration(), layout);
        // Same columns, so the layout is kept. With id_plam > 1 the former row 1 is row 0, and
        // ZEL_user, which no declared field covers, reads as empty.
        QCOMPARE(m_model->index(0, Lectures).data().toString(), QStringLiteral("4,5"));
        QCOMPARE(m_model->index(0, user).data().toString(), QString());

        m_rows->close();
        // A different column list in another order makes the dataset rebuild its layout, so the
        // model must find every column again by field name. This includes the lookup and the
        // calculated total, which the SQL does not select.
        m_rows->setSql(
            QStringLiteral("SELECT ZEL_user, Vedomost, online, n_lb, n_lk, id_teacher, id_group, id_educ_sh, "
                           "id_plam FROM plam WHERE id_educ_sh=7 AND id_group =100 ORDER BY id_plam"));
        m_rows->open();
        QVERIFY(m_rows->layoutGeneration() != layout);
        QCOMPARE(m_model->index(0, Teacher).data().toString(), QStringLiteral("Иванов И.И."));
        QCOMPARE(m_model->index(0, user).data().toString(), QStringLiteral("admin"));
        QCOMPARE(m_model->index(1, Lectures).data().toString(), QStringLiteral("4,5"));
        QCOMPARE(m_model->index(0, Online).data().toString(), QStringLiteral("3"));
        QCOMPARE(m_model->index(0, Total).data().toString(), QStringLiteral("5"));
        QCOMPARE(m_model->index(0, Sheet).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The footers were rescanned over the new layout and still come to 2 + 4,5 = 6,5.
        QCOMPARE(footer(Lectures), QStringLiteral("6,5"));
        // Editing goes to the right field of the new layout.
        QVERIFY(m_model->setData(m_model->index(0, Labs), QStringLiteral("2")));
        QCOMPARE(m_rows->fieldByName(QStringLiteral("n_lb")).asFloat(), 2.0);
        // Row 0's labs were null and row 1's were 1, so setting 2 gives 2 + 1 = 3.
        QCOMPARE(footer(Labs), QStringLiteral("3"));
        m_rows->cancel();
    }

    void displayAndRoles()
    {
        QCOMPARE(m_model->index(0, Teacher).data().toString(), QStringLiteral("Иванов И.И."));
        QCOMPARE(m_model->index(1, Lectures).data().toString(), QStringLiteral("4,5"));
        QCOMPARE(m_model->index(0, Labs).data().toString(), QString()); // null
        QCOMPARE(m_model->index(0, Total).data().toString(), QStringLiteral("5"));
        QCOMPARE(m_model->index(0, Sheet).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m_model->index(1, Sheet).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Vertical headers are 1-based record numbers, so row 1 shows 2.
        QCOMPARE(m_model->headerData(1, Qt::Vertical).toInt(), 2); // record numbers
        QCOMPARE(m_model->headerData(Lectures, Qt::Horizontal).toString(), QStringLiteral("Лекционные"));

        QVERIFY(m_model->flags(m_model->index(0, Lectures)) & Qt::ItemIsEditable);
        QVERIFY(!(m_model->flags(m_model->index(0, Total)) & Qt::ItemIsEditable)); // calculated
        QVERIFY(m_model->flags(m_model->index(0, Sheet)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m_model->flags(m_model->index(0, 6)) & Qt::ItemIsEditable)); // button column
        // Read-only mode takes both editing and checking away from every cell. setData is refused
        // before it can put the dataset into Edit, as the Browse check shows.
        m_model->setReadOnly(true);
        QVERIFY(!(m_model->flags(m_model->index(0, Lectures)) & Qt::ItemIsEditable));
        QVERIFY(!(m_model->flags(m_model->index(0, Sheet)) & Qt::ItemIsUserCheckable));
        QVERIFY(!m_model->setData(m_model->index(0, Lectures), QStringLiteral("1")));
        QCOMPARE(m_rows->state(), Query::State::Browse);
    }

    // The footers follow every change without a rescan; null counts as 0.
    void footersFollowChanges()
    {
        MessageRecorder messages;
        // footerChanged carries the column index, so each changed sum can be matched by column.
        QSignalSpy footerChanges(m_model.get(), &QueryModel::footerChanged);
        QCOMPARE(footer(Teacher), QStringLiteral("2"));
        QCOMPARE(footer(Lectures), QStringLiteral("6,5"));
        QCOMPARE(footer(Labs), QStringLiteral("1"));
        QCOMPARE(footer(Online), QStringLiteral("3"));
        QCOMPARE(footer(Total), QStringLiteral("10,5"));
        QCOMPARE(footer(Sheet), QString()); // no footer

        // Typing in a cell (a comma as the separator).
        QVERIFY(m_model->setData(m_model->index(0, Lectures), QStringLiteral("3,5")));
        // Row 0's lectures go from 2 to 3,5: the sum rises by the difference 1,5 to 8, and the
        // total by the same, from 10,5 to 12.
        QCOMPARE(footer(Lectures), QStringLiteral("8"));
        QCOMPARE(footer(Total), QStringLiteral("12"));
        QVERIFY(footerChanges.contains(QVariantList{int(Lectures)}));
        QVERIFY(footerChanges.contains(QVariantList{int(Total)}));
        // Clearing a cell makes it null, which counts as 0.
        QVERIFY(m_model->setData(m_model->index(0, Online), QString()));
        // An empty text is stored as null, not 0, yet footers and the row total count it as 0:
        // Online 3 − 3 = 0, Total 12 − 3 = 9.
        QVERIFY(m_rows->value(0, m_rows->fieldIndex(QStringLiteral("online"))).isNull());
        QCOMPARE(footer(Online), QStringLiteral("0"));
        QCOMPARE(footer(Total), QStringLiteral("9"));
        // Cancelling the edit restores the values and the sums.
        m_rows->cancel();
        // cancel puts row 0 back to 2 lectures and 3 online, and the sums take the differences
        // back out.
        QCOMPARE(footer(Lectures), QStringLiteral("6,5"));
        QCOMPARE(footer(Online), QStringLiteral("3"));
        QCOMPARE(footer(Total), QStringLiteral("10,5"));

        // A new row counts at once; its values add as they are typed.
        m_rows->insert();
        // The Teacher count rises to 3 at once, while the new row's null hours add nothing, so the
        // lecture sum stays 6,5.
        QCOMPARE(footer(Teacher), QStringLiteral("3"));
        QCOMPARE(footer(Lectures), QStringLiteral("6,5"));
        // A full stop is accepted too: Labs 1 + 0,5 = 1,5 and Total 10,5 + 0,5 = 11.
        QVERIFY(m_model->setData(m_model->index(m_rows->currentRow(), Labs), QStringLiteral("0.5")));
        QCOMPARE(footer(Labs), QStringLiteral("1,5"));
        QCOMPARE(footer(Total), QStringLiteral("11"));
        m_rows->post();

        // Deleting a row takes its values away.
        m_rows->setCurrentRow(2);
        // The new row went in before row 0, so row 2 is the fixture row with 4,5 lectures, 1 lab
        // and a total of 5,5.
        QCOMPARE(m_rows->fieldByName(QStringLiteral("n_lk")).asFloat(), 4.5);
        m_rows->remove();
        // Removing it subtracts its values: 6,5 − 4,5 = 2 lectures, 1,5 − 1 = 0,5 labs, 11 − 5,5 =
        // 5,5 total.
        QCOMPARE(footer(Teacher), QStringLiteral("2"));
        QCOMPARE(footer(Lectures), QStringLiteral("2"));
        QCOMPARE(footer(Labs), QStringLiteral("0,5"));
        QCOMPARE(footer(Total), QStringLiteral("5,5"));

        // Closed: no footer values; reopened: the rescan agrees with the running sums.
        m_rows->close();
        QCOMPARE(footer(Lectures), QString());
        // Reopening rescans rows read back from the database, including the posted row the
        // after-insert hook kept in the filter. Equal footers show the running sums held no drift.
        m_rows->open();
        QCOMPARE(footer(Teacher), QStringLiteral("2"));
        QCOMPARE(footer(Lectures), QStringLiteral("2"));
        QCOMPARE(footer(Labs), QStringLiteral("0,5"));
        QCOMPARE(footer(Total), QStringLiteral("5,5"));
        QVERIFY(messages.boxes().isEmpty());
    }

    // Running sums are exact: decimal steps never leave a binary remainder in the footer.
    void footerSumsStayExact()
    {
        // Row 0 becomes 0,1 + 0,2 + 0 = 0,3 while row 1 keeps 5,5, so the total must read exactly
        // 5,8.
        QVERIFY(m_model->setData(m_model->index(0, Lectures), QStringLiteral("0,1")));
        QVERIFY(m_model->setData(m_model->index(0, Labs), QStringLiteral("0,2")));
        QVERIFY(m_model->setData(m_model->index(0, Online), QStringLiteral("0")));
        QCOMPARE(footer(Total), QStringLiteral("5,8")); // 0.3 + 5.5
        // A hundred edits cycling through 0,0 to 0,6 each add and subtract a difference. Any
        // rounding error in those steps would pile up and show in the final text comparison.
        for (int i = 0; i < 100; ++i)
            QVERIFY(m_model->setData(m_model->index(0, Lectures), QString::number(0.1 * (i % 7), 'f', 1)));
        QVERIFY(m_model->setData(m_model->index(0, Lectures), QStringLiteral("0.1")));
        // Row 0 ends at 0,1 and row 1 still has 4,5, giving 4,6.
        QCOMPARE(footer(Lectures), QStringLiteral("4,6"));
        QCOMPARE(footer(Total), QStringLiteral("5,8"));
    }

    // Only digits with at most one separator, comma or full stop, are accepted. Signs, blanks
    // anywhere, exponents and letters are refused, and an empty text is accepted as null.
    void refusedHourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("letters") << QStringLiteral("abc") << false << QVariant();
        QTest::newRow("two separators") << QStringLiteral("1,2,3") << false << QVariant();
        QTest::newRow("comma and stop") << QStringLiteral("1,2.3") << false << QVariant();
        QTest::newRow("minus") << QStringLiteral("-1") << false << QVariant();
        QTest::newRow("inner blank") << QStringLiteral("1 2") << false << QVariant();
        QTest::newRow("trailing blank") << QStringLiteral("12 ") << false << QVariant();
        QTest::newRow("plus") << QStringLiteral("+1") << false << QVariant();
        QTest::newRow("exponent") << QStringLiteral("1e3") << false << QVariant();
        QTest::newRow("comma") << QStringLiteral("12,5") << true << QVariant(12.5);
        QTest::newRow("full stop") << QStringLiteral("0.25") << true << QVariant(0.25);
        QTest::newRow("whole") << QStringLiteral("36") << true << QVariant(36.0);
        QTest::newRow("empty is null") << QString() << true << QVariant();
    }
    void refusedHourTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        MessageRecorder messages;
        // inputRefused carries the hint as its second argument. The valueChanged spy shows whether
        // anything was written to the dataset.
        QSignalSpy refused(m_model.get(), &QueryModel::inputRefused);
        QSignalSpy valueChanges(m_rows.get(), &Query::valueChanged);
        const int field = m_rows->fieldIndex(QStringLiteral("n_lk"));

        // Row 1's lectures start at 4,5, which the refused branch expects to find unchanged.
        QCOMPARE(m_model->setData(m_model->index(1, Lectures), text), accepted);
        QVERIFY(messages.boxes().isEmpty());
        if (!accepted) {
            // Refused at the cell with a hint; nothing reached the dataset, not even edit().
            QCOMPARE(refused.count(), 1);
            QVERIFY(refused.at(0).at(1).toString().contains(QStringLiteral("запятой")));
            QCOMPARE(m_rows->state(), Query::State::Browse);
            QCOMPARE(valueChanges.count(), 0);
            QCOMPARE(m_rows->value(1, field).toDouble(), 4.5);
            QCOMPARE(footer(Lectures), QStringLiteral("6,5"));
            return;
        }
        QCOMPARE(refused.count(), 0);
        // Accepted text puts the dataset into Edit; an empty text stores null rather than 0.
        QCOMPARE(m_rows->state(), Query::State::Edit);
        QCOMPARE(m_rows->value(1, field).isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(m_rows->value(1, field).toDouble(), stored.toDouble());
    }

    // Typed with a comma or a full stop, hours show with the decimal comma in the cell, its
    // editor and the footer.
    void hoursShowWithTheDecimalComma_data()
    {
        // footerShown is the typed value plus row 0's 2 lectures, for example 0,5 + 2 = 2,5 and 12
        // + 2 = 14.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("footerShown");
        QTest::newRow("comma") << "5,75"
                               << "5,75"
                               << "7,75";
        QTest::newRow("full stop") << "5.75"
                                   << "5,75"
                                   << "7,75";
        QTest::newRow("half") << "0.5"
                              << "0,5"
                              << "2,5";
        QTest::newRow("whole") << "12"
                               << "12"
                               << "14";
    }
    void hoursShowWithTheDecimalComma()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, footerShown);
        const QModelIndex cell = m_model->index(1, Lectures);
        QVERIFY(m_model->setData(cell, typed));
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(cell.data(Qt::EditRole).toString(), shown);
        QCOMPARE(footer(Lectures), footerShown);
        // The shown text typed back is the same value.
        QVariant value;
        // parseInput returns an empty string for accepted text and writes the parsed value through
        // the pointer.
        QCOMPARE(m_model->parseInput(Lectures, shown, &value), QString());
        QCOMPARE(value.toDouble(), m_rows->value(1, m_rows->fieldIndex(QStringLiteral("n_lk"))).toDouble());
    }

    void integerAndLookupInput()
    {
        MessageRecorder messages;
        // A second model over the same rows, with only the key and lookup columns; m_model stays
        // attached as well.
        QueryModel model;
        model.addColumn(QStringLiteral("id_teacher"), QStringLiteral("Код"));
        model.addColumn(QStringLiteral("tfio"), QStringLiteral("ФИО"));
        model.setQuery(m_rows.get());
        QSignalSpy refused(&model, &QueryModel::inputRefused);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // An integer field refuses a decimal or a letter at the cell, before any edit, so the
        // dataset stays in Browse.
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("1,5")));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
        QCOMPARE(refused.count(), 2);
        QCOMPARE(m_rows->state(), Query::State::Browse);

        // Choosing a name sets the key; both columns change.
        QCOMPARE(model.index(0, 1).data(QueryModel::LookupKeyRole).toInt(), 10);
        QVERIFY(model.setData(model.index(0, 1), 12, QueryModel::LookupKeyRole));
        QCOMPARE(m_rows->fieldByName(QStringLiteral("id_teacher")).asInteger(), 12);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Сидорова А.Б."));
        QCOMPARE(changed.count(), 2);
        // Plain text in a lookup cell is matched against the list's names and stores the matching
        // key, 11 here.
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Петров П.П.")));
        QCOMPARE(m_rows->fieldByName(QStringLiteral("id_teacher")).asInteger(), 11);

        // The dataset's own refusal (a name not in the list) goes to the error box.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("Нет такого")));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.boxes().at(0).caption, QStringLiteral("PLAM"));
        QCOMPARE(messages.boxes().at(0).icon, Messages::Icon::Error);
        QVERIFY(messages.boxes().at(0).text.contains(QStringLiteral("Нет такого")));
        QCOMPARE(m_rows->fieldByName(QStringLiteral("id_teacher")).asInteger(), 11);
    }

    void checkBoxAndLookupFollowTheirList()
    {
        MessageRecorder messages;
        // CheckStateRole writes the boolean field and opens an edit like any other cell.
        QVERIFY(m_model->setData(m_model->index(1, Sheet), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(m_rows->fieldByName(QStringLiteral("Vedomost")).asBoolean(), true);
        QCOMPARE(m_rows->state(), Query::State::Edit);
        m_rows->post();

        // The names reload with their list: the column repaints.
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // Closing the teacher list blanks the names, and reopening restores them. Each step emits
        // one dataChanged over the whole Teacher column, rows 0 to 1, as the second signal shows.
        m_teachers->close();
        QCOMPARE(m_model->index(0, Teacher).data().toString(), QString());
        m_teachers->open();
        QCOMPARE(m_model->index(0, Teacher).data().toString(), QStringLiteral("Иванов И.И."));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>(), m_model->index(0, Teacher));
        QCOMPARE(changed.at(1).at(1).value<QModelIndex>(), m_model->index(1, Teacher));
    }

    void cellBackgroundHook()
    {
        // A column background applies to every cell of Online, while the hook gives row 1 a colour
        // and returns nullopt for other rows.
        m_model->column(Online)->setBackground(QColor(0xdd, 0xee, 0xff));
        m_model->setCellBackground([](int row, int) -> std::optional<QColor> {
            if (row == 1)
                return QColor(237, 243, 236);
            return std::nullopt;
        });
        QCOMPARE(m_model->index(1, Lectures).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(237, 243, 236));
        // Row 0 of Lectures gets neither colour, so BackgroundRole is an empty QVariant and the
        // view keeps its default.
        QCOMPARE(m_model->index(0, Lectures).data(Qt::BackgroundRole), QVariant());
        QCOMPARE(m_model->index(0, Online).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xdd, 0xee, 0xff));
    }
};

QTEST_MAIN(TestQueryModel)
#include "test_query_model.moc"
