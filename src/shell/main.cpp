#include "shell/program.h"
#include "shell/sign_in_window.h"
#include "widgets/error_box.h"

#include <cstdio>

int main(int argc, char** argv)
{
    PlamApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The version, once Qt and its platform have loaded (the package's smoke test runs it).
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("PLAM %d\n", TForm7::kVersion);
        return 0;
    }
    return runProgram(ProgramSetup::fromArguments(arguments));
}
