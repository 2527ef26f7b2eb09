/*
 * Opens a DVD folder in a single reusable window, drives it from a menu and tells the rest of the
 * player whether it is running. 播放DVD finds or builds the window, records the entry, then hands
 * the folder to MSWebDVD1 and starts it. A timer polls the control's state, while a failure, at
 * once or later, ends in cannotPlay, which unloads the window before it reports. Closing goes
 * through PlayerWindows::unload too, and m_unloaded keeps the clean-up in Form_Unload from running
 * twice.
 */
#include "playback/form_dvd.h"

#include "core/module1_globals.h"
#include "core/module1_placement.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "playback/cannot_play.h"
#include "playback/player_hook.h"
#include "playback/player_windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QTimer>

Form_DVD *Form_DVD::播放DVD(const QString &path)
{
    auto *w = Forms::Find<Form_DVD>(QStringLiteral("Form_DVD"));
    if (!w) {
        w = new Form_DVD;
        Forms::Load(w);
        w->Form_Load();
    }
    // Both members are set before the disc is opened, since cannotPlay reads them when that fails.
    w->m_path = path;
    w->m_startedByHand = PlayerWindows::startedByHand();
    // The folder is the path up to its last separator (either kind: lists may hold both).
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) {
        const QString folder = path.left(cut);
        // The separator itself is cut off: "D:\VIDEO_TS\" gives "D:\VIDEO_TS". With the only
        // separator in front, as in "/disc.iso", the cut is 0 and the folder would be empty, so
        // the root "/" is passed instead.
        bool ok = w->MSWebDVD1.setDVDDirectory(folder.isEmpty() ? path.left(1) : folder);
        ok = ok && w->MSWebDVD1.Play();
        if (!ok) {
            w->cannotPlay(w->MSWebDVD1.lastError());
            return nullptr;
        }
    }
    w->show();
    return w;
}

void Form_DVD::cannotPlay(const QString &error)
{
    // Nothing plays: no empty black window stays behind the message, and auto-advance goes on.
    PlayerWindows::CannotPlay failure;
    failure.key = m_path;
    failure.reason = error;
    failure.byHand = m_startedByHand;
    failure.advice = QStringLiteral("请确认DVD光盘有没有放入光驱！");
    failure.icon = Vb::vbInformation;
    // The record is complete by now, so nothing after the unload has to read a member of this
    // window.
    PlayerWindows::unload(this);
    PlayerWindows::reportCannotPlay(failure);
}

Form_DVD::Form_DVD(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_DVD"));
    setWindowTitle(QStringLiteral("DVD播放器"));
    m_video = MSWebDVD1.videoWidget(this);
    // The menu has to exist before the hook is connected, because menuDVD菜单 is null until
    // buildMenu has run.
    buildMenu();
    connectPlayerHook(Msghook1, menuDVD菜单);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // A disc that fails once the engine has begun to open it (an empty or damaged VIDEO_TS)
    // ends like one that failed at once. Not from inside the engine's own signal.
    connect(&MSWebDVD1, &DvdControl::errorOccurred, this, [this](const QString &description) {
        // With this as context, Qt drops the call if the window is destroyed first. The m_unloaded
        // test covers a window that is still there but already unloaded, for example after 播放DVD
        // has reported the same failure itself.
        QTimer::singleShot(0, this, [this, description] {
            if (!m_unloaded)
                cannotPlay(description);
        });
    });
}

bool Form_DVD::runningOrPaused() const
{
    const int state = MSWebDVD1.PlayState();
    return state == DvdControl::dvdState_Running || state == DvdControl::dvdState_Paused;
}

