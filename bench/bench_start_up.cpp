// Start-up: from process start to the sign-in window on the screen, against a minimal Qt Widgets
// program that shows one window, started alternately, side by side in one run. Both say "shown"
// when their first window is exposed and end there (plam through PLAM_QUIT_WHEN_SHOWN; the
// minimal program is start_up_minimal, linked with Qt Widgets alone). Runs on the platform QT_QPA_PLATFORM
// names (offscreen by default; run under xvfb-run for X11). Target: at most 1.3 times.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef PLAM_BINARY
#define PLAM_BINARY ""
#define PLAM_MINIMAL_BINARY ""
#endif

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds from starting the program to its "shown" (negative when it never said it).
double timeToShown(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLAM_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray out;
    while (!out.contains("shown") && clock.elapsed() < 30000) {
        if (!process.waitForReadyRead(30000))
            break;
        out += process.readAllStandardOutput();
    }
    const double elapsed = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    return out.contains("shown") ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
    const QString self = QStringLiteral(PLAM_MINIMAL_BINARY);
    const QString plam = QStringLiteral(PLAM_BINARY);
    // One of each first, unmeasured: both find their libraries in the page cache.
    timeToShown(self, {});
    timeToShown(plam, {});
    std::vector<double> minimal, program;
    for (int run = 0; run < runs; ++run) {
        const bool programFirst = run % 2 == 1;
        if (programFirst)
            program.push_back(timeToShown(plam, {}));
        minimal.push_back(timeToShown(self, {}));
        if (!programFirst)
            program.push_back(timeToShown(plam, {}));
        if (minimal.back() < 0 || program.back() < 0) {
            std::printf("a program never showed its window\n");
            return 1;
        }
    }
    const double m = median(minimal), p = median(program);
    std::printf("platform %s, median of %d starts: minimal Qt Widgets window %.1f ms, PLAM sign-in %.1f ms, ratio "
                "%.2f\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData(), runs,
                m, p, p / m);
    return 0;
}
