#include "playback/form_flash.h"

#include "core/module1_placement.h"
#include "platform/runtime/forms.h"
#include "playback/cannot_play.h"
#include "playback/player_windows.h"

#include <QCloseEvent>

Form_Flash *Form_Flash::load()
{
    if (auto *w = Forms::Find<Form_Flash>(QStringLiteral("Form_Flash")))
        return w;
    auto *w = new Form_Flash;
    Forms::Load(w);
    w->Form_Load();
    return w;
}

Form_Flash::Form_Flash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_Flash"));
    setWindowTitle(QStringLiteral("Form1"));
    ShockwaveFlash1.attach(this);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&ShockwaveFlash1, &ShockwaveFlash::readyStateChange, this,
            [this](int newState) { ShockwaveFlash1_OnReadyStateChange(newState); });
}

void Form_Flash::Form_Load()
{
    m_startedByHand = PlayerWindows::startedByHand();
    Module1::LoadFormPosition(this);
    ShockwaveFlash1.setLoop(false);
    Timer1.start();
    show();
}

void Form_Flash::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The frame is the window manager's here: the control fills the client area.
    if (!isMinimized())
        if (QWidget *view = ShockwaveFlash1.widget())
            view->setGeometry(rect());
}

void Form_Flash::ShockwaveFlash1_OnReadyStateChange(int newState)
{
    setWindowTitle(ShockwaveFlash1.Movie());
    if (newState == 4)
        ShockwaveFlash1.Play();
}

bool Form_Flash::movieEnded() const
{
    if (ShockwaveFlash1.failed())
        return true;
    // While the movie still loads there is nothing to test yet.
    if (ShockwaveFlash1.ReadyState() != 4)
        return false;
    const std::optional<int> total = ShockwaveFlash1.TotalFrames();
    const std::optional<int> frame = ShockwaveFlash1.FrameNum();
    if (!total || !frame || *total <= 0)
        return true;
    // A movie that stops its own timeline ends when Ruffle stops playing it.
    if (ShockwaveFlash1.stoppedByItself())
        return true;
    // A movie of one frame stands at its last frame once loaded: it ends at this tick, as
    // Ruffle reports no stop for a movie that has nowhere to go.
    return *frame + 1 >= *total;
}

void Form_Flash::Timer1_Timer()
{
    if (ShockwaveFlash1.Playing())
        PlayerWindows::reportPlaying();
    else
        PlayerWindows::reportIdle();
    PlayerWindows::reportProgress(ShockwaveFlash1.TotalFrames(), ShockwaveFlash1.FrameNum());
    if (!movieEnded())
        return;
    const bool failed = ShockwaveFlash1.failed();
    const QString movie = ShockwaveFlash1.Movie();
    const QString error = ShockwaveFlash1.errorText();
    PlayerWindows::unload(this);
    // As every engine's failure: the row, the status bar with the file and why, and a box
    // when the user started it.
    if (failed)
        PlayerWindows::reportCannotPlay(movie, error, m_startedByHand);
}

void Form_Flash::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1.stop();
    Module1::SaveFormPosition(this);
    PlayerWindows::reportIdle();
}

void Form_Flash::closeEvent(QCloseEvent *e)
{
    e->ignore();
    PlayerWindows::unload(this);
}
