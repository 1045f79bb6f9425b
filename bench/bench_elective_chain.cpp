// The selection chain of the elective load window on the large benchmark university (plam-db
// init --scale), the loading of a stream's rows and the opening of the stream window: each
// handler's wall time against the raw time of the statements it sends, side by side in one run.
// The raw side is the engine alone: plain SQLite on the same database file, in this process,
// running the statements the adapter translates them to (a procedure: the statements of its
// body with its arguments bound), preparing, binding, stepping and reading every column with the
// SQLite C API. Runs of the two sides alternate in order. Targets: a handler at most 1.15 times
// its raw statements; loading a stream's rows and opening the stream window at most 1.25 times.
// Where a handler drops the next list down (the single-entry pick), the time the window system
// takes to show it is given apart, and the ratio without it.
#include "data/connection.h"
#include "data/credit_data_module.h"
#include "data/embedded/catalog.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/field.h"
#include "data/main_data_module.h"
#include "data/user_context.h"
#include "elective_load/elective_window.h"
#include "elective_load/stream_window.h"
#include "shell/main_window.h"
#include "widgets/lookup_combo.h"

#include "bench_support.h"
#include "bench_university.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Plain SQLite on the database file: the statements of the adapter's translation, each
// prepared, bound, stepped to the end with every column of every row read.
class RawEngine
{
public:
    RawEngine(const QString& path, EmbeddedBackend& translator) : m_translator(translator)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_busy_timeout(m_db, 15000);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        EmbeddedBackend::registerSqlFunctions(m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    ~RawEngine() { sqlite3_close(m_db); }

    // One unit of work per client statement: plain SQL and its bound values.
    struct Step
    {
        QByteArray sql;
        std::vector<std::pair<QByteArray, QVariant>> values; // by parameter name ("@x")
    };
    using Work = std::vector<Step>;

    // The engine's work for a client statement (translated once, outside the timing).
    Work prepare(const QString& statement)
    {
        const TsqlAdapter::Translation translation = m_translator.translate(statement);
        Work work;
        if (translation.kind == TsqlAdapter::Translation::Kind::Query) {
            work.push_back({translation.sql.toUtf8(), {}});
            return work;
        }
        if (translation.kind != TsqlAdapter::Translation::Kind::Procedure)
            return work;
        const CatalogObject& procedure = catalogObject(translation.call.name);
        QHash<QString, QVariant> arguments;
        for (const auto& parameter : procedure.parameters) {
            if (!parameter.hasDefault)
                continue;
            const QString literal = parameter.defaultLiteral;
            if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                arguments.insert(parameter.name.toLower(), QVariant());
            else if (literal.startsWith(QLatin1Char('\'')))
                arguments.insert(parameter.name.toLower(), literal.mid(1).chopped(1));
            else
                arguments.insert(parameter.name.toLower(), literal.toLongLong());
        }
        int position = 0;
        for (const auto& argument : translation.call.arguments) {
            const QString name = argument.name.isEmpty() ? procedure.parameters.value(position).name : argument.name;
            ++position;
            arguments.insert(name.toLower(), argument.value);
        }
        // The body's statements, one by one.
        const QByteArray body = procedure.body.toUtf8();
        const char* cursor = body.constData();
        const char* end = cursor + body.size();
        while (cursor < end) {
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(m_db, cursor, int(end - cursor), &stmt, &tail) != SQLITE_OK)
                qFatal("cannot prepare the body of %s: %s", qPrintable(procedure.name), sqlite3_errmsg(m_db));
            Step step{QByteArray(cursor, int(tail - cursor)), {}};
            if (stmt) {
                for (int p = 1; p <= sqlite3_bind_parameter_count(stmt); ++p) {
                    const QByteArray name = sqlite3_bind_parameter_name(stmt, p);
                    step.values.emplace_back(name, arguments.value(QString::fromUtf8(name.mid(1)).toLower()));
                }
                work.push_back(step);
            }
            sqlite3_finalize(stmt);
            cursor = tail;
        }
        return work;
    }

