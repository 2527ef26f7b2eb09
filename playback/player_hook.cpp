#include "playback/player_hook.h"

#include "platform/media/message_hook.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Module1 {

void HookPlayerWindowMessages(Msghook &hook, QWidget *window)
{
    if (!window)
        return;
    // Aimed once the window has finished drawing; a pass of the event queue inside a paint
    // would let other handlers run in the middle of it.
    QPointer<QWidget> target = window;
    QPointer<Msghook> guard = &hook;
    QTimer::singleShot(0, window, [target, guard] {
        if (!target || !guard || target->isMinimized())
            return;
        QWidget *under = target->childAt(target->rect().center());
        if (!under)
            return;
        guard->setHwndHook(under);
        for (int msg : {516, 515, 513, 274})
            guard->setMessage(msg, true);
    });
}

} // namespace Module1

void connectPlayerHook(Msghook &hook, QMenu *menu)
{
    QPointer<QMenu> popup = menu;
    QObject::connect(&hook, &Msghook::message, &hook,
                     [&hook, popup](int msg, qintptr wParam, qintptr lParam, long *) {
                         // The full-screen picture is a window of its own, not the picture
                         // inside the player window: its double-click (leaving full screen)
                         // goes through.
                         const QWidget *picture = hook.HwndHook();
                         const bool fullScreen = picture && picture->isWindow() && picture->isFullScreen();
                         if (msg == 513 || (msg == 515 && fullScreen))
                             hook.InvokeWindowProc(msg, wParam, lParam);
                         else if (msg == 516 && popup)
                             popup->popup(QCursor::pos());
                     });
}
