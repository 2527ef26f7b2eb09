/*
 * Plays one QuickTime entry at a time in a frameless window that is reused for the next entry.
 * load hands the key to QTControl1 and registers the movie's events; the result of the open comes
 * back as a signal, and movieOpened then decides whether the window appears. From there the rate
 * events set the play state, Timer1 reports progress, and Timer2 delays the unload asked for by
 * the menu or by the end of a hidden movie. Form_Unload cuts the control's signals before it
 * empties the URL.
 */
#include "playback/form_qt.h"

#include "core/module1_placement.h"
#include "platform/media/media_control.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "playback/player_windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>

Form_QT *Form_QT::load(const QString &key)
{
    auto *w = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
    if (w) {
        w->播放文件名或者网址 = key;
        w->QTControl1.setURL(key);
        // The listeners are held by the movie, so they are registered again after a new URL.
        w->AddMovieListeners(w->QTControl1.Movie());
        return w;
    }
    w = new Form_QT;
    w->播放文件名或者网址 = key;
    Forms::Load(w);
    w->Form_Load();
    return w;
}

Form_QT::Form_QT(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Form_QT"));
    m_video = QTControl1.videoWidget(this);
    buildMenu();
    Timer1.setInterval(1000);
    Timer2.setInterval(300);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { PlayerWindows::unload(this); });
    connect(&QTControl1, &QuickTimeControl::qtEvent, this,
            [this](quint32 cls, quint32 id, int, const QVariantMap &object) { QTEvent(cls, id, object); });
    connect(&QTControl1, &QuickTimeControl::statusUpdate, this,
            [this](int type, int code, const QString &) { StatusUpdate(type, code); });
    connect(&QTControl1, &QuickTimeControl::mouseDown, this, [this](int button, int, int, int) { MouseDown(button); });
    connect(&QTControl1, &QuickTimeControl::movieOpenFinished, this, [this](bool ok, const QString &error) {
        // The window is shown or left hidden before openFinished goes out, so its receivers find
        // that settled. A failed open is just passed on; this handler does not unload the window.
        if (ok)
            movieOpened();
        emit openFinished(ok, error);
    });
    // A hidden window without a picture has no menu the user could reach to close it: it
    // goes by itself when its sound has ended, so auto-advance is not held up for ever.
    connect(QTControl1.media(), &MediaControl::stateChanged, this, [this](MediaControl::State state) {
        if (state == MediaControl::State::AtEnd && m_hiddenWithoutPicture && !isVisible())
            Timer2.start();
    });
}

void Form_QT::buildMenu()
{
    MenuQT = new QMenu(QStringLiteral("QT"), this);
    QMenu *window = MenuQT->addMenu(QStringLiteral("窗口"));
    menu全屏 = window->addAction(QStringLiteral("全屏"));
    menu退出全屏 = window->addAction(QStringLiteral("退出全屏"));
    menu播放 = MenuQT->addAction(QStringLiteral("播放"));
    menu暂停 = MenuQT->addAction(QStringLiteral("暂停"));
    menu停止 = MenuQT->addAction(QStringLiteral("停止"));
    menu快退 = MenuQT->addAction(QStringLiteral("快退"));
    menu快进 = MenuQT->addAction(QStringLiteral("快进"));
    MenuQT->addSeparator();
    menu关闭窗口 = MenuQT->addAction(QStringLiteral("关闭窗口"));
    // The movie is looked up at each click, as a later setURL may have replaced it; with no movie
    // the command does nothing.
    auto movie = [this](auto step) {
        return [this, step] {
            if (QuickTimeMovie *m = QTControl1.Movie())
                step(m);
        };
    };
    connect(menu全屏, &QAction::triggered, this, [this] { QTControl1.setFullScreen(true); });
    connect(menu退出全屏, &QAction::triggered, this, [this] { QTControl1.setFullScreen(false); });
    connect(menu播放, &QAction::triggered, this, movie([](QuickTimeMovie *m) { m->Play(); }));
    connect(menu暂停, &QAction::triggered, this, movie([](QuickTimeMovie *m) { m->Pause(); }));
    connect(menu停止, &QAction::triggered, this, movie([](QuickTimeMovie *m) { m->Stop(); }));
    connect(menu快退, &QAction::triggered, this, movie([](QuickTimeMovie *m) { m->StepRev(); }));
    connect(menu快进, &QAction::triggered, this, movie([](QuickTimeMovie *m) { m->StepFwd(); }));
    connect(menu关闭窗口, &QAction::triggered, this, [this] {
        if (QuickTimeMovie *m = QTControl1.Movie())
            m->Stop();
        // The unload waits for Timer2, so it runs from the event loop and not inside this menu
        // action's own handler.
        Timer2.start();
    });
}

