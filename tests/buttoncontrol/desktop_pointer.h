#pragma once

// The real pointer of the test's X display, moved and clicked with xdotool, and another
// program with one ordinary button to click. For the tests that run under Xvfb.
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <memory>

class QProcess;

namespace DesktopPointer {

// The xcb platform with xdotool on the path.
bool available();
// Runs xdotool and waits for it. The test's own events wait meanwhile, so all that one call
// sends reaches the test's windows in one batch.
bool xdotool(const QStringList &args);
bool moveTo(QPoint global);
// Moves there and clicks the left button.
bool clickAt(QPoint global);
// The X window that has the focus (0 when none is known).
quint64 activeWindow();

// corvatile_click_target: a second program with one window filled by one button.
class ClickTarget {
public:
    explicit ClickTarget(const QRect &place);
    ~ClickTarget();
    ClickTarget(const ClickTarget &) = delete;
    ClickTarget &operator=(const ClickTarget &) = delete;

    // Waits until the window is shown and placed; its button's place on the screen then.
    bool waitReady();
    QRect button() const { return m_button; }
    quint64 window() const { return m_window; }
    // Waits until the button has been clicked count times in all.
    bool waitClicks(int count);
    int clicks();

private:
    void readOutput();

    std::unique_ptr<QProcess> m_process;
    QRect m_button;
    quint64 m_window = 0;
    int m_clicks = 0;
    QByteArray m_pending;
};

} // namespace DesktopPointer
