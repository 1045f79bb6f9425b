#pragma once

#include <QString>

class QDialog;
class QWidget;

// The report windows live in a module of their own (plam-reports.so), loaded on the first
// report: only they need Qt Charts and Qt Print Support, and a start that loads those libraries
// is markedly slower. The module is looked for beside the program, then in ../lib/plam (an
// installed program).
namespace ReportModule {

enum class Window { DepartmentReports = 0, TeacherPlan = 1 };

// A new report window, or null with the reason in *error when the module cannot be loaded.
QDialog* createWindow(Window window, QWidget* parent, QString* error);

} // namespace ReportModule
