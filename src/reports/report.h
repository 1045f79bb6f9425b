#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// A report built by the program itself from the database: a title, lines under it, a table of
// columns and rows (section rows, data rows and total rows) and, for the department summaries,
// the figures of a bar chart. As a table model it shows numbers with a decimal comma
// (DisplayRole) and gives them as numbers (EditRole), bold for section and total rows, and the
// highlight of a cell as its background.
class Report : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowKind { Data, Section, Total };
    enum class Mark { None, Over, Under };

    struct Row
    {
        RowKind kind = RowKind::Data;
        QVariantList cells; // a number (double), a text or null
        QVector<Mark> marks;
    };

    // One bar pair of the chart: a teacher's total hours against the position's hours.
    struct ChartBar
    {
        QString name;
        double total = 0;
        double position = 0;
    };

    explicit Report(QObject* parent = nullptr);

    QString title;
    QStringList lines;       // under the title: year, department, teacher, position
    QString fileName;        // suggested name of a saved copy, without extension
    QVector<ChartBar> chart; // empty: no chart
    QString chartTitle;

    void setColumns(const QStringList& titles);
    const QStringList& columns() const { return m_columns; }
    // Appends a row; cells beyond the given ones stay empty.
    int addRow(RowKind kind, const QVariantList& cells);
    // Appends many rows in one insertion (views hear of them once); returns the first one's index.
    int addRows(QList<Row> rows);
    void mark(int row, int column, Mark mark);
    const Row& row(int index) const { return m_rows[index]; }
    int rows() const { return int(m_rows.size()); }
    // The number in a cell (0 for text or an empty cell).
    double number(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Colours of the marks and of section rows (screen, print and workbook alike).
    static QColor colorOf(Mark mark);
    static QColor sectionColor();

private:
    QStringList m_columns;
    QList<Row> m_rows;
};

// Hours as the reports show them: a decimal comma, at most two decimals, no trailing zeros.
QString hoursText(double hours);