    // Runs the work; returns the number of values read.
    qint64 run(const Work& work)
    {
        qint64 values = 0;
        for (const Step& step : work) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, step.sql.constData(), int(step.sql.size()), &stmt, nullptr) != SQLITE_OK)
                qFatal("cannot prepare %s: %s", step.sql.constData(), sqlite3_errmsg(m_db));
            for (const auto& [name, value] : step.values) {
                const int index = sqlite3_bind_parameter_index(stmt, name.constData());
                if (value.isNull())
                    sqlite3_bind_null(stmt, index);
                else if (value.typeId() == QMetaType::Double)
                    sqlite3_bind_double(stmt, index, value.toDouble());
                else if (value.typeId() == QMetaType::QString) {
                    const QByteArray bytes = value.toString().toUtf8();
                    sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                } else
                    sqlite3_bind_int64(stmt, index, value.toLongLong());
            }
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const int columns = sqlite3_column_count(stmt);
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        m_sink += sqlite3_column_int64(stmt, c);
                        break;
                    case SQLITE_FLOAT:
                        m_sink += qint64(sqlite3_column_double(stmt, c));
                        break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB:
                        m_sink += sqlite3_column_bytes(stmt, c);
                        m_sink += reinterpret_cast<quintptr>(sqlite3_column_text(stmt, c)) & 1;
                        break;
                    default:
                        break;
                    }
                    ++values;
                }
            }
            sqlite3_finalize(stmt);
        }
        return values;
    }

private:
    const CatalogObject& catalogObject(const QString& name)
    {
        const QString key = name.toLower();
        if (!m_catalog.contains(key)) {
            for (const QString& file : EmbeddedDatabase::catalogFiles()) {
                const CatalogObject object = CatalogObject::parse(EmbeddedDatabase::resourceText(file));
                m_catalog.insert(object.name.toLower(), object);
            }
        }
        return m_catalog[key];
    }

    sqlite3* m_db = nullptr;
    EmbeddedBackend& m_translator;
    QHash<QString, CatalogObject> m_catalog;
    qint64 m_sink = 0;
};

struct Step
{
    const char* name;
    std::function<void()> action;
    std::function<void()> before; // untimed, just before the action
    std::function<void()> reset;  // brings the window back to the state before the step
    QStringList statements;       // what the handler sent in its first run
    std::vector<RawEngine::Work> work;
    std::vector<double> handler;
    std::vector<double> dropDown;
    std::vector<double> raw;
    double target;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? atoi(argv[1]) : 100;
    const int kRuns = argc > 2 ? atoi(argv[2]) : 41;
    // Under callgrind (--instr-atstart=no), "--instructions" as the third argument counts each
    // step's handler and its raw run of the last run in dumps of their own.
    const bool instructions = argc > 3 && QByteArray(argv[3]) == "--instructions";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    makeUniversity(path, scale);

    // A stream of the current year and half-year in the department with the most streams.
    const auto owner = EmbeddedBackend::openAsOwner(path);
    const auto [y, w] = currentTerm(*owner);
    const ResultSet stream = owner->execute(
        QStringLiteral("SELECT TOP (1) p.id_kafedra, p.id_teacher, p.id_f_educ, p.id_discipline, p.kredit, "
                       "p.id_examination, p.subgroup FROM PLAMkrdt p WHERE p.id_a_year = ") +
        y + QStringLiteral(" AND p.id_w_s = ") + w +
        QStringLiteral(" AND p.id_kafedra = (SELECT TOP (1) id_kafedra FROM PLAMkrdt WHERE id_a_year = ") + y +
        QStringLiteral(" GROUP BY id_kafedra ORDER BY COUNT(*) DESC) ORDER BY p.id_plamKrdt"));
    if (stream.rowCount() == 0) {
        std::printf("no stream in the current half-year\n");
        return 1;
    }
    const int k = text(stream, "id_kafedra").toInt(), t = text(stream, "id_teacher").toInt(),
              f = text(stream, "id_f_educ").toInt(), d = text(stream, "id_discipline").toInt(),
              credits = text(stream, "kredit").toInt(), e = text(stream, "id_examination").toInt(),
              s = text(stream, "subgroup").toInt();
    const QString user = text(owner->execute(QStringLiteral("SELECT TOP (1) id_login FROM User_Kafedra")), "id_login");
    owner->execute(QStringLiteral("DELETE FROM User_Kafedra WHERE id_login = ") + user +
                   QStringLiteral(" AND id_kafedra = ") + QString::number(k));
    owner->execute(QStringLiteral("INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (") + user +
                   QStringLiteral(", ") + QString::number(k) + QStringLiteral(")"));

