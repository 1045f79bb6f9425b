#pragma once

#include "shell/sign_in_environment.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// Where the program finds its files and what it tells a caller; the program uses the defaults.
struct ProgramSetup
{
    SignInEnvironment signIn = SignInEnvironment::system();
    // The folder of the embedded databases; empty: the program's "Data" folder.
    QString dataDirectory;
    // Called once the main data module exists, before the sign-in (tests watch its connection).
    std::function<void(TDM*)> dataModuleCreated;
    // The statement trace file (empty: no trace).
    QString traceFile;

    // The program's setup for its command line: --trace-sql FILE, else PLAM_SQL_TRACE, names
    // the statement trace file.
    static ProgramSetup fromArguments(const QStringList& arguments);
};

// The program block: the statement trace (a file it cannot write is reported once and the
// program goes on without it), the application title, Qt's Russian translations, the main
// data module, the main window with the sign-in run by its creation, the credit data module and
// the message loop. Returns the program's exit code. The application object must exist.
int runProgram(const ProgramSetup& setup = ProgramSetup());
