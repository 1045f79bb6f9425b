/*
 * Qt Test cases for the Query dataset, run against a fresh TestDatabase per test: init builds the
 * fixture tables, registers an echo procedure and opens a connection, and cleanup tears both down.
 * The tests cover reading results, including nulls and typed conversions, and field lookup by
 * name. They also cover declared, lookup and calculated fields, the edit, insert, post and cancel
 * states, and refusal to post over another connection's change. loadRows is the shared helper that
 * builds a plam dataset with a teacher lookup and a calculated total. The last cases check the Sql
 * and Field helpers that turn values into shown text and statement literals.
 */
#include "data/connection.h"
#include "data/database_error.h"
#include "data/field.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/value_column.h"
#include "error_of.h"
#include "fixture_schema.h"
#include "test_database.h"

#include <QSignalSpy>
#include <QtTest>

// Datasets: reading, declared, lookup and calculated fields, editing and writing back.
class TestQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Created after m_db in init and reset before it in cleanup, so no connection outlives the
    // database it was opened on.
    std::unique_ptr<Connection> m_connection;

    // The load rows of group 100 with a lookup of the teacher's name and the row total.
    std::unique_ptr<Query> loadRows(Query* teachers)
    {
        // The second argument names the query; its errors are prefixed with it, as in "ADOQ_Exec:
        // Field 'securitys' not found." below.
        auto rows = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_PLAM"));
        rows->addField(QStringLiteral("id_plam"), FieldType::AutoInc);
        rows->addField(QStringLiteral("id_teacher"), FieldType::Integer);
        // tfio takes this row's id_teacher, finds the teachers row with the same id_teacher and
        // shows its t_fio, up to 50 characters. The teachers query must already be open and must
        // outlive the returned dataset.
        rows->addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"), teachers,
                             QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
        rows->addField(QStringLiteral("n_lk"), FieldType::Float);
        rows->addField(QStringLiteral("online"), FieldType::Float);
        rows->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
        // The callback recomputes the total from the row's current values, e.g. n_lk 2 plus online
        // 3 gives 5 on the first row; the tests show it rerunning on each edit, before post.
        rows->setCalcFields([](Query& q) {
            q.fieldByName(QStringLiteral("vsegoChasov"))
                .setAsFloat(q.fieldByName(QStringLiteral("n_lk")).asFloat() +
                            q.fieldByName(QStringLiteral("online")).asFloat());
        });
        // Every declared field must appear among the result columns, otherwise open throws; this
        // filter yields two rows in the fixture.
        rows->setSql(QStringLiteral("Select * From plam Where id_educ_sh=7 AND id_group =100"));
        rows->open();
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts from an empty engine plus the fixture, so changes made by one test
        // never reach another.
        m_db = std::make_unique<TestDatabase>(TestDatabase::Schema::EngineOnly);
        m_db->exec(FixtureSchema::tables());
        m_db->addCatalogObject(FixtureSchema::procedureEcho());
        // Connecting comes last because a session reads its grants when it signs in, after the
        // schema and catalog objects exist.
        m_connection = m_db->connect();
    }
    void cleanup()
    {
        m_connection.reset();
        m_db.reset();
    }

    void readingIdiom()
    {
        Query exec(m_connection.get(), QStringLiteral("ADOQ_Exec"));
        exec.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio WHERE id_teacher = 12"));
        exec.open();
        QCOMPARE(exec.rowCount(), 1);
        // Lookup ignores case, so "T_FIO" finds the t_fio column.
        QCOMPARE(exec.fieldByName(QStringLiteral("T_FIO")).asString(), QStringLiteral("Сидорова А.Б."));

        // New text on an open query closes it; opening then returns the new result.
        exec.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio WHERE id_teacher = 99"));
        // setSql on an open query closes it, so the old rows are gone before the next open.
        QVERIFY(!exec.isOpen());
        exec.open();
        QVERIFY(exec.eof());
        QCOMPARE(exec.rowCount(), 0);
        // On an empty result every field reads as its type's default: 0, an empty string, 0.0,
        // false and a null date-time, instead of raising an error.
        QCOMPARE(exec.fieldByName(QStringLiteral("id_teacher")).asInteger(), 0);
        QCOMPARE(exec.fieldByName(QStringLiteral("t_fio")).asString(), QString());
        QCOMPARE(exec.fieldByName(QStringLiteral("t_fio")).asFloat(), 0.0);
        QVERIFY(!exec.fieldByName(QStringLiteral("t_fio")).asBoolean());
        QVERIFY(exec.fieldByName(QStringLiteral("t_fio")).asDateTime().isNull());

        // Asking for an unknown field raises an error made of the query's name and the field name.
        QCOMPARE(errorOf([&] { exec.fieldByName(QStringLiteral("securitys")); }),
                 QStringLiteral("ADOQ_Exec: Field 'securitys' not found."));

        exec.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio ORDER BY id_teacher"));
        exec.open();
        QStringList names;
        // At eof the current row stays on the last row, so field(0) afterwards reads 12, the
        // highest id by the ascending ORDER BY.
        while (!exec.eof()) {
            names << exec.fieldByName(QStringLiteral("t_fio")).asString();
            exec.next();
        }
        QCOMPARE(names.size(), 3);
        QCOMPARE(exec.field(0).asInteger(), 12);
    }

    void nullsAndTypedReads()
    {
        Query q(m_connection.get(), QStringLiteral("q"));
        q.setSql(QStringLiteral("SELECT * FROM PLAM ORDER BY id_plam"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("n_lk")).asFloat(), 2.0);
        // A null reads as isNull() but still converts to 0.0 for asFloat.
        QVERIFY(q.fieldByName(QStringLiteral("n_lb")).isNull());
        QCOMPARE(q.fieldByName(QStringLiteral("n_lb")).asFloat(), 0.0);
        QVERIFY(q.fieldByName(QStringLiteral("Vedomost")).asBoolean());
        QCOMPARE(q.fieldByName(QStringLiteral("ZEL_update")).asDateTime(),
                 QDateTime(QDate(2026, 1, 2), QTime(10, 20, 30)));
        q.next();
        // asString on a float gives "4.5" with a full stop, unlike Field::displayText, which shows
        // a comma.
        QCOMPARE(q.fieldByName(QStringLiteral("n_lk")).asString(), QStringLiteral("4.5"));
        // A null text column reads as an empty QString.
        QCOMPARE(q.fieldByName(QStringLiteral("ZEL_user")).asString(), QString());

        // A value that does not fit its column's type (text in an integer column) is kept as it is.
        m_db->exec(QStringLiteral("UPDATE PLAM SET id_group = 'x12' WHERE id_plam = 2"));
        q.close();
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("id_group")).asString(), QStringLiteral("100"));
        q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("id_group")).asString(), QStringLiteral("x12"));
        QVERIFY(q.fieldByName(QStringLiteral("n_lb")).asFloat() == 1.0);
    }

    // Numbers are read from number columns directly; they must agree with the typed reads, and
    // every other kind must fall back to them.
    void numberReadsAgreeWithTypedReads()
    {
        // The text 'x3' in row 2 is enough to take the whole id_type_chasov column off the
        // stored-number path, so both rows report false in the table below.
        m_db->exec(QStringLiteral("UPDATE PLAM SET id_type_chasov = 'x3' WHERE id_plam = 2"));
        Query q(m_connection.get(), QStringLiteral("q"));
        q.setSql(QStringLiteral("SELECT n_lk, n_lb, id_group, Vedomost, id_type_chasov, ZEL_user, ZEL_update FROM PLAM "
                                "ORDER BY id_plam"));
        q.open();
        struct Expected
        {
            const char* field;
            bool stored[2]; // read as a stored number, row 1 and row 2
            double value[2];
        };
        const Expected table[] = {
            {"n_lk", {true, true}, {2.0, 4.5}},         {"n_lb", {true, true}, {0.0, 1.0}},
            {"id_group", {true, true}, {100, 100}},     {"Vedomost", {true, true}, {1, 0}},
            {"id_type_chasov", {false, false}, {1, 0}}, // text in a number column: kept as variants
            {"ZEL_user", {false, false}, {0, 0}},       {"ZEL_update", {false, false}, {0, 0}},
        };
        for (int row = 0; row < 2; ++row) {
            q.setCurrentRow(row);
            for (const Expected& e : table) {
                const int index = q.fieldIndex(QString::fromLatin1(e.field));
                // Preset to -1 so a read that reports success must have written the number; it is
                // compared only in that case.
                double number = -1;
                QCOMPARE(q.numberAt(row, index, &number), e.stored[row]);
                if (e.stored[row])
                    QCOMPARE(number, e.value[row]);
                // Text and date columns are skipped, and so is row 2 of id_type_chasov, because
                // 'x3' cannot be read as a float (checked just below).
                if (QLatin1String(e.field) != QLatin1String("ZEL_user") &&
                    QLatin1String(e.field) != QLatin1String("ZEL_update") && (row == 0 || e.stored[row]))
                    QCOMPARE(q.field(index).asFloat(), e.value[row]);
            }
        }
        QVERIFY(errorOf([&] {
                    q.fieldByName(QStringLiteral("id_type_chasov")).asFloat();
                }).contains(QLatin1String("not a valid floating point value")));

        // Whole rows and whole columns at once.
        const QVector<int> hours = {q.fieldIndex(QStringLiteral("n_lk")), q.fieldIndex(QStringLiteral("n_lb"))};
        double sum = 0;
        QVERIFY(q.sumNumbers(1, hours, &sum));
        QCOMPARE(sum, 5.5);
        // One non-number column (ZEL_user) makes the whole sum fail; row index 2 fails because
        // only rows 0 and 1 exist.
        QVERIFY(!q.sumNumbers(1, hours + QVector<int>{q.fieldIndex(QStringLiteral("ZEL_user"))}, &sum));
        QVERIFY(!q.sumNumbers(2, hours, &sum));
        double column[2] = {-1, -1};
        // numbers fills one double per row, so the buffer must hold rowCount entries.
        QVERIFY(q.numbers(q.fieldIndex(QStringLiteral("n_lb")), column));
        QCOMPARE(column[0], 0.0);
        QCOMPARE(column[1], 1.0);
        QVERIFY(!q.numbers(q.fieldIndex(QStringLiteral("ZEL_update")), column));
        q.close();
        // A closed query has no rows, so any numberAt call reports false.
        QVERIFY(!q.numberAt(0, 0, &sum));
    }

    // Field names are found whatever their case, Cyrillic included; of two result columns with
    // the same name the first is taken.
    // Fetched texts are decoded on their first read: every row keeps its own text, nulls stay
    // null before any read, and rows inserted, removed or set in between keep the others in place.
    void fetchedTextsKeepTheirRows()
    {
        m_db->exec(
            QStringLiteral("CREATE TABLE texts (n INTEGER, t NVARCHAR(50));"
                           "INSERT INTO texts VALUES (1, 'Кафедра «Ё»'), (2, NULL), (3, ''), (4, 'abc'),"
                           " (5, 'Кафедра «Ё»'), (6, 'x''y');"
                           "INSERT INTO sys_grant (grantee, object, permission) VALUES ('public', 'texts', 'SELECT')"));
        // Reconnecting is needed so the new session sees the grant on the texts table.
        m_connection = m_db->connect(); // a session reads its grants when it signs in
        Query q(m_connection.get(), QStringLiteral("q"));
        q.setSql(QStringLiteral("SELECT n, t FROM texts ORDER BY n"));
        q.open();
        const QStringList expected{
            QStringLiteral("Кафедра «Ё»"), QString(), QString(), QStringLiteral("abc"), QStringLiteral("Кафедра «Ё»"),
            QStringLiteral("x'y")};
        QCOMPARE(q.rowCount(), 6);
        q.last(); // read back to front, so no row is decoded in fetch order
        for (int row = 5; row >= 0; --row, q.prior()) {
            // Only row 1 (n = 2) is null; row 2 holds '' and reads as an empty string without
            // being null.
            QCOMPARE(q.fieldByName(QStringLiteral("t")).isNull(), row == 1);
            QCOMPARE(q.fieldByName(QStringLiteral("t")).asString(), expected[row]);
        }

        // ValueColumn is used directly to check that rows keep their positions before and after
        // their text is decoded.
        ValueColumn column(ColumnKind::Text);
        const QByteArray bytes = QStringLiteral("первый второй").toUtf8();
        // appendUtf8 takes a pointer and a byte count, here the bytes of the first word up to the
        // space.
        column.appendUtf8(bytes.constData(), size_t(bytes.indexOf(' ')));
        column.appendNull();
        column.appendUtf8(bytes.constData() + bytes.indexOf(' ') + 1, size_t(bytes.size() - bytes.indexOf(' ') - 1));
        column.appendText(QStringLiteral("третий"));
        // Trace: the column is [первый, null, второй, третий]; insertNull(1) gives [первый, null,
        // null, второй, третий], and remove(0) gives [null, null, второй, третий].
        column.insertNull(1);
        column.remove(0);
        QVERIFY(column.isNull(0) && column.isNull(1) && !column.isNull(2));
        QCOMPARE(column.value(2).toString(), QStringLiteral("второй"));
        QCOMPARE(column.value(3).toString(), QStringLiteral("третий"));
        // This appends первый at index 4, still undecoded when set(0) runs.
        column.appendUtf8(bytes.constData(), size_t(bytes.indexOf(' ')));
        // Switching to variants keeps every other row in place, the undecoded row 4 included.
        column.set(0, QVariant(7)); // a value of another kind turns the column into one of variants
        QCOMPARE(column.value(0).toInt(), 7);
        QVERIFY(column.isNull(1));
        QCOMPARE(column.value(2).toString(), QStringLiteral("второй"));
        QCOMPARE(column.value(4).toString(), QStringLiteral("первый"));
    }

    void fieldNamesIgnoreCase()
    {
        Query q(m_connection.get(), QStringLiteral("q"));
        // The declared ZEL_USER binds to the result column ZEL_user because names are matched
        // regardless of case.
        q.addField(QStringLiteral("ZEL_USER"), FieldType::WideString, 20);
        // Both x and X name result columns; the first, n_lk, wins, so "X" reads 2.0 and not n_lb's
        // value.
        q.setSql(QStringLiteral("SELECT id_plam AS Номер, n_lk AS x, n_lb AS X, ZEL_user FROM PLAM ORDER BY id_plam"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("zel_user")).asString(), QStringLiteral("admin"));
        QCOMPARE(q.fieldByName(QStringLiteral("НОМЕР")).asInteger(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("номер")).asInteger(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("X")).asFloat(), 2.0);
    }

    void declaredFieldMissingFromTheResultIsRefused()
    {
        Query q(m_connection.get(), QStringLiteral("ADOQ_group"));
        q.addField(QStringLiteral("id_group"), FieldType::Integer);
        q.addField(QStringLiteral("p54"), FieldType::Integer);
        q.setSql(QStringLiteral("SELECT id_group, p20 FROM \"group\""));
        // p54 is declared but the result has only id_group and p20, so open throws and leaves the
        // query closed.
        QCOMPARE(errorOf([&] { q.open(); }), QStringLiteral("ADOQ_group: Field 'p54' not found."));
        QVERIFY(!q.isOpen());
    }

    void lookupAndCalculatedFields()
    {
        Query teachers(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        teachers.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        // The lookup source is opened before loadRows so tfio can resolve on the first row.
        teachers.open();
        auto rows = loadRows(&teachers);
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->fieldByName(QStringLiteral("tfio")).asString(), QStringLiteral("Иванов И.И."));
        QCOMPARE(rows->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), 5.0);

        // The total follows every change of the row being edited, before it is posted.
        QSignalSpy changes(rows.get(), &Query::valueChanged);
        rows->edit();
        rows->fieldByName(QStringLiteral("online")).setAsFloat(0.5);
        QCOMPARE(rows->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), 2.5);
        // Setting online emits once and the recalculated total emits once more.
        QCOMPARE(changes.size(), 2); // online, then the total
        // Choosing the name through the lookup sets the key.
        rows->fieldByName(QStringLiteral("tfio")).setAsString(QStringLiteral("Сидорова А.Б."));
        QCOMPARE(rows->fieldByName(QStringLiteral("id_teacher")).asInteger(), 12);
        // cancel restores the row as loaded: online 3.0 and the total back to 5.0.
        rows->cancel();
        QCOMPARE(rows->fieldByName(QStringLiteral("online")).asFloat(), 3.0);
        QCOMPARE(rows->fieldByName(QStringLiteral("vsegoChasov")).asFloat(), 5.0);

        // A key without an entry in the list shows an empty name.
        rows->edit();
        rows->fieldByName(QStringLiteral("id_teacher")).setAsInteger(999);
        // 999 has no teacher row, so the lookup yields an empty string rather than an error.
        QCOMPARE(rows->fieldByName(QStringLiteral("tfio")).asString(), QString());
        // Calculated and auto-increment fields refuse direct writes even in edit mode.
        QVERIFY(errorOf([&] {
                    rows->fieldByName(QStringLiteral("vsegoChasov")).setAsFloat(1);
                }).contains(QLatin1String("cannot be modified")));
        QVERIFY(errorOf([&] {
                    rows->fieldByName(QStringLiteral("id_plam")).setAsInteger(1);
                }).contains(QLatin1String("cannot be modified")));
    }

    void insertEditPostAndDelete()
    {
        Query teachers(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        teachers.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        teachers.open();
        auto rows = loadRows(&teachers);
        int afterInsert = 0;
        // afterInsert runs once per insert and can fill defaults, here n_lk = 1.
        rows->setAfterInsert([&](Query& q) {
            ++afterInsert;
            q.fieldByName(QStringLiteral("n_lk")).setAsFloat(1);
        });
        // beforePost runs before the row is written, so id_teacher is 11 whatever the user
        // entered.
        rows->setBeforePost([](Query& q) { q.fieldByName(QStringLiteral("id_teacher")).setAsInteger(11); });

        rows->insert();
        QCOMPARE(afterInsert, 1);
        QCOMPARE(rows->state(), Query::State::Insert);
        // Text with a decimal comma is accepted for a float field; it is stored as 2.5, as checked
        // below.
        rows->fieldByName(QStringLiteral("online")).setAsString(QStringLiteral("2,5"));
        rows->post();
        QCOMPARE(rows->state(), Query::State::Browse);
        const qint64 id = rows->fieldByName(QStringLiteral("id_plam")).asInteger();
        // The auto-increment id is filled in by post and exceeds the existing ids.
        QVERIFY(id > 2);
        Query check(m_connection.get(), QStringLiteral("check"));
        check.setSql(QStringLiteral("SELECT id_teacher, n_lk, online, id_group FROM PLAM WHERE id_plam = %1").arg(id));
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("id_teacher")).asInteger(), 11);
        QCOMPARE(check.fieldByName(QStringLiteral("online")).asFloat(), 2.5);
        // id_group was never set on the new row, so it is written as null.
        QVERIFY(check.fieldByName(QStringLiteral("id_group")).isNull());

        // Text with quotes is written as it is.
        Query users(m_connection.get(), QStringLiteral("users"));
        users.setSql(QStringLiteral("SELECT id_plam, ZEL_user FROM PLAM WHERE id_plam = %1").arg(id));
        users.open();
        users.edit();
        // The value contains quotes and a semicolon; the lookup below finds exactly one row
        // holding it verbatim.
        users.fieldByName(QStringLiteral("ZEL_user")).setAsString(QStringLiteral("O'Brien'; DROP"));
        users.post();
        check.setSql(QStringLiteral("SELECT ZEL_user FROM PLAM WHERE ZEL_user = ") +
                     Sql::text(QStringLiteral("O'Brien'; DROP")));
        check.open();
        QCOMPARE(check.rowCount(), 1);

        rows->setCurrentRow(0);
        // The dataset had three rows (two loaded, one inserted); removing one leaves two, matching
        // the table's count.
        rows->remove();
        QCOMPARE(rows->rowCount(), 2);
        check.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM PLAM"));
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("n")).asInteger(), 2);
    }

    void moveAndCloseHandlePendingEdits()
    {
        Query teachers(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        teachers.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio"));
        teachers.open();
        auto rows = loadRows(&teachers);
        // Moving to another row posts the edited one.
        rows->edit();
        rows->fieldByName(QStringLiteral("n_lk")).setAsFloat(8);
        // Moving off a row in edit mode posts it, which is why n_lk reads 8 after the reopen
        // below.
        rows->next();
        QCOMPARE(rows->state(), Query::State::Browse);
        // An untouched new row is dropped when the user moves away.
        rows->insert();
        QCOMPARE(rows->rowCount(), 3);
        // Leaving the untouched new row drops it, so the target, row 2 of three, becomes row 1 of
        // two.
        rows->setCurrentRow(2);
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->currentRow(), 1);
        // Closing drops an unposted edit.
        rows->first();
        rows->edit();
        rows->fieldByName(QStringLiteral("n_lk")).setAsFloat(99);
        // close discards the unposted 99 without writing it.
        rows->close();
        rows->open();
        QCOMPARE(rows->fieldByName(QStringLiteral("n_lk")).asFloat(), 8.0);
        // After reopening, the dataset is in browse mode, so a write is refused until edit or
        // insert is called.
        QVERIFY(errorOf([&] {
                    rows->fieldByName(QStringLiteral("n_lk")).setAsFloat(1);
                }).contains(QLatin1String("not in edit or insert mode")));
    }

    void updateNeverOverwritesAnotherUsersChange()
    {
        // A second connection acts as the other user changing the same row.
        auto other = m_db->connect();
        Query mine(m_connection.get(), QStringLiteral("ADOQ_PLAM"));
        mine.setSql(QStringLiteral("SELECT * FROM PLAM WHERE id_plam = 1"));
        mine.open();
        other->execute(QStringLiteral("UPDATE PLAM SET n_lk = 6 WHERE id_plam = 1"));

        mine.edit();
        mine.fieldByName(QStringLiteral("n_lk")).setAsFloat(3);
        // The other session changed n_lk after this row was read, so post refuses; the dataset
        // stays in Edit with the local 3, and the table keeps 6.
        QVERIFY(errorOf([&] { mine.post(); }).contains(QStringLiteral("другой пользователь")));
        QCOMPARE(mine.state(), Query::State::Edit);
        QCOMPARE(mine.fieldByName(QStringLiteral("n_lk")).asFloat(), 3.0);
        QCOMPARE(other->execute(QStringLiteral("SELECT n_lk FROM PLAM WHERE id_plam = 1")).at(0, 0).toDouble(), 6.0);

        // A change of another column does not conflict with this one.
        mine.cancel();
        mine.close();
        mine.open();
        // The other session changes only n_lb; posting n_lk succeeds and both values survive, 3
        // and 9.
        other->execute(QStringLiteral("UPDATE PLAM SET n_lb = 9 WHERE id_plam = 1"));
        mine.edit();
        mine.fieldByName(QStringLiteral("n_lk")).setAsFloat(3);
        mine.post();
        const ResultSet row = other->execute(QStringLiteral("SELECT n_lk, n_lb FROM PLAM WHERE id_plam = 1"));
        QCOMPARE(row.at(0, 0).toDouble(), 3.0);
        QCOMPARE(row.at(0, 1).toDouble(), 9.0);

        // A row deleted meanwhile cannot be deleted again.
        other->execute(QStringLiteral("DELETE FROM PLAM WHERE id_plam = 1"));
        // The row is gone on the server, so remove fails and the local row is kept.
        QVERIFY(errorOf([&] { mine.remove(); }).contains(QStringLiteral("другой пользователь")));
        QCOMPARE(mine.rowCount(), 1);
    }

    void writableViewTakesDateChanges()
    {
        m_db->exec(QStringLiteral("INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES "
                                  "(3, 1, 1, '2022-09-01', '2022-09-30'), (3, 1, 2, '2022-09-01', '2022-09-30')"));
        Query permits(m_connection.get(), QStringLiteral("ADOQ_plamPermiss"));
        permits.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
        permits.addField(QStringLiteral("begDate"), FieldType::DateTime);
        permits.addField(QStringLiteral("endDate"), FieldType::DateTime);
        // colors is declared even though no value is written to it; it is only read back after the
        // reopen.
        permits.addField(QStringLiteral("colors"), FieldType::Integer);
        permits.setSql(QStringLiteral("SELECT * FROM V_plamPermiss WHERE id_a_year =3 and id_ws =1 Order By f1"));
        permits.open();
        QCOMPARE(permits.fieldByName(QStringLiteral("begDate")).asDateTime().date(), QDate(2022, 9, 1));
        permits.edit();
        // Only the current (first) row is edited; the second row keeps its 2022-09-30 end date.
        permits.fieldByName(QStringLiteral("endDate")).setAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        permits.post();
        permits.close();
        permits.open();
        QCOMPARE(permits.fieldByName(QStringLiteral("endDate")).asDateTime().date(), QDate::currentDate());
        QCOMPARE(permits.fieldByName(QStringLiteral("colors")).asInteger(), 1);
        permits.next();
        QCOMPARE(permits.fieldByName(QStringLiteral("endDate")).asDateTime().date(), QDate(2022, 9, 30));
    }

    void procedureResultsAreNotWritable()
    {
        Query q(m_connection.get(), QStringLiteral("ADOQ_faculty"));
        q.setSql(QStringLiteral("exec SP_echo @a = 1"));
        q.open();
        // Editing procedure output locally is allowed; only post refuses it.
        q.edit();
        q.fieldByName(QStringLiteral("a")).setAsInteger(2);
        QVERIFY(errorOf([&] { q.post(); }).contains(QLatin1String("cannot be written back")));
    }

    // What the user sees has the decimal comma; what a statement gets keeps the full stop.
    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("composed");
        QTest::newRow("hours with a half") << QVariant(12.5) << "12,5"
                                           << "12.5";
        QTest::newRow("quarter hours") << QVariant(5.75) << "5,75"
                                       << "5.75";
        QTest::newRow("negative") << QVariant(-0.25) << "-0,25"
                                  << "-0.25";
        // A whole double is shown without decimals on both the shown and the composed side.
        QTest::newRow("whole double") << QVariant(36.0) << "36"
                                      << "36";
        QTest::newRow("integer") << QVariant(qlonglong(7)) << "7"
                                 << "7";
        QTest::newRow("text keeps its stop") << QVariant(QStringLiteral("1.5")) << "1.5"
                                             << "1.5";
        QTest::newRow("null") << QVariant() << ""
                              << "";
        // Dates use the day.month.year form in both outputs.
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 9, 1), QTime(0, 0))) << "01.09.2024"
                              << "01.09.2024";
    }
    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(QString, composed);
        QCOMPARE(Field::displayText(value), shown);
        QCOMPARE(Field::textOf(value), composed);
        // The shown number reads back as the same value.
        double read = 0;
        // Negative values are skipped because parseUserNumber rejects a minus sign ("-1" in
        // composition).
        if (value.typeId() == QMetaType::Double && value.toDouble() >= 0) {
            QVERIFY(Sql::parseUserNumber(shown, &read));
            QCOMPARE(read, value.toDouble());
        }
    }

    void composition()
    {
        QCOMPARE(Sql::id(-42), QStringLiteral("-42"));
        QCOMPARE(Sql::number(2.5), QStringLiteral("2.5"));
        QCOMPARE(Sql::number(1e6), QStringLiteral("1000000"));
        // Numbers keep full round-trip precision, so 0.1 + 0.2 is not shortened to 0.3.
        QCOMPARE(Sql::number(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
        QCOMPARE(Sql::text(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
        QCOMPARE(Sql::date(QDate(2022, 9, 1)), QStringLiteral("01.09.2022"));
        double v = 0;
        QVERIFY(Sql::parseUserNumber(QStringLiteral("12,5"), &v));
        QCOMPARE(v, 12.5);
        // Empty text, repeated or mixed separators, signs, spaces, letters, a lone comma and
        // exponents are all rejected.
        for (const char* bad : {"", "1,2,3", "1.2,3", "-1", "1 2", "abc", ",", "1e5"})
            QVERIFY2(!Sql::parseUserNumber(QString::fromLatin1(bad), &v), bad);
        // A quoted value stays one literal whatever it holds.
        const ResultSet r = m_connection->execute(QStringLiteral("SELECT ") +
                                                  Sql::text(QStringLiteral("x' OR '1'='1")) + QStringLiteral(" AS t"));
        QCOMPARE(r.at(0, 0).toString(), QStringLiteral("x' OR '1'='1"));
    }
};

// Runs the test class without creating a GUI application.
QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
