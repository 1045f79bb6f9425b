#pragma once

#include <QHeaderView>
#include <QSize>
#include <QVector>

// The record-number column of a data grid. Numbers of the same count of digits take the same
// room, so one size per count of digits is measured and kept until the font or style changes:
// the view asks for the whole column's width whenever the rows are reloaded.
class GridRowHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridRowHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool event(QEvent* event) override;

private:
    mutable QVector<QSize> m_sizeByDigits; // index: count of digits; invalid while not measured
};
