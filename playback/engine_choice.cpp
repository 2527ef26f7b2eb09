// Which player window plays an entry, the forced-engine commands and the unload routines.
#include "core/module1_files.h"
#include "core/module1_paths.h"
#include "library/album_hold.h"
#include "platform/controls/list_view.h"
#include "platform/media/media_control.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "playback/cannot_play.h"
#include "playback/form_dvd.h"
#include "playback/form_flash.h"
#include "playback/form_qt.h"
#include "playback/form_real.h"
#include "playback/form_wmp.h"
#include "playback/own_player/frm_player.h"
#include "playback/player_windows.h"
#include "playback/stream_kind.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"

#include <QLabel>
#include <QPointer>

namespace Module1 {

QString GetUrlScheme(const QString &url)
{
    const int p = url.indexOf(QStringLiteral("://"), 0, Qt::CaseInsensitive) + 1;
    if (p <= 2)
        return QString();
    return url.left(p - 1).trimmed();
}

QString GetStreamPlayerName(const QString &scheme)
{
    const QString s = scheme.toLower();
    if (s == QLatin1String("mms") || s == QLatin1String("mmst"))
        return QStringLiteral("WMA播放器");
    if (s == QLatin1String("rtsp") || s == QLatin1String("pnm"))
        return QStringLiteral("Real播放器");
    return QStringLiteral("未知播放器");
}

} // namespace Module1

namespace {

bool occursIn(const QString &ext, const QString &list)
{
    return !list.isEmpty() && list.contains(ext, Qt::CaseInsensitive);
}

void openWindowsMedia(const QString &key)
{
    Form_WMP::load()->WindowsMediaPlayer1.setURL(key);
}

void openReal(const QString &key)
{
    QString error;
    if (Form_Real *w = Form_Real::load(&error)) {
        w->RealAudio1->Invoke(RealPlayerControl::kSource, DispatchKind::PropertyPut, {key});
        w->RealAudio1->Invoke(RealPlayerControl::kPlay);
        return;
    }
    PlayerWindows::reportCannotPlay(key, error, PlayerWindows::startedByHand());
}

void markRow(ListItem row, const QString &text);

// The own audio player gets the one entry. An entry it cannot open leaves no window behind and
// is told as every engine's failure is, so auto-advance goes on with the next one.
void openOwnPlayer(const QString &key, ListItem row)
{
    const bool byHand = PlayerWindows::startedByHand();
    QString error;
    frmPlayer *w = frmPlayer::load(&error);
    if (w) {
        w->lvwFiles->ListItems().Clear();
        w->PlaylistAddFile(key);
        if (w->PlaylistOpenFile(1))
            return;
        error = w->openError();
        PlayerWindows::unload(w);
    }
    // A play from ListView2 marks its own row there.
    markRow(row, QStringLiteral("无法播放"));
    PlayerWindows::reportCannotPlay(key, error, byHand);
}

// The row an entry is being played from: the ListView1 row at PlayIndex, or the selected row
// of ListView2 for a play started there.
ListItem rowBeingPlayed(MainForm *main, ListView *source)
{
    if (source && source != main->ListView1)
        return source->SelectedItem();
    ListItemCollection items = main->ListView1->ListItems();
    if (main->PlayIndex >= 1 && main->PlayIndex <= items.Count())
        return items.Item(int(main->PlayIndex));
    return ListItem();
}

void markRow(ListItem row, const QString &text)
{
    if (!row.isNull())
        row.setSubItems(1, text);
}

} // namespace

void MainForm::自动选择播放器播放(QString &文件或网址)
{
    自动选择播放器播放(文件或网址, ListView1);
}

void MainForm::自动选择播放器播放(QString &文件或网址, ListView *source)
{
    // A tick or click handled while this choice pumps events must not start another one.
    if (engineChoiceRunning)
        return;
    engineChoiceRunning = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{engineChoiceRunning};
    // Closing the player windows lets events through; the row played, and PlayIndex, stay
    // those of the album shown now, and an album clicked meanwhile is shown after.
    AlbumHold hold(*this);

    const QString key = 文件或网址;
    StopFlag = false;
    const bool isAddress = key.contains(QStringLiteral("://"));
    if (!isAddress && !Module1::LocalFileExists(key)) {
        markRow(rowBeingPlayed(this, source), QStringLiteral("该文件不存在"));
        return;
    }
    LabelFileName->setText(Module1::GetFileNameFromPath(key));
    卸载所有播放窗口();
    const QString ext = Module1::GetFileExtension(key);

    if (isAddress) {
        const QString kind = Module1::GetStreamPlayerName(Module1::GetUrlScheme(key));
        卸载所有播放窗口();
        if (kind == QStringLiteral("WMA播放器")) {
            openWindowsMedia(key);
            return;
        }
        if (kind == QStringLiteral("Real播放器")) {
            openReal(key);
            return;
        }
    }

    卸载所有播放窗口();
    const QString lower = ext.toLower();
    if (lower == QLatin1String("ape") || lower == QLatin1String("ogg")) {
        openOwnPlayer(key, rowBeingPlayed(this, source));
    } else if (occursIn(ext, Module1::RealTypes)) {
        openReal(key);
    } else if (occursIn(ext, Module1::WmpTypes)) {
        openWindowsMedia(key);
    } else if (occursIn(ext, Module1::QtTypes)) {
        PlayQT(key);
    } else if (occursIn(ext, QStringLiteral("*.VOB"))) {
        // Single VOB files play nowhere.
    } else if (occursIn(ext, Module1::FlashTypes)) {
        Form_Flash *w = Form_Flash::load();
        w->ShockwaveFlash1.setMovie(key);
        w->ShockwaveFlash1.Play();
    }
}

