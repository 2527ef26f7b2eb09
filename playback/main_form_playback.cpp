// The main window's auto-advance, the previous/next/stop commands, the play modes and the
// wiring of every playback command.
#include "shell/main_form.h"

#include "controls/uc_slider/uc_slider.h"
#include "core/module1_paths.h"
#include "platform/controls/image_control.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/controls/list_view_model.h"
#include "platform/runtime/numbers.h"
#include "playback/cannot_play.h"
#include "playback/disc_playing.h"
#include "playback/player_front.h"
#include "playback/player_windows.h"
#include "shell/settings_facade.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopedValueRollback>

namespace {

// A fresh seed from the clock on every call, as each tick reseeds.
double clockSeededRandom()
{
    QRandomGenerator generator(quint32(QDateTime::currentMSecsSinceEpoch()));
    return generator.generateDouble();
}

// Plays the ListView1 row at PlayIndex: key, label, selection, engine choice.
void playRowAt(MainForm *main)
{
    ListItem row = main->ListView1->ListItems().Item(int(main->PlayIndex));
    main->PlayingKey = row.Key();
    main->LabelFileName->setText(Module1::GetFileNameFromPath(main->PlayingKey));
    // The played row becomes the one selected row: a selection grown by every advance
    // would hand rows the user never chose to the next delete.
    main->ListView1->listModel()->setAllSelected(false);
    main->ListView1->setSelectedItem(row);
    row.EnsureVisible();
    QString key = main->PlayingKey;
    main->自动选择播放器播放(key);
}

} // namespace

void MainForm::connectPlaybackHandlers()
{
    buildTransportImages();
    connectVolumeHandlers();
    new PlayerFront(this);
    connect(ListView1, &ListView::dblClick, this, [this] { ListView1_DblClick(); });
    connect(ListView2, &ListView::dblClick, this, [this] { ListView2_DblClick(); });
    connect(menu自动播放l1, &QAction::triggered, this, [this] { ListView1_DblClick(); });
    connect(menu用WindowsMedia播放, &QAction::triggered, this, [this] { PlayItemWithWindowsMedia(ListView1); });
    connect(menu用RealOne播放, &QAction::triggered, this, [this] { PlayItemWithReal(ListView1); });
    connect(menu用QuickTime播放, &QAction::triggered, this, [this] { PlayItemWithQuickTime(ListView1); });
    connect(menu用DVD播放, &QAction::triggered, this, [this] { PlayItemWithDvd(); });
    DiscPlaying::connectHandlers(*this);
    connect(menu自动选择模块播放2, &QAction::triggered, this, [this] { ListView2_DblClick(); });
    connect(menu用WindowsMedia模块播放LV2, &QAction::triggered, this, [this] { PlayItemWithWindowsMedia(ListView2); });
    connect(menu用Real模块播放LV2, &QAction::triggered, this, [this] { PlayItemWithReal(ListView2); });
    connect(menu用QuickTime模块播放LV2, &QAction::triggered, this, [this] { PlayItemWithQuickTime(ListView2); });
    connect(menu播放上一首, &QAction::triggered, this, [this] { menu播放上一首_Click(); });
    connect(menu播放, &QAction::triggered, this, [this] { 开始播放(); });
    connect(menu播放下一首, &QAction::triggered, this, [this] { menu播放下一首_Click(); });
    connect(menu停止播放所有文件, &QAction::triggered, this, [this] { menu停止播放所有文件_Click(); });
    for (int i = 1; i <= 4; ++i)
        connect(menu播放方式[size_t(i)], &QAction::triggered, this, [this, i] { menu播放方式_Click(i); });
    connect(menu隐藏不含图像的播放窗口, &QAction::triggered, this, [this] { menu隐藏不含图像的播放窗口_Click(); });
}

void MainForm::Timer1_Timer()
{
    // An engine choice that lets events run is already starting an entry.
    if (engineChoiceRunning)
        return;
    // A failure's box is on its way: the next entry would come up before it, and the box,
    // over the main window, would lift that window above the new one.
    if (PlayerWindows::cannotPlayBoxWaiting())
        return;
    // Whatever this tick starts was not started by the user's hand.
    const QScopedValueRollback<bool> automatic(autoAdvanceStart, true);
    if (!PlayerWindows::loaded().isEmpty())
        return;
    ucSliderProgress->setValue(0);
    Image1->Tag = QString();
    Image1->setPicture(ImageListPlay->ListImages().Item(1));
    if (StopFlag)
        return;
    int mode = 0;
    for (int i = 1; i <= 4 && mode == 0; ++i)
        if (menu播放方式[size_t(i)]->isChecked())
            mode = i;
    const int n = ListView1->ListItems().Count();
    switch (mode) {
    case 2: {
        if (n == 0)
            return;
        const double r = randomSource ? randomSource() : clockSeededRandom();
        long i = long(roundHalfEven(r * (n + 1) + 1));
        if (i > n || i <= 0)
            i = 1;
        PlayIndex = i;
        break;
    }
    case 3:
        if (n == 0)
            return;
        PlayIndex = PlayIndex + 1;
        if (PlayIndex > n)
            PlayIndex = 1;
        break;
    case 4:
        if (!PlayingKey.isEmpty()) {
            QString key = PlayingKey;
            自动选择播放器播放(key);
        }
        return;
    default:
        return;
    }
    playRowAt(this);
}


void MainForm::menu播放下一首_Click()
{
    StopFlag = true;
    卸载所有播放窗口();
    const int n = ListView1->ListItems().Count();
    if (n == 0)
        return;
    PlayIndex = PlayIndex + 1;
    if (PlayIndex > n)
        PlayIndex = 1;
    playRowAt(this);
}

void MainForm::menu播放上一首_Click()
{
    StopFlag = true;
    卸载所有播放窗口();
    const int n = ListView1->ListItems().Count();
    if (n == 0)
        return;
    PlayIndex = PlayIndex - 1;
    if (PlayIndex <= 0)
        PlayIndex = 1;
    // The list may have shrunk since the entry started: go to its last row.
    if (PlayIndex > n)
        PlayIndex = n;
    playRowAt(this);
}

void MainForm::menu停止播放所有文件_Click()
{
    StopFlag = true;
    卸载所有播放窗口();
}

void MainForm::menu播放方式_Click(int index)
{
    for (int i = 1; i <= 4; ++i)
        menu播放方式[size_t(i)]->setChecked(false);
    menu播放方式[size_t(index)]->setChecked(true);
    UserSettings::SetPlayMode(index);
}

void MainForm::menu隐藏不含图像的播放窗口_Click()
{
    // The action toggled its own check mark already; the window follows the new mark.
    const bool hide = menu隐藏不含图像的播放窗口->isChecked();
    if (QWidget *w = PlayerWindows::first())
        w->setVisible(!hide);
    UserSettings::SetHideWindowsWithoutPicture(hide);
}

