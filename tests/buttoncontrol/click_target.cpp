// Another program on the test's display: one window filled by one ordinary button.
//
//   corvatile_click_target X Y W H
//
// Shows the window at X, Y (W x H), prints "ready WINDOW BX BY BW BH" (its X window and the
// button's place on the screen) once the window is shown and placed, and "clicked" for
// every click on the button. Quits when its standard input closes.
#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: corvatile_click_target X Y W H\n");
        return 2;
    }
    const QRect place(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    QWidget window;
    window.setWindowTitle(QStringLiteral("click target"));
    auto *button = new QPushButton(QStringLiteral("target"), &window);
    button->setGeometry(0, 0, place.width(), place.height());
    QObject::connect(button, &QPushButton::clicked, [] {
        std::printf("clicked\n");
        std::fflush(stdout);
    });
    window.setGeometry(place);
    window.show();

    // The window manager places the frame after the window is mapped: report a little later.
    QTimer report;
    report.setInterval(100);
    int stable = 0;
    QRect last;
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        stable = at == last ? stable + 1 : 0;
        last = at;
        if (stable < 3)
            return;
        report.stop();
        std::printf("ready %llu %d %d %d %d\n", static_cast<unsigned long long>(window.winId()), at.x(), at.y(),
                    at.width(), at.height());
        std::fflush(stdout);
    });
    report.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[64];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0)
            app.quit();
    });
    return app.exec();
}
