/*
 * Maps each result column kind to the metatype its values carry, and builds from that the typed
 * null that stands for SQL NULL in such a column.
 */
#include "data/result_set.h"

#include <QDate>
#include <QDateTime>

QMetaType metaTypeOfKind(ResultSet::ColumnKind kind)
{
    switch (kind) {
    case ResultSet::ColumnKind::Integer:
        return QMetaType::fromType<qlonglong>();
    case ResultSet::ColumnKind::Float:
        return QMetaType::fromType<double>();
    case ResultSet::ColumnKind::Boolean:
        return QMetaType::fromType<bool>();
    case ResultSet::ColumnKind::Text:
        return QMetaType::fromType<QString>();
    case ResultSet::ColumnKind::Date:
        return QMetaType::fromType<QDate>();
    case ResultSet::ColumnKind::DateTime:
        return QMetaType::fromType<QDateTime>();
    case ResultSet::ColumnKind::Binary:
        return QMetaType::fromType<QByteArray>();
    case ResultSet::ColumnKind::Unknown:
        break;
    }
    return QMetaType();
}

QVariant nullOfKind(ResultSet::ColumnKind kind)
{
    const QMetaType type = metaTypeOfKind(kind);
    // Unknown has no metatype, so its null is a plain untyped QVariant rather than a null of some
    // type.
    return type.isValid() ? QVariant(type) : QVariant();
}