void MainForm::ListView1_DblClick()
{
    StopFlag = false;
    ListItem row = ListView1->SelectedItem();
    if (row.isNull())
        return;
    PlayIndex = row.Index();
    PlayingKey = row.Key();
    LabelFileName->setText(Module1::GetFileNameFromPath(PlayingKey));
    row.setSelected(true);
    row.EnsureVisible();
    QString key = PlayingKey;
    自动选择播放器播放(key, ListView1);
}

void MainForm::ListView2_DblClick()
{
    // As on the play list, a double-click clears the stop flag even with nothing selected.
    StopFlag = false;
    ListItem row = ListView2->SelectedItem();
    if (row.isNull())
        return;
    PlayingKey = row.Key();
    LabelFileName->setText(Module1::GetFileNameFromPath(PlayingKey));
    QString key = PlayingKey;
    自动选择播放器播放(key, ListView2);
}

void MainForm::开始播放()
{
    StopFlag = false;
    if (ListView1->ListItems().Count() >= 1)
        ListView1_DblClick();
}

void MainForm::卸载所有播放窗口()
{
    for (QWidget *w : Forms::All())
        if (PlayerWindows::isPlayerWindow(w))
            PlayerWindows::unload(w);
    DoEvents();
}

void MainForm::卸载所有窗口()
{
    for (QWidget *w : Forms::All()) {
        if (w->objectName() == objectName())
            continue;
        if (PlayerWindows::isPlayerWindow(w))
            PlayerWindows::unload(w);
        else
            Forms::Unload(w);
    }
}

void MainForm::PlayQT(const QString &url)
{
    Form_QT *w = Form_QT::load(url);
    // A play the user started gets the box; during auto-advance a list of broken entries
    // would pile up boxes, so the status bar says it and the next tick moves on.
    PlayerWindows::CannotPlay failure;
    failure.key = url;
    failure.byHand = !autoAdvanceStart;
    failure.headline = QStringLiteral("QuickTime无法打开播放该文件！");
    failure.icon = Vb::vbCritical;
    auto fail = [failure](const QString &error) mutable {
        if (QWidget *qt = Forms::Find(QStringLiteral("Form_QT")))
            PlayerWindows::unload(qt);
        failure.reason = error;
        PlayerWindows::reportCannotPlay(failure);
    };
    if (!w->QTControl1.Movie()) {
        fail(w->QTControl1.media()->errorText());
        return;
    }
    // Opening takes its time (an address much longer): the open's own result decides, and so
    // does a failure after the movie opened.
    QPointer<Form_QT> window = w;
    connect(w, &Form_QT::openFinished, this, [window, fail](bool ok, const QString &error) mutable {
        if (!ok && window && Forms::IsLoaded(window.data()))
            fail(error);
    }, Qt::QueuedConnection);
    w->QTControl1.Invoke(QuickTimeControl::kAutoPlay, DispatchKind::PropertyPut, {QStringLiteral("1")});
    DoEvents();
}

namespace {

enum class Forced { QuickTime, Real, WindowsMedia };

bool failsExistence(Forced engine, const QString &key)
{
    if (engine == Forced::WindowsMedia) {
        const bool diskPath = key.startsWith(QLatin1String("\\\\")) || key.contains(QLatin1String(":\\"), Qt::CaseInsensitive)
                              || key.startsWith(QLatin1Char('/'));
        return diskPath && !Module1::LocalFileExists(key);
    }
    return !key.contains(QStringLiteral("://")) && !Module1::LocalFileExists(key);
}

void playForced(MainForm *main, ListView *list, Forced engine)
{
    if (!list)
        return;
    ListItem row = list->SelectedItem();
    if (row.isNull())
        return;
    const QString key = row.Key();
    if (failsExistence(engine, key)) {
        row.setSubItems(1, QStringLiteral("该文件不存在"));
        return;
    }
    AlbumHold hold(*main);
    main->卸载所有播放窗口();
    switch (engine) {
    case Forced::QuickTime:
        main->PlayQT(key);
        break;
    case Forced::Real:
        openReal(key);
        break;
    case Forced::WindowsMedia:
        openWindowsMedia(key);
        break;
    }
    main->PlayIndex = row.Index();
    main->PlayingKey = key;
    main->LabelFileName->setText(Module1::GetFileNameFromPath(key));
}

} // namespace

void MainForm::PlayItemWithQuickTime(ListView *list)
{
    playForced(this, list, Forced::QuickTime);
}

void MainForm::PlayItemWithReal(ListView *list)
{
    playForced(this, list, Forced::Real);
}

void MainForm::PlayItemWithWindowsMedia(ListView *list)
{
    playForced(this, list, Forced::WindowsMedia);
}

void MainForm::PlayItemWithDvd()
{
    ListItem row = ListView1->SelectedItem();
    if (row.isNull())
        return;
    AlbumHold hold(*this);
    卸载所有播放窗口();
    Form_DVD::播放DVD(row.Key());
}
