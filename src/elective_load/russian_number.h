#pragma once

#include "data/field.h"

#include <QLocale>
#include <QVariant>

// A value shown in a label: numbers with the decimal comma, everything else as its text.
inline QString russianNumber(const QVariant& value)
{
    if (!value.isNull() && value.typeId() == QMetaType::Double) {
        QLocale russian(QLocale::Russian);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        return russian.toString(value.toDouble(), 'g', 15);
    }
    return Field::textOf(value);
}
