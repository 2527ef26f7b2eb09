#include "playback/player_front.h"

#include "playback/player_windows.h"
#include "shell/main_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// The window shows as it is asked to, or without taking the focus. The widget attribute is read
// only when the native window is made; a window made before (shown once, or a picture turned
// into a full-screen window) is told through its native window, before it maps.
void showWithoutFocus(QWidget *w, bool on)
{
    w->setAttribute(Qt::WA_ShowWithoutActivating, on);
    if (QWindow *handle = w->windowHandle())
        handle->setProperty("_q_showWithoutActivating", on);
}

// A top-level window of a player window: the window itself or its full-screen picture. Menus
// and tooltips are popups and come and go with the user's hand.
bool isPlayerTopLevel(const QWidget *w)
{
    if (!w->isWindow() || w->windowType() != Qt::Window)
        return false;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (PlayerWindows::isPlayerWindow(p))
            return true;
    return false;
}

} // namespace

PlayerFront::PlayerFront(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool PlayerFront::nameBeingTyped()
{
    MainForm *main = MainForm::instance();
    if (!main)
        return false;
    // A list's name editor is a line edit on the view's viewport while the edit lasts.
    auto *editor = qobject_cast<QLineEdit *>(main->focusWidget());
    if (!editor || !editor->isVisible() || !editor->parentWidget())
        return false;
    auto *view = qobject_cast<QAbstractItemView *>(editor->parentWidget()->parentWidget());
    return view && view->viewport() == editor->parentWidget();
}

bool PlayerFront::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (isPlayerTopLevel(w))
            showing(w);
    } else if (event->type() == QEvent::Expose && m_box && watched->isWindowType()) {
        // The window manager puts a window it does not focus on top of the others all the
        // same: once a waiting window is on the screen, the box goes back above it.
        if (static_cast<QWindow *>(watched)->isExposed() && isWaiting(static_cast<QWindow *>(watched)))
            m_box->raise();
    } else if (event->type() == QEvent::Hide && watched == m_box) {
        m_box->disconnect(this);
        m_box = nullptr;
        // Qt takes the box off its modal list once it is hidden: look again afterwards.
        QTimer::singleShot(0, this, [this] { boxGone(); });
    }
    return false;
}

void PlayerFront::showing(QWidget *window)
{
    // A box being answered is modal over the main window; a window coming up over it would
    // hide it (a full-screen picture above all).
    if (QWidget *box = QApplication::activeModalWidget()) {
        showWithoutFocus(window, true);
        m_waiting.append(window);
        waitForBox(box);
        return;
    }
    MainForm *main = MainForm::instance();
    const bool typing = main && main->isActiveWindow() && nameBeingTyped();
    showWithoutFocus(window, typing);
    if (typing)
        QTimer::singleShot(0, window, [window] {
            if (window->isVisible())
                window->raise();
        });
}

bool PlayerFront::isWaiting(const QWindow *window) const
{
    for (const QPointer<QWidget> &w : m_waiting)
        if (w && w->windowHandle() == window)
            return true;
    return false;
}

void PlayerFront::waitForBox(QWidget *box)
{
    if (m_box == box)
        return;
    if (m_box)
        m_box->disconnect(this);
    m_box = box;
    // A box can also go with its owner, without hiding first.
    connect(box, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { boxGone(); }); });
}

void PlayerFront::boxGone()
{
    if (m_box)
        return;
    if (QWidget *box = QApplication::activeModalWidget()) {
        waitForBox(box); // the next box of a burst
        return;
    }
    QWidget *last = nullptr;
    for (const QPointer<QWidget> &w : std::as_const(m_waiting)) {
        if (!w || !w->window()->isVisible())
            continue;
        last = w->window();
        last->raise();
    }
    m_waiting.clear();
    // The focus goes back where the box took it from when that was a name being typed.
    if (last && !nameBeingTyped())
        last->activateWindow();
}
