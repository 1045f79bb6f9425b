#pragma once

#include <QString>

// A small data set for tests of the engine and the data layer: a few tables in the shape of
// the university database, a writable view, two procedures and a table-valued function.
namespace FixtureSchema {

QString tables();
QString procedureAddKafedra();
QString procedureEcho();
QString procedureGetUser();
QString functionTeachers();

} // namespace FixtureSchema
