/*
 * Paints a strip under a QTableView with one cell per column, positioned from the view's
 * horizontal header, so it follows scrolling, resizing, moving and hiding of columns. Text comes
 * from the model's footerText and alignment from its column settings. The model is held by
 * QPointer and may be absent, in which case only the background and top line are drawn. Text too
 * wide for its padded cell is drawn in a smaller font, and the tooltip handling in event shows
 * such text whole.
 */
#include "widgets/grid_footer.h"

#include "widgets/fit_text.h"
#include "widgets/query_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace {
// Used for the height, for the text inset in paintEvent and for the room in event, so the tooltip
// decision matches the first fit test in paint.
constexpr int kPadding = 4;
}

GridFooter::GridFooter(QTableView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    QFont bold = font();
    bold.setBold(true);
    // The bold font sets both the height in sizeHint and the text drawn.
    setFont(bold);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    // One line plus padding above and below plus 2 pixels; a 16-pixel line gives 26. The width is
    // only nominal, since the layout stretches it.
    return QSize(100, fontMetrics().height() + 2 * kPadding + 2);
}

int GridFooter::originX() const
{
    // Where the view's cells start, in this widget's coordinates.
    return m_view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    // Out-of-range and hidden columns get an empty rectangle, which callers treat as nothing to
    // draw or update.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return QRect();
    const int origin = originX();
    // sectionViewportPosition already includes the horizontal scroll. The cell is clipped to the
    // viewport, so a section starting at -30 and 100 wide yields its visible 70 pixels.
    const QRect cell(origin + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
    return cell.intersected(QRect(origin, 0, m_view->viewport()->width(), height()));
}

void GridFooter::updateColumn(int column)
{
    const QRect cell = cellRect(column);
    if (!cell.isEmpty())
        update(cell);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xf6, 0xf6, 0xf6));
    gradient.setColorAt(1, QColor(0xd8, 0xd8, 0xd8));
    painter.fillRect(rect(), gradient);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
    // m_model is null when it was never set or has been destroyed.
    if (!m_model)
        return;

    const QHeaderView* header = m_view->horizontalHeader();
    const int origin = originX();
    // The clip keeps partly scrolled sections from drawing outside the columns' area, such as
    // under a row header.
    painter.setClipRect(QRect(origin, 0, m_view->viewport()->width(), height()));
    // Sections are walked in visual order; geometry is looked up by logical index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QRect cell = cellRect(column);
        if (cell.isEmpty())
            continue;
        // The full, unclipped section is used for the separator and the text position, so text
        // stays placed as for the whole column while it is scrolled partly out of view; cellRect
        // only decides whether anything is visible.
        const QRect full(origin + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        painter.setPen(line);
        painter.drawLine(full.right(), 1, full.right(), height());
        const GridColumn* settings = m_model->column(column);
        const QString text = m_model->footerText(column);
        if (!settings || text.isEmpty())
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        // A sum wider than a narrow column is drawn smaller rather than cut off.
        QRect area = full.adjusted(kPadding, 1, -kPadding, 0);
        // First tried with padding at the footer font; if that fails, the text gets the section
        // less one pixel per side and a font fitted to it.
        if (!FitText::fits(font(), text, area.width())) {
            area = full.adjusted(1, 1, -1, 0);
            painter.setFont(FitText::fontToFit(font(), text, area.width()));
        }
        painter.drawText(area, int(settings->footerAlignment()), text);
        // Restores the footer font for the next column.
        painter.setFont(font());
    }
}

bool GridFooter::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A value drawn smaller than the footer's font shows whole in its tooltip.
    const auto* help = static_cast<QHelpEvent*>(event);
    // Subtracting originX turns the mouse position into viewport coordinates. Outside any section
    // logicalIndexAt gives -1, cellRect is then empty and the tooltip is hidden.
    const int column = m_view->horizontalHeader()->logicalIndexAt(help->pos().x() - originX());
    const QRect cell = cellRect(column);
    const QString text = m_model && cell.contains(help->pos()) ? m_model->footerText(column) : QString();
    const int room = m_view->horizontalHeader()->sectionSize(column) - 2 * kPadding;
    if (!text.isEmpty() && !FitText::fits(font(), text, room))
        QToolTip::showText(help->globalPos(), text, this, cell);
    else
        QToolTip::hideText();
    // Tooltip events are always consumed, whether a tooltip is shown or hidden.
    return true;
}
