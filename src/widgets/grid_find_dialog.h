#pragma once

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;

// The grid's find dialog (Ctrl+F in the grid): finds text in the grid's current column, moving
// the grid to the next row whose cell contains it.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid* grid);

    QLineEdit* textEdit() const { return m_text; }
    // Finds the next row; false (and a note in the dialog) when no row matches.
    bool findNext();

private:
    DataGrid* m_grid;
    QLineEdit* m_text;
    QLabel* m_status;
};
