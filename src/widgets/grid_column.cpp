/*
 * Holds one grid column's settings and reports each change to the owning QueryModel. Each setter
 * stores its value and then calls changed with the kind of change (title, layout, cells or
 * footer), so the model can refresh only that part. Each setter returns the same column, so the
 * calls can be chained. While m_model is null, as it is after construction, setters only store the
 * value.
 */
#include "widgets/grid_column.h"

#include "widgets/query_model.h"

GridColumn::GridColumn(const QString& fieldName, const QString& title, bool buttonColumn)
    : m_fieldName(buttonColumn ? QString() : fieldName), m_buttonColumn(buttonColumn), m_title(title)
{
    // Button columns start centred, and setAlignment can still change that later.
    if (buttonColumn)
        m_alignment = Qt::AlignCenter;
}

GridColumn& GridColumn::changed(Change change)
{
    // The model is told which column changed by m_index, which stays -1 until it is set.
    if (m_model)
        m_model->columnChanged(m_index, change);
    return *this;
}

GridColumn& GridColumn::setTitle(const QString& title)
{
    m_title = title;
    return changed(Change::Title);
}

GridColumn& GridColumn::setVerticalTitle(bool vertical)
{
    m_verticalTitle = vertical;
    return changed(Change::Title);
}

GridColumn& GridColumn::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    return changed(Change::Title);
}

GridColumn& GridColumn::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    return changed(Change::Title);
}

GridColumn& GridColumn::setTitleBackground(const QColor& color)
{
    m_titleBackground = color;
    return changed(Change::Title);
}

GridColumn& GridColumn::setWidth(int width)
{
    // Widths below 1 are raised to 1, so setWidth(0) or setWidth(-5) gives a one-pixel column.
    m_width = qMax(1, width);
    return changed(Change::Layout);
}

GridColumn& GridColumn::setFitted(bool fitted)
{
    m_fitted = fitted;
    return changed(Change::Layout);
}

GridColumn& GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    return changed(Change::Layout);
}

// The text is replaced together with the kind, so a call without text clears any text given
// before.
GridColumn& GridColumn::setFooter(Footer footer, const QString& text)
{
    m_footer = footer;
    m_footerText = text;
    return changed(Change::Footer);
}

GridColumn& GridColumn::setFooterAlignment(Qt::Alignment alignment)
{
    m_footerAlignment = alignment;
    return changed(Change::Footer);
}

GridColumn& GridColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setBold(bool bold)
{
    m_bold = bold;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setBackground(const QColor& color)
{
    m_background = color;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setForeground(const QColor& color)
{
    m_foreground = color;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setCheckBox(bool checkBox)
{
    m_checkBox = checkBox;
    return changed(Change::Cells);
}

GridColumn& GridColumn::setButton(const QString& text, const QIcon& icon)
{
    m_buttonText = text;
    m_buttonIcon = icon;
    return changed(Change::Cells);
}
