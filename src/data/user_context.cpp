/*
 * Holds the program's single UserContext, made on first use by a function-local static, and
 * refreshes its filling permission through the main data module's scratch query.
 */
#include "data/user_context.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"

UserContext& userContext()
{
    static UserContext context;
    return context;
}

void LoadPlamPermissSecurity(int year, int halfYear, int department)
{
    Query* exec = DM->ADOQ_Exec;
    // The three ids enter the statement only as decimal text through Sql::id.
    exec->reopen(QStringLiteral("SELECT colors FROM V_plamPermiss  WHERE id_a_year =") + Sql::id(year) +
                 QStringLiteral(" and id_ws =") + Sql::id(halfYear) + QStringLiteral(" and id_kafedra=") +
                 Sql::id(department));
    userContext().plamPermiss_security =
        exec->isEmpty() ? 0 : int(exec->fieldByName(QStringLiteral("colors")).asInteger());
}
