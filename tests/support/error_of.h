#pragma once

// Capturing the error an action raises, for the tests of refusals and failures.

#include "data/database_error.h"

#include <QString>

#include <functional>

// The message of the DatabaseError the action throws; empty when it throws none.
inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return QString();
}
