#pragma once

// The raw side of the benchmarks: what the engine itself runs for a client's statement, done
// with the plain SQLite C API on a connection of its own (opened as owner, so the engine's SQL
// functions exist), each time as a plain client would: prepare, bind, step, read every column,
// finalize. A procedure call is its body's statements, with the call's values bound, in one
// transaction, as the engine runs it. Planning (translating, reading the catalog) is not timed.
#include "data/embedded/catalog.h"
#include "data/embedded/embedded_backend.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <memory>
#include <vector>

class PlainSqlite
{
public:
    struct Work
    {
        QByteArray sql;                     // one statement, or a procedure's whole body
        QHash<QByteArray, QVariant> values; // by lower-case parameter name with '@'
        bool transaction = false;
    };

    explicit PlainSqlite(const QString& path) : m_owner(EmbeddedBackend::openAsOwner(path))
    {
        const ResultSet catalog = m_owner->execute(QStringLiteral("SELECT source FROM sys_catalog"));
        for (int i = 0; i < catalog.rowCount(); ++i) {
            const CatalogObject object = CatalogObject::parse(catalog.at(i, 0).toString());
            m_catalog.insert(object.name.toLower(), object);
        }
    }

    // What the session runs for the statement (a SET gives no work).
    std::vector<Work> plan(EmbeddedBackend& session, const QStringList& statements) const
    {
        std::vector<Work> works;
        for (const QString& statement : statements) {
            const TsqlAdapter::Translation t = session.translate(statement);
            if (t.kind == TsqlAdapter::Translation::Kind::Query) {
                works.push_back({t.sql.toUtf8(), {}, false});
            } else if (t.kind == TsqlAdapter::Translation::Kind::Procedure) {
                const CatalogObject& procedure = m_catalog[t.call.name.toLower()];
                Work work{procedure.body.toUtf8(), {}, true};
                int position = 0;
                for (const CatalogObject::Parameter& parameter : procedure.parameters)
                    work.values.insert('@' + parameter.name.toLower().toUtf8(), literal(parameter.defaultLiteral));
                for (const TsqlAdapter::Argument& argument : t.call.arguments) {
                    const QString name =
                        argument.name.isEmpty() ? procedure.parameters[position++].name : argument.name;
                    work.values.insert('@' + name.toLower().toUtf8(), argument.value);
                }
                works.push_back(work);
            }
        }
        return works;
    }

    // Runs the work and returns the wall time in milliseconds.
    double run(const std::vector<Work>& works)
    {
        sqlite3* db = m_owner->handle();
        QElapsedTimer timer;
        timer.start();
        for (const Work& work : works) {
            if (work.transaction)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            const char* cursor = work.sql.constData();
            const char* end = cursor + work.sql.size();
            while (cursor < end) {
                sqlite3_stmt* stmt = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(db, cursor, int(end - cursor), &stmt, &tail) != SQLITE_OK)
                    qFatal("plain SQLite: %s", sqlite3_errmsg(db));
                cursor = tail;
                if (!stmt)
                    continue;
                for (int p = 1; p <= sqlite3_bind_parameter_count(stmt); ++p)
                    bind(stmt, p, work.values.value(QByteArray(sqlite3_bind_parameter_name(stmt, p)).toLower()));
                readAll(stmt);
                sqlite3_finalize(stmt);
            }
            if (work.transaction)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        return timer.nsecsElapsed() / 1e6;
    }

    // The steps of the engine's plans for the work that read a whole table (EXPLAIN QUERY PLAN's
    // "SCAN" of a table or of a whole index, not of a subquery or a list of values).
    QStringList fullScans(const std::vector<Work>& works)
    {
        QStringList scans;
        sqlite3* db = m_owner->handle();
        for (const Work& work : works) {
            const char* cursor = work.sql.constData();
            const char* end = cursor + work.sql.size();
            while (cursor < end) {
                sqlite3_stmt* stmt = nullptr;
                const char* tail = nullptr;
                sqlite3_prepare_v2(db, cursor, int(end - cursor), &stmt, &tail);
                if (!stmt) {
                    cursor = tail;
                    continue;
                }
                const QByteArray explain = "EXPLAIN QUERY PLAN " + QByteArray(cursor, int(tail - cursor));
                sqlite3_finalize(stmt);
                cursor = tail;
                sqlite3_stmt* plan = nullptr;
                if (sqlite3_prepare_v2(db, explain.constData(), -1, &plan, nullptr) != SQLITE_OK)
                    continue;
                for (int p = 1; p <= sqlite3_bind_parameter_count(plan); ++p)
                    bind(plan, p, work.values.value(QByteArray(sqlite3_bind_parameter_name(plan, p)).toLower()));
                while (sqlite3_step(plan) == SQLITE_ROW) {
                    const QString detail =
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
                    if (detail.startsWith(QLatin1String("SCAN ")) && !detail.contains(QLatin1String("CONSTANT")) &&
                        !detail.contains(QLatin1String("SUBQUERY")))
                        scans << detail;
                }
                sqlite3_finalize(plan);
            }
        }
        return scans;
    }

    long long checksum() const { return m_checksum; }

private:
    static QVariant literal(const QString& text)
    {
        if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return QVariant();
        if (text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1String("N'")))
            return text.mid(text.indexOf(QLatin1Char('\'')) + 1)
                .chopped(1)
                .replace(QLatin1String("''"), QLatin1String("'"));
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(text.toDouble());
    }

    static void bind(sqlite3_stmt* stmt, int p, const QVariant& value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(stmt, p);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, p, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            sqlite3_bind_double(stmt, p, value.toDouble());
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(stmt, p, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }

    // Steps to the end, reading every column of every row.
    void readAll(sqlite3_stmt* stmt)
    {
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    m_checksum += sqlite3_column_int64(stmt, c);
                    break;
                case SQLITE_FLOAT:
                    m_checksum += static_cast<long long>(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                case SQLITE_BLOB:
                    m_checksum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                    break;
                default:
                    break;
                }
            }
        }
    }

    std::unique_ptr<EmbeddedBackend> m_owner;
    QHash<QString, CatalogObject> m_catalog;
    long long m_checksum = 0;
};
