// The control's mouse capture among real windows: events go through Qt's routing (the
// window, the mouse grabber, enter and leave), as the window system delivers them. Runs
// offscreen and once more under Xvfb (corvatile_capture_xvfb), where the real pointer is
// moved and clicked with xdotool among the test's windows and another program's.
#include "desktop_pointer.h"
#include "plimsor_test_support.h"

// Synthetic mouse events enter through the window, not straight into the widget.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace Corvatile;

namespace {

QPoint centre(const QWidget *w)
{
    return w->rect().center();
}

// A window with the given buttons side by side, shown and ready for input.
class Form {
public:
    explicit Form(int buttons)
    {
        window.resize(60 + 100 * buttons, 120);
        for (int i = 0; i < buttons; ++i) {
            auto *b = new Plimsor(&window);
            b->setGeometry(20 + 100 * i, 20, 80, 40);
            controls << b;
        }
        window.show();
        ready = QTest::qWaitForWindowExposed(&window, 10000);
        window.activateWindow();
        // Not every platform activates windows; nothing below depends on it.
        (void)QTest::qWaitForWindowActive(&window, 2000);
    }
    QWidget window;
    QList<Plimsor *> controls;
    bool ready = false;
};

// Opens a modal dialog with one OK button (at button), placed by place. Every 50 ms press
// is called until it says it has clicked the button; a watchdog rejects the dialog when the
// click never reaches the button. True when the click did.
bool modalDialogClosedBy(QWidget *owner, QRect button, const std::function<void(QDialog &)> &place,
                         const std::function<bool(QDialog &, QPushButton *)> &press)
{
    QDialog dialog(owner);
    place(dialog);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setGeometry(button);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool clicked = false;
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, &dialog, [&] {
        if (!clicked && dialog.isVisible())
            clicked = press(dialog, ok);
    });
    poke.start();
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}

// The dialog's OK button pressed by a synthetic click once the dialog shows.
bool modalDialogClosedByClick(QWidget *owner)
{
    return modalDialogClosedBy(
        owner, QRect(40, 20, 80, 30), [](QDialog &d) { d.resize(160, 80); },
        [](QDialog &d, QPushButton *ok) {
            if (!d.windowHandle() || !d.windowHandle()->isExposed())
                return false;
            QTest::mouseMove(ok, centre(ok));
            QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, centre(ok));
            return true;
        });
}

// On an X display a window manager activates the windows, as on a desktop.
class PlimsorCapture : public PlimsorTest {
protected:
    void SetUp() override
    {
        PlimsorTest::SetUp();
        if (TestEnv::WindowManager::available()) {
            m_wm = std::make_unique<TestEnv::WindowManager>();
            ASSERT_TRUE(m_wm->started());
        }
    }
    void TearDown() override
    {
        m_wm.reset();
        PlimsorTest::TearDown();
    }

private:
    std::unique_ptr<TestEnv::WindowManager> m_wm;
};

} // namespace

TEST_F(PlimsorCapture, ModalDialogFromHostHandlerTakesClicks)
{
    // The synthetic pointer alone: on an X display the real one rests off every window of the
    // test, so that no crossing of it tells the control otherwise.
    if (DesktopPointer::available()) {
        ASSERT_TRUE(DesktopPointer::moveTo(QPoint(1020, 760)));
    }
    // Where the host opens its dialog: in Click (raised after the release) or in the
    // first MouseUp event (while the control handles the release).
    for (const char *where : {"Click", "MouseUp"}) {
        SCOPED_TRACE(where);
        Form form(1);
        ASSERT_TRUE(form.ready);
        Plimsor *b = form.controls[0];
        QList<bool> closed;
        bool busy = false;
        int ups = 0; // lives as long as the control whose handler counts with it
        const auto open = [&] {
            if (busy)
                return;
            busy = true;
            closed << modalDialogClosedByClick(&form.window);
            busy = false;
        };
        if (qstrcmp(where, "Click") == 0) {
            QObject::connect(b, &Plimsor::click, b, open);
        } else {
            QObject::connect(b, &Plimsor::mouseUp, b, [&](short &, short &, float &, float &) {
                if (++ups == 1)
                    open();
            });
        }
        QTest::mouseMove(b, centre(b));
        ASSERT_TRUE(b->captured());
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, centre(b));
        EXPECT_EQ(closed, QList<bool>{true});
        // The dialog is gone and the control is in the plain state after a click.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(b->buttonState(), UP);
    }
}