    DM = new TDM;
    DM->ADOCon->setDataDirectory(dir.path());
    DM->ADOCon->setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                                QStringLiteral("ZEL"), QStringLiteral("embedded")));
    DM->ADOCon->open();
    DM->ADOCon->execute(QStringLiteral("SET DATEFORMAT dmy"));
    DM2 = new TDM2(DM);
    auto translator = EmbeddedBackend::open(path, QStringLiteral("bench"), QStringLiteral("bench"));
    translator->execute(QStringLiteral("SET DATEFORMAT dmy"));
    RawEngine raw(path, *translator);

    Form4 = new TForm4;
    UserContext& context = userContext();
    context.id_zel_user = user.toInt();
    context.ZEL_User = QStringLiteral("bench");
    context.V_GetCurrentAcademicIdYear = y.toInt();
    context.V_GetCurrentAcademicIdWS = w.toInt();
    openSharedLists(user);
    DM2->ADOQ_vid_zaniatiy->open();

    {
        TForm10 form;
        form.resize(1366, 700);
        form.show();
        QCoreApplication::processEvents();
        closePopup();

        // The discipline list is keyed on its row id: find the row of the stream's discipline.
        form.DBLookupComboboxEh1->setKeyValue(k);
        form.DBLookupComboboxEh3->setKeyValue(w.toInt());
        form.DBLookupComboboxEh8->setKeyValue(t);
        form.DBLookupComboboxEh4->setKeyValue(f);
        closePopup();
        Query* disciplines = form.ADOQ_PLAM_discipline;
        QVariant disciplineRow;
        for (int row = 0; row < disciplines->rowCount(); ++row)
            if (disciplines->value(row, disciplines->fieldIndex(QStringLiteral("id_discipline"))).toInt() == d &&
                disciplines->value(row, disciplines->fieldIndex(QStringLiteral("Krdt"))).toInt() == credits)
                disciplineRow = disciplines->value(row, disciplines->fieldIndex(QStringLiteral("id")));
        form.DBLookupComboboxEh1->clearKey();

        QStringList sent;
        QObject::connect(DM->ADOCon, &Connection::statementSent, [&](const QString& statement) { sent << statement; });
        QElapsedTimer clock;
        clock.start();
        qint64 dropStart = 0;
        qint64 dropNs = 0;
        for (LookupCombo* combo : form.findChildren<LookupCombo*>()) {
            QObject::connect(combo, &LookupCombo::aboutToDropDown, [&] { dropStart = clock.nsecsElapsed(); });
            QObject::connect(combo, &LookupCombo::droppedDown, [&] { dropNs += clock.nsecsElapsed() - dropStart; });
        }
        const auto choose = [](LookupCombo* combo, const QVariant& key) {
            return [combo, key] {
                combo->setKeyValue(key);
            };
        };
        const auto clear = [](LookupCombo* combo) {
            return [combo] {
                combo->clearKey();
            };
        };
        std::unique_ptr<TForm12> streams;
        QElapsedTimer windowTimer;
        std::vector<double> windowBuilt; // building and showing the stream window, its handler aside
        const auto step = [](
                              const char* name, std::function<void()> action, std::function<void()> reset,
                              double target, std::function<void()> before = [] {}) {
            Step result;
            result.name = name;
            result.action = std::move(action);
            result.before = std::move(before);
            result.reset = std::move(reset);
            result.target = target;
            return result;
        };
        std::vector<Step> steps = {
            step("department", choose(form.DBLookupComboboxEh1, k), clear(form.DBLookupComboboxEh1), 1.15),
            step("half-year", choose(form.DBLookupComboboxEh3, w.toInt()), clear(form.DBLookupComboboxEh3), 1.15),
            step("teacher", choose(form.DBLookupComboboxEh8, t), clear(form.DBLookupComboboxEh8), 1.15),
            step("form of education", choose(form.DBLookupComboboxEh4, f), clear(form.DBLookupComboboxEh4), 1.15),
            step("discipline", choose(form.DBLookupComboboxEh6, disciplineRow), clear(form.DBLookupComboboxEh6), 1.15),
            step("form of control", choose(form.DBLookupComboboxEh5, e), clear(form.DBLookupComboboxEh5), 1.15),
            step("stream (its rows)", choose(form.DBLookupComboboxEh7, s), clear(form.DBLookupComboboxEh7), 1.25),
            step(
                "Обновить (rows)", [&form] { form.RzBitBtn1Click(); }, [] {}, 1.25),
            // The stream window's show handler, on a window built and shown apart (its building
            // and showing is window-system work, reported apart).
            step(
                "stream window FormShow", [&] { streams->FormShow(); }, [&] { streams.reset(); }, 1.25,
                [&] {
                    windowTimer.start();
                    streams = std::make_unique<TForm12>(form, &form);
                    streams->setAttribute(Qt::WA_DontShowOnScreen);
                    streams->show(); // runs FormShow once more, untimed
                    windowBuilt.push_back(windowTimer.nsecsElapsed() / 1e6);
                }),
        };
        bool count = false;
        const auto replay = [&](const std::vector<RawEngine::Work>& work, const char* name) {
            if (count)
                CALLGRIND_ZERO_STATS;
            QElapsedTimer timer;
            timer.start();
            for (const RawEngine::Work& unit : work)
                raw.run(unit);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (count)
                CALLGRIND_DUMP_STATS_AT(QByteArray(name + QByteArray(": raw")).constData());
            return ms;
        };
        for (int run = 0; run < kRuns; ++run) {
            count = instructions && run == kRuns - 1;
            if (count)
                CALLGRIND_START_INSTRUMENTATION;
            // Back to the start: the levels are cleared from the last one up.
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                it->reset();
            closePopup();
            QCoreApplication::processEvents();
            for (Step& step : steps) {
                const bool rawFirst = run % 2 == 1 && !step.work.empty();
                if (rawFirst)
                    step.raw.push_back(replay(step.work, step.name));
                step.before();
                sent.clear();
                dropNs = 0;
                QElapsedTimer timer;
                if (count)
                    CALLGRIND_ZERO_STATS;
                timer.start();
                step.action();
                step.handler.push_back(timer.nsecsElapsed() / 1e6);
                if (count)
                    CALLGRIND_DUMP_STATS_AT(QByteArray(step.name + QByteArray(": handler")).constData());
                step.dropDown.push_back(dropNs / 1e6);
                closePopup();
                // The event loop runs between two actions of a user (untimed): what the handler
                // posted (repaints, layout requests) is delivered before the next one.
                QCoreApplication::processEvents();
                if (run == 0) {
                    step.statements = sent;
                    for (const QString& statement : sent)
                        step.work.push_back(raw.prepare(statement));
                }
                if (!rawFirst)
                    step.raw.push_back(replay(step.work, step.name));
            }
        }
        std::printf("credit load rows of the stream: %d; student-count rows: %d\n", DM2->ADOQ_PLAMkrdt->rowCount(),
                    streams ? streams->ADOQ_PLAM_krdt_kolst->rowCount() : -1);
        std::printf("handler against the raw engine running its statements (median of %d runs, ms)\n", kRuns);
        for (const Step& step : steps) {
            if (step.statements.isEmpty()) {
                std::printf("  %-22s sends no statement (handler %.3f)\n", step.name, median(step.handler));
                continue;
            }
            const double h = median(step.handler), r = median(step.raw), dd = median(step.dropDown);
            const double ratio = r > 0 ? (h - dd) / r : 0.0;
            std::printf("  %-22s handler %7.3f  raw %7.3f  ratio %.2f", step.name, h, r, r > 0 ? h / r : 0.0);
            if (dd > 0)
                std::printf("  | drop-down %6.3f, without it %.2f", dd, ratio);
            std::printf("  (target %.2f, %lld statements)\n", step.target,
                        static_cast<long long>(step.statements.size()));
        }
        std::printf("  building and showing the stream window (window system, its FormShow aside): %.3f ms\n",
                    median(windowBuilt) - median(steps.back().handler));
        streams.reset();
        form.FormClose();
    }
    delete Form4;
    Form4 = nullptr;
    delete DM2;
    DM2 = nullptr;
    delete DM;
    DM = nullptr;
    return 0;
}
