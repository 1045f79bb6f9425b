/*
 * Builds the main data module: one connection, the queries it owns with their declared fields, and
 * the load-row dataset ADOQ_PLAM with its insert, post and calculation handlers. The handlers read
 * the selection from loadKeys and from ADOQ_group's active row, so the load window must set these
 * before rows are inserted or posted. Row totals add the fields named by hourFields through a
 * per-dataset cache of field positions, which the calculation handler and totalHours share.
 * teacherYearTotal composes one statement of scalar subqueries over the same hour list and reads
 * its single row.
 */
#include "data/main_data_module.h"

#include "data/database_error.h"
#include "data/sql.h"
#include "data/user_context.h"

#include <QHash>
#include <QVector>

// Global module pointer. The destructor resets it only while it points at the module being
// destroyed.
TDM* DM = nullptr;

void declarePlamElements(Query* query)
{
    query->setSqlLines(
        {QStringLiteral("SELECT *"), QStringLiteral("FROM  plam_elements"), QStringLiteral("ORDER BY order_pole")});
    query->addField(QStringLiteral("id_plam_elements"), FieldType::AutoInc);
    query->addField(QStringLiteral("r_element"), FieldType::WideString, 50);
    query->addField(QStringLiteral("n_element"), FieldType::WideString, 50);
    query->addField(QStringLiteral("visible"), FieldType::Boolean);
    query->addField(QStringLiteral("order_pole"), FieldType::Integer);
    query->addField(QStringLiteral("formula"), FieldType::WideString, 100);
    query->addField(QStringLiteral("short_n_element"), FieldType::WideString, 50);
}

const QStringList& TDM::hourFields()
{
    // Built once on the first call and then shared. The order is the order of addition in every
    // row total and the order of the terms in teacherYearTotalStatement. Each name must be a
    // column of both PLAM and PLAMkrdt, and a field of ADOQ_PLAM, where declareLoadRow declares
    // all 29 as Float.
    static const QStringList fields = {QStringLiteral("n_lk"),
                                       QStringLiteral("n_lb"),
                                       QStringLiteral("n_pr"),
                                       QStringLiteral("n_sem"),
                                       QStringLiteral("manual_kp"),
                                       QStringLiteral("gr_kons"),
                                       QStringLiteral("ind_zan"),
                                       QStringLiteral("ind_kons"),
                                       QStringLiteral("prov_reyt"),
                                       QStringLiteral("recenth_reyt"),
                                       QStringLiteral("recenth_kr"),
                                       QStringLiteral("rukov_uch_pr"),
                                       QStringLiteral("rukov_pr_pr"),
                                       QStringLiteral("rukov_pd_pr"),
                                       QStringLiteral("rukov_d_proj"),
                                       QStringLiteral("konsul_dl"),
                                       QStringLiteral("recenth_dp"),
                                       QStringLiteral("uchastie_v_gak"),
                                       QStringLiteral("irs"),
                                       QStringLiteral("prochie"),
                                       QStringLiteral("recenth"),
                                       QStringLiteral("rucov"),
                                       QStringLiteral("indivKonsult"),
                                       QStringLiteral("groupKonsult"),
                                       QStringLiteral("srsPriemKontrol"),
                                       QStringLiteral("interactive"),
                                       QStringLiteral("online"),
                                       QStringLiteral("offline"),
                                       QStringLiteral("rec_ruk_kontrrab")};
    return fields;
}

