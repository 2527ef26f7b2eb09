#pragma once

// Msghook: the message-hook control of the player windows, as an event filter on one of
// our widgets (normally the MpvVideoWidget under the window's centre).
//
//   Msghook hook;                                  // the window's Msghook1
//   hook.setHwndHook(QApplication::widgetAt(centre));
//   for (int m : {516, 515, 513, 274}) hook.setMessage(m, true);
//   connect(&hook, &Msghook::message, window, [&](int msg, qintptr wParam, qintptr lParam, long *) {
//       if (msg == 513) hook.InvokeWindowProc(msg, wParam, lParam);   // hand it on
//       if (msg == 516) menu->popup(QCursor::pos());                  // keep it
//   });
//
// Mouse events of the hooked widget are numbered as the window messages they stand for:
// 513/514/515 left press/release/double click, 516/517/518 right, 519/520/521 middle.
// An intercepted message is raised as message(msg, wParam, lParam, result) and does not
// reach the widget unless the handler hands it on with InvokeWindowProc: handed on unchanged
// from inside the handler, the widget gets Qt's own event (so Qt still makes a double-click
// of two presses); otherwise it gets a copy. wParam holds the
// button and key flags (1 left, 2 right, 4 Shift, 8 Ctrl, 16 middle), lParam the position
// (y << 16 | x). Message numbers without a mouse event (274, system commands) can be switched
// on and are simply never raised: our picture widget gets no system commands.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class Msghook : public QObject {
    Q_OBJECT
public:
    explicit Msghook(QObject *parent = nullptr);
    ~Msghook() override;

    QWidget *HwndHook() const { return m_target; }
    void setHwndHook(QWidget *target);
    bool Message(int msg) const { return m_messages.contains(msg); }
    void setMessage(int msg, bool on);
    // Gives an intercepted message to the hooked widget as if it had not been caught.
    void InvokeWindowProc(int msg, qintptr wParam, qintptr lParam);

signals:
    void message(int msg, qintptr wParam, qintptr lParam, long *result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The message being handled: handing it on unchanged lets the original event through.
    struct Intercepted {
        int msg = 0;
        qintptr wParam = 0;
        qintptr lParam = 0;
        QObject *widget = nullptr;
        bool handOn = false;
    };
    QPointer<QWidget> m_target;
    QSet<int> m_messages;
    Intercepted m_intercepted;
    bool m_passing = false;
};
