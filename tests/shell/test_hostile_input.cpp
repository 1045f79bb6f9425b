#include "../admin/admin_fixture.h"
#include "../elective_load/elective_fixture.h"
#include "../fixed_load/load_fixture.h"
#include "admin/additional_load_window.h"
#include "data/credit_data_module.h"
#include "data/database_error.h"
#include "data/md5.h"
#include "data/user_context.h"
#include "elective_load/add_stream_dialog.h"
#include "elective_load/edit_stream_dialog.h"
#include "elective_load/elective_window.h"
#include "elective_load/stream_window.h"
#include "fixed_load/add_group_dialog.h"
#include "fixed_load/add_groups_to_stream_dialog.h"
#include "fixed_load/load_window.h"
#include "fixed_load/stream_lecture_hours_dialog.h"
#include "shell/sign_in_window.h"
#include "widgets/data_grid.h"
#include "widgets/grid_find_dialog.h"
#include "widgets/group_check_list.h"
#include "widgets/query_model.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <array>

// Hostile texts in every text value the built windows send: the signed-in user's name (written
// with each load row the windows post, copy, add to a stream or change the lectures of), the
// sign-in login, the grid's search text, the stream name of the add and edit stream dialogs and
// the purpose of additional load. Each must be stored intact (or refused with a clear message)
// and no other row may change.
class TestHostileInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFixture> m_env;
    QPointer<TForm1> m_form;
    QPointer<TForm10> m_elective;
    QPointer<TForm12> m_streams;
    QPointer<TForm19> m_additional;

    // The fixed-discipline load window on group 1000 of discipline 100, on its first row.
    void openGroup()
    {
        std::unique_ptr<LoadFixture::Environment> env;
        LoadFixture::openGroup(env, m_form, 0);
        m_env = std::move(env);
    }

    // The elective load window on teacher 1's "Web-программирование", on stream 2 or none, with
    // the stream window over it.
    void openStreams(int stream)
    {
        m_env = std::make_unique<ElectiveFixture::Environment>();
        m_elective = new TForm10;
        Form10 = m_elective;
        m_elective->resize(1200, 760);
        m_elective->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_elective));
        ChainWalk::walk(m_elective, QStringLiteral("3=1,8=1,4=1,6=600,5=1"));
        if (stream > 0)
            ChainWalk::walk(m_elective, QStringLiteral("7=%1").arg(stream));
        ChainWalk::closePopup();
        m_streams = new TForm12(*m_elective, m_elective);
        m_streams->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_streams));
    }

    // The additional load of unit 1, department 10, on its one row.
    void openAdditionalLoad()
    {
        m_env = std::make_unique<AdminFixture::Environment>(1);
        m_additional = new TForm19;
        m_additional->resize(1000, 600);
        m_additional->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_additional));
        ChainWalk::closePopup();
        m_additional->DBLookupComboboxEh1->setKeyValue(1);
        ChainWalk::closePopup();
        if (!m_additional->DBLookupComboboxEh4->isChosen())
            m_additional->DBLookupComboboxEh4->setKeyValue(10);
        ChainWalk::closePopup();
        QCOMPARE(m_additional->ADOQ_PLAMDop->rowCount(), 1);
    }

    // Every row, whole, of the tables the windows write text to, by table and row.
    static constexpr std::array kTables = {"PLAM", "PLAMkrdt", "PLAM_krdt_kolst", "PLAMDop"};
    QMap<QString, QString> storedRows()
    {
        QMap<QString, QString> rows;
        for (const char* table : kTables) {
            const ResultSet result =
                m_env->db->owner().execute(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(table));
            for (int row = 0; row < result.rowCount(); ++row) {
                QStringList values;
                for (int column = 1; column < result.columnCount(); ++column)
                    values << result.at(row, column).toString();
                rows.insert(QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(result.at(row, 0).toLongLong()),
                            values.join(QChar(0x1f)));
            }
        }
        return rows;
    }

    // The column holding the text in a row named as storedRows() names it.
    QString storedText(const QString& row, const QString& column)
    {
        const QStringList tableAndId = row.split(QLatin1Char(' '));
        return m_env
            ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = %3").arg(column, tableAndId[0], tableAndId[1]))
            .toString();
    }

