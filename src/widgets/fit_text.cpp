#include "widgets/fit_text.h"

#include <QFontInfo>
#include <QFontMetricsF>

namespace FitText {

bool fits(const QFont& font, const QString& text, int width)
{
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

QFont fontToFit(const QFont& font, const QString& text, int width)
{
    if (text.isEmpty() || fits(font, text, width))
        return font;
    QFont smaller = font;
    // A font given in pixels is shrunk in points all the same.
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    const qreal needed = QFontMetricsF(font).horizontalAdvance(text);
    // First the proportional size, then smaller steps: hinting does not scale exactly.
    size = qMax(kMinimumPointSize, size * qMax(0, width) / needed);
    smaller.setPointSizeF(size);
    while (!fits(smaller, text, width) && size > kMinimumPointSize) {
        size = qMax(kMinimumPointSize, size - 0.5);
        smaller.setPointSizeF(size);
    }
    // Still too wide at the smallest size: narrower letters of the same height.
    for (int stretch = 95; !fits(smaller, text, width) && stretch >= kMinimumStretch; stretch -= 5)
        smaller.setStretch(stretch);
    return smaller;
}

} // namespace FitText
