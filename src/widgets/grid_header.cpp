/*
 * A horizontal header that draws titles from the model's column settings: wrapped to the section's
 * width or turned upright, with an optional font, colour and background per column. Measurements
 * are cached per logical index in m_measured and redone when a column's title, font or vertical
 * flag changes; wrapped heights are also kept for four recent widths. sizeHint takes the tallest
 * visible title, sectionSizeFromContents answers for resizing to contents, and paintSection draws
 * the style's frame and then the title by hand.
 */
#include "widgets/grid_header.h"

#include "widgets/query_model.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kPadding = 4;
}

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(8);
    setDefaultAlignment(Qt::AlignCenter);
}

QFont GridHeader::titleFont(int logicalIndex) const
{
    const GridColumn* column = m_model ? m_model->column(logicalIndex) : nullptr;
    // A non-zero resolve mask means the column's font sets some attributes; the rest come from the
    // header font, so a column that sets only bold gets the header's family and size in bold.
    if (column && column->titleFont().resolveMask() != 0)
        return column->titleFont().resolve(font());
    return font();
}

const GridHeader::MeasuredTitle* GridHeader::measuredTitle(int logicalIndex) const
{
    const GridColumn* column = m_model ? m_model->column(logicalIndex) : nullptr;
    if (!column)
        return nullptr;
    const int width = sectionSize(logicalIndex);
    const QFont font = titleFont(logicalIndex);
    // The cache grows to the highest index asked for and never shrinks. Entries for columns whose
    // settings change are caught by the comparisons below.
    if (m_measured.size() <= logicalIndex)
        m_measured.resize(logicalIndex + 1);
    MeasuredTitle& measured = m_measured[logicalIndex];
    // A full reset also empties the per-width heights, since they depend on title and font. After
    // it width is -1, so the first call always measures.
    if (!measured.valid || measured.vertical != column->hasVerticalTitle() || measured.title != column->title() ||
        measured.font != font) {
        measured = MeasuredTitle();
        measured.valid = true;
        measured.title = column->title();
        measured.font = font;
        measured.vertical = column->hasVerticalTitle();
        const QFontMetrics metrics(font);
        measured.advance = metrics.horizontalAdvance(measured.title);
        measured.lineHeight = metrics.height();
    }
    // A vertical title's height depends only on its length, never on the section's width.
    if (measured.vertical) {
        // A turned title is as tall as it is long on one line, whatever the section's width.
        measured.width = width;
        measured.height = measured.advance + 2 * kPadding;
    } else if (measured.width != width) {
        measured.width = width;
        const auto kept = std::find_if(measured.heights.begin(), measured.heights.end(),
                                       [width](const MeasuredTitle::Height& h) { return h.width == width; });
        if (kept != measured.heights.end()) {
            measured.height = kept->height;
        } else {
            measured.height = measureTitleHeight(logicalIndex, width);
            // The slot at next, the oldest of the four, is overwritten. With widths 80, 90 and
            // then 80 again, the third call finds 80 still kept and measures nothing.
            measured.heights[size_t(measured.next)] = {width, measured.height};
            measured.next = (measured.next + 1) % int(measured.heights.size());
        }
    }
    return &measured;
}

int GridHeader::measureTitleHeight(int logicalIndex, int sectionWidth) const
{
    // Called only from measuredTitle after it found the column, so model and column are not null
    // here.
    const GridColumn* column = m_model->column(logicalIndex);
    const QFontMetrics metrics(titleFont(logicalIndex));
    if (column->hasVerticalTitle())
        return metrics.horizontalAdvance(column->title()) + 2 * kPadding;
    // At least 1 pixel wide, so very narrow sections still measure; the 10000-pixel height keeps
    // the bounding rectangle from limiting the wrapped height.
    const int width = qMax(1, sectionWidth - 2 * kPadding);
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap, column->title());
    return bounds.height() + 2 * kPadding;
}

QSize GridHeader::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    // At least one line of the header font plus padding. Hidden sections are skipped, so a hidden
    // tall title does not heighten the header.
    int height = QFontMetrics(font()).height() + 2 * kPadding;
    for (int logical = 0; logical < count(); ++logical) {
        if (isSectionHidden(logical))
            continue;
        if (const MeasuredTitle* measured = measuredTitle(logical))
            height = qMax(height, measured->height);
    }
    hint.setHeight(height);
    return hint;
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const MeasuredTitle* measured = measuredTitle(logicalIndex);
    if (!measured)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // A turned title needs one line's height across and its length along the column.
    if (measured->vertical)
        return QSize(measured->lineHeight + 2 * kPadding, measured->height);
    return QSize(measured->advance + 2 * kPadding, measured->height);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const GridColumn* column = m_model ? m_model->column(logicalIndex) : nullptr;
    // A section without a column still gets its frame, but no title.
    if (!rect.isValid())
        return;

    // The section's frame and background as the style draws them, without text.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    option.textAlignment = Qt::AlignCenter;
    const int visual = visualIndex(logicalIndex);
    // The position tells the style which end of the row of sections it is drawing.
    if (count() == 1)
        option.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0)
        option.position = QStyleOptionHeader::Beginning;
    else if (visual == count() - 1)
        option.position = QStyleOptionHeader::End;
    else
        option.position = QStyleOptionHeader::Middle;
    // The background is set in the palette for the style and also painted inside the frame's
    // one-pixel border.
    if (column && column->titleBackground().isValid())
        option.palette.setColor(QPalette::Button, column->titleBackground());
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    if (column && column->titleBackground().isValid())
        painter->fillRect(rect.adjusted(1, 1, -1, -1), column->titleBackground());
    painter->restore();

    if (!column)
        return;
    painter->save();
    painter->setFont(titleFont(logicalIndex));
    painter->setPen(column->titleColor().isValid() ? column->titleColor() : palette().color(QPalette::ButtonText));
    painter->setClipRect(rect.adjusted(1, 1, -1, -1));
    if (column->hasVerticalTitle()) {
        // Rotated a quarter turn to the left: the text starts at the bottom and reads upwards,
        // centred across the column's width.
        painter->translate(rect.left(), rect.bottom() + 1);
        painter->rotate(-90);
        const QRect line(kPadding, 0, rect.height() - 2 * kPadding, rect.width());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, column->title());
    } else {
        // Wrapped titles are centred within the section less the padding on every side.
        painter->drawText(rect.adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::AlignCenter | Qt::TextWordWrap,
                          column->title());
    }
    painter->restore();
}
