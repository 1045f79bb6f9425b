// The entry of the reports module (plam-reports.so). The program loads the module on the first
// report it opens, so that the libraries only the reports need (Qt Charts, Qt Print Support)
// are not loaded and relocated at every start. Everything else the reports use — the data
// layer, the widgets, the window foundation and their shared state (DM, the user context) — is
// the program's own: the program exports it, and the module takes it from there.
//
// The loader is src/shell/report_module.cpp; the two agree on this function and its kinds.
#include "reports/department_reports_window.h"
#include "reports/teacher_plan_window.h"

#include <QtGlobal>

// A new report window: kind 0 the department reports (TForm22), 1 the teacher's individual plan
// (TForm20); null for another kind.
extern "C" Q_DECL_EXPORT QDialog* plamCreateReportWindow(int kind, QWidget* parent)
{
    switch (kind) {
    case 0:
        return new TForm22(parent);
    case 1:
        return new TForm20(parent);
    default:
        return nullptr;
    }
}
