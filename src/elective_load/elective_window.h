#pragma once

#include "frame/child_window.h"
#include "widgets/selection_chain.h"

#include <QPointer>
#include <QString>

class DataGrid;
class LookupCombo;
class QKeyEvent;
class QLabel;
class QPushButton;
class Query;
class TeacherTotalLabel;

// The elective load window (Form10): a chain of eight lookup combos narrowing the choice from
// department down to one stream of one teacher's elective discipline, the filling period, the
// curriculum hours and the registered students the chain shows, and the grid of the stream's
// credit load rows (DM2->ADOQ_PLAMkrdt) with its commands. The stream window and its dialogs
// read its combos and working values.
class TForm10 : public ChildWindow
{
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
    ~TForm10() override;

    // --- Selection chain, in chain order ---
    LookupCombo* DBLookupComboboxEh1 = nullptr; // department
    LookupCombo* DBLookupComboboxEh2 = nullptr; // academic year
    LookupCombo* DBLookupComboboxEh3 = nullptr; // half-year
    LookupCombo* DBLookupComboboxEh8 = nullptr; // teacher
    LookupCombo* DBLookupComboboxEh4 = nullptr; // form of education
    LookupCombo* DBLookupComboboxEh6 = nullptr; // discipline
    LookupCombo* DBLookupComboboxEh5 = nullptr; // form of control
    LookupCombo* DBLookupComboboxEh7 = nullptr; // stream

    // The window's own lists.
    Query* ADOQ_GetTFIO_with_pps = nullptr;
    Query* ADOQ_PLAM_f_educ = nullptr;
    Query* ADOQ_PLAM_discipline = nullptr;
    Query* ADOQ_PLAM_Examination = nullptr;
    Query* ADOQ_GetKPVPLAM = nullptr;

    // --- Working values (integers as decimal text) ---
    QString id_discipline;
    QString Krdt;
    QString id_examination;
    QString id_plamKrdt;

    // --- Information labels ---
    QLabel* RzLabel35 = nullptr; // filling period from
    QLabel* RzLabel36 = nullptr; // filling period to
    QLabel* RzLabel14 = nullptr; // curriculum hours: lectures
    QLabel* RzLabel16 = nullptr; // laboratory
    QLabel* RzLabel17 = nullptr; // practicals
    QLabel* RzLabel20 = nullptr; // seminars
    QLabel* RzLabel27 = nullptr; // independent work
    QLabel* RzLabel30 = nullptr; // rzr
    QLabel* RzLabel32 = nullptr; // individual
    QLabel* RzLabel18 = nullptr; // total
    QLabel* RzLabel24 = nullptr; // registered students: budget
    QLabel* RzLabel25 = nullptr; // contract
    QLabel* RzLabel26 = nullptr; // all

    // --- Grid and commands ---
    DataGrid* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // "Обновить"
    QPushButton* RzBitBtn4 = nullptr; // "Сохранить данные"
    QPushButton* RzBitBtn3 = nullptr; // "Закрыть"
    QPushButton* RzBitBtn6 = nullptr; // "Потоки"
    // The line under the grid: the chosen teacher's hours of the year.
    TeacherTotalLabel* TeacherTotal = nullptr;

    // --- Window events ---
    void FormCreate();
    void FormShow() override;
    // Posts a pending edit of the credit load rows; false (window stays open) when refused.
    bool FormCloseQuery() override;
    void FormClose() override;

    // --- Chain handlers ---
    void DBLookupComboboxEh1Change();
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh3Change();
    void DBLookupComboboxEh8Change();
    void DBLookupComboboxEh4Change();
    void DBLookupComboboxEh6Change();
    void DBLookupComboboxEh5Change();
    void DBLookupComboboxEh7Change();

    // --- Grid and commands ---
    void RzBitBtn1Click();
    void RzBitBtn4Click();
    void RzBitBtn3Click();
    void RzBitBtn6Click();
    void DBGridEh1CellClick();
    // True when the key was dropped or handled here.
    bool DBGridEh1KeyDown(QKeyEvent* event);
    void DBGridEh1Columns28EditButtons0Click();

    // A value of the chosen row of a list, as it enters a statement (NULL when empty).
    static QString listValue(Query* list, const char* field);
    // A working value as it enters a statement: the integer in decimal, NULL when empty.
    static QString workingValue(const QString& value);

private:
    void buildWindow();
    void buildGrid();
    void zeroValueLabels();
    // Closes the credit load rows (the grid empties); an unposted edit is dropped.
    void clearGrid();
    void finishCellEditing(bool commit);

    SelectionChain m_chain;
};

// The open elective load window, or null (cleared when it closes).
extern QPointer<TForm10> Form10;
