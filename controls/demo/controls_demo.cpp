// Shows every control of the program in one window. With --screenshot FILE it takes a
// picture of the real window from the screen, checks that each control drew itself, saves
// the picture and exits (0 when every control was seen).
#include "controls/ctl_eb_slider/ctl_eb_slider.h"
#include "controls/common/draw_edge.h"
#include "controls/msg_scroller/msg_scroller.h"
#include "controls/uc_slider/uc_slider.h"
#include "controls/usr_dir/usr_dir.h"
#include "controls/xp_button/xp_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>

#include <clocale>
#include <functional>
#include <cstdio>

namespace {

// Runs action once cond holds, or after five seconds (the action's checks then fail).
void whenOrTimeout(std::function<bool()> cond, std::function<void()> action)
{
    // Both objects live on the heap because the polling goes on after this function has returned;
    // the final tick frees them.
    auto *timer = new QTimer;
    auto *elapsed = new int(0);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [=] {
        *elapsed += 50;
        // The condition is tested every 50 ms; the hundredth tick brings the count to 5000 and
        // goes on regardless.
        if (!cond() && *elapsed < 5000)
            return;
        // Stopped before the counter is deleted so that no later tick can touch it. deleteLater is
        // needed because the timer is still running this very handler.
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        QTimer::singleShot(100, action);  // let the look be painted and reach the screen
    });
    timer->start();
}

