// From the sign-in's "Вход" to the main window shown with its show-time loading, against the
// raw time of the same statements sent straight through a Connection, in the same run, on the
// large benchmark database (the demo university at scale 100, built in a temporary folder).
#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/credit_data_module.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/settings_file.h"
#include "demo_university.h"
#include "shell/main_window.h"
#include "shell/sign_in_window.h"
#include "sign_in_users.h"
#include "widgets/error_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The statements of one sign-in and show-time loading, as the program sends them.
struct Recorded
{
    // The first statement the connection sends during the recorded sign-in; the raw side replays
    // it on the service connection and stops the program unless it answers with exactly one row.
    QString getUser;
    QStringList personal; // after the personal connection opened
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PlamApplication application(argc, argv);
    // An argument below 1, or one atoi cannot read (which gives 0), still means one run; without
    // an argument there are 7 runs, so the median is the fourth timing.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    const QString password = randomPassword(12);
    const QString serviceLogin = QStringLiteral("plam_service");
    const QString servicePassword = randomPassword(16);
    {
        QElapsedTimer timer;
        timer.start();
        // The owner lives only inside this block, so its handle on ZEL.db is gone before any
        // sign-in opens the file.
        auto owner = EmbeddedDatabase::create(data + QStringLiteral("/ZEL.db"));
        // The service login and password set here are the pair written to the settings file below
        // and composed into the raw side's service connection text.
        EmbeddedDatabase::setLogin(*owner, serviceLogin, servicePassword, true);
        DemoOptions options;
        options.scale = 100;
        options.password = password;
        fillDemoUniversity(*owner, options);
        std::printf("built the scale-100 demo university in %.1f s\n", double(timer.elapsed()) / 1000.0);
    }
    // The settings file goes into the Data folder beside ZEL.db, under the temporary folder that
    // is given to the sign-in as its program directory.
    SettingsFile settings{serviceLogin, servicePassword, QStringLiteral("embedded"), QStringLiteral("ZEL")};
    settings.write(data + QStringLiteral("/ZEL"));

    SignInEnvironment environment;
    environment.programDirectory = dir.path();
    environment.localAddress = &SignInEnvironment::firstLocalIpv4Address;
    environment.computerName = &SignInEnvironment::localComputerName;
    // Any pause the sign-in asks for returns at once, so waiting never enters the timings.
    environment.wait = [](std::chrono::milliseconds) {
    };

    std::printf("%-10s %14s %14s %8s\n", "user", "sign-in ms", "raw ms", "ratio");
    for (const QString& login : {QStringLiteral("zaved"), QStringLiteral("metodist"), QStringLiteral("admin")}) {
        Recorded recorded;
        QString personalText;
        // Only the first call of the lambda below records, and the raw side replays what that call
        // recorded.
        bool recording = true;

        // Each call builds a fresh TDM and TForm4 and times only from the button's click through
        // the events processed after the window is maximized; teardown is outside the timing, and
        // the result is in milliseconds.
        const auto signInToShownWindow = [&] {
            DM = new TDM;
            DM->ADOCon->setDataDirectory(data);
            if (recording) {
                // The first statement is taken as GET_USER and each later one as part of the
                // personal list; the handler is attached only while recording, and DM is rebuilt
                // on every call, so later runs carry none.
                QObject::connect(DM->ADOCon, &Connection::statementSent, [&](const QString& text) {
                    if (recorded.getUser.isEmpty())
                        recorded.getUser = text;
                    else
                        recorded.personal << text;
                });
            }
            // Resetting the user context makes every run sign in from scratch rather than reuse
            // the previous user.
            userContext().reset();
            Form4 = new TForm4;
            Form4->resize(1366, 768);
            auto* form = new TForm7(environment);
            form->Login_Edit->setText(login);
            form->Password_Edit->setText(password);

            QElapsedTimer timer;
            timer.start();
            form->SpeedButton2Click();
            // A rejected sign-in aborts the whole benchmark rather than timing a failed path.
            if (form->result() != QDialog::Accepted)
                qFatal("the sign-in of %s failed", qPrintable(login));
            delete form;
            DM2 = new TDM2(DM);
            Form4->showMaximized();
            // Processing events lets the show-time loading run before the timer is read.
            QCoreApplication::processEvents();
            const double elapsed = double(timer.nsecsElapsed()) / 1e6;

            // After the sign-in, the connection text is the personal connection's, which the raw
            // side switches to after GET_USER.
            if (recording)
                personalText = DM->ADOCon->connectionText();
            delete Form4;
            delete DM2;
            delete DM;
            return elapsed;
        };

        // This first call is untimed, so the timed runs start with warm caches.
        signInToShownWindow(); // records the statements and warms the caches
        recording = false;

        const QString serviceText = ConnectionParameters::compose(servicePassword, serviceLogin, QStringLiteral("ZEL"),
                                                                  QStringLiteral("embedded"));
        // Times the same path without any window: opening the service connection, GET_USER,
        // closing, reopening with the personal text, then every recorded statement in order.
        const auto rawStatements = [&] {
            QElapsedTimer timer;
            timer.start();
            Connection connection;
            connection.setDataDirectory(data);
            connection.setConnectionText(serviceText);
            connection.open();
            const ResultSet answer = connection.execute(recorded.getUser);
            if (answer.rowCount() != 1)
                qFatal("no GET_USER answer");
            connection.close();
            connection.setConnectionText(personalText);
            connection.open();
            for (const QString& text : recorded.personal)
                connection.execute(text);
            return double(timer.nsecsElapsed()) / 1e6;
        };

        // Alternated, so that whatever else the machine does weighs on both sides alike.
        std::vector<double> programTimes;
        std::vector<double> rawTimes;
        // The two sides are alternated within each run.
        for (int i = 0; i < runs; ++i) {
            programTimes.push_back(signInToShownWindow());
            rawTimes.push_back(rawStatements());
        }
        std::sort(programTimes.begin(), programTimes.end());
        std::sort(rawTimes.begin(), rawTimes.end());
        // With 7 runs the index is 3, the fourth smallest value; with an even count it is the
        // upper of the two middle values.
        const double program = programTimes[programTimes.size() / 2];
        const double raw = rawTimes[rawTimes.size() / 2];
        // The count adds GET_USER to the personal statements.
        std::printf("%-10s %14.2f %14.2f %7.2fx   (%lld statements)\n", qPrintable(login), program, raw, program / raw,
                    qlonglong(recorded.personal.size() + 1));
    }
    return 0;
}
