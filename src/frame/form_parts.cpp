/*
 * Factory functions that build the labels, value panels and buttons the windows lay out. Each
 * creates its widget under the given parent and returns it for the caller to place. The font
 * overloads build through the plain versions and then change only the font.
 */
#include "frame/form_parts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* captionLabel(const QString& text, const QFont& font, QWidget* parent)
{
    QLabel* label = captionLabel(text, parent);
    label->setFont(font);
    return label;
}

QLabel* valueLabel(const char* name, const QString& text, int minimumWidth, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The object name comes from the component name, so a window can look the widget up by that
    // name.
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(minimumWidth);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QGroupBox* valueBox(const QString& title, const QStringList& headings, const QList<QLabel*>& values,
                    const QList<QColor>& headingColors, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setVerticalSpacing(1);
    for (int i = 0; i < headings.size(); ++i) {
        auto* heading = new QLabel(headings[i], box);
        heading->setAlignment(Qt::AlignCenter);
        // A missing or invalid colour leaves the default text colour; this includes the empty list
        // the short overload passes.
        if (i < headingColors.size() && headingColors[i].isValid()) {
            QPalette palette = heading->palette();
            palette.setColor(QPalette::WindowText, headingColors[i]);
            heading->setPalette(palette);
        }
        layout->addWidget(heading, 0, i);
        // values must hold at least as many labels as there are headings. Each value goes into its
        // heading's column, one row below. For example, three headings put values[0] to values[2]
        // in row 1, columns 0 to 2.
        layout->addWidget(values[i], 1, i);
    }
    return box;
}

QGroupBox* valueBox(const QString& title, const QStringList& headings, const QList<QLabel*>& values, QWidget* parent)
{
    return valueBox(title, headings, values, {}, parent);
}

QPushButton* commandButton(const char* name, const QString& text, QStyle::StandardPixmap icon, QWidget* parent)
{
    // The icon comes from the parent's style, so the parent must not be null.
    auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* commandButton(const char* name, const QString& text, QStyle::StandardPixmap icon, const QFont& font,
                           QWidget* parent)
{
    QPushButton* button = commandButton(name, text, icon, parent);
    button->setFont(font);
    return button;
}