// Looks for one pixel of exactly this colour, without tolerance, so a blended or smoothed pixel
// does not count.
bool hasColor(const QImage &img, const QRect &area, const QColor &color)
{
    // Clipping keeps pixel() inside the image; an area wholly outside gives an empty rectangle and
    // the result false.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(img.pixel(x, y)) == color)
                return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set after QApplication, whose constructor takes the locale from the environment on Unix; C
    // number functions would otherwise follow a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    const QStringList args = QApplication::arguments();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--screenshot"));
    // Without a name after the option the string stays empty and the program runs as a normal
    // window.
    const QString shotFile = shotAt >= 0 && shotAt + 1 < args.size() ? args.at(shotAt + 1) : QString();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvenda controls"));
    window.resize(760, 420);

    auto *progress = new ucSlider(&window);
    progress->setOrientation(0);
    progress->setRailStyle(3);
    progress->setSliderIcon(ucSlider::ProgressThumb());
    progress->setBackColor(rgbColor(0xC0, 0xC0, 0xC0));
    progress->setGeometry(10, 10, 300, 16);
    progress->setMax(100);
    progress->setMin(0);
    progress->setValue(40);

    auto *volume = new ucSlider(&window);
    volume->setRailStyle(3);
    volume->setGeometry(340, 10, 16, 170);
    volume->setMax(100);
    volume->setValue(70);

    auto *valueLabel = new QLabel(&window);
    valueLabel->setGeometry(10, 30, 300, 20);
    // The pointers are captured by value; label and sliders are children of the window, which
    // lives until main returns.
    auto showValue = [=] { valueLabel->setText(QStringLiteral("进度 %1 / 音量 %2").arg(progress->Value()).arg(volume->Value())); };
    QObject::connect(progress, &ucSlider::change, showValue);
    QObject::connect(volume, &ucSlider::change, showValue);
    // Fills the label at the start without relying on a change signal.
    showValue();

    const QStringList captions = {"关闭", "开始搜索", "停止搜索", "清空", "&浏览"};
    QList<XPButton *> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new XPButton(&window, QStringLiteral("XPButton%1").arg(i + 1));
        b->setCaption(captions.at(i));
        b->setForeColor(SysColor::ButtonText);
        // The first three buttons stand in one row at x = 10, 117 and 224, the other two below at
        // 10 and 71.
        if (i < 3)
            b->setGeometry(10 + i * 107, 60, 101, 25);  // 1515 x 375 twips
        else
            b->setGeometry(10 + (i - 3) * 61, 92, 55, 23);  // 825 x 345 twips
        buttons << b;
    }
    // Gives the disabled-face check below a button to look at.
    buttons.at(2)->setEnabled(false);

    auto *title = new MsgScroller(&window);
    title->setGeometry(10, 125, 300, 22);
    title->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    title->AddItem(QStringLiteral("月亮代表我的心 [03:25]"));
    title->AddItem(QStringLiteral("Orvenda 播放器"));
    // Positions count from 1, so this colours the second message. The value is 0x00C00000, not
    // negative as a signed number, and so a plain colour; the screenshot check looks for it.
    title->setItemColor(2, static_cast<std::int32_t>(rgbColor(0, 0, 192)));
    title->setScroll(true);

    auto *eb = new ctlEBSlider(&window);
    eb->setGeometry(10, 160, 300, 24);
    eb->setBorderStyle(Bdr::EdgeSunken);
    eb->setValue(30);

    auto *tree = new usrDir(&window);
    tree->setGeometry(380, 10, 370, 400);
    tree->打开指定目录(QDir::homePath());

    window.show();

    // Normal use ends here; what follows is the self-check.
    if (shotFile.isEmpty())
        return QApplication::exec();

    // The lambdas below hold references to these locals. That works because the event loop that
    // runs them is started from this same function.
    int status = 0;
    const auto report = [&](const char *what, bool seen) {
        std::printf("%s: %s\n", what, seen ? "seen" : "MISSING");
        if (!seen)
            status = 1;
    };
    // Read from the screen, not rendered by the widgets, so the window must be visible there.
    const auto grab = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };
    // Gives window coordinates, which match the pixels of the grabbed picture at a screen scale of
    // 1.
    const auto at = [&](QWidget *w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    int overs = 0, outs = 0;
    QObject::connect(buttons.at(0), &XPButton::mouseOver, [&] { ++overs; });
    QObject::connect(buttons.at(0), &XPButton::mouseOut, [&] { ++outs; });
    const QColor hoverGlow(253, 216, 137);

    // Once the window is on the screen, and the scrolling line has had its first ticks.
    whenOrTimeout([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, [&] {
        // A nested loop keeps timers and painting going during the wait, where a plain sleep would
        // freeze them. At 120 ms a tick, the message line moves about four times.
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
        const QImage shot = grab();
        shot.save(shotFile);
        report("ucSlider thumb", hasColor(shot, at(progress), QColor(49, 106, 197)));
        report("ucSlider default thumb outline", hasColor(shot, at(volume), Qt::black));
        report("ucSlider back colour", hasColor(shot, at(progress), QColor(0xC0, 0xC0, 0xC0)));
        report("XPButton frame", hasColor(shot, at(buttons.at(0)), QColor(0, 60, 116)));
        report("XPButton face", hasColor(shot, at(buttons.at(0)), QColor(255, 255, 253)));
        report("XPButton disabled face", hasColor(shot, at(buttons.at(2)), QColor(245, 244, 234)));
        report("MsgScroller message colour", hasColor(shot, at(title), QColor(0, 0, 192)));
        report("ctlEBSlider groove", hasColor(shot, at(eb), oleColorToQColor(SysColor::ButtonHighlight)));
        report("usrDir nodes", tree->DirTree()->topLevelItemCount() == 1);
        // The pointer goes onto the first button: the X server's enter event lights it.
        QCursor::setPos(buttons.at(0)->mapToGlobal(QPoint(50, 12)));
        // Enter and leave events arrive later through the event loop, so each step is nested in
        // the wait for the one before.
        whenOrTimeout([&] { return overs > 0; }, [&] {
            // Needs exactly one signal, so a repeated mouseOver fails as well as a missing one.
            report("XPButton hover glow", hasColor(grab(), at(buttons.at(0)), hoverGlow) && overs == 1);
            // An empty part of the window, below the slider and left of the tree, so the pointer
            // leaves the button without entering another control.
            QCursor::setPos(window.mapToGlobal(QPoint(200, 300)));
            whenOrTimeout([&] { return outs > 0; }, [&] {
                report("XPButton hover ended", !hasColor(grab(), at(buttons.at(0)), hoverGlow) && outs == 1);
                // Ends the loop below, after which the collected status becomes the exit code.
                QApplication::quit();
            });
        });
    });
    QApplication::exec();
    return status;
}
