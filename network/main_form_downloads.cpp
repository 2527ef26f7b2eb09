// Downloads of network rows of the play list: one row on command, or all as a batch, six at
// most at a time; a finished download turns its row and its record into a local entry.
#include "network/download_save_path.h"
#include "network/form_download_save.h"
#include "network/transfer_state.h"

#include "core/c_file_info.h"
#include "core/module1_paths.h"
#include "core/module1_globals.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kNoFreeSlot = QStringLiteral("六个下载通道都在使用中，请等一个下载结束后再试！");

QString progressText(qint64 cur, qint64 max)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("正在下载:") + locale.toString(double(cur) / double(max) * 100.0, 'f', 1)
           + QStringLiteral("%  ") + CFileInfo::FormatFileSize(max);
}

} // namespace

void MainForm::connectNetworkHandlers()
{
    connect(&Timer_DownLoad, &QTimer::timeout, this, [this] { Timer_DownLoad_Timer(); });
    connect(menu下载, &QAction::triggered, this, [this] { menu下载_Click(); });
    connect(menu停止下载指定文件, &QAction::triggered, this, [this] { menu停止下载指定文件_Click(); });
    connect(menu下载所有网络文件, &QAction::triggered, this, [this] { menu下载所有网络文件_Click(); });
    connect(menu停止下载所有文件, &QAction::triggered, this, [this] { menu停止下载所有文件_Click(); });
    connectProbeHandlers();
}

Downloader *MainForm::newDownloader(int index)
{
    auto *d = new Downloader(this);
    // An event counts only while d is still the element of its slot: a control that was
    // unloaded, or replaced by a later one, speaks for no row.
    auto current = [this, index, d] { return transfers().Downloader_song[index] == d; };
    connect(d, &Downloader::downloadProgress, this, [this, index, current](qint64 cur, qint64 max, const QString &file) {
        if (current())
            Downloader_song_DownloadProgress(index, cur, max, file);
    });
    connect(d, &Downloader::downloadError, this, [this, index, current](const QString &file) {
        if (current())
            Downloader_song_DownloadError(index, file);
    });
    connect(d, &Downloader::downloadComplete, this, [this, index, current](qint64 bytes, const QString &file) {
        if (current())
            Downloader_song_DownloadComplete(index, bytes, file);
    });
    return d;
}

bool MainForm::下载单个文件(long lIndex, bool 信息提示)
{
    TransferState &t = transfers();
    t.downloads.reset();
    if (lIndex < 1 || lIndex > ListView1->ListItems().Count())
        return false;
    ListItem row = ListView1->ListItems().Item(int(lIndex));
    const QString key = row.Key();

    if (t.downloads.containsUrl(key)) {
        if (信息提示 && MsgBox(QStringLiteral("正在下载中！要停止它吗？"), Vb::vbQuestion | Vb::vbYesNo) == Vb::vbYes)
            停止下载(lIndex);
        return false;
    }
    int slot = t.downloads.firstIdle();
    if (slot == 0) {
        if (信息提示)
            MsgBox(kNoFreeSlot, Vb::vbInformation);
        return false;
    }
    QString folder;
    if (信息提示) {
        Form_DownLoadSave::ShowModal(this);
        if (!Module1::SaveFolderChosen)
            return false;
        folder = Module1::LastFolderPath;
    } else {
        // A batch keeps the folder it was started with, whatever is chosen meanwhile.
        folder = t.batchFolder.isEmpty() ? Module1::LastFolderPath : t.batchFolder;
    }
    // The dialog let events through: the row may be gone or another one by now.
    if (lIndex > ListView1->ListItems().Count() || ListView1->ListItems().Item(int(lIndex)).Key() != key)
        return false;
    if (!key.contains(QLatin1String("://"))) {
        if (信息提示)
            MsgBox(QStringLiteral("是本地文件,不用下载!"), Vb::vbCritical);
        return false;
    }
    if (!key.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !key.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        if (信息提示)
            MsgBox(QStringLiteral("目前软件不支持下载这种协议的文件!"), Vb::vbCritical);
        return false;
    }
    slot = t.downloads.firstIdle();
    if (slot == 0 || t.downloads.containsUrl(key))
        return false;

    row.setSubItems(1, TransferText::downloadQueued());
    const QString savePath = downloadSavePath(folder, row.Text(), key);
    DownloadUrl[size_t(slot)] = key;
    DownloadListIndex[size_t(slot)] = lIndex;
    DownloadSavePath[size_t(slot)] = savePath;
    if (!t.Downloader_song.Load(slot))
        return false;
    // A start that fails reports its error at once, from the event loop: the row then reads
    // "下载出错" and the slot is free again, instead of holding it for ever.
    t.Downloader_song[slot]->BeginDownload(key, savePath);
    return true;
}

