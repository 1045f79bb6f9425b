#pragma once

#include <QString>

// The signed-in user's context: who signed in, the current academic year and half-year, the
// site switch and rights read when the main window is first shown, the filling permission of
// the department worked on last, and the cached report addresses. One per program; the windows
// and data modules read it here (the main window forwards its public names to it).
struct UserContext
{
    int id_zel_user = 0;
    QString ZEL_User;
    int V_GetCurrentAcademicIdYear = 0;
    int V_GetCurrentAcademicIdWS = 0;
    int VuzDefaults60 = 0;
    int ZEL29 = 0;
    int plamPermiss_security = 0;
    QString pps_1_1;
    QString sv_plam_2;
    QString ZEL7;
    QString plam_educ_sh_RS;

    // Everything back to 0 and empty, as at the start of a run.
    void reset() { *this = UserContext(); }
};

// The program's one user context.
UserContext& userContext();

// Sets userContext().plamPermiss_security from the filling permission of the year, half-year
// and department: the colors value of its V_plamPermiss row, or 0 when there is none. Runs on
// the main data module's scratch query.
void LoadPlamPermissSecurity(int year, int halfYear, int department);