namespace {

// Positions of the hour fields in a dataset, resolved on the first total after each opening:
// looking 29 fields up by name for every row would be most of the cost of opening a row set.
struct HourFieldPositions
{
    // Field indexes in hourFields order, one for each name.
    QVector<int> indexes;
    int total = -1; // vsegoChasov, -1 when the dataset has none
    // Cleared when the dataset is about to open, so the next lookup resolves positions against the
    // new field list.
    bool valid = false;
};

QHash<const Query*, HourFieldPositions>& hourFieldPositions()
{
    // One entry for each dataset address whose total has been asked for; an entry lives until its
    // dataset is destroyed.
    static QHash<const Query*, HourFieldPositions> positions;
    return positions;
}

const HourFieldPositions& hourFieldPositions(Query& dataset)
{
    auto& all = hourFieldPositions();
    auto it = all.find(&dataset);
    if (it == all.end()) {
        const Query* key = &dataset;
        // Two connections are made on the first call for a dataset: aboutToOpen marks its entry
        // stale and destroyed removes it. Both lambdas capture only the address, never the Query,
        // since destroyed fires while the object is being torn down and a later dataset may reuse
        // the same address.
        QObject::connect(&dataset, &Query::aboutToOpen, [key] { hourFieldPositions()[key].valid = false; });
        QObject::connect(&dataset, &QObject::destroyed, [key] { hourFieldPositions().remove(key); });
        it = all.insert(key, HourFieldPositions());
    }
    // Names are resolved only while the entry is stale, once after each opening; every later row
    // reuses the stored indexes. vsegoChasov is looked up with fieldIndex, which gives -1 when the
    // dataset lacks it.
    if (!it->valid) {
        QVector<int> indexes;
        for (const QString& name : TDM::hourFields())
            indexes << dataset.fieldByName(name).index();
        it->indexes = indexes;
        it->total = dataset.fieldIndex(QStringLiteral("vsegoChasov"));
        it->valid = true;
    }
    return *it;
}

} // namespace

namespace {

double sumOfHours(Query& dataset, const HourFieldPositions& positions)
{
    double total = 0.0;
    // The query first tries to add the indexes itself. When it declines, the total is reset so the
    // fallback starts from zero whatever sumNumbers left in it. Each field is then read with
    // Field::asFloat, which reads null as 0 and raises DatabaseError for text that is not a
    // number.
    if (dataset.sumNumbers(dataset.activeRow(), positions.indexes, &total))
        return total;
    // Some hour field holds text or is not there: each is read as a float, in order.
    total = 0.0;
    for (const int index : positions.indexes)
        total += Field(&dataset, index).asFloat();
    return total;
}

} // namespace

double TDM::totalHours(Query& dataset)
{
    // The same sum as the calculation handler, for any dataset. It shares the position cache, so
    // the first call after an opening resolves the names.
    return sumOfHours(dataset, hourFieldPositions(dataset));
}

