// The main window's load sequence and its exit sequence.
#include "shell/main_form.h"

#include "core/module1.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/controls/tree_view.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/controls/image_control.h"
#include "platform/runtime/msg_box.h"
#include "shell/f_option.h"
#include "shell/first_show.h"
#include "shell/form_login.h"
#include "shell/mod_tray.h"
#include "shell/settings_facade.h"
#include "shell/type_lists.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace {

// A load step that cannot do its work stops with this; the sequence goes on.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

void MainForm::runLoadStep(int step, const std::function<void()> &body)
{
    // A SIGTERM answered while a start-up message was open has already shut the window down.
    if (m_shutdownDone)
        return;
    try {
        if (loadStepHook)
            loadStepHook(step);
        body();
    } catch (const std::exception &e) {
        loadFailures.append(QString::fromUtf8(e.what()));
    }
}

void MainForm::Form_Load()
{
    Forms::Load(this);
    loadFailures.clear();
    runLoadStep(1, [this] {
        menu专集列表->menuAction()->setVisible(false);
        menu播放LV2->menuAction()->setVisible(false);
    });
    runLoadStep(2, [this] {
        PictureCback->move(PictureCback->x(), 0);
        Picture_Bar->move(Picture_Bar->x(), 0);
    });
    runLoadStep(3, [this] {
        Module1::MainLoaded = true;
        DownloadSlotCount = 6;
        ProbeSlotCount = 6;
        StopFlag = true;
    });
    runLoadStep(4, [this] { setDatabasePath(); });
    runLoadStep(5, [] {
        FOption table;
        table.Form_Load();
        table.加载到可以播放文件类型();
    });
    runLoadStep(6, [this] {
        const Converted<bool> hide = UserSettings::HideWindowsWithoutPicture();
        if (!hide)
            throw StepFailure(hide.error.toStdString());
        menu隐藏不含图像的播放窗口->setChecked(*hide.value);
    });
    runLoadStep(7, [this] {
        for (int i = 1; i <= 4; ++i)
            menu播放方式[size_t(i)]->setChecked(false);
        const Converted<int> mode = UserSettings::PlayMode();
        if (!mode)
            throw StepFailure(mode.error.toStdString());
        menu播放方式[size_t(*mode.value)]->setChecked(true);
    });
    runLoadStep(8, [this] { File1Pattern = QStringLiteral("*.XXXXX"); });
    runLoadStep(9, [] { Forms::Unload(QStringLiteral("userage")); });
    // Opening the mixer may load the sound server's client libraries: on a real start it
    // waits for the window's first paint, and the sliders follow when it answers.
    runLoadStep(10, [this] { FirstShow::afterFirstPaint(this, [this] { 音量显示(); }); });
    runLoadStep(11, [this] { InitListIcons(); });
    runLoadStep(12, [this] { Module1::LoadFormPosition(this); });
    runLoadStep(13, [this] { Module1::SetListViewRowStripes(ListView1, nullptr, false, 17); });
    runLoadStep(14, [this] { 加载TV列表(); });
    // The play list of the selected album may be long: on a real start it waits for the
    // window's first paint, and shows what is selected then.
    runLoadStep(15, [this] {
        FirstShow::afterFirstPaint(this, [this] {
            TreeView1_NodeClick(TreeView1->SelectedItem());
            checkDatabaseAfterShow();
        });
    });
    runLoadStep(16, [this] {
        QSystemTrayIcon *icon = modTray::AddTrayIcon(this, App::Title(), QString(), 1);
        connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) { trayActivated(int(r)); });
        icon->setContextMenu(menu播放控制);
    });
    runLoadStep(17, [this] { modTray::ShowTrayBalloon(this, App::Title(), QStringLiteral("Brenmoor软件"), 1); });
    if (m_shutdownDone)
        return;
    if (!loadFailures.isEmpty())
        MsgBox(QStringLiteral("打开软件出错！请打开菜单“帮助”->“使用说明”，认真阅读！") + QStringLiteral("\r\n") +
               loadFailures.last());
    Timer1.start();
}

