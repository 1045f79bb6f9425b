// The other side of bench_start_up: a minimal Qt Widgets program showing one window. Linked with
// Qt Widgets alone; says "shown" and ends when its window is exposed, as plam does with
// PLAM_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QLabel>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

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
    QApplication application(argc, argv);
    QuitWhenShown quitWhenShown;
    application.installEventFilter(&quitWhenShown);
    QLabel window(QStringLiteral("Окно"));
    window.show();
    return QApplication::exec();
}