QString TDM::teacherYearTotalStatement(qint64 year, qint64 teacher)
{
    // Plain SQL that SQL Server runs as well: one row of scalar subqueries. Fixed-discipline
    // rows belong to the year through their curriculum line, elective and additional rows
    // carry it. No department narrows anything: a teacher's load in every department counts.
    // A row without a plan/fact mark counts as plan. The staff rows of a teacher repeat the
    // position per structural unit and form of education (and a teacher may have one in
    // several departments), so the largest position hours among them are the teacher's.
    const auto hours = [](const QString& alias) {
        // Builds one expression adding the 29 columns under the alias, each null read as 0. For
        // "p" it begins COALESCE(p.n_lk, 0) + COALESCE(p.n_lb, 0) + ..., so a row with some hour
        // columns null still counts its others.
        QStringList terms;
        for (const QString& field : hourFields())
            terms << QStringLiteral("COALESCE(") + alias + QLatin1Char('.') + field + QStringLiteral(", 0)");
        return terms.join(QStringLiteral(" + "));
    };
    const QString y = Sql::id(year);
    const QString t = Sql::id(teacher);
    const auto plan = [](const QString& alias) {
        // plan and fact each append the plan/fact filter and the closing parenthesis of a
        // subquery; the three subquery bodies below are left open for them. A null plan_fakt
        // passes the plan filter but not the fact filter.
        return QStringLiteral(" AND COALESCE(") + alias + QStringLiteral(".plan_fakt, 0) = 0)");
    };
    const auto fact = [](const QString& alias) {
        return QStringLiteral(" AND ") + alias + QStringLiteral(".plan_fakt = 1)");
    };
    const QString p = QStringLiteral("p");
    const QString k = QStringLiteral("k");
    const QString d = QStringLiteral("d");
    // Each body is used twice, once closed by plan and once by fact, which gives the six sums of
    // the statement.
    const QString fixed = QStringLiteral("(SELECT COALESCE(SUM(") + hours(p) +
                          QStringLiteral("), 0) FROM PLAM p INNER JOIN educ_sh e ON e.id_educ_sh = p.id_educ_sh "
                                         "WHERE p.id_teacher = ") +
                          t + QStringLiteral(" AND e.id_a_year = ") + y;
    const QString elective = QStringLiteral("(SELECT COALESCE(SUM(") + hours(k) +
                             QStringLiteral("), 0) FROM PLAMkrdt k WHERE k.id_a_year = ") + y +
                             QStringLiteral(" AND k.id_teacher = ") + t;
    // Additional rows have a single hour column, so the hour list is not used here.
    const QString additional = QStringLiteral("(SELECT COALESCE(SUM(d.hour), 0) FROM PLAMDop d WHERE d.id_a_year = ") +
                               y + QStringLiteral(" AND d.id_teacher = ") + t;
    // Worked: additional + plan(d) reads (SELECT COALESCE(SUM(d.hour), 0) FROM PLAMDop d WHERE
    // d.id_a_year = Y AND d.id_teacher = T AND COALESCE(d.plan_fakt, 0) = 0), with Y and T the
    // formatted ids. COALESCE around SUM gives 0 when no row matches. MAX over the staff rows is
    // left null when the teacher has no position that year.
    return QStringLiteral("SELECT ") + fixed + plan(p) + QStringLiteral(" AS fixed_plan, ") + fixed + fact(p) +
           QStringLiteral(" AS fixed_fact, ") + elective + plan(k) + QStringLiteral(" AS elective_plan, ") + elective +
           fact(k) + QStringLiteral(" AS elective_fact, ") + additional + plan(d) +
           QStringLiteral(" AS additional_plan, ") + additional + fact(d) + QStringLiteral(" AS additional_fact, ") +
           QStringLiteral("(SELECT MAX(j.chasy) FROM PLAM_pps s INNER JOIN PLAM_doljnost j ON j.id_plam_doljnost = "
                          "s.id_plam_doljnost WHERE s.id_a_year = ") +
           y + QStringLiteral(" AND s.id_teacher = ") + t + QStringLiteral(") AS position_hours");
}

TeacherYearTotal TDM::teacherYearTotal(qint64 year, qint64 teacher)
{
    Query* q = ADOQ_teacher_total;
    // The statement runs on the dedicated ADOQ_teacher_total query and is read back at once.
    // reopen must come before the reads, since they take the query's active row, and a later call
    // replaces this result.
    q->reopen(teacherYearTotalStatement(year, teacher));
    const auto hours = [q](const char* column) {
        return q->fieldByName(QString::fromLatin1(column)).asFloat();
    };
    TeacherYearTotal total;
    total.fixedPlan = hours("fixed_plan");
    total.fixedFact = hours("fixed_fact");
    total.electivePlan = hours("elective_plan");
    total.electiveFact = hours("elective_fact");
    total.additionalPlan = hours("additional_plan");
    total.additionalFact = hours("additional_fact");
    const Field position = q->fieldByName(QStringLiteral("position_hours"));
    // The six sums are never null. position_hours is null when no staff row matched, and then the
    // result keeps TeacherYearTotal's own default.
    if (!position.isNull())
        total.positionHours = position.asFloat();
    return total;
}

