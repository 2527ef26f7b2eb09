/*
 * Plays an entry through a RealPlayerControl made at load time, in a window that stays hidden
 * until the control reports its state. load returns the existing window or builds one, and gives
 * up if the control cannot be created. After that the control's signals lead: stateChange shows
 * the window and reports playing or idle, position changes become progress, and an error unloads
 * the window and is reported. A stop starts Timer1, which unloads the window a moment later.
 */
#include "playback/form_real.h"

#include "core/module1_globals.h"
#include "core/module1_placement.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "playback/player_hook.h"
#include "playback/cannot_play.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

// A replaceable factory: another function put here must also return null for a control that cannot
// be used, as Form_Load tests just that. A control whose media is not valid is deleted, or it
// would live on as a child of the window.
std::function<RealPlayerControl *(QObject *)> Form_Real::createControl = [](QObject *parent) -> RealPlayerControl * {
    auto *control = new RealPlayerControl(parent);
    if (!control->media()->isValid()) {
        delete control;
        return nullptr;
    }
    return control;
};

Form_Real *Form_Real::load(QString *error)
{
    if (auto *w = Forms::Find<Form_Real>(QStringLiteral("Form_Real")))
        return w;
    auto *w = new Form_Real;
    Forms::Load(w);
    if (!w->Form_Load()) {
        // A window without its control goes the usual way out, as otherwise the next load could
        // find it and return it.
        PlayerWindows::unload(w);
        // The caller that knows the entry tells it; anyone else gets the box here.
        const QString reason = QStringLiteral("无法创建RealPlayer播放控件");
        if (error)
            *error = reason;
        else
            MsgBox(reason);
        return nullptr;
    }
    return w;
}

Form_Real::Form_Real(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_Real"));
    setWindowTitle(QStringLiteral("Form1"));
    menuReal菜单 = new QMenu(QStringLiteral("Real菜单"), this);
    menu原始大小 = menuReal菜单->addAction(QStringLiteral("原始大小"));
    menu全屏幕 = menuReal菜单->addAction(QStringLiteral("全屏幕"));
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { PlayerWindows::unload(this); });
    connect(menu原始大小, &QAction::triggered, this, [this] { menu原始大小_Click(); });
    connect(menu全屏幕, &QAction::triggered, this, [this] { menu全屏幕_Click(); });
    connectPlayerHook(Msghook1, menuReal菜单);
}

bool Form_Real::Form_Load()
{
    m_startedByHand = PlayerWindows::startedByHand();
    hide();
    RealAudio1 = createControl(this);
    if (!RealAudio1)
        return false;
    m_video = RealAudio1->videoWidget(this);
    if (m_video)
        m_video->setGeometry(16, 16, 425, 321);
    RealAudio1->Invoke(RealPlayerControl::kNoLabels, DispatchKind::PropertyPut, {false});
    RealAudio1->Invoke(RealPlayerControl::kConsoleEvents, DispatchKind::PropertyPut, {false});
    RealAudio1->Invoke(RealPlayerControl::kControls, DispatchKind::PropertyPut,
                       {QStringLiteral("ImageWindow,ControlPanel")});
    connect(RealAudio1, &RealPlayerControl::stateChange, this, &Form_Real::stateChange);
    // The signal gives position then length, while reportProgress takes the length first.
    connect(RealAudio1, &RealPlayerControl::positionChange, this,
            [](int position, int length) { PlayerWindows::reportProgress(length, position); });
    connect(RealAudio1, &RealPlayerControl::errorMessage, this,
            [this](int, int, int, const QString &, const QString &, const QString &errorString) {
                errorMessage(errorString);
            });
    menuReal菜单->menuAction()->setVisible(false);
    Module1::LoadFormPosition(this);
    return true;
}

void Form_Real::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A full-screen picture is a window of its own; it takes its place back when it returns.
    if (!isMinimized() && m_video && !m_video->isWindow())
        m_video->setGeometry(rect());
}

void Form_Real::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    Module1::HookPlayerWindowMessages(Msghook1, this);
}

void Form_Real::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Module1::HookPlayerWindowMessages(Msghook1, this);
}

void Form_Real::stateChange(int s)
{
    if (!RealAudio1)
        return;
    setWindowTitle(RealAudio1->Invoke(RealPlayerControl::kSource, DispatchKind::PropertyGet).value.toString());
    if (s == RealPlayerControl::Stopped) {
        // The unload is left to the timer, so the control can finish sending this signal before
        // its window goes. Returning here also keeps a stopped clip from showing the window.
        Timer1.start();
        PlayerWindows::reportIdle();
        return;
    }
    const int width = RealAudio1->Invoke(RealPlayerControl::kClipWidth, DispatchKind::PropertyGet).value.toInt();
    const int height = RealAudio1->Invoke(RealPlayerControl::kClipHeight, DispatchKind::PropertyGet).value.toInt();
    // An unknown (negative) size counts as none.
    const bool hasPicture = width > 0 || height > 0;
    PlayerWindows::showByPicture(this, hasPicture);
    // A wish for full screen made in an earlier window is honoured here, but only once a clip with
    // a picture is playing.
    if (hasPicture && Module1::FullScreenWanted && s == RealPlayerControl::Playing)
        RealAudio1->Invoke(RealPlayerControl::kSetFullScreen);
    // A state that is neither listed here nor Paused leaves the last report standing.
    if (s == 1 || s == 2 || s == 3 || s == 5)
        PlayerWindows::reportPlaying();
    else if (s == RealPlayerControl::Paused)
        PlayerWindows::reportIdle();
}

void Form_Real::errorMessage(const QString &description)
{
    // The window unloads first; then the entry says in the list's words that nothing played,
    // the status bar says why (the box it posts must not stand over a window about to go).
    const bool known = RealAudio1 != nullptr;
    // Source and start mode are copied before the unload, which may take the control and this
    // object with it.
    const QString source = known ? RealAudio1->Source() : QString();
    const bool byHand = m_startedByHand;
    PlayerWindows::unload(this);
    if (known)
        PlayerWindows::reportCannotPlay(source, description, byHand);
}

void Form_Real::menu全屏幕_Click()
{
    if (RealAudio1)
        RealAudio1->Invoke(RealPlayerControl::kSetFullScreen);
    // The wish is stored even without a control, so the next clip that plays with a picture goes
    // full screen.
    Module1::FullScreenWanted = true;
    DoEvents();
}

void Form_Real::menu原始大小_Click()
{
    // The null test must come first, since the title is asked of the control. With no title the
    // call ends here and FullScreenWanted keeps its value.
    if (!RealAudio1 || RealAudio1->Invoke(RealPlayerControl::kTitle, DispatchKind::PropertyGet).value.toString().isEmpty())
        return;
    if (isMaximized())
        showNormal();
    RealAudio1->Invoke(RealPlayerControl::kOriginalSize);
    Module1::FullScreenWanted = false;
    DoEvents();
}

void Form_Real::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1.stop();
    if (RealAudio1) {
        // Cut off before kStop: a stop signalled back to stateChange would start Timer1 again
        // after it was stopped above.
        RealAudio1->disconnect(this);
        RealAudio1->Invoke(RealPlayerControl::kStop);
    }
    Module1::SaveFormPosition(this);
    PlayerWindows::reportIdle();
}

void Form_Real::closeEvent(QCloseEvent *e)
{
    e->ignore();
    PlayerWindows::unload(this);
}
