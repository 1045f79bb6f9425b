#pragma once

// Small helpers the benchmark programs share.

#include "data/field.h"
#include "data/result_set.h"

#include <QApplication>
#include <QComboBox>
#include <QWidget>

// Instruction counts of marked parts under callgrind; nothing without its header.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>
#include <vector>

// The median of a run's timings (0 for none).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A column of a result's row as text (empty when the row is missing).
inline QString text(const ResultSet& result, const char* column, int row = 0)
{
    return result.rowCount() > row ? Field::textOf(result.at(row, result.indexOf(QString::fromLatin1(column))))
                                   : QString();
}

// Closes an open drop-down list the way its combo does.
inline void closePopup()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
            combo->hidePopup();
        else
            popup->close();
    }
}
