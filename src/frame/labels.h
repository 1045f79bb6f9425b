#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

class QFont;
class QGroupBox;
class QLabel;
class QWidget;

// The labels the windows build their forms from.

// A caption before a field: right-aligned and centred vertically.
QLabel* captionLabel(const QString& text, QWidget* parent);
// The same in the given font.
QLabel* captionLabel(const QString& text, const QFont& font, QWidget* parent);

// A bold, centred value label named after its component, at least minimumWidth pixels wide.
QLabel* valueLabel(const char* name, const QString& text, int minimumWidth, QWidget* parent);

// A titled panel of value labels, each under its centred heading. A heading takes the colour of
// the same place in headingColors where that colour is valid.
QGroupBox* valueBox(const QString& title, const QStringList& headings, const QList<QLabel*>& values,
                    const QList<QColor>& headingColors, QWidget* parent);
QGroupBox* valueBox(const QString& title, const QStringList& headings, const QList<QLabel*>& values, QWidget* parent);
