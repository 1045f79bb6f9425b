#pragma once

#include "frame/child_window.h"
#include "widgets/selection_chain.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class DataGrid;
class LookupCombo;
class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class TeacherTotalLabel;

// The fixed-discipline load window (Form1): a chain of eight lookup combos narrowing the
// choice from department down to one student group, the labels the chain fills, and the
// grid of the chosen group's load rows (DM->ADOQ_PLAM) with its commands and dialogs.
class TForm1 : public ChildWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Selection chain ---
    LookupCombo* DBLookupComboboxEh1 = nullptr; // department
    LookupCombo* DBLookupComboboxEh2 = nullptr; // academic year
    LookupCombo* DBLookupComboboxEh3 = nullptr; // half-year
    LookupCombo* DBLookupComboboxEh4 = nullptr; // semester
    LookupCombo* DBLookupComboboxEh5 = nullptr; // structural unit
    LookupCombo* DBLookupComboboxEh6 = nullptr; // discipline
    LookupCombo* DBLookupComboboxEh8 = nullptr; // form of control
    LookupCombo* DBLookupComboboxEh7 = nullptr; // group

    // --- Information labels ---
    QLabel* RzLabel35 = nullptr; // filling period from
    QLabel* RzLabel36 = nullptr; // filling period to
    QLabel* RzLabel14 = nullptr; // curriculum hours: lectures
    QLabel* RzLabel20 = nullptr; // laboratory
    QLabel* RzLabel16 = nullptr; // practicals
    QLabel* RzLabel17 = nullptr; // independent work
    QLabel* RzLabel18 = nullptr; // total
    QLabel* RzLabel24 = nullptr; // current students: budget
    QLabel* RzLabel25 = nullptr; // contract
    QLabel* RzLabel26 = nullptr; // all
    QLabel* RzLabel30 = nullptr; // planned students: budget
    QLabel* RzLabel31 = nullptr; // contract
    QLabel* RzLabel32 = nullptr; // all

    // --- Commands and grid ---
    QPushButton* RzBitBtn2 = nullptr; // "Добавить"
    QPushButton* RzBitBtn7 = nullptr; // "Сохранить"
    QPushButton* RzBitBtn4 = nullptr; // "Обновить"
    QPushButton* RzBitBtn6 = nullptr; // "Добавить группу"
    DataGrid* DBGridEh1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N2 = nullptr; // "Добавить группы/у в поток"
    QAction* N1 = nullptr; // "Изменить часы лекций потока"
    // The line under the grid: the current row's teacher's hours of the year.
    TeacherTotalLabel* TeacherTotal = nullptr;

    // --- Window events ---
    void FormCreate();
    void FormShow() override;
    // Posts a pending edit of the load rows; false when the window must stay open.
    bool FormCloseQuery() override;
    void FormClose() override;
    // The department's filling period for the main window's status bar.

    // --- Chain handlers ---
    void DBLookupComboboxEh1Change();
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh3Change();
    void DBLookupComboboxEh4Change();
    void DBLookupComboboxEh5Change();
    void DBLookupComboboxEh6Change();
    void DBLookupComboboxEh7Change();
    void DBLookupComboboxEh8Change();

    // --- Grid and commands ---
    void DBGridEh1CellClick();
    // True when the key was dropped or handled here.
    bool DBGridEh1KeyDown(QKeyEvent* event);
    void DBGridEh1DeleteButtonClick();
    void RzBitBtn2Click();
    void RzBitBtn7Click();
    void RzBitBtn4Click();
    void RzBitBtn6Click();
    void N2Click();
    void N1Click();

    // The grid column of a field, by position (-1 when the grid has none).
    int columnOfField(const QString& fieldName) const;

    // Values the dialogs read: the current load row's field as shown, and as a statement value
    // (integers in decimal, numbers with a full stop, NULL when empty).
    QString rowText(const QString& fieldName) const;
    QString rowSqlValue(const QString& fieldName) const;
    // The id_educ_sh of the chosen group (current row of the group list), as a statement value.
    QString chosenGroupEducSh() const;

private:
    void buildWindow();
    void buildGrid();
    void clearFromHalfYear();
    void pushLoadKeys();
    void setCurriculumHourLabels(const QString& text);
    void fillCurriculumHourLabels();
    // Writes the cell being edited into the row; false (the editor stays with its hint) when the
    // cell cannot take its text.
    bool finishCellEditing();
    // Whether there are load rows for a stream dialog about them; the cell being edited is
    // finished first.
    bool readyForRowsDialog();
    // While the filling period is closed, a plan row is not changed through a dialog: shows the
    // refusal and returns true. With teachersLine, also when the row's teacher has a plan row in
    // the row's curriculum line: the stream commands change or copy the teacher's rows of the line.
    bool refusedAfterFillingPeriod(bool teachersLine = false);
    // The stream menu on a lectures cell; false elsewhere (the grid shows its own menu).
    bool showStreamMenu(const QPoint& position);
    QString krdtText() const;

    SelectionChain m_chain;
};

// The open fixed-discipline load window, or null (it clears this when it closes).
extern QPointer<TForm1> Form1;
