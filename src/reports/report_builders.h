#pragma once

#include "reports/report.h"

#include <QString>
#include <QStringList>

#include <memory>

class Connection;

// What a built-in report is built for: ids as the launcher windows hold them, and the names
// shown in its heading.
struct ReportChoice
{
    int year = 0;
    int department = 0;
    int teacher = 0;
    QString yearName;
    QString departmentName;
    QString teacherName;
};

// The statements each built-in report sends, in order.
namespace ReportStatements {
QStringList teacherPlan(const ReportChoice& choice);
// planFakt: 0 the planned load (report 2), 1 the actual load (report 3).
QStringList departmentSummary(const ReportChoice& choice, int planFakt);
QStringList curriculumCoverage(const ReportChoice& choice);
} // namespace ReportStatements

// Report 1: the teacher's individual plan for the year.
std::unique_ptr<Report> buildTeacherPlan(Connection* connection, const ReportChoice& choice);
// Reports 2 and 3: each teacher's fixed, elective and additional hours against the position's.
std::unique_ptr<Report> buildDepartmentSummary(Connection* connection, const ReportChoice& choice, int planFakt);
// Report 4: the curriculum hours of the department's lines and streams against the hours given
// to teachers.
std::unique_ptr<Report> buildCurriculumCoverage(Connection* connection, const ReportChoice& choice);
