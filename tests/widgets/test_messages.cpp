/*
 * Checks the static Messages helpers against a MessageRecorder, which, while it exists, records
 * each box shown through Messages and answers it with a scripted or default button. Each test
 * creates its recorder before calling any helper. Destroying a recorder hands the responder back
 * to whichever recorder was active before it, and to none when there was none.
 */
#include "widgets/message_recorder.h"
#include "widgets/messages.h"

#include <QtTest>

// Message boxes: the standard kinds and the recorder that answers them in tests.
class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a kind index with the caption, icon, buttons and answer expected from one
    // helper. The switch in standardKinds turns that index into the helper call. Enums go in as
    // int so every column has one plain type.
    void standardKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultAnswer");
        QTest::newRow("information") << 0 << QString() << int(Messages::Icon::None) << int(Messages::Ok)
                                     << int(Messages::Ok);
        QTest::newRow("confirm delete") << 1 << QStringLiteral("Внимание!!!") << int(Messages::Icon::Warning)
                                        << int(Messages::Ok | Messages::Cancel) << int(Messages::Ok);
        QTest::newRow("ask") << 2 << QStringLiteral("Уведомление") << int(Messages::Icon::Question)
                             << int(Messages::Yes | Messages::No) << int(Messages::Yes);
        QTest::newRow("refuse") << 3 << QStringLiteral("Информационное сообщение") << int(Messages::Icon::None)
                                << int(Messages::Ok) << int(Messages::Ok);
    }
    void standardKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultAnswer);
        MessageRecorder recorder;
        const QString text = QStringLiteral("Продолжить удаление? Иванов И.И.");
        // The lambda returns the helper's result, so the comparison below checks the default
        // answer given when nothing is scripted. For example, confirmDelete offers Ok and Cancel
        // but returns Ok.
        const auto show = [&] {
            switch (kind) {
            case 0:
                return Messages::information(text);
            case 1:
                return Messages::confirmDelete(text);
            case 2:
                return Messages::ask(text);
            default:
                return Messages::refuse(text);
            }
        };
        QCOMPARE(show(), defaultAnswer);
        // Exactly one box per helper call; a helper that showed a second box would fail here.
        QCOMPARE(recorder.count(), 1);
        const MessageRecorder::Box& box = recorder.boxes().at(0);
        QCOMPARE(box.text, text);
        QCOMPARE(box.caption, caption);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(int(box.buttons), buttons);
    }

    void scriptedAnswersInOrder()
    {
        MessageRecorder recorder;
        // Scripted answers are used first in, first out, whatever kind of box asks: Cancel goes to
        // the first box and No to the second.
        recorder.answerNext(Messages::Cancel);
        recorder.answerNext(Messages::No);
        QCOMPARE(Messages::confirmDelete(QStringLiteral("a")), int(Messages::Cancel));
        QCOMPARE(Messages::ask(QStringLiteral("b")), int(Messages::No));
        // The script is used up: the first button again.
        QCOMPARE(Messages::confirmDelete(QStringLiteral("c")), int(Messages::Ok));
        // Messages::show with an explicit caption, icon and buttons is recorded like the helpers,
        // so the fourth box keeps the Error icon.
        QCOMPARE(Messages::show(QStringLiteral("d"), QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok),
                 int(Messages::Ok));
        QCOMPARE(recorder.texts(),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        QCOMPARE(recorder.boxes().at(3).icon, Messages::Icon::Error);
    }

    void nestedRecordersRestoreTheOuterOne()
    {
        // No responder is installed outside a recorder's lifetime; one left over from an earlier
        // test would fail here.
        QCOMPARE(Messages::responder(), nullptr);
        MessageRecorder outer;
        {
            MessageRecorder inner;
            Messages::information(QStringLiteral("Сохранено"));
            QCOMPARE(inner.count(), 1);
        }
        // Destroying inner reinstalls outer rather than clearing the responder. So the next box
        // reaches outer, which never saw the text shown while inner was alive.
        QCOMPARE(Messages::responder(), &outer);
        Messages::information(QStringLiteral("Удалено"));
        QCOMPARE(outer.texts(), QStringList{QStringLiteral("Удалено")});
    }
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
