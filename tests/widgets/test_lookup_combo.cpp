/*
 * Tests a LookupCombo bound to a Query over the t_fio teachers table, in a database that QtTest's
 * init builds anew before each test function and cleanup tears down after it. init creates the
 * database, the connection, the list query and the combo in that order, each built on the one
 * before it. openTeachers reloads the list, optionally filtered, and placeInWindow lends the combo
 * to a local window for tests that need real geometry or focus. The tests check when
 * keyValueChanged fires, that the list's current row follows the key, what a reload does, the
 * single-entry pick, popup placement and dropping down on typing.
 */
#include "data/query.h"
#include "fixture_schema.h"
#include "test_database.h"
#include "widgets/lookup_combo.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// The lookup combo's change signal, its list's current row and the single-entry pick.
class TestLookupCombo : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Held as unique_ptr so cleanup can destroy the combo, list, connection and database in the
    // reverse of the order init makes them.
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_list;
    std::unique_ptr<LookupCombo> m_combo;

    // The condition is appended straight after the table name, so it must begin with a blank, as "
    // WHERE id_teacher <> 11". An empty condition reloads all rows.
    void openTeachers(const QString& condition = QString())
    {
        // Closed first so the new SQL is used by the open that follows.
        m_list->close();
        m_list->setSql(QStringLiteral("SELECT id_teacher, t_fio FROM t_fio") + condition);
        m_list->open();
    }

    // Shows the combo at this place in the window; the guard returned takes it out again.
    [[nodiscard]] auto placeInWindow(QWidget& window, const QRect& place)
    {
        window.resize(400, 300);
        m_combo->setParent(&window);
        m_combo->setGeometry(place);
        window.show();
        // The guard hides the popup and takes the combo out of the window. The local window would
        // otherwise delete its child combo, which m_combo also owns.
        return qScopeGuard([this] {
            m_combo->hidePopup();
            m_combo->setParent(nullptr);
        });
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>(TestDatabase::Schema::EngineOnly);
        m_db->exec(FixtureSchema::tables());
        m_connection = m_db->connect();
        m_list = std::make_unique<Query>(m_connection.get(), QStringLiteral("ADOQ_t_fio"));
        openTeachers(); // 10 Иванов, 11 Петров, 12 Сидорова
        m_combo = std::make_unique<LookupCombo>();
        m_combo->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
        // id_teacher is the key column and t_fio the shown text.
        m_combo->setList(m_list.get(), QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    }
    void cleanup()
    {
        m_combo.reset();
        m_list.reset();
        m_connection.reset();
        m_db.reset();
    }

    void settingTheKey_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("changeCount");
        QTest::addColumn<int>("listRow");
        QTest::addColumn<QString>("text");
        const QVariant null;
        // Each row sets before, then value. Example: "another key" goes from 10 to 12, emits once
        // and leaves the list on row 2.
        QTest::newRow("null to a key") << null << QVariant(11) << 1 << 1 << QStringLiteral("Петров П.П.");
        QTest::newRow("another key") << QVariant(10) << QVariant(12) << 1 << 2 << QStringLiteral("Сидорова А.Б.");
        // Equal keys emit nothing, also when int 11 meets qlonglong 11.
        QTest::newRow("same key") << QVariant(11) << QVariant(11) << 0 << 1 << QStringLiteral("Петров П.П.");
        QTest::newRow("same key, other type")
            << QVariant(11) << QVariant(qlonglong(11)) << 0 << 1 << QStringLiteral("Петров П.П.");
        QTest::newRow("cleared") << QVariant(11) << null << 1 << 1 << QString();
        QTest::newRow("null again") << null << null << 0 << 0 << QString();
        QTest::newRow("invalid is null") << null << QVariant() << 0 << 0 << QString();
        // A key missing from the list is still taken and emitted. The text is empty and the list
        // stays on row 1, where key 11 left it.
        QTest::newRow("key not in the list") << QVariant(11) << QVariant(99) << 1 << 1 << QString();
    }
    void settingTheKey()
    {
        QFETCH(QVariant, before);
        QFETCH(QVariant, value);
        QFETCH(int, changeCount);
        QFETCH(int, listRow);
        QFETCH(QString, text);
        // Set before the spy exists, so its own change signal is not counted.
        m_combo->setKeyValue(before);
        QSignalSpy changes(m_combo.get(), &LookupCombo::keyValueChanged);
        // A handler sees the list already on the new key.
        int rowSeenByHandler = -2;
        connect(m_combo.get(), &LookupCombo::keyValueChanged, this, [&] { rowSeenByHandler = m_list->currentRow(); });

        m_combo->setKeyValue(value);
        QCOMPARE(changes.count(), changeCount);
        QCOMPARE(m_list->currentRow(), listRow);
        if (changeCount)
            QCOMPARE(rowSeenByHandler, listRow);
        QCOMPARE(m_combo->text(), text);
        // isChosen follows only whether the key is null, so 99, absent from the list, still counts
        // as chosen.
        QCOMPARE(m_combo->isChosen(), !value.isNull());
        QVERIFY(LookupCombo::sameKey(m_combo->keyValue(), value));
    }

    void userPickEmitsOnce()
    {
        m_combo->setKeyValue(10);
        QSignalSpy changes(m_combo.get(), &LookupCombo::keyValueChanged);
        m_combo->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_combo.get()));
        // From key 10 on row 0, Down moves to row 1, which is key 11, with exactly one signal.
        QTest::keyClick(m_combo.get(), Qt::Key_Down); // the next item, as the user picks it
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_combo->keyValue().toInt(), 11);
        QCOMPARE(m_list->currentRow(), 1);
        QCOMPARE(m_combo->text(), QStringLiteral("Петров П.П."));
    }

    // The items follow the list without a change signal; the key stays.
    void rebuildKeepsTheKey()
    {
        m_combo->setKeyValue(11);
        QSignalSpy changes(m_combo.get(), &LookupCombo::keyValueChanged);

        // Closing the list empties the items and text, but the key 11 and the chosen state stay.
        m_list->close();
        QCOMPARE(m_combo->count(), 0);
        QCOMPARE(m_combo->text(), QString());
        QCOMPARE(m_combo->keyValue().toInt(), 11);
        QVERIFY(m_combo->isChosen());

        m_list->open();
        QCOMPARE(m_combo->count(), 3);
        QCOMPARE(m_combo->text(), QStringLiteral("Петров П.П."));
        QCOMPARE(m_list->currentRow(), 1); // found again, as when the key is set

        // With 11 filtered out, nothing is shown and the list falls to row 0, yet the key is kept
        // and no signal fires.
        openTeachers(QStringLiteral(" WHERE id_teacher <> 11"));
        QCOMPARE(m_combo->count(), 2);
        QCOMPARE(m_combo->text(), QString());
        QCOMPARE(m_list->currentRow(), 0);
        QCOMPARE(m_combo->keyValue().toInt(), 11);
        QCOMPARE(changes.count(), 0);

        // Setting the key while the list is closed is remembered and shown once it opens.
        m_list->close();
        // A key set while the list is closed emits at once. Reopening shows it without a second
        // signal.
        m_combo->setKeyValue(12);
        QCOMPARE(changes.count(), 1);
        openTeachers();
        QCOMPARE(m_combo->text(), QStringLiteral("Сидорова А.Б."));
        QCOMPARE(m_list->currentRow(), 2);
        QCOMPARE(changes.count(), 1);
    }

    void singleEntryPick_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("droppedDown");
        QTest::addColumn<int>("changeCount");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("focused");
        // More than 12 gives no rows and one chosen pick. Exactly 12 gives one row, which is
        // picked and gets focus. At least 11 gives two rows, so the list drops down instead.
        QTest::newRow("no rows") << QStringLiteral(" WHERE id_teacher > 12") << false << 0 << QVariant() << false;
        QTest::newRow("one row") << QStringLiteral(" WHERE id_teacher = 12") << false << 1 << QVariant(12) << true;
        QTest::newRow("two rows") << QStringLiteral(" WHERE id_teacher >= 11") << true << 0 << QVariant() << false;
        QTest::newRow("closed list") << QString() << false << 0 << QVariant() << false;
    }
    void singleEntryPick()
    {
        QFETCH(QString, condition);
        QFETCH(bool, droppedDown);
        QFETCH(int, changeCount);
        QFETCH(QVariant, key);
        QFETCH(bool, focused);
        QWidget window;
        QLineEdit other(&window);
        m_combo->setParent(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other.setFocus();
        // The "closed list" row has an empty condition, which closes the list rather than
        // reloading it unfiltered.
        if (condition.isEmpty())
            m_list->close();
        else
            openTeachers(condition);
        QSignalSpy changes(m_combo.get(), &LookupCombo::keyValueChanged);
        QSignalSpy drops(m_combo.get(), &LookupCombo::droppedDown);
        // The pick runs the change handler before it returns.
        QVariant keySeenByHandler;
        connect(m_combo.get(), &LookupCombo::keyValueChanged, this, [&] { keySeenByHandler = m_combo->keyValue(); });

        ::singleEntryPick(m_combo.get());
        QCOMPARE(drops.count(), droppedDown ? 1 : 0);
        QCOMPARE(changes.count(), changeCount);
        QVERIFY(LookupCombo::sameKey(m_combo->keyValue(), key));
        QVERIFY(LookupCombo::sameKey(keySeenByHandler, key));
        // QTRY because focus may move only after queued events are handled.
        QTRY_COMPARE(m_combo->hasFocus(), focused);
        m_combo->hidePopup();
        // Detached before the local window is destroyed, as placeInWindow's guard does elsewhere.
        m_combo->setParent(nullptr);
    }

    // The list drops down below the box, at least as wide as the box and as its longest item,
    // also after the list is reloaded with longer names.
    void dropDownBelowTheBox()
    {
        QWidget window;
        // release is declared after window, so it runs before the window's destructor.
        const auto release = placeInWindow(window, QRect(10, 10, 120, 24));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString longName = QStringLiteral("Константинопольская-Преображенская Е.В.");
        // The second pass renames teacher 11 in the database and reopens the list, so the popup
        // width must follow the reload.
        for (const bool longer : {false, true}) {
            if (longer)
                m_db->exec(QStringLiteral("UPDATE t_fio SET t_fio = '%1' WHERE id_teacher = 11").arg(longName));
            openTeachers();
            m_combo->setKeyValue(11);
            QSignalSpy about(m_combo.get(), &LookupCombo::aboutToDropDown);
            m_combo->dropDown();
            QCOMPARE(about.count(), 1);
            QWidget* popup = m_combo->view()->window();
            QVERIFY(popup->isVisible());
            const QPoint boxBottom = m_combo->mapToGlobal(QPoint(0, m_combo->height()));
            // A one-pixel overlap with the box's bottom edge is allowed.
            QVERIFY2(
                popup->geometry().top() >= boxBottom.y() - 1,
                qPrintable(
                    QStringLiteral("popup top %1, box bottom %2").arg(popup->geometry().top()).arg(boxBottom.y())));
            QVERIFY(popup->width() >= m_combo->width());
            const int widest =
                m_combo->view()->fontMetrics().horizontalAdvance(longer ? longName : QStringLiteral("Сидорова А.Б."));
            // Measured on the viewport, so the scroll bar and frame don't count toward the text's
            // room.
            QVERIFY(m_combo->view()->viewport()->width() >= widest);
            // Every item has the first one's height.
            QCOMPARE(m_combo->view()->visualRect(m_combo->model()->index(2, 0)).height(),
                     m_combo->view()->visualRect(m_combo->model()->index(0, 0)).height());
            m_combo->hidePopup();
        }
    }

    // A titled list shows its title above the rows without losing a row to it. Typing into the
    // closed box drops the list down and highlights the row found; nothing is chosen (and no
    // change handler runs) until Return.
    void titleRowAndDroppingDownOnTyping()
    {
        m_combo->setListTitle(QStringLiteral("Преподаватель"));
        m_combo->setDropDownOnTyping(true);
        QWidget window;
        const auto release = placeInWindow(window, QRect(10, 10, 160, 24));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m_combo->setFocus();
        QSignalSpy changed(m_combo.get(), &LookupCombo::keyValueChanged);

        // Key_unknown with text makes the combo react to the typed character alone.
        const auto type = [](QWidget* target, const QString& text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(target, &key);
        };
        // "С" opens the list and goes to the only name starting with it, Сидорова, on row 2. "и"
        // typed into the open view keeps that row.
        type(m_combo.get(), QStringLiteral("С"));
        QAbstractItemView* rows = m_combo->view();
        QTRY_VERIFY(rows->isVisible());
        type(rows, QStringLiteral("и"));
        QCOMPARE(rows->currentIndex().row(), 2);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m_combo->isChosen());

        // The title is a QHeaderView found by object name in the popup window, not in the combo.
        auto* title = rows->window()->findChild<QHeaderView*>(QStringLiteral("listTitle"));
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Преподаватель"));
        QVERIFY(title->geometry().bottom() <= rows->geometry().top());
        const int rowHeight = rows->visualRect(m_combo->model()->index(0, 0)).height();
        // Three rows must fit below the title, so the title costs no row.
        QVERIFY2(rows->viewport()->height() >= 3 * rowHeight,
                 qPrintable(QStringLiteral("rows area %1, row %2").arg(rows->viewport()->height()).arg(rowHeight)));

        // Only Return commits the highlighted row: one signal, key 12.
        QTest::keyClick(rows, Qt::Key_Return);
        QTRY_VERIFY(!rows->isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_combo->keyValue().toInt(), 12);
    }
};

// Creates the application object and runs every private slot, with init and cleanup around each.
QTEST_MAIN(TestLookupCombo)
#include "test_lookup_combo.moc"
