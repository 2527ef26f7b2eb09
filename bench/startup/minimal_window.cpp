// The reference: a Qt program that shows one window. With QUORBEL_EXIT_WHEN_SHOWN it ends
// at the first turn of its event loop, as the player does; otherwise it stays until ended.
// With QUORBEL_MINIMAL_TEXT the window shows one line of Chinese text in the application's
// font, so the reference pays for fontconfig and a CJK font as any window with text does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvenda"));
    window.resize(800, 600);
    if (qEnvironmentVariableIsSet("QUORBEL_MINIMAL_TEXT"))
        window.setCentralWidget(new QLabel(QStringLiteral("加载播放列表完成。"), &window));
    window.show();
    if (qEnvironmentVariableIsSet("QUORBEL_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    return app.exec();
}
