#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QVector>

#include <array>

class QueryModel;

// The title row of a data grid: titles of several lines (wrapped to the column's width) and
// vertical titles, written bottom-up, for the columns that ask for them. Its height fits the
// longest vertical title and the tallest wrapped one.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    void setGridModel(QueryModel* model) { m_model = model; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int measureTitleHeight(int logicalIndex, int width) const;

    // Measured titles, kept while a column's title and font stay the same: the header asks for
    // them on every geometry update, which reloading the rows alone triggers. The wrapped height
    // is kept for the last few widths, as fitted widths go back and forth with the rows' scroll
    // bar coming and going.
    struct MeasuredTitle
    {
        QString title;
        QFont font;
        bool vertical = false;
        bool valid = false;
        int advance = 0;    // of the title on one line
        int lineHeight = 0; // of one line in the title's font
        int width = -1;     // of the section the height below is for
        int height = 0;     // of the whole title, wrapped or turned
        struct Height
        {
            int width = -1;
            int height = 0;
        };
        std::array<Height, 4> heights; // by width, the latest replacing the oldest
        int next = 0;
    };
    // The measures of a column's title (nullptr for a section without a column).
    const MeasuredTitle* measuredTitle(int logicalIndex) const;
    mutable QVector<MeasuredTitle> m_measured;
    QFont titleFont(int logicalIndex) const;

    QPointer<QueryModel> m_model;
};