TEST_F(PlimsorCapture, ClickWithoutDialogKeepsWatchingThePointer)
{
    Form form(1);
    ASSERT_TRUE(form.ready);
    Plimsor *b = form.controls[0];
    bool freeInClick = false;
    QObject::connect(b, &Plimsor::click, b, [&] { freeInClick = QWidget::mouseGrabber() == nullptr; });
    QTest::mouseMove(b, centre(b));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, centre(b));
    EXPECT_TRUE(freeInClick);
    // Still watching after Click without holding the pointer: its leaving turns the border
    // flat, and the host sees the move that took it out.
    EXPECT_TRUE(b->captured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EventLog log(b);
    QTest::mouseMove(&form.window, QPoint(5, 5));
    EXPECT_EQ(b->buttonState(), Flat);
    EXPECT_FALSE(b->captured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // 15 pixels left of and above the control.
    const QString out = QStringLiteral("MouseMove(0,0,-225,-225)");
    EXPECT_EQ(log.take(), (QStringList{out, out}));
}

TEST_F(PlimsorCapture, ToggleClickAfterAnotherButtonsCapture)
{
    Form form(2);
    ASSERT_TRUE(form.ready);
    Plimsor *first = form.controls[0];
    Plimsor *toggle = form.controls[1];
    toggle->putStyle(切换按钮);
    EventLog log(toggle);

    // Press on the first, drag straight onto the toggle button and let go there: the
    // first has the pointer while the button is down, so the toggle button sees none of
    // this; the release lets it go.
    QTest::mouseMove(first, centre(first));
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, centre(first));
    QTest::mouseMove(toggle, centre(toggle));
    QTest::mouseRelease(toggle, Qt::LeftButton, Qt::NoModifier, centre(toggle));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // At most, once the first lets the pointer go, the toggle button sees it arrive where it
    // rests (a window system reports that crossing, not every platform does).
    const QString arrived = QStringLiteral("MouseMove(0,0,%1,%2)").arg(centre(toggle).x() * 15).arg(centre(toggle).y() * 15);
    QCoreApplication::processEvents();
    const QStringList seen = log.take();
    EXPECT_TRUE(seen.isEmpty() || seen == (QStringList{arrived, arrived})) << seen.join(QLatin1Char(' ')).toStdString();

    // The first one has noticed the pointer leaving; the toggle button gets the next move.
    QTest::mouseMove(toggle, centre(toggle) + QPoint(1, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(first->buttonState(), Flat);
    EXPECT_FALSE(first->captured());
    EXPECT_TRUE(toggle->mouseInside());
    EXPECT_EQ(toggle->buttonState(), UP);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // So a click on it is a click inside it: it turns on.
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, centre(toggle) + QPoint(1, 0));
    EXPECT_TRUE(toggle->Value());
    EXPECT_EQ(toggle->buttonState(), Down);
    const QStringList events = log.take();
    EXPECT_EQ(events.count(QStringLiteral("ValueChanged(true)")), 1) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(events.count(QStringLiteral("Click")), 1);
    EXPECT_FALSE(first->Value());
}

namespace {

// Waits until a shown window has settled where the window manager put it.
bool waitPlaced(QWidget *window)
{
    QPoint last(-100000, -100000);
    int stable = 0;
    return TestEnv::waitFor(
        [&] {
            QTest::qWait(50);
            const QPoint at = window->mapToGlobal(QPoint(0, 0));
            stable = at == last ? stable + 1 : 0;
            last = at;
            return stable >= 3 && window->windowHandle() && window->windowHandle()->isExposed();
        },
        30000);
}

QPoint centreOnScreen(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

// A host window on the X display: a Plimsor and an ordinary button beside it.
struct HostWindow {
    HostWindow()
    {
        window.setWindowTitle(QStringLiteral("host"));
        window.resize(360, 120);
        control = new Plimsor(&window);
        control->setGeometry(20, 20, 120, 50);
        plain = new QPushButton(QStringLiteral("普通"), &window);
        plain->setGeometry(200, 20, 120, 50);
        QObject::connect(plain, &QPushButton::clicked, plain, [this] { ++plainClicks; });
        QObject::connect(control, &Plimsor::click, control, [this] { ++controlClicks; });
        window.move(40, 40);
        window.show();
        ready = QTest::qWaitForWindowExposed(&window, 10000) && waitPlaced(&window);
    }
    QWidget window;
    Plimsor *control = nullptr;
    QPushButton *plain = nullptr;
    int plainClicks = 0;
    int controlClicks = 0;
    bool ready = false;
};

} // namespace

TEST_F(PlimsorCapture, NextClickReachesAnOrdinaryButtonElsewhere)
{
    if (!DesktopPointer::available())
        GTEST_SKIP() << "needs an X display and xdotool; runs under Xvfb as corvatile_capture_xvfb";
    // What the host does with the control, or what happens over it, before the next click.
    enum class Host { DisableInClick, DisableWhileHovered, ToolWindowFromClick, OtherProgramRaised };
    struct Row {
        const char *name;
        Host host;
        int controlClicks; // the control's own Click events before the next click
    };
    const Row rows[] = {
        {"disabled in its Click", Host::DisableInClick, 1},
        {"disabled while the pointer rests on it", Host::DisableWhileHovered, 0},
        {"a non-modal window opened from Click over it", Host::ToolWindowFromClick, 1},
        {"another program's window raised over it while hovered", Host::OtherProgramRaised, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HostWindow host;
        ASSERT_TRUE(host.ready);
        Plimsor *b = host.control;
        const QRect controlOnScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        const QPoint overControl = controlOnScreen.center();

        // Another program: beside the host, or over the control, below the host until raised.
        const bool covers = row.host == Host::OtherProgramRaised;
        DesktopPointer::ClickTarget other(covers ? controlOnScreen.adjusted(-40, -40, 40, 40) : QRect(560, 400, 160, 80));
        ASSERT_TRUE(other.waitReady());
        ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                             QString::number(host.window.winId())}));
        if (covers) {
            ASSERT_TRUE(other.button().contains(overControl));
        }

        // The pointer comes to rest on the control.
        ASSERT_TRUE(DesktopPointer::moveTo(overControl));
        ASSERT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == UP && b->mouseInside(); }, 15000));

        QWidget tool(&host.window, Qt::Tool);
        QPushButton *toolButton = nullptr;
        int toolClicks = 0;
        QPoint target = other.button().center();
        switch (row.host) {
        case Host::DisableInClick:
            QObject::connect(b, &Plimsor::click, b, [b] { b->setEnabled(false); });
            ASSERT_TRUE(DesktopPointer::clickAt(overControl));
            ASSERT_TRUE(TestEnv::waitFor([&] { return host.controlClicks == 1 && !b->isEnabled(); }, 15000));
            break;
        case Host::DisableWhileHovered:
            QTimer::singleShot(0, b, [b] { b->setEnabled(false); });
            ASSERT_TRUE(TestEnv::waitFor([&] { return !b->isEnabled(); }, 15000));
            break;
        case Host::ToolWindowFromClick:
            toolButton = new QPushButton(QStringLiteral("工具"), &tool);
            toolButton->setGeometry(0, 0, 200, 100);
            QObject::connect(toolButton, &QPushButton::clicked, toolButton, [&] { ++toolClicks; });
            QObject::connect(b, &Plimsor::click, b, [&] {
                tool.setGeometry(QRect(controlOnScreen.topLeft() - QPoint(40, 25), QSize(200, 100)));
                tool.show();
            });
            ASSERT_TRUE(DesktopPointer::clickAt(overControl));
            ASSERT_TRUE(TestEnv::waitFor([&] { return host.controlClicks == 1; }, 15000));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool, 10000));
            ASSERT_TRUE(waitPlaced(&tool));
            target = centreOnScreen(toolButton);
            break;
        case Host::OtherProgramRaised:
            ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                 QString::number(other.window())}));
            // The window manager raises the window it activates.
            ASSERT_TRUE(TestEnv::waitFor([&] { return DesktopPointer::activeWindow() == other.window(); }, 15000));
            target = overControl;
            break;
        }

        // The next click goes where the pointer is.
        ASSERT_TRUE(DesktopPointer::clickAt(target));
        if (toolButton)
            EXPECT_TRUE(TestEnv::waitFor([&] { return toolClicks == 1; }, 15000));
        else
            EXPECT_TRUE(other.waitClicks(1));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // And so does the one after it, on the host's own ordinary button.
        ASSERT_TRUE(DesktopPointer::clickAt(centreOnScreen(host.plain)));
        EXPECT_TRUE(TestEnv::waitFor([&] { return host.plainClicks == 1; }, 15000));
        EXPECT_EQ(host.controlClicks, row.controlClicks);
        EXPECT_EQ(other.clicks(), toolButton ? 0 : 1);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