private Q_SLOTS:
    void initTestCase() { ChainWalk::quietOffscreenPopups(); }
    void cleanup()
    {
        delete m_additional;
        delete m_streams;
        delete m_elective;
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
            for (const char* sink : {"post", "copy group", "stream groups", "lecture hours", "sign-in", "find",
                                     "new stream", "stream name", "purpose"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(sink))))
                    << text << QString::fromLatin1(sink);
    }
    void sweep()
    {
        QFETCH(QString, text);
        QFETCH(QString, sink);
        const auto is = [&](const char* name) {
            return sink == QLatin1String(name);
        };
        if (is("new stream") || is("stream name"))
            openStreams(is("stream name") ? 2 : 0);
        else if (is("purpose"))
            openAdditionalLoad();
        else
            openGroup();
        m_env->log->clear();
        m_env->messages.clear();
        const QMap<QString, QString> before = storedRows();
        QStringList written; // the rows the action writes the text to
        int added = 0;
        // The column that takes the text: the user's name of load rows, or the text itself.
        const QString column = is("new stream") || is("stream name") ? QStringLiteral("dop_potokname")
                               : is("purpose")                       ? QStringLiteral("forWhat")
                                                                     : QStringLiteral("ZEL_user");

        QString refusal;
        const auto act = [&] {
            if (is("post")) {
                Form4->ZEL_User = text;
                DM->ADOQ_PLAM->edit();
                DM->ADOQ_PLAM->setFloatValue(DM->ADOQ_PLAM->fieldIndex(QStringLiteral("n_lk")), 40);
                DM->ADOQ_PLAM->post();
                written = {QStringLiteral("PLAM 1")};
            } else if (is("copy group")) {
                Form4->ZEL_User = text;
                TForm9 dialog(m_form);
                dialog.FormShow();
                dialog.CheckListBox1->setChecked(0, true);
                m_env->messages.answerNext(Messages::Yes);
                dialog.RzBitBtn1Click();
                added = 1;
            } else if (is("stream groups")) {
                Form4->ZEL_User = text;
                TForm5 dialog(m_form);
                dialog.FormShow();
                m_env->messages.answerNext(Messages::Yes);
                added = int(dialog.CheckListBox1->checkedIndexes().size());
                dialog.RzBitBtn1Click();
            } else if (is("lecture hours")) {
                Form4->ZEL_User = text;
                TForm6 dialog(m_form);
                dialog.FormShow();
                dialog.RzEdit2->setText(QStringLiteral("40"));
                m_env->messages.answerNext(Messages::Yes);
                dialog.RzBitBtn6Click();
                written = {QStringLiteral("PLAM 1"), QStringLiteral("PLAM 4")};
            } else if (is("sign-in")) {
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
            } else if (is("find")) {
                // The search text stays in the program: nothing is sent, nothing found, nothing lost.
                GridFindDialog find(m_form->DBGridEh1);
                find.textEdit()->setText(text);
                QVERIFY(!find.findNext());
                QVERIFY(m_env->log->texts.isEmpty());
                QCOMPARE(DM->ADOQ_PLAM->currentRow(), 0);
            } else if (is("new stream")) {
                TForm13 dialog(*m_streams, m_streams);
                dialog.show();
                dialog.DBLookupComboboxEh1->setKeyValue(1);
                dialog.Edit2->setText(text);
                dialog.RzBitBtn2Click();
                added = m_env->messages.texts().contains(QStringLiteral("Добавлено")) ? 1 : 0;
            } else if (is("stream name")) {
                TForm14 dialog(*m_streams, m_streams);
                dialog.show();
                dialog.DBEditEh1->setText(text);
                dialog.RzBitBtn2Click();
                written = {QStringLiteral("PLAMkrdt 2")};
            } else {
                QueryModel* model = m_additional->DBGridEh1->model();
                // The purpose ("Назначение"); a text the cell refuses is said beside it.
                QSignalSpy refused(model, &QueryModel::inputRefused);
                if (!model->setData(model->index(0, 2), text)) {
                    QCOMPARE(refused.count(), 1);
                    refusal = refused.first().at(1).toString();
                    return;
                }
                m_additional->RzBitBtn3Click();
                written = {QStringLiteral("PLAMDop 1")};
            }
        };
        try {
            act();
        } catch (const DatabaseError& error) {
            refusal = error.message();
        }
        // A NUL character cannot pass in a statement's text (it does as a write-back's bound
        // value); a login longer than the 50 characters of zel_login.login is no user's; a
        // stream name is at most 300 characters, a purpose at most 150.
        const bool inStatementText = !is("post") && !is("find") && !is("stream name") && !is("purpose");
        const QString expectedRefusal =
            text.contains(QChar(0)) && inStatementText ? QStringLiteral("NUL character")
            : is("sign-in") && text.size() > 50 ? QStringLiteral("Неверный логин или пароль")
            : (is("new stream") || is("stream name")) && text.size() > 300
                ? QStringLiteral("Название потока не должно быть длиннее 300 символов (сейчас %1)").arg(text.size())
            : is("purpose") && text.size() > 150 ? QStringLiteral("Не более 150 знаков")
                                                 : QString();
        // The stream dialogs say a refusal in a message box (the server's error too); the other
        // actions get the server's error.
        if (refusal.isEmpty() && (is("new stream") || is("stream name"))) {
            const QStringList said = m_env->messages.texts();
            if (!said.contains(QStringLiteral("Добавлено")) && !said.contains(QStringLiteral("Сохранено")))
                refusal = said.join(QLatin1Char('\n'));
        }
        QCOMPARE(refusal.isEmpty(), expectedRefusal.isEmpty());
        if (!refusal.isEmpty()) {
            // Refused: the reason is said, and nothing at all was written.
            QVERIFY2(refusal.contains(expectedRefusal), qPrintable(refusal));
            QCOMPARE(storedRows(), before);
            return;
        }

        // Every message the action showed is its own: no error reached the user.
        for (const QString& message : m_env->messages.texts())
            QVERIFY2(!message.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(message));
        const QMap<QString, QString> after = storedRows();
        QCOMPARE(after.size(), before.size() + added);
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (!before.contains(it.key()))
                written << it.key();
            else if (!written.contains(it.key()))
                QCOMPARE(it.value(), before.value(it.key()));
        }
        QVERIFY(is("sign-in") || is("find") || !written.isEmpty());
        // The server stores a procedure's argument cut to its declared length, as ZEL_user is
        // declared in the procedures (20 characters); statements and write-backs store it whole.
        const bool viaProcedure = is("stream groups") || is("lecture hours");
        for (const QString& row : written)
            QCOMPARE(storedText(row, column), viaProcedure ? text.left(20) : text);
    }
};

QTEST_MAIN(TestHostileInput)
#include "test_hostile_input.moc"
