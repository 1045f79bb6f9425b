#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QStyle>

class QFont;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The parts the windows build their forms from: captions, value labels and panels, command buttons.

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

// A command button named after its component: the standard icon and text, at least 30 pixels
// high, with the pointing-hand cursor.
QPushButton* commandButton(const char* name, const QString& text, QStyle::StandardPixmap icon, QWidget* parent);
// The same with its text in the given font.
QPushButton* commandButton(const char* name, const QString& text, QStyle::StandardPixmap icon, const QFont& font,
                           QWidget* parent);
