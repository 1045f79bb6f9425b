#include "shell/program.h"

#include "data/credit_data_module.h"
#include "data/main_data_module.h"
#include "shell/fonts.h"
#include "shell/main_window.h"
#include "shell/translations.h"

#include <QApplication>
#include <QScreen>

int runProgram(const ProgramSetup& setup)
{
    // The application title (the sign-in's message boxes carry it).
    QCoreApplication::setApplicationName(QStringLiteral("PLAM"));
    installFontSubstitutes();
    installRussianTranslations();

    DM = new TDM;
    if (!setup.dataDirectory.isEmpty())
        DM->ADOCon->setDataDirectory(setup.dataDirectory);
    if (setup.dataModuleCreated)
        setup.dataModuleCreated(DM);

    Form4 = new TForm4;
    Form4->signInEnvironment = setup.signIn;
    int exitCode = 0;
    // A cancelled sign-in ends the program before the main window is ever shown.
    if (Form4->FormCreate()) {
        DM2 = new TDM2(DM);
        // Where nothing maximizes the window (no window manager), it still takes the screen's
        // free area rather than its own small default size.
        if (const QScreen* screen = Form4->screen())
            Form4->setGeometry(screen->availableGeometry());
        Form4->showMaximized();
        exitCode = QApplication::exec();
    }

    delete Form4;
    Form4 = nullptr;
    delete DM2;
    DM2 = nullptr;
    delete DM;
    DM = nullptr;
    return exitCode;
}
