#pragma once

#include "connection.h"
#include "query.h"

#include <QObject>
#include <QVariant>

#include <functional>

// The main data module (DM): the one connection, the scratch queries, the shared lookup
// lists, the selection lists of the fixed-discipline load window and the load-row set with
// its handlers. It lives from program start to end.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // What the load-row handlers read from outside the module: the fixed-discipline load
    // window's department, year and group keys (null when not chosen) and the signed-in
    // user's name. The windows install these; the data layer knows no window.
    struct LoadWindowKeys
    {
        std::function<QVariant()> department;
        std::function<QVariant()> year;
        std::function<QVariant()> group;
    };
    LoadWindowKeys loadWindowKeys;
    std::function<QString()> userName;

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

    void ADOQ_PLAMAfterInsert(Query& dataset);
    void ADOQ_PLAMBeforePost(Query& dataset);
    void ADOQ_PLAMCalcFields(Query& dataset);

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

// Converts a selector's key to an integer as the handlers do; a key that is not chosen fails
// with the conversion error.
qint64 keyAsInteger(const QVariant& key);

extern TDM* DM;
