#include "shell/program.h"

#include "data/credit_data_module.h"
#include "data/main_data_module.h"
#include "data/statement_trace.h"
#include "data/user_context.h"
#include "help/guide_window.h"
#include "shell/fonts.h"
#include "shell/main_window.h"
#include "shell/translations.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

ProgramSetup ProgramSetup::fromArguments(const QStringList& arguments)
{
    ProgramSetup setup;
    QString traceFile;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--trace-sql") && i + 1 < arguments.size())
            traceFile = arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--trace-sql=")))
            traceFile = arguments[i].mid(int(qstrlen("--trace-sql=")));
    }
    setup.traceFile = StatementTrace::requestedFile(traceFile);
    return setup;
}

int runProgram(const ProgramSetup& setup)
{
    // The application title (the sign-in's message boxes carry it).
    QCoreApplication::setApplicationName(QStringLiteral("PLAM"));
    installFontSubstitutes();
    installRussianTranslations();
    installGuideKey();

    if (const QString reason = StatementTrace::start(setup.traceFile); !reason.isEmpty())
        Messages::show(QStringLiteral("Не удается записать журнал запросов %1: %2.\nПрограмма работает без журнала.")
                           .arg(QDir::toNativeSeparators(QFileInfo(setup.traceFile).absoluteFilePath()), reason),
                       QStringLiteral("PLAM"), Messages::Icon::Warning, Messages::Ok);

    DM = new TDM;
    if (!setup.dataDirectory.isEmpty())
        DM->ADOCon->setDataDirectory(setup.dataDirectory);
    if (setup.dataModuleCreated)
        setup.dataModuleCreated(DM);

    SignInEnvironment signIn = setup.signIn;
    // A data directory given keeps the database there, wherever the settings file is.
    if (!setup.dataDirectory.isEmpty())
        signIn.databaseBesideSettings = false;
    int exitCode = 0;
    // The sign-in comes first, before the main window is built, so that it shows sooner; a
    // cancelled sign-in ends the program before the main window ever exists.
    // A run's user context is empty until the sign-in fills it.
    userContext().reset();
    if (TForm4::FormCreate(signIn)) {
        Form4 = new TForm4;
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
    StatementTrace::stop();
    return exitCode;
}
