/*
 * Builds the credit data module. Each dataset is a Query on the main module's connection, owned by
 * this object, with its fields declared in code. The credit load query gets its id, hour and
 * lookup fields from declareCreditLoadRow, plus a calculated total that ADOQ_PLAMkrdtCalcFields
 * fills from TDM::totalHours whenever the query calculates a row. Lookup fields resolve ids
 * through the list of kinds of activity and through lists of the main module, which are read from
 * dm while the module is being built.
 */
#include "data/credit_data_module.h"

#include "data/main_data_module.h"

// The global instance; the destructor clears it only when it points at this object.
TDM2* DM2 = nullptr;

TDM2::TDM2(TDM* dm, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM2"));
    const auto query = [this, dm](const char* name) {
        // Each query is a child of this module, so it is deleted with the module.
        return new Query(dm->ADOCon, QString::fromLatin1(name), this);
    };

    ADOQ_PLAMkrdt = query("ADOQ_PLAMkrdt");
    ADOQ_PLAMkrdt->setSqlLines({QStringLiteral("SELECT   *"), QStringLiteral("FROM     dbo.PLAMkrdt")});
    declareCreditLoadRow(dm);
    // The calculated field is filled per row, so vsegoChasov always follows the row's own hour
    // values.
    ADOQ_PLAMkrdt->setCalcFields([this](Query& q) { ADOQ_PLAMkrdtCalcFields(q); });

    ADOQ_vid_zaniatiy = query("ADOQ_vid_zaniatiy");
    ADOQ_vid_zaniatiy->setSqlLines(
        {QStringLiteral("SELECT  id_vid_zaniatiy, name_vid_zaniatiy"), QStringLiteral("FROM  vid_zaniatiy")});
    ADOQ_vid_zaniatiy->addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    ADOQ_vid_zaniatiy->addField(QStringLiteral("name_vid_zaniatiy"), FieldType::WideString, 150);

    ADOQ_subgroup = query("ADOQ_subgroup");
    ADOQ_subgroup->addField(QStringLiteral("subgroup"), FieldType::Integer);
    ADOQ_subgroup->addField(QStringLiteral("id_plamKrdt"), FieldType::Integer);
    ADOQ_subgroup->addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    // The displayed name comes from ADOQ_vid_zaniatiy: the row's id_vid_zaniatiy is matched
    // against that list's id_vid_zaniatiy, and its name_vid_zaniatiy is shown.
    ADOQ_subgroup->addLookupField(QStringLiteral("vid_zaniatiy"), FieldType::WideString, 100,
                                  QStringLiteral("id_vid_zaniatiy"), ADOQ_vid_zaniatiy,
                                  QStringLiteral("id_vid_zaniatiy"), QStringLiteral("name_vid_zaniatiy"));
    ADOQ_subgroup->addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    ADOQ_subgroup->addField(QStringLiteral("dop_potokname"), FieldType::WideString, 250);

    ADOQ_GetVidZaniatiyFromEducSH = query("ADOQ_GetVidZaniatiyFromEducSH");
    ADOQ_GetVidZaniatiyFromEducSH->addField(QStringLiteral("id_vid_zaniatiy"), FieldType::Integer);
    ADOQ_GetVidZaniatiyFromEducSH->addField(QStringLiteral("name_vid_zaniatiy"), FieldType::WideString, 50);

    ADOQ_plam_elements_full = query("ADOQ_plam_elements_full");
    declarePlamElements(ADOQ_plam_elements_full);
}

TDM2::~TDM2()
{
    if (DM2 == this)
        DM2 = nullptr;
}

void TDM2::declareCreditLoadRow(TDM* dm)
{
    // Two helpers keep the long declaration short: integer() declares ids and counts, hours()
    // declares float hour columns.
    Query* q = ADOQ_PLAMkrdt;
    const auto integer = [q](const char* name) {
        q->addField(QString::fromLatin1(name), FieldType::Integer);
    };
    const auto hours = [q](const char* name) {
        q->addField(QString::fromLatin1(name), FieldType::Float);
    };
    // The key is declared AutoInc, so the database numbers new rows.
    q->addField(QStringLiteral("id_plamKrdt"), FieldType::AutoInc);
    for (const char* name :
         {"id_disciplineName", "id_a_year", "id_kafedra", "id_teacher", "id_discipline", "id_semester", "subgroup"})
        integer(name);
    for (const char* name :
         {"n_lk",         "n_lb",      "n_pr",         "n_sem",          "manual_kp",    "gr_kons",     "ind_zan",
          "ind_kons",     "prov_reyt", "recenth_reyt", "recenth_kr",     "rukov_uch_pr", "rukov_pr_pr", "rukov_pd_pr",
          "rukov_d_proj", "konsul_dl", "recenth_dp",   "uchastie_v_gak", "irs",          "prochie"})
        hours(name);
    q->addField(QStringLiteral("ZEL_user"), FieldType::WideString, 20);
    q->addField(QStringLiteral("ZEL_update"), FieldType::DateTime);
    hours("rec_ruk_kontrrab");
    integer("id_type_chasov");
    // TypeChasov, and plan_fakt_st below, take their text from the main module's lists, matched on
    // id_type_chasov and on plan_fakt against id_plan_fakt.
    q->addLookupField(QStringLiteral("TypeChasov"), FieldType::WideString, 50, QStringLiteral("id_type_chasov"),
                      dm->ADOQ_TypeChasov, QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    hours("recenth");
    hours("rucov");
    integer("id_examination");
    integer("id_w_s");
    q->addField(QStringLiteral("plan_fakt"), FieldType::Word);
    q->addLookupField(QStringLiteral("plan_fakt_st"), FieldType::WideString, 0, QStringLiteral("plan_fakt"),
                      dm->ADOQ_plan_fakt, QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    integer("id_o_z");
    hours("indivKonsult");
    hours("groupKonsult");
    hours("srsPriemKontrol");
    integer("id_ebe_var");
    hours("interactive");
    integer("id_vid_zaniatiy");
    integer("id_f_educ");
    integer("kredit");
    q->addField(QStringLiteral("tempUpdated"), FieldType::Boolean);
    q->addField(QStringLiteral("dop_potokname"), FieldType::WideString, 300);
    hours("online");
    hours("offline");
    q->addField(QStringLiteral("praktika_rasp"), FieldType::Word);
    integer("beg_nedel");
    integer("end_nedel");
    // vsegoChasov is not read from the database; ADOQ_PLAMkrdtCalcFields sets it.
    q->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
    q->addField(QStringLiteral("Vedomost"), FieldType::Boolean);
}

void TDM2::ADOQ_PLAMkrdtCalcFields(Query& dataset)
{
    // Runs for each row the query calculates.
    dataset.fieldByName(QStringLiteral("vsegoChasov")).setAsFloat(TDM::totalHours(dataset));
}
