#include "shell/fonts.h"
#include "shell/program.h"
#include "shell/sign_in_window.h"
#include "widgets/error_box.h"

#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// PLAM_QUIT_WHEN_SHOWN (the start-up benchmark): the program says "shown" and ends at once when
// its first window is on the screen.
class QuitWhenShown : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            std::puts("shown");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    leaveOutType1Fonts();
    PlamApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The version, once Qt and its platform have loaded (the package's smoke test runs it).
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("PLAM %d\n", TForm7::kVersion);
        return 0;
    }
    QuitWhenShown quitWhenShown;
    if (qEnvironmentVariableIsSet("PLAM_QUIT_WHEN_SHOWN"))
        application.installEventFilter(&quitWhenShown);
    return runProgram(ProgramSetup::fromArguments(arguments));
}
