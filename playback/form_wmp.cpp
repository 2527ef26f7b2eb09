#include "playback/form_wmp.h"

#include "core/module1_globals.h"
#include "core/module1_placement.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "playback/cannot_play.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

Form_WMP *Form_WMP::load()
{
    if (auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP")))
        return w;
    auto *w = new Form_WMP;
    Forms::Load(w);
    w->Form_Load();
    return w;
}

Form_WMP::Form_WMP(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_WMP"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DontShowOnScreen, false);
    m_video = WindowsMediaPlayer1.videoWidget(this);
    menuWMP菜单 = new QMenu(QStringLiteral("WMP菜单"), this);
    wmp全屏窗口播放 = menuWMP菜单->addAction(QStringLiteral("全屏幕"));
    wmp正常窗口播放 = menuWMP菜单->addAction(QStringLiteral("原始大小"));
    Timer1.setInterval(100);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { PlayerWindows::unload(this); });
    connect(&Timer2, &QTimer::timeout, this,
            [this] { reportProgress(WindowsMediaPlayer1.controls.currentPosition()); });
    connect(&WindowsMediaPlayer1, &WindowsMediaPlayer::openStateChange, this, &Form_WMP::OpenStateChange);
    connect(&WindowsMediaPlayer1, &WindowsMediaPlayer::playStateChange, this, &Form_WMP::PlayStateChange);
    connect(&WindowsMediaPlayer1, &WindowsMediaPlayer::positionChange, this,
            [this](double, double newPosition) { reportProgress(newPosition); });
    // The entry ends here: the window unloads first, then the user learns why it did not play
    // (the box it posts must not stand over a window about to go).
    connect(&WindowsMediaPlayer1, &WindowsMediaPlayer::errorOccurred, this, [this](const QString &description) {
        const QString url = WindowsMediaPlayer1.URL();
        const bool byHand = m_startedByHand;
        PlayerWindows::unload(this);
        PlayerWindows::reportCannotPlay(url, description, byHand);
    });
    connect(wmp全屏窗口播放, &QAction::triggered, this, [this] { setFullScreen(true); });
    connect(wmp正常窗口播放, &QAction::triggered, this, [this] { setFullScreen(false); });
    // The control's full user interface: a double-click on the picture switches full screen
    // on and off (Esc leaves it), a right click opens the window's menu.
    if (auto *video = qobject_cast<MpvVideoWidget *>(m_video)) {
        connect(video, &MpvVideoWidget::leftButtonDoubleClicked, this, [this](const QPoint &) {
            if (WindowsMediaPlayer1.uiMode() == QLatin1String("full"))
                WindowsMediaPlayer1.setFullScreen(!WindowsMediaPlayer1.fullScreen());
        });
        connect(video, &MpvVideoWidget::rightButtonPressed, this, [this](const QPoint &at) {
            if (WindowsMediaPlayer1.uiMode() == QLatin1String("full"))
                menuWMP菜单->popup(at);
        });
    }
}

void Form_WMP::Form_Load()
{
    m_startedByHand = PlayerWindows::startedByHand();
    hide();
    menuWMP菜单->menuAction()->setVisible(false);
    Module1::LoadFormPosition(this);
    Timer1.stop();
    Timer2.start();
}

void Form_WMP::setFullScreen(bool on)
{
    WindowsMediaPlayer1.setFullScreen(on);
    Module1::FullScreenWanted = WindowsMediaPlayer1.fullScreen();
    DoEvents();
}

void Form_WMP::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A full-screen picture is a window of its own; it takes its place back when it returns.
    if (isMinimized() || !m_video || m_video->isWindow())
        return;
    // The frame is the window manager's here: the control fills the client area.
    m_video->setGeometry(rect());
    WindowsMediaPlayer1.setStretchToFit(true);
}

void Form_WMP::OpenStateChange(int newState)
{
    setWindowTitle(WindowsMediaPlayer1.currentMedia.sourceURL());
    if (newState != WindowsMediaPlayer::wmposMediaOpen)
        return;
    // An unknown size (negative) counts as no picture, like 0.
    const bool noPicture = WindowsMediaPlayer1.currentMedia.imageSourceWidth() <= 0
                           && WindowsMediaPlayer1.currentMedia.imageSourceHeight() <= 0;
    PlayerWindows::showByPicture(this, !noPicture);
    if (noPicture)
        return;
    WindowsMediaPlayer1.setFullScreen(Module1::FullScreenWanted);
    if (Module1::FullScreenWanted)
        DoEvents();
}

void Form_WMP::PlayStateChange(int newState)
{
    switch (newState) {
    case WindowsMediaPlayer::wmppsStopped:
    case WindowsMediaPlayer::wmppsReady:
        Timer1.start();
        PlayerWindows::reportIdle();
        break;
    case WindowsMediaPlayer::wmppsPaused:
        PlayerWindows::reportIdle();
        break;
    default:
        PlayerWindows::reportPlaying();
        break;
    }
}

void Form_WMP::reportProgress(std::optional<double> position)
{
    const std::optional<double> duration = WindowsMediaPlayer1.currentMedia.duration();
    auto seconds = [](std::optional<double> v) -> std::optional<int> {
        if (!v)
            return std::nullopt;
        return int(roundHalfEven(*v));
    };
    PlayerWindows::reportProgress(seconds(duration), seconds(position));
}

void Form_WMP::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1.stop();
    Timer2.stop();
    WindowsMediaPlayer1.disconnect(this);
    Module1::SaveFormPosition(this);
    PlayerWindows::reportIdle();
    // Unloading the window ends its playback.
    WindowsMediaPlayer1.controls.stop();
}

void Form_WMP::closeEvent(QCloseEvent *e)
{
    e->ignore();
    PlayerWindows::unload(this);
}
