// The control's mouse capture among real windows: events go through Qt's routing (the
// window, the mouse grabber, enter and leave), as the window system delivers them. Runs
// offscreen and once more under Xvfb (corvatile_capture_xvfb).
#include "plimsor_test_support.h"

// Synthetic mouse events enter through the window, not straight into the widget.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/support/test_env.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// Opens a modal dialog whose OK button a synthetic click presses once the dialog shows;
// a watchdog rejects it when the click never reaches the button. True when the click did.
bool modalDialogClosedByClick(QWidget *owner)
{
    QDialog dialog(owner);
    dialog.resize(160, 80);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setGeometry(40, 20, 80, 30);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool clicked = false;
    QTimer poke;
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, &dialog, [&] {
        if (clicked || !dialog.isVisible() || !dialog.windowHandle() || !dialog.windowHandle()->isExposed())
            return;
        clicked = true;
        QTest::mouseMove(ok, centre(ok));
        QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, centre(ok));
    });
    poke.start();
    QTimer::singleShot(10000, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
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
    QObject::connect(b, &Plimsor::click, b, [&] { freeInClick = QWidget::mouseGrabber() == nullptr && !b->captured(); });
    QTest::mouseMove(b, centre(b));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, centre(b));
    EXPECT_TRUE(freeInClick);
    // Held again after Click, so the pointer leaving turns the border flat.
    EXPECT_TRUE(b->captured());
    EXPECT_EQ(QWidget::mouseGrabber(), b);
    QTest::mouseMove(&form.window, QPoint(5, 5));
    EXPECT_EQ(b->buttonState(), Flat);
    EXPECT_FALSE(b->captured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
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
    // first keeps the pointer, so the toggle button sees none of this.
    QTest::mouseMove(first, centre(first));
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, centre(first));
    QTest::mouseMove(toggle, centre(toggle));
    QTest::mouseRelease(toggle, Qt::LeftButton, Qt::NoModifier, centre(toggle));
    EXPECT_EQ(QWidget::mouseGrabber(), first);
    EXPECT_TRUE(log.take().isEmpty());

    // The next move ends the first one's capture; the toggle button gets that move.
    QTest::mouseMove(toggle, centre(toggle) + QPoint(1, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(first->buttonState(), Flat);
    EXPECT_FALSE(first->captured());
    EXPECT_TRUE(toggle->mouseInside());
    EXPECT_EQ(toggle->buttonState(), UP);
    EXPECT_EQ(QWidget::mouseGrabber(), toggle);

    // So a click on it is a click inside it: it turns on.
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, centre(toggle) + QPoint(1, 0));
    EXPECT_TRUE(toggle->Value());
    EXPECT_EQ(toggle->buttonState(), Down);
    const QStringList events = log.take();
    EXPECT_EQ(events.count(QStringLiteral("ValueChanged(true)")), 1) << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(events.count(QStringLiteral("Click")), 1);
    EXPECT_FALSE(first->Value());
}