void MainForm::menu退出_Click()
{
    ExitFlag = true;
    TimerExit.start();
}

void MainForm::menu退出Orvenda_Click()
{
    menu退出_Click();
}

void MainForm::TimerExit_Timer()
{
    TimerExit.stop();
    ExitFlag = true;
    close();
}

void MainForm::recordExitStep(const QString &name, const std::function<void()> &body)
{
    exitSteps.append(name);
    try {
        body();
    } catch (const std::exception &) {
        // Each shutdown step is passed over when it fails; the program ends in every case.
    }
}

void MainForm::shutdown(bool sessionEnd)
{
    if (m_shutdownDone)
        return;
    m_shutdownDone = true;
    ExitFlag = true;
    exitSteps.clear();
    // First of all: a later start from now on is told the player is ending, and starts a new
    // one once this one let go, rather than hand its file to a player that will not play it.
    recordExitStep(QStringLiteral("link"), [] {
        if (auto *login = qobject_cast<FormLogin *>(Forms::Find(QStringLiteral("FormLogin"))))
            login->stopTaking();
    });
    recordExitStep(QStringLiteral("hide"), [this] { hide(); });
    // Files handed over before are stored, not dropped: adds that still wait for the check
    // of music.dat run now. At the end of the session there is no time for them, nor for
    // their boxes: they are named on stderr.
    recordExitStep(QStringLiteral("adds"), [this, sessionEnd] {
        if (sessionEnd)
            library().pendingAdds.dropAll();
        else
            library().pendingAdds.runAll();
    });
    recordExitStep(QStringLiteral("timers"), [this] {
        Timer1.stop();
        TimerExit.stop();
    });
    recordExitStep(QStringLiteral("tray"), [] { modTray::RemoveTrayIcon(); });
    recordExitStep(QStringLiteral("downloads"), [this] { menu停止下载所有文件_Click(); });
    // Another program holding the database locked makes each database step wait out the
    // engine's time-out; the first step that meets the lock ends the database work.
    // A lock a statement met long before the exit says nothing about the file now.
    ModuleDataBase::ForgetStatementFailures();
    const auto unlessLocked = [](const std::function<void()> &body) {
        return [body] {
            if (!ModuleDataBase::DatabaseLocked())
                body();
        };
    };
    recordExitStep(QStringLiteral("albums"), unlessLocked([this] { 保存TV列表(); }));
    recordExitStep(QStringLiteral("unmute"), [this] {
        if (Image6->Tag == QLatin1String("mute"))
            Image6_Click();
    });
    recordExitStep(QStringLiteral("mixer"), [this] {
        delete VolumeMixer;
        VolumeMixer = nullptr;
    });
    recordExitStep(QStringLiteral("windows"), [this] { 卸载所有窗口(); });
    recordExitStep(QStringLiteral("placement"), [this] { Module1::SaveFormPosition(this); });
    recordExitStep(QStringLiteral("scratch"), unlessLocked([this] { 清空第一个专辑(); }));
    // At the end of the desktop session there is no time for a compaction.
    if (!sessionEnd)
        recordExitStep(QStringLiteral("compact"), unlessLocked([this] { compactDatabaseAtExit(); }));
    if (ModuleDataBase::DatabaseLocked()) {
        // Said once; at the end of the session no box may hold up the logout.
        const QString text = QStringLiteral("数据库文件正被其他程序锁定，退出时未能保存专辑列表、清空第一个专辑和压缩数据库。");
        if (sessionEnd)
            qWarning("%s", qPrintable(text));
        else
            MsgBox(text, Vb::vbExclamation);
    }
    // The window itself is destroyed by whoever created it, after the event loop ends.
    // exit(), not quit(): quit() would ask the windows to close once more.
    recordExitStep(QStringLiteral("end"), [] { QCoreApplication::exit(0); });
}
