#pragma once

#include "data/connection.h"
#include "data/query.h"
#include "data/teacher_year_total.h"

#include <QObject>
#include <QVariant>

// The main data module (DM): the one connection, the scratch queries, the shared lookup
// lists, the selection lists of the fixed-discipline load window and the load-row set with
// its handlers. It lives from program start to end.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // The keys the load-row handlers need from the fixed-discipline load window's selection: its
    // department, year and group (null while not chosen). The window sets them as its choice
    // changes; the module knows no window. The user's name comes from the user context.
    struct LoadKeys
    {
        QVariant department;
        QVariant year;
        QVariant group;
    };
    LoadKeys loadKeys;

    Connection* ADOCon;
    Query* ADOQ_Exec;
    Query* ADOQ_Temp;
    Query* ADOQ_Kafedra;
    Query* ADOQ_year;
    Query* ADOQ_WS;
    Query* ADOQ_semestr;
    Query* ADOQ_faculty;
    Query* ADOQ_discipline;
    Query* ADOQ_examination;
    Query* ADOQ_group;
    Query* ADOQ_t_fio;
    Query* ADOQ_PLAM;
    Query* ADOQ_plan_fakt;
    Query* ADOQ_TypeChasov;
    Query* ADOQ_plam_elements_full;
    Query* ADOQ_bk;
    Query* ADOQ_grafic;
    Query* ADOQ_teacher_total;

    void ADOQ_PLAMAfterInsert(Query& dataset);
    void ADOQ_PLAMBeforePost(Query& dataset);
    void ADOQ_PLAMCalcFields(Query& dataset);

    // The teacher's hours of the academic year in all departments and the hours of the
    // teacher's position that year: one statement on ADOQ_teacher_total.
    TeacherYearTotal teacherYearTotal(qint64 year, qint64 teacher);
    static QString teacherYearTotalStatement(qint64 year, qint64 teacher);

    // The 29 kinds of teaching work, in the order the row total adds them.
    static const QStringList& hourFields();
    // Sum of the 29 hour fields of the dataset's active row, null read as 0.
    static double totalHours(Query& dataset);

private:
    void declareLoadRow();
};

// Gives a query the statement and fields of the grid-column settings (plam_elements); both
// data modules hold one.
void declarePlamElements(Query* query);

extern TDM* DM;
