#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QueryModel;

// One declared column of a data grid: the field it shows (none for a button column), its title,
// width, footer and look. Columns belong to the grid's model; the setters can be chained while
// declaring and used later (for instance to rename or hide a column): the grid follows at once.
class GridColumn
{
public:
    enum class Footer { None, Sum, Count, Text };

    GridColumn(const QString& fieldName, const QString& title, bool buttonColumn);

    const QString& fieldName() const { return m_fieldName; }
    bool isButtonColumn() const { return m_buttonColumn; }
    // Position among the grid's columns (declaration order).
    int index() const { return m_index; }

    const QString& title() const { return m_title; }
    GridColumn& setTitle(const QString& title);
    // Written bottom-up (rotated by 90 degrees); the title row grows to fit the longest one.
    bool hasVerticalTitle() const { return m_verticalTitle; }
    GridColumn& setVerticalTitle(bool vertical = true);
    // Only the attributes set on it override the grid's title font.
    const QFont& titleFont() const { return m_titleFont; }
    GridColumn& setTitleFont(const QFont& font);
    const QColor& titleColor() const { return m_titleColor; }
    GridColumn& setTitleColor(const QColor& color);
    const QColor& titleBackground() const { return m_titleBackground; }
    GridColumn& setTitleBackground(const QColor& color);

    // Design width in pixels; with fitted widths the grid scales it to its own width.
    int width() const { return m_width; }
    GridColumn& setWidth(int width);
    // Whether the column takes part in fitting the widths to the grid (on by default).
    bool isFitted() const { return m_fitted; }
    GridColumn& setFitted(bool fitted);
    bool isVisible() const { return m_visible; }
    GridColumn& setVisible(bool visible);

    Footer footer() const { return m_footer; }
    // Sum: the sum of the column over the rows; Count: the number of rows; Text: a fixed text.
    GridColumn& setFooter(Footer footer, const QString& text = QString());
    const QString& footerText() const { return m_footerText; }
    Qt::Alignment footerAlignment() const { return m_footerAlignment; }
    GridColumn& setFooterAlignment(Qt::Alignment alignment);

    bool isReadOnly() const { return m_readOnly; }
    GridColumn& setReadOnly(bool readOnly = true);
    // Typed numbers below zero are refused at the cell (counts of people, for instance).
    bool isNonNegative() const { return m_nonNegative; }
    GridColumn& setNonNegative(bool nonNegative = true)
    {
        m_nonNegative = nonNegative;
        return *this;
    }
    bool isBold() const { return m_bold; }
    GridColumn& setBold(bool bold = true);
    const QColor& background() const { return m_background; }
    GridColumn& setBackground(const QColor& color);
    const QColor& foreground() const { return m_foreground; }
    GridColumn& setForeground(const QColor& color);
    Qt::Alignment alignment() const { return m_alignment; }
    GridColumn& setAlignment(Qt::Alignment alignment);
    // A check box in place of the value (boolean fields).
    bool isCheckBox() const { return m_checkBox; }
    GridColumn& setCheckBox(bool checkBox = true);

    // Button columns: what the button in every row shows.
    const QString& buttonText() const { return m_buttonText; }
    const QIcon& buttonIcon() const { return m_buttonIcon; }
    GridColumn& setButton(const QString& text, const QIcon& icon = QIcon());

private:
    friend class QueryModel;
    enum class Change { Title, Layout, Cells, Footer };
    GridColumn& changed(Change change);

    QueryModel* m_model = nullptr;
    int m_index = -1;
    QString m_fieldName;
    bool m_buttonColumn;
    QString m_title;
    bool m_verticalTitle = false;
    QFont m_titleFont;
    QColor m_titleColor;
    QColor m_titleBackground;
    int m_width = 64;
    bool m_fitted = true;
    bool m_visible = true;
    Footer m_footer = Footer::None;
    QString m_footerText;
    Qt::Alignment m_footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
    bool m_readOnly = false;
    bool m_nonNegative = false;
    bool m_bold = false;
    QColor m_background;
    QColor m_foreground;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_checkBox = false;
    QString m_buttonText;
    QIcon m_buttonIcon;
};
