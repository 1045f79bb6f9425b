#pragma once

#include <optional>

// A teacher's hours of one academic year in every department, by kind of load and plan or
// fact, and the hours of the teacher's position that year (none without a position).
struct TeacherYearTotal
{
    double fixedPlan = 0.0;
    double fixedFact = 0.0;
    double electivePlan = 0.0;
    double electiveFact = 0.0;
    double additionalPlan = 0.0;
    double additionalFact = 0.0;
    std::optional<double> positionHours;

    double plan() const { return fixedPlan + electivePlan + additionalPlan; }
    double fact() const { return fixedFact + electiveFact + additionalFact; }
    // Plan rows and fact rows are different rows (fact rows are those added after the filling
    // period), so the year's load is both together.
    double total() const { return plan() + fact(); }
    // Hours above the position's (hundredths count, smaller sum noise does not); 0 within it
    // or without a position.
    double excess() const
    {
        const double over = positionHours ? total() - *positionHours : 0.0;
        return over >= 0.005 ? over : 0.0;
    }
};