void Form_DVD::buildMenu()
{
    menuDVD菜单 = new QMenu(QStringLiteral("DVD菜单"), this);
    auto add = [this](const char *caption) { return menuDVD菜单->addAction(QString::fromUtf8(caption)); };
    menu全屏播放 = add("全屏幕");
    menu正常窗口播放 = add("原始大小");
    menuDVD菜单->addSeparator();
    dvd暂停 = add("暂停");
    dvd继续播放 = add("继续播放");
    menuDVD菜单->addSeparator();
    DVD从头播放 = add("从头播放");
    DVD停止 = add("停止");
    menuDVD菜单->addSeparator();
    DVD慢进 = add("慢进");
    DVD快进 = add("快进");
    DVD常速 = add("常速");
    DVD慢退 = add("慢退");
    DVD快退 = add("快退");
    menuDVD菜单->addSeparator();
    DVD上一段 = add("上一段");
    DVD重播该段 = add("重播该段");
    DVD下一段 = add("下一段");

    // The choice is also kept in Module1::FullScreenWanted, which Form_Real reads too, so it
    // outlives this window.
    auto fullScreen = [this](bool on) {
        MSWebDVD1.setFullScreenMode(on);
        Module1::FullScreenWanted = on;
        DoEvents();
    };
    connect(menu全屏播放, &QAction::triggered, this, [fullScreen] { fullScreen(true); });
    connect(menu正常窗口播放, &QAction::triggered, this, [fullScreen] { fullScreen(false); });
    connect(dvd暂停, &QAction::triggered, this, [this] {
        if (MSWebDVD1.PlayState() == DvdControl::dvdState_Running)
            MSWebDVD1.Pause();
    });
    connect(dvd继续播放, &QAction::triggered, this, [this] {
        if (MSWebDVD1.PlayState() == DvdControl::dvdState_Paused)
            MSWebDVD1.Play();
    });
    // Play alone would continue a paused disc, as 继续播放 relies on, so a running or paused one is
    // stopped first.
    connect(DVD从头播放, &QAction::triggered, this, [this] {
        if (runningOrPaused())
            MSWebDVD1.Stop();
        MSWebDVD1.Play();
    });
    // The state is tested at the click, not when the menu is built. step is captured by value
    // because the local lambdas are gone once buildMenu returns.
    auto whenActive = [this](QAction *item, auto step) {
        connect(item, &QAction::triggered, this, [this, step] {
            if (runningOrPaused())
                step(MSWebDVD1);
        });
    };
    whenActive(DVD停止, [](DvdControl &d) { d.Stop(); });
    whenActive(DVD慢进, [](DvdControl &d) { d.PlayForwards(0.5); });
    whenActive(DVD快进, [](DvdControl &d) { d.PlayForwards(1.5); });
    whenActive(DVD常速, [](DvdControl &d) { d.Play(); });
    whenActive(DVD慢退, [](DvdControl &d) { d.PlayBackwards(0.5); });
    whenActive(DVD快退, [](DvdControl &d) { d.PlayBackwards(1.5); });
    whenActive(DVD上一段, [](DvdControl &d) { d.PlayPrevChapter(); });
    whenActive(DVD重播该段, [](DvdControl &d) { d.ReplayChapter(); });
    whenActive(DVD下一段, [](DvdControl &d) { d.PlayNextChapter(); });
}

void Form_DVD::Form_Load()
{
    Module1::LoadFormPosition(this);
    menuDVD菜单->menuAction()->setVisible(false);
    if (MSWebDVD1.PlayState() == DvdControl::dvdState_Running && Module1::FullScreenWanted)
        MSWebDVD1.setFullScreenMode(true);
    Timer1.start();
}

void Form_DVD::Timer1_Timer()
{
    // Only stopped and paused count as idle; whatever other state the control returns is reported
    // as playing.
    const int state = MSWebDVD1.PlayState();
    if (state == DvdControl::dvdState_Stopped || state == DvdControl::dvdState_Paused)
        PlayerWindows::reportIdle();
    else
        PlayerWindows::reportPlaying();
}

void Form_DVD::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A full-screen picture is a window of its own; it takes its place back when it returns.
    if (!isMinimized() && m_video && !m_video->isWindow())
        m_video->setGeometry(rect());
}

void Form_DVD::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    // The hook is requested on painting as well as on showing, so the call has to bear being
    // repeated for the same window.
    Module1::HookPlayerWindowMessages(Msghook1, this);
}

void Form_DVD::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Module1::HookPlayerWindowMessages(Msghook1, this);
}

void Form_DVD::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The timer stops first, or a later tick could report playing again after the idle report
    // below.
    Timer1.stop();
    Module1::SaveFormPosition(this);
    PlayerWindows::reportIdle();
    MSWebDVD1.Stop();
}

void Form_DVD::closeEvent(QCloseEvent *e)
{
    e->ignore();
    PlayerWindows::unload(this);
}
