#pragma once

#include "data/query.h"

#include <QObject>

class TDM;

// The credit data module (DM2): the credit load rows of the elective load window, the stream
// record, the lists of kinds of activity and its own copy of the grid-column settings query.
class TDM2 : public QObject
{
    Q_OBJECT
public:
    // Its datasets are queries on the main data module's connection.
    explicit TDM2(TDM* dm, QObject* parent = nullptr);
    ~TDM2() override;

    Query* ADOQ_PLAMkrdt;
    Query* ADOQ_subgroup;
    Query* ADOQ_vid_zaniatiy;
    Query* ADOQ_GetVidZaniatiyFromEducSH;
    Query* ADOQ_plam_elements_full;

    void ADOQ_PLAMkrdtCalcFields(Query& dataset);

private:
    void declareCreditLoadRow(TDM* dm);
};

extern TDM2* DM2;