void MainForm::menu下载_Click()
{
    if (ListView1->ListItems().Count() == 0)
        return;
    const ListItem selected = ListView1->SelectedItem();
    if (selected.isNull())
        return;
    if (Timer_DownLoad.isActive()) {
        MsgBox(QStringLiteral("正在批量下载!"), Vb::vbCritical);
        return;
    }
    下载单个文件(selected.Index(), true);
}

void MainForm::menu停止下载指定文件_Click()
{
    if (ListView1->ListItems().Count() == 0)
        return;
    const ListItem selected = ListView1->SelectedItem();
    if (!selected.isNull())
        停止下载(selected.Index());
}

void MainForm::menu下载所有网络文件_Click()
{
    Form_DownLoadSave::ShowModal(this);
    if (!Module1::SaveFolderChosen)
        return;
    transfers().batchFolder = Module1::LastFolderPath;
    Timer_DownLoad.start();
}

void MainForm::Timer_DownLoad_Timer()
{
    TransferState &t = transfers();
    if (t.downloads.firstIdle() == 0)
        return;
    const int count = ListView1->ListItems().Count();
    if (count == 0)
        return;
    for (int i = 1; i <= count && i <= ListView1->ListItems().Count(); ++i) {
        const ListItem row = ListView1->ListItems().Item(i);
        if (isLocalKey(row.Key()) || row.Key().contains(QLatin1String(":\\"))
            || row.SubItems(1).contains(QStringLiteral("下载"), Qt::CaseInsensitive))
            continue;
        if (下载单个文件(i, false))
            return;
    }
    // A walk that starts nothing ends the batch; downloads still running go on.
    Timer_DownLoad.stop();
}

void MainForm::Downloader_song_DownloadProgress(int Index, qint64 CurBytes, qint64 MaxBytes, const QString &SaveFile)
{
    Q_UNUSED(SaveFile);
    if (Index <= 0 || Index >= SlotPool::kTableSize || MaxBytes <= 0)
        return;
    const long row = DownloadListIndex[size_t(Index)];
    if (row >= 1 && row <= ListView1->ListItems().Count())
        ListView1->ListItems().Item(int(row)).setSubItems(1, progressText(CurBytes, MaxBytes));
}

void MainForm::Downloader_song_DownloadError(int Index, const QString &SaveFile)
{
    Q_UNUSED(SaveFile);
    if (Index <= 0 || Index >= SlotPool::kTableSize)
        return;
    TransferState &t = transfers();
    const long row = DownloadListIndex[size_t(Index)];
    if (row >= 1 && row <= ListView1->ListItems().Count())
        ListView1->ListItems().Item(int(row)).setSubItems(1, TransferText::downloadFailed());
    // The control has removed the files it made; the row and its record keep the address.
    t.Downloader_song.Unload(Index);
    t.downloads.reset();
}

void MainForm::Downloader_song_DownloadComplete(int Index, qint64 MaxBytes, const QString &SaveFile)
{
    Q_UNUSED(MaxBytes);
    if (Index <= 0 || Index >= SlotPool::kTableSize || SaveFile.isEmpty())
        return;
    TransferState &t = transfers();
    const QString url = DownloadUrl[size_t(Index)];
    long rowIndex = DownloadListIndex[size_t(Index)];
    // The guard keeps rows in place while a slot is busy; should the row have moved all the
    // same, it is found by its address, and a row that is gone is left alone.
    if (rowIndex < 1 || rowIndex > ListView1->ListItems().Count()
        || ListView1->ListItems().Item(int(rowIndex)).Key() != url)
        rowIndex = ListView1->ListItems().IndexOf(url);
    if (rowIndex >= 1) {
        ListItem row = ListView1->ListItems().Item(int(rowIndex));
        const QString sizeText = CFileInfo::FormatFileSize(QFileInfo(SaveFile).size());
        const QString iconKey = fileIconKey(SaveFile, Module1::GetFileExtension(SaveFile));
        row.setSubItems(1, sizeText);
        row.setKey(SaveFile);
        row.setText(SaveFile.mid(SaveFile.lastIndexOf(QLatin1Char('/')) + 1));
        if (!iconKey.isEmpty())
            row.setSmallIcon(iconKey);
        bool numeric = false;
        const qint64 id = row.Tag().toLongLong(&numeric);
        if (numeric && id > 0) {
            // Quietly: a completion may come at any moment, and a box then would interrupt
            // whatever the user is doing. The row is local either way.
            ModuleDataBase::DbConnection conn;
            if (ModuleDataBase::OpenDatabase(conn, QString(), QString(), false))
                ModuleDataBase::SetEntryPathAndSize(conn, id, SaveFile, sizeText);
            ModuleDataBase::CloseDatabase(conn);
        }
    }
    t.Downloader_song.Unload(Index);
    t.downloads.reset();
}