namespace {

// Pointer events for the window holding w (positions in w's pixels), posted: they are all
// handled at the next turn of the event loop, as a burst from the window system is.
void post(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QWidget *top = w->window();
    const QPointF local = w->mapTo(top, QPointF(pos));
    QCoreApplication::postEvent(top->windowHandle(), new QMouseEvent(type, local, local, w->mapToGlobal(QPointF(pos)),
                                                                     button, held, Qt::NoModifier));
}

} // namespace

TEST_F(PlimsorCapture, ToggleGetsAFastMoveAndClickEveryTime)
{
    // How the pointer events come: posted to the window, or from the X server through xdotool.
    enum class Delivery { Posted, XServer };
    // Where the pointer was before, on another control.
    enum class Before { Hovering, Clicked, DraggedOntoToggle };
    struct Row {
        const char *name;
        Delivery delivery;
        Before before;
    };
    const Row rows[] = {
        {"posted, after hovering another control", Delivery::Posted, Before::Hovering},
        {"posted, after a click on another control", Delivery::Posted, Before::Clicked},
        {"posted, after a drag from another control", Delivery::Posted, Before::DraggedOntoToggle},
        {"X server, after hovering another control", Delivery::XServer, Before::Hovering},
        {"X server, after a click on another control", Delivery::XServer, Before::Clicked},
        {"X server, after a drag from another control", Delivery::XServer, Before::DraggedOntoToggle},
    };
    constexpr int kRounds = 8;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const bool x = row.delivery == Delivery::XServer;
        if (x && !DesktopPointer::available())
            continue; // the X rows run under Xvfb (corvatile_capture_xvfb)
        Form form(2);
        ASSERT_TRUE(form.ready);
        if (x) {
            ASSERT_TRUE(waitPlaced(&form.window));
        }
        Plimsor *first = form.controls[0];
        Plimsor *toggle = form.controls[1];
        toggle->putStyle(切换按钮);
        int firstUps = 0;
        int firstClicks = 0;
        QObject::connect(first, &Plimsor::mouseUp, first, [&](short &, short &, float &, float &) { ++firstUps; });
        QObject::connect(first, &Plimsor::click, first, [&] { ++firstClicks; });
        EventLog log(toggle);
        const QPoint a = centre(first);
        const QPoint onScreenA = first->mapToGlobal(a);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const QPoint b = centre(toggle) + QPoint(round % 3 - 1, round % 2);
            const QPoint onScreenB = toggle->mapToGlobal(b);
            const int ups = firstUps;
            const int clicks = firstClicks;
            switch (row.before) {
            case Before::Hovering:
                if (x) {
                    ASSERT_TRUE(DesktopPointer::moveTo(onScreenA));
                } else {
                    post(first, QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
                }
                ASSERT_TRUE(TestEnv::waitFor([&] { return first->buttonState() == UP; }, 15000));
                break;
            case Before::Clicked:
                if (x) {
                    ASSERT_TRUE(DesktopPointer::clickAt(onScreenA));
                } else {
                    post(first, QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
                    post(first, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
                    post(first, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
                }
                ASSERT_TRUE(TestEnv::waitFor([&] { return firstClicks == clicks + 1; }, 15000));
                break;
            case Before::DraggedOntoToggle:
                if (x) {
                    ASSERT_TRUE(DesktopPointer::moveTo(onScreenA));
                    ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
                    ASSERT_TRUE(DesktopPointer::moveTo(onScreenB + QPoint(0, 3)));
                    ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
                } else {
                    const QPoint onB = first->mapFromGlobal(onScreenB + QPoint(0, 3));
                    post(first, QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
                    post(first, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
                    post(first, QEvent::MouseMove, onB, Qt::NoButton, Qt::LeftButton);
                    post(first, QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);
                }
                ASSERT_TRUE(TestEnv::waitFor([&] { return firstUps == ups + 2; }, 15000));
                break;
            }
            // Move and click onto the toggle button in one burst.
            if (x) {
                ASSERT_TRUE(DesktopPointer::clickAt(onScreenB));
            } else {
                post(toggle, QEvent::MouseMove, b, Qt::NoButton, Qt::NoButton);
                post(toggle, QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::LeftButton);
                post(toggle, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
            }
            const bool on = round % 2 == 0;
            const QString changed = QStringLiteral("ValueChanged(%1)").arg(on ? QStringLiteral("true") : QStringLiteral("false"));
            QStringList events;
            EXPECT_TRUE(TestEnv::waitFor(
                [&] {
                    events << log.take();
                    return events.contains(QStringLiteral("Click"));
                },
                15000));
            EXPECT_EQ(events.count(changed), 1) << events.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(toggle->Value(), on);
            EXPECT_EQ(toggle->buttonState(), on ? Down : Flat);
        }
        EXPECT_FALSE(first->Value());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(PlimsorCapture, HostSeesThePointerLeaveForAnotherWindow)
{
    if (!DesktopPointer::available())
        GTEST_SKIP() << "needs an X display and xdotool; runs under Xvfb as corvatile_capture_xvfb";
    struct Row {
        const char *name;
        bool otherProgram;
    };
    const Row rows[] = {{"onto the desktop", false}, {"onto another program's window", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HostWindow host;
        ASSERT_TRUE(host.ready);
        Plimsor *b = host.control;
        const QPoint origin = b->mapToGlobal(QPoint(0, 0));
        // Qt drops a move to where it last saw the pointer: each row comes to another point.
        ASSERT_TRUE(DesktopPointer::moveTo(b->mapToGlobal(centre(b) + QPoint(5 * row.otherProgram, 0))));
        ASSERT_TRUE(TestEnv::waitFor([&] { return b->captured() && b->mouseInside(); }, 15000));
        QPoint away(700, 600);
        std::unique_ptr<DesktopPointer::ClickTarget> other;
        if (row.otherProgram) {
            other = std::make_unique<DesktopPointer::ClickTarget>(QRect(560, 400, 160, 80));
            ASSERT_TRUE(other->waitReady());
            away = other->button().center();
        }
        EventLog log(b);
        ASSERT_TRUE(DesktopPointer::moveTo(away));
        EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == Flat; }, 15000));
        EXPECT_FALSE(b->captured());
        // Last, the move a capture would have brought: where the pointer went.
        const QString out = QStringLiteral("MouseMove(0,0,%1,%2)").arg((away.x() - origin.x()) * 15).arg((away.y() - origin.y()) * 15);
        const QStringList events = log.take();
        EXPECT_EQ(events.mid(events.size() - 2), (QStringList{out, out})) << events.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// A modal dialog at a place of the screen, whose OK button xdotool clicks once it shows.
// Where that button was on the screen goes to okAt; true when the click closed it.
bool modalDialogClickedAway(QWidget *owner, QPoint place, QPoint *okAt)
{
    return modalDialogClosedBy(
        owner, QRect(40, 30, 120, 40), [place](QDialog &d) { d.setGeometry(QRect(place, QSize(200, 100))); },
        [okAt](QDialog &d, QPushButton *ok) {
            if (!waitPlaced(&d))
                return false;
            *okAt = centreOnScreen(ok);
            DesktopPointer::clickAt(*okAt);
            return true;
        });
}

} // namespace

TEST_F(PlimsorCapture, FlatOnceItCanReactAgainWithThePointerGone)
{
    if (!DesktopPointer::available())
        GTEST_SKIP() << "needs an X display and xdotool; runs under Xvfb as corvatile_capture_xvfb";
    // What the host does while the pointer rests on the control, and what gives it back.
    enum class Host { DisableInClick, DisableWhileHovered, HideInClick, ModalDialogFromClick, EnableUnderThePointer };
    struct Row {
        const char *name;
        Host host;
    };
    const Row rows[] = {
        {"disabled in its Click, enabled again", Host::DisableInClick},
        {"disabled while hovered, enabled again", Host::DisableWhileHovered},
        {"hidden in its Click, shown again", Host::HideInClick},
        {"a modal dialog opened from its Click, closed elsewhere", Host::ModalDialogFromClick},
        {"disabled while hovered, enabled with the pointer on it, then left", Host::EnableUnderThePointer},
    };
    const QPoint away(700, 600);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HostWindow host;
        ASSERT_TRUE(host.ready);
        Plimsor *b = host.control;
        const QRect controlOnScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        const QPoint overControl = controlOnScreen.center();
        ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                             QString::number(host.window.winId())}));
        ASSERT_TRUE(DesktopPointer::moveTo(overControl));
        ASSERT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == UP && b->mouseInside(); }, 15000));

        QPoint okAt;
        QList<bool> dialogClosed;
        switch (row.host) {
        case Host::DisableInClick:
            QObject::connect(b, &Plimsor::click, b, [b] { b->setEnabled(false); });
            break;
        case Host::HideInClick:
            QObject::connect(b, &Plimsor::click, b, [b] { b->hide(); });
            break;
        case Host::ModalDialogFromClick:
            QObject::connect(b, &Plimsor::click, b, [&] {
                dialogClosed << modalDialogClickedAway(&host.window, QPoint(560, 400), &okAt);
            });
            break;
        case Host::DisableWhileHovered:
        case Host::EnableUnderThePointer:
            QTimer::singleShot(0, b, [b] { b->setEnabled(false); });
            break;
        }
        if (row.host == Host::DisableWhileHovered || row.host == Host::EnableUnderThePointer) {
            ASSERT_TRUE(TestEnv::waitFor([&] { return !b->isEnabled(); }, 15000));
        } else {
            ASSERT_TRUE(DesktopPointer::clickAt(overControl));
            ASSERT_TRUE(TestEnv::waitFor([&] { return host.controlClicks == 1; }, 15000));
        }
        EXPECT_EQ(b->buttonState(), UP);

        switch (row.host) {
        case Host::ModalDialogFromClick:
            // The click that closed the dialog left the pointer there, off the control.
            ASSERT_EQ(dialogClosed, QList<bool>{true});
            ASSERT_FALSE(controlOnScreen.contains(okAt)) << okAt.x() << "," << okAt.y();
            break;
        case Host::EnableUnderThePointer:
            b->setEnabled(true);
            ASSERT_TRUE(TestEnv::waitFor([&] { return b->captured(); }, 15000));
            ASSERT_TRUE(DesktopPointer::moveTo(away));
            break;
        default:
            // The pointer goes while the control cannot react, and then it can again.
            ASSERT_TRUE(DesktopPointer::moveTo(away));
            ASSERT_TRUE(TestEnv::waitFor([&] { return !b->underMouse(); }, 15000));
            if (row.host == Host::HideInClick)
                b->show();
            else
                b->setEnabled(true);
            break;
        }
        EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == Flat; }, 15000));
        EXPECT_FALSE(b->mouseInside());

        // And it follows the pointer as before.
        ASSERT_TRUE(DesktopPointer::moveTo(overControl + QPoint(1, 1)));
        EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == UP && b->mouseInside(); }, 15000));
        ASSERT_TRUE(DesktopPointer::moveTo(away + QPoint(1, 1)));
        EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == Flat; }, 15000));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(PlimsorCapture, PointerUncoveredWhereItRestsShowsTheHoverLook)
{
    if (!DesktopPointer::available())
        GTEST_SKIP() << "needs an X display and xdotool; runs under Xvfb as corvatile_capture_xvfb";
    HostWindow host;
    ASSERT_TRUE(host.ready);
    Plimsor *b = host.control;
    const QPoint origin = b->mapToGlobal(QPoint(0, 0));
    const QRect controlOnScreen(origin, b->size());
    const QPoint overControl = controlOnScreen.center();

    // Another program's window over the control, below the host until it is raised.
    DesktopPointer::ClickTarget other(controlOnScreen.adjusted(-40, -40, 40, 40));
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(other.button().contains(overControl));
    ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                         QString::number(host.window.winId())}));
    ASSERT_TRUE(DesktopPointer::moveTo(overControl));
    ASSERT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == UP && b->mouseInside(); }, 15000));
    ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                         QString::number(other.window())}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == Flat; }, 15000));

    // The covering window moves away; the pointer stays where it is, now over the control.
    EventLog log(b);
    ASSERT_TRUE(DesktopPointer::xdotool({QStringLiteral("windowmove"), QString::number(other.window()),
                                         QStringLiteral("600"), QStringLiteral("450")}));
    EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == UP && b->mouseInside() && b->captured(); }, 15000));
    // The host sees the move it would have seen had the pointer come by itself.
    const QString at = QStringLiteral("MouseMove(0,0,%1,%2)").arg((overControl.x() - origin.x()) * 15).arg((overControl.y() - origin.y()) * 15);
    EXPECT_EQ(log.take(), (QStringList{at, at}));
    // Its leaving is noticed as after any move over it.
    ASSERT_TRUE(DesktopPointer::moveTo(QPoint(700, 300)));
    EXPECT_TRUE(TestEnv::waitFor([&] { return b->buttonState() == Flat; }, 15000));
    EXPECT_FALSE(b->captured());
}
