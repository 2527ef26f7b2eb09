// The reference: a Qt program that shows one window. With QUORBEL_EXIT_WHEN_SHOWN it ends
// at the first turn of its event loop, as the player does; otherwise it stays until ended.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvenda"));
    window.resize(800, 600);
    window.show();
    if (qEnvironmentVariableIsSet("QUORBEL_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    return app.exec();
}
