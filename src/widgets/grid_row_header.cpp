/*
 * A vertical header whose section size depends only on the number of digits in the row number. One
 * size is cached per digit count, measured by the style with a string of zeros of that length, so
 * each row does not cost a style query. Font and style changes drop the cache.
 */
#include "widgets/grid_row_header.h"

#include <QEvent>
#include <QStyleOptionHeader>

GridRowHeader::GridRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
}

QSize GridRowHeader::sectionSizeFromContents(int logicalIndex) const
{
    int digits = 1;
    // Counts the digits of the one-based row number: index 99 is row 100, 3 digits. qint64 keeps
    // the +1 from overflowing at the largest int.
    for (qint64 number = qint64(logicalIndex) + 1; number >= 10; number /= 10)
        ++digits;
    // Indexed by digit count; slot 0 is never used.
    if (m_sizeByDigits.size() <= digits)
        m_sizeByDigits.resize(digits + 1);
    QSize& size = m_sizeByDigits[digits];
    if (!size.isValid()) {
        // Measured as the base header does, with zeros standing for any number of that length.
        ensurePolished();
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        QFont bold = font();
        // Measured in bold, so the width also holds a number drawn in bold.
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        option.text = QString(digits, QLatin1Char('0'));
        size = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }
    return size;
}

bool GridRowHeader::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_sizeByDigits.clear();
    return QHeaderView::event(event);
}
