#include "data/database_error.h"
#include "data/md5.h"
#include "data/user_context.h"
#include "fixed_load/add_group_dialog.h"
#include "fixed_load/add_groups_to_stream_dialog.h"
#include "fixed_load/load_window.h"
#include "fixed_load/stream_lecture_hours_dialog.h"
#include "load_fixture.h"
#include "shell/sign_in_window.h"
#include "widgets/data_grid.h"
#include "widgets/grid_find_dialog.h"
#include "widgets/group_check_list.h"

#include <QLineEdit>
#include <QtTest>

// Hostile texts in every text value the built windows send: the signed-in user's name (written
// with each load row the windows post, copy, add to a stream or change the lectures of), the
// sign-in login, and the grid's search text. Each must be stored intact (or refused with a clear
// message) and no other row may change.
class TestHostileInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoadFixture::Environment> m_env;
    QPointer<TForm1> m_form;

    void openGroup() { LoadFixture::openGroup(m_env, m_form, 0); }

    // Every load row, whole, by id.
    QMap<qint64, QString> loadRows()
    {
        QMap<qint64, QString> rows;
        const ResultSet result = m_env->db->owner().execute(QStringLiteral("SELECT * FROM PLAM ORDER BY id_plam"));
        for (int row = 0; row < result.rowCount(); ++row) {
            QStringList values;
            for (int column = 0; column < result.columnCount(); ++column)
                values << result.at(row, column).toString();
            rows.insert(result.at(row, 0).toLongLong(), values.join(QChar(0x1f)));
        }
        return rows;
    }

    QString storedUser(qint64 id)
    {
        return m_env->scalar(QStringLiteral("SELECT ZEL_user FROM PLAM WHERE id_plam = %1").arg(id)).toString();
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_form;
        m_env.reset();
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sink");
        const QList<std::pair<const char*, QString>> texts = {
            {"quotes", QStringLiteral("O'Brien \"Jr\" ''")},
            {"statement", QStringLiteral("'; DELETE FROM PLAM; --")},
            {"bracket", QStringLiteral("]; DROP TABLE [PLAM]; [")},
            {"NUL", QStringLiteral("nul") + QChar(0) + QStringLiteral("after")},
            {"10000 characters", QString(10000, QLatin1Char('x'))},
            {"combining marks", QStringLiteral("Й\u0306о\u0301ж\u0483ик")},
            {"right-to-left marks", QStringLiteral("\u202Eзавед\u200F\u202Cabc\u061C")},
        };
        for (const auto& [name, text] : texts)
            for (const char* sink : {"post", "copy group", "stream groups", "lecture hours", "sign-in", "find"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(sink))))
                    << text << QString::fromLatin1(sink);
    }
    void sweep()
    {
        QFETCH(QString, text);
        QFETCH(QString, sink);
        openGroup();
        const QMap<qint64, QString> before = loadRows();
        QList<qint64> written; // the rows the action writes, with the user's name
        int added = 0;
        const bool viaProcedure = sink == QLatin1String("stream groups") || sink == QLatin1String("lecture hours");

        QString refusal;
        const auto act = [&] {
            if (sink == QLatin1String("post")) {
                Form4->ZEL_User = text;
                DM->ADOQ_PLAM->edit();
                DM->ADOQ_PLAM->setFloatValue(DM->ADOQ_PLAM->fieldIndex(QStringLiteral("n_lk")), 40);
                DM->ADOQ_PLAM->post();
                written = {1};
            } else if (sink == QLatin1String("copy group")) {
                Form4->ZEL_User = text;
                TForm9 dialog(m_form);
                dialog.FormShow();
                dialog.CheckListBox1->setChecked(0, true);
                m_env->messages.answerNext(Messages::Yes);
                dialog.RzBitBtn1Click();
                added = 1;
            } else if (sink == QLatin1String("stream groups")) {
                Form4->ZEL_User = text;
                TForm5 dialog(m_form);
                dialog.FormShow();
                m_env->messages.answerNext(Messages::Yes);
                added = int(dialog.CheckListBox1->checkedIndexes().size());
                dialog.RzBitBtn1Click();
            } else if (sink == QLatin1String("lecture hours")) {
                Form4->ZEL_User = text;
                TForm6 dialog(m_form);
                dialog.FormShow();
                dialog.RzEdit2->setText(QStringLiteral("40"));
                m_env->messages.answerNext(Messages::Yes);
                dialog.RzBitBtn6Click();
                written = {1, 4};
            } else if (sink == QLatin1String("sign-in")) {
                // A user whose login is the text: the sign-in's check finds that user and no other.
                m_env->db->owner().executeWithParameters(
                    QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5) VALUES (77, ?, ?)"),
                    {text, Md5Hex(QStringLiteral("pw"))});
                m_env->db->owner().executeWithParameters(
                    QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5) VALUES (78, ?, ?)"),
                    {text.left(3), Md5Hex(QStringLiteral("pw"))});
                m_env->db->addLogin(QStringLiteral("svc"), QStringLiteral("svc_pw"), true);
                auto service = m_env->db->connect(QStringLiteral("svc"), QStringLiteral("svc_pw"));
                const ResultSet answer =
                    service->execute(TForm7::getUserStatement(text, QStringLiteral("pw"), QStringLiteral("NULL"),
                                                              QStringLiteral("10.0.0.1"), QStringLiteral("PC")));
                QCOMPARE(answer.rowCount(), 1);
                QCOMPARE(answer.at(0, answer.indexOf(QStringLiteral("id_zel_user"))).toInt(), 77);
                QCOMPARE(
                    m_env->scalar(QStringLiteral("SELECT host FROM zel_login_log WHERE id_zel_login = 77")).toString(),
                    QStringLiteral("PC"));
                QCOMPARE(m_env->scalar(QStringLiteral("SELECT COUNT(*) FROM zel_login_log")).toInt(), 1);
            } else {
                // The search text stays in the program: nothing is sent, nothing found, nothing lost.
                GridFindDialog find(m_form->DBGridEh1);
                find.textEdit()->setText(text);
                QVERIFY(!find.findNext());
                QVERIFY(m_env->log->texts.isEmpty());
                QCOMPARE(DM->ADOQ_PLAM->currentRow(), 0);
            }
        };
        try {
            act();
        } catch (const DatabaseError& error) {
            refusal = error.message();
        }
        // A NUL character cannot pass in a statement's text; a login longer than the 50 characters
        // of zel_login.login is no user's.
        const QString expectedRefusal =
            text.contains(QChar(0)) && sink != QLatin1String("post") && sink != QLatin1String("find")
                ? QStringLiteral("NUL character")
            : sink == QLatin1String("sign-in") && text.size() > 50 ? QStringLiteral("Неверный логин или пароль")
                                                                   : QString();
        QCOMPARE(refusal.isEmpty(), expectedRefusal.isEmpty());
        if (!refusal.isEmpty()) {
            // Refused: the reason is said, and nothing at all was written.
            QVERIFY2(refusal.contains(expectedRefusal), qPrintable(refusal));
            QCOMPARE(loadRows(), before);
            return;
        }

        // Every message the action showed is its own: no error reached the user.
        for (const QString& message : m_env->messages.texts())
            QVERIFY2(!message.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(message));
        const QMap<qint64, QString> after = loadRows();
        QCOMPARE(after.size(), before.size() + added);
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (!before.contains(it.key()))
                written << it.key();
            else if (!written.contains(it.key()))
                QCOMPARE(it.value(), before.value(it.key()));
        }
        // The server stores a procedure's argument cut to its declared length, as ZEL_user is
        // declared in the procedures (20 characters); statements and write-backs store it whole.
        for (const qint64 id : written)
            QCOMPARE(storedUser(id), viaProcedure ? text.left(20) : text);
    }
};

QTEST_MAIN(TestHostileInput)
#include "test_hostile_input.moc"