TDM::TDM(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    ADOCon = new Connection(this);
    ADOCon->setObjectName(QStringLiteral("ADOCon"));
    // Every query is created on this connection with the module as its QObject parent, so they are
    // destroyed along with it.
    const auto query = [this](const char* name) {
        return new Query(ADOCon, QString::fromLatin1(name), this);
    };
    ADOQ_Exec = query("ADOQ_Exec");
    ADOQ_Temp = query("ADOQ_Temp");

    ADOQ_Kafedra = query("ADOQ_Kafedra");
    ADOQ_Kafedra->addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    ADOQ_Kafedra->addField(QStringLiteral("f1"), FieldType::WideString, 300);

    ADOQ_year = query("ADOQ_year");
    ADOQ_year->setSqlLines({QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god"), QStringLiteral("FROM  a_year")});
    ADOQ_year->addField(QStringLiteral("id_a_year"), FieldType::Integer);
    ADOQ_year->addField(QStringLiteral("p32"), FieldType::String, 10);
    ADOQ_year->addField(QStringLiteral("sh_year"), FieldType::Integer);
    ADOQ_year->addField(QStringLiteral("u_god"), FieldType::Integer);

    ADOQ_WS = query("ADOQ_WS");
    ADOQ_WS->setSqlLines(
        {QStringLiteral("SELECT id_w_s, p42"), QStringLiteral("FROM w_s"), QStringLiteral("ORDER BY ws_sort")});
    ADOQ_WS->addField(QStringLiteral("id_w_s"), FieldType::Integer);
    ADOQ_WS->addField(QStringLiteral("p42"), FieldType::String, 25);

    ADOQ_semestr = query("ADOQ_semestr");
    ADOQ_semestr->addField(QStringLiteral("id_semester"), FieldType::Integer);
    ADOQ_semestr->addField(QStringLiteral("p43"), FieldType::String, 15);

    ADOQ_faculty = query("ADOQ_faculty");
    ADOQ_faculty->addField(QStringLiteral("id_faculty"), FieldType::Integer);
    ADOQ_faculty->addField(QStringLiteral("Faculty"), FieldType::WideString, 250);

    ADOQ_discipline = query("ADOQ_discipline");
    ADOQ_discipline->addField(QStringLiteral("id_discipline"), FieldType::Integer);
    ADOQ_discipline->addField(QStringLiteral("discipline"), FieldType::WideString, 250);
    ADOQ_discipline->addField(QStringLiteral("Krdt"), FieldType::Integer);

    ADOQ_examination = query("ADOQ_examination");
    ADOQ_examination->addField(QStringLiteral("id_examination"), FieldType::Integer);
    ADOQ_examination->addField(QStringLiteral("examination"), FieldType::WideString, 0);

    ADOQ_group = query("ADOQ_group");
    ADOQ_group->addField(QStringLiteral("id_group"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("p20"), FieldType::String, 20);
    ADOQ_group->addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("o_z"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("all_st"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("b_st"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("k_st"), FieldType::Integer);
    ADOQ_group->addField(QStringLiteral("p51"), FieldType::Float);
    ADOQ_group->addField(QStringLiteral("p52"), FieldType::Float);
    ADOQ_group->addField(QStringLiteral("p53"), FieldType::Float);
    ADOQ_group->addField(QStringLiteral("srs"), FieldType::Float);
    ADOQ_group->addField(QStringLiteral("p54"), FieldType::Integer);

    ADOQ_t_fio = query("ADOQ_t_fio");
    ADOQ_t_fio->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    ADOQ_t_fio->addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    ADOQ_plan_fakt = query("ADOQ_plan_fakt");
    // A constant two-row list, 0 for plan and 1 for fact, matching the plan_fakt values used by
    // the load-row handlers and the teacher total statement. It is the lookup source for
    // plan_fakt_st.
    ADOQ_plan_fakt->setSqlLines({QStringLiteral("Select 0 As id_plan_fakt, 'План' As plan_fakt"),
                                 QStringLiteral("Union"),
                                 QStringLiteral("Select 1 As id_plan_fakt, 'Факт' As plan_fakt")});
    ADOQ_plan_fakt->addField(QStringLiteral("id_plan_fakt"), FieldType::Integer, 0, true);
    ADOQ_plan_fakt->addField(QStringLiteral("plan_fakt"), FieldType::String, 4, true);

    ADOQ_TypeChasov = query("ADOQ_TypeChasov");
    ADOQ_TypeChasov->setSqlLines(
        {QStringLiteral("SELECT id_type_chasov, n_type_chasov"), QStringLiteral("FROM TypeChasov")});
    ADOQ_TypeChasov->addField(QStringLiteral("id_type_chasov"), FieldType::AutoInc);
    ADOQ_TypeChasov->addField(QStringLiteral("n_type_chasov"), FieldType::WideString, 50);

    ADOQ_plam_elements_full = query("ADOQ_plam_elements_full");
    declarePlamElements(ADOQ_plam_elements_full);

    ADOQ_bk = query("ADOQ_bk");
    ADOQ_bk->setSqlLines({QStringLiteral("SELECT   id_bk, name FROM   dbo.bk")});
    ADOQ_bk->addField(QStringLiteral("id_bk"), FieldType::Integer);
    ADOQ_bk->addField(QStringLiteral("name"), FieldType::WideString, 20);

    ADOQ_grafic = query("ADOQ_grafic");
    // Gets no statement or fields here: teacherYearTotal supplies its statement each time.
    ADOQ_teacher_total = query("ADOQ_teacher_total");

    ADOQ_PLAM = query("ADOQ_PLAM");
    ADOQ_PLAM->setSqlLines({QStringLiteral("SELECT *"), QStringLiteral("FROM   PLAM")});
    // declareLoadRow must run only after ADOQ_t_fio, ADOQ_TypeChasov and ADOQ_plan_fakt exist,
    // because its lookup fields store those pointers. The handlers capture this and are set after
    // the fields are declared.
    declareLoadRow();
    ADOQ_PLAM->setAfterInsert([this](Query& q) { ADOQ_PLAMAfterInsert(q); });
    ADOQ_PLAM->setBeforePost([this](Query& q) { ADOQ_PLAMBeforePost(q); });
    ADOQ_PLAM->setCalcFields([this](Query& q) { ADOQ_PLAMCalcFields(q); });
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

void TDM::declareLoadRow()
{
    Query* q = ADOQ_PLAM;
    // The fields added with hours are all Float. The looped names and the ones added singly
    // further down make up the 29 names of hourFields, and vsegoChasov, declared last, is the
    // calculated field that ADOQ_PLAMCalcFields fills with their sum.
    const auto hours = [q](const char* name) {
        q->addField(QString::fromLatin1(name), FieldType::Float);
    };
    q->addField(QStringLiteral("id_plam"), FieldType::AutoInc);
    q->addField(QStringLiteral("id_educ_sh"), FieldType::Integer);
    q->addField(QStringLiteral("id_teacher"), FieldType::Integer);
    // tfio shows the teacher's name: this row's id_teacher is matched against id_teacher in
    // ADOQ_t_fio, and t_fio is returned.
    q->addLookupField(QStringLiteral("tfio"), FieldType::WideString, 50, QStringLiteral("id_teacher"), ADOQ_t_fio,
                      QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    q->addField(QStringLiteral("id_group"), FieldType::Integer);
    for (const char* name : {"n_lk",         "n_lb",        "n_pr",
                             "n_sem",        "manual_kp",   "gr_kons",
                             "ind_zan",      "ind_kons",    "prov_reyt",
                             "recenth_reyt", "recenth_kr",  "rukov_uch_pr",
                             "rukov_pr_pr",  "rukov_pd_pr", "rukov_d_proj",
                             "konsul_dl",    "recenth_dp",  "uchastie_v_gak",
                             "irs",          "prochie",     "rec_ruk_kontrrab"})
        hours(name);
    q->addField(QStringLiteral("isKPV"), FieldType::Boolean);
    q->addField(QStringLiteral("id_type_chasov"), FieldType::Integer);
    q->addLookupField(QStringLiteral("TypeChasov"), FieldType::String, 50, QStringLiteral("id_type_chasov"),
                      ADOQ_TypeChasov, QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    hours("recenth");
    hours("rucov");
    q->addField(QStringLiteral("plan_fakt"), FieldType::Word);
    // plan_fakt is a 16-bit unsigned word, and plan_fakt_st shows its plan or fact label by
    // looking it up in ADOQ_plan_fakt.
    q->addLookupField(QStringLiteral("plan_fakt_st"), FieldType::String, 20, QStringLiteral("plan_fakt"),
                      ADOQ_plan_fakt, QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    hours("indivKonsult");
    hours("groupKonsult");
    hours("srsPriemKontrol");
    q->addField(QStringLiteral("id_ebe_var"), FieldType::Integer);
    hours("interactive");
    hours("online");
    hours("offline");
    q->addField(QStringLiteral("beg_nedel"), FieldType::Integer);
    q->addField(QStringLiteral("end_nedel"), FieldType::Integer);
    q->addField(QStringLiteral("Vedomost"), FieldType::Boolean);
    q->addField(QStringLiteral("ZEL_user"), FieldType::WideString, 20);
    q->addField(QStringLiteral("ZEL_update"), FieldType::DateTime);
    q->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
}

void TDM::ADOQ_PLAMAfterInsert(Query& dataset)
{
    // Plan or fact: a row is plan while the department has a filling period of the year that
    // has not ended yet (either half-year), fact otherwise.
    ADOQ_Exec->close();
    // ADOQ_Exec is closed first so its statement can be replaced, and whatever result it held is
    // lost. Worked: a count of 2 unexpired filling periods gives plan_fakt 0 (plan), and a count
    // of 0 gives 1 (fact). The year and department come from loadKeys, so the window must set them
    // before a row is inserted.
    ADOQ_Exec->setSql(
        QStringLiteral("SELECT COUNT(id_plamPermiss) AS plamPermiss FROM plamPermiss WHERE id_a_year = ") +
        Sql::id(keyAsInteger(loadKeys.year)) + QStringLiteral(" AND id_kafedra = ") +
        Sql::id(keyAsInteger(loadKeys.department)) + QStringLiteral(" AND endDate >= GETDATE()"));
    ADOQ_Exec->open();
    const qint64 open = ADOQ_Exec->fieldByName(QStringLiteral("plamPermiss")).asInteger();
    dataset.fieldByName(QStringLiteral("plan_fakt")).setAsInteger(open == 0 ? 1 : 0);
    dataset.fieldByName(QStringLiteral("id_type_chasov")).setAsInteger(1);
}

void TDM::ADOQ_PLAMBeforePost(Query& dataset)
{
    // The curriculum line is copied from ADOQ_group's active row, so the group list must be
    // positioned on the chosen group when a row is posted. The group id itself comes from
    // loadKeys.
    dataset.fieldByName(QStringLiteral("id_educ_sh"))
        .setAsInteger(ADOQ_group->fieldByName(QStringLiteral("id_educ_sh")).asInteger());
    dataset.fieldByName(QStringLiteral("id_group")).setAsInteger(keyAsInteger(loadKeys.group));
    dataset.fieldByName(QStringLiteral("ZEL_user")).setAsString(userContext().ZEL_User);
    // Whole seconds: what every server stores exactly, so the next optimistic update matches it.
    const QDateTime now = QDateTime::currentDateTime();
    // Worked: a clock reading of 10:20:30.456 is stored as 10:20:30 on the same date.
    dataset.fieldByName(QStringLiteral("ZEL_update"))
        .setAsDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
}

void TDM::ADOQ_PLAMCalcFields(Query& dataset)
{
    // The total is written through the cached index when the dataset has vsegoChasov, and by name
    // otherwise.
    const HourFieldPositions& positions = hourFieldPositions(dataset);
    const double total = sumOfHours(dataset, positions);
    const int index = positions.total;
    (index >= 0 ? Field(&dataset, index) : dataset.fieldByName(QStringLiteral("vsegoChasov"))).setAsFloat(total);
}