void Form_QT::Form_Load()
{
    MenuQT->menuAction()->setVisible(false);
    Module1::LoadFormPosition(this);
    QTControl1.setBackColor(Qt::black);
    PlayerWindows::reportPlaying();
    QTControl1.Invoke(QuickTimeControl::kSizing, DispatchKind::PropertyPut, {2});
    QTControl1.Invoke(QuickTimeControl::kMovieControllerType, DispatchKind::PropertyPut, {2});
    QTControl1.setURL(播放文件名或者网址);
    AddMovieListeners(QTControl1.Movie());
    Timer1.start();
    // Shown once the movie is open and has something to show (movieOpened).
}

void Form_QT::movieOpened()
{
    // A sound file has nothing to show: like the other player windows it stays hidden when the
    // main window hides such windows.
    const bool hasPicture = !QTControl1.media()->pictureSize().isEmpty();
    PlayerWindows::showByPicture(this, hasPicture);
    // Read after showByPicture, which settles the visibility. For a 0 x 0 picture with the window
    // left hidden the flag becomes true, and the end of the movie then starts Timer2; the next
    // successful open sets it afresh.
    m_hiddenWithoutPicture = !hasPicture && !isVisible();
}

void Form_QT::AddMovieListeners(QuickTimeMovie *movie)
{
    if (!movie)
        return;
    QuickTimeEventListeners *listeners = movie->EventListeners();
    // Clearing first keeps a repeated call for the same movie from registering an event twice.
    listeners->Clear();
    listeners->Add(fourCC("appl"), fourCC("stts"));
    listeners->Add(fourCC("stat"), fourCC("rate"));
    listeners->Add(fourCC("time"), fourCC("ctim"));
    listeners->Add(fourCC("audi"), fourCC("cvol"));
}

void Form_QT::QTEvent(quint32, quint32 eventId, const QVariantMap &eventObject)
{
    if (eventId != fourCC("rate"))
        return;
    bool numeric = false;
    // A missing or non-numeric rate leaves 播放状态 as it was, and the last state is reported again.
    // Otherwise the rate is rounded half to even: 1.0 gives 1 and counts as playing, 0.5 gives 0
    // and counts as idle.
    const double rate = eventObject.value(QStringLiteral("rate")).toString().toDouble(&numeric);
    if (numeric)
        播放状态 = int(roundHalfEven(rate));
    if (播放状态 == 1)
        PlayerWindows::reportPlaying();
    else
        PlayerWindows::reportIdle();
}

void Form_QT::StatusUpdate(int statusCodeType, int statusCode)
{
    if (statusCodeType != 0)
        return;
    if (statusCode == QuickTimeControl::kFullScreenBegin) {
        hide();
    } else if (statusCode == QuickTimeControl::kFullScreenEnd) {
        QTControl1.Invoke(QuickTimeControl::kSetScale, DispatchKind::Method, {1.0f});
        show();
    }
}

void Form_QT::MouseDown(int button)
{
    // Without a title bar, dragging with button 1 is the way to move the window; button 2 opens
    // the menu.
    if (button == 2)
        MenuQT->popup(QCursor::pos());
    else if (button == 1 && !QTControl1.FullScreen())   // the window is hidden meanwhile
        RoundAng::DragWindow(this);
}

void Form_QT::Timer1_Timer()
{
    QuickTimeMovie *movie = QTControl1.Movie();
    if (!movie)
        return;
    PlayerWindows::reportProgress(movie->Duration(), movie->Time());
}

void Form_QT::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A full-screen picture is a window of its own; it takes its place back when it returns.
    if (isMinimized() || !m_video || m_video->isWindow())
        return;
    // Sizing 0: the window follows the movie's own size (no frame here, so no margin).
    const QSize movie = QTControl1.media()->pictureSize();
    if (QTControl1.Sizing() == 0 && movie.width() > 0 && movie.height() > 0 && size() != movie) {
        // The resize raises another resizeEvent, in which size() equals the movie's and the
        // picture is laid out. A 400 x 300 window with a 320 x 240 movie passes here once, then
        // reaches setGeometry.
        resize(movie);
        return;
    }
    m_video->setGeometry(rect());
}

void Form_QT::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1.stop();
    Timer2.stop();
    // From here on the control's own signals no longer reach this window, so emptying the URL
    // below cannot call QTEvent or StatusUpdate on a form being unloaded.
    QTControl1.disconnect(this);
    Module1::SaveFormPosition(this);
    PlayerWindows::reportIdle();
    QTControl1.setURL(QString());
}

void Form_QT::closeEvent(QCloseEvent *e)
{
    e->ignore();
    PlayerWindows::unload(this);
}
