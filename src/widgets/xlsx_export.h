#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QAbstractItemModel;

// A table to write as an Excel workbook: optional title lines, a header row of the model's
// horizontal titles, one row per model row and an optional footer row. Each cell is written by
// the type of its value: numbers as numbers, dates as dates (day.month.year), booleans and
// check-box cells as "Да"/"Нет", anything else as text; a bold font and a background colour of
// the model (FontRole, BackgroundRole) are kept. The title rows stay frozen and the column
// widths fit the longest text of each column.
struct XlsxTable
{
    QString sheetName; // empty: "Лист1"; characters Excel forbids in sheet names are replaced
    QStringList titleLines;
    const QAbstractItemModel* model = nullptr;
    // The role a cell's value is read with.
    int valueRole = Qt::EditRole;
    // Read DisplayRole when the value role gives nothing (a model that does not know the role);
    // off for a model whose value role is authoritative (nothing there: an empty cell).
    bool displayFallback = true;
    // The model columns to write, in this order; empty: every column.
    QList<int> columns;
    // Every cell of a column has the same kind (check box or value), font and background, as in
    // a grid whose looks are set per column: they are read once, from the first row.
    bool uniformColumns = false;
    // A row after the data, one value per written column (empty: none).
    QVariantList footer;
    // Called now and then with the rows written so far and the row count; false stops the
    // write: nothing is written and writeXlsx returns false with an empty error.
    std::function<bool(int written, int rows)> progress;
};

// Writes the table to an .xlsx file. The workbook is written beside the target under a
// temporary name and renamed into place only when complete, so a failed write leaves neither
// a partial file nor a changed old one. Returns false with a message for the user in *error
// (empty when the progress callback stopped the write).
bool writeXlsx(const QString& path, const XlsxTable& table, QString* error);
