#pragma once

#include <QFont>
#include <QString>

// Values in narrow cells are never cut off or elided: a text wider than its room is drawn in a
// smaller font, and its tooltip shows it whole.
namespace FitText {

// The smallest size a value is shrunk to; a text still too wide at it is drawn with narrower
// letters, down to half their width, and clipped only beyond that.
constexpr qreal kMinimumPointSize = 5.0;
constexpr int kMinimumStretch = 50;

// Whether the text fits the width in the font.
bool fits(const QFont& font, const QString& text, int width);
// The font the text is drawn in to fit the width: the font itself when the text fits, otherwise
// the same font made smaller, then narrower, until it fits.
QFont fontToFit(const QFont& font, const QString& text, int width);

} // namespace FitText
