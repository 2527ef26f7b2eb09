// The main window's two slot pools: downloads and size probes, six slots each.
#include "network/transfer_state.h"

#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"

MainForm::TransferState::TransferState(MainForm &form)
    : Downloader_song(nullptr, [&form](int index) { return form.newDownloader(index); }),
      WebFileSizeTest1(nullptr, [&form](int index) { return form.newProbe(index); }),
      downloads(form.DownloadUrl, form.DownloadListIndex, &form.DownloadSavePath, form.DownloadSlotCount,
                [this](int slot) { return Downloader_song.IsLoaded(slot); }),
      probes(form.ProbeUrl, form.ProbeListIndex, nullptr, form.ProbeSlotCount,
             [this](int slot) { return WebFileSizeTest1.IsLoaded(slot); })
{
}

MainForm::TransferState &MainForm::transfers()
{
    if (!m_transfers)
        m_transfers = std::make_shared<TransferState>(*this);
    return *m_transfers;
}

namespace {

void setRowStatus(ListView *list, long row, const QString &text)
{
    if (row >= 1 && row <= list->ListItems().Count())
        list->ListItems().Item(int(row)).setSubItems(1, text);
}

QString rowKey(ListView *list, long row)
{
    return row >= 1 && row <= list->ListItems().Count() ? list->ListItems().Item(int(row)).Key() : QString();
}

} // namespace

void MainForm::预置所有下载DL()
{
    transfers().downloads.reset();
}

int MainForm::找出闲置下载Dl()
{
    return transfers().downloads.firstIdle();
}

bool MainForm::找出是否在下载中(const QString &网址)
{
    return transfers().downloads.containsUrl(网址);
}

bool MainForm::判断是否有文件在下载中()
{
    return transfers().downloads.anyBusy();
}

int MainForm::从下载网址找下载器编号(const QString &网址)
{
    return transfers().downloads.slotOfUrl(网址);
}

void MainForm::停止下载(long lvINDEX)
{
    TransferState &t = transfers();
    t.downloads.reset();
    const int slot = t.downloads.slotOfUrl(rowKey(ListView1, lvINDEX));
    if (slot == 0) {
        MsgBox(TransferText::notDownloading(), Vb::vbCritical);
        return;
    }
    stopDownloadSlot(slot, lvINDEX);
}

void MainForm::stopDownloadSlot(int slot, long row)
{
    TransferState &t = transfers();
    // The stop works on this slot alone and lets no events run: another slot's completion
    // could otherwise clear or reuse the entries it reads.
    // The control removes the files it made (the reserved name and the partial body) and
    // nothing else: a file that stood at the path before it started is never deleted.
    if (Downloader *d = t.Downloader_song[slot])
        d->CancelAsyncRead();
    t.Downloader_song.Unload(slot);
    setRowStatus(ListView1, row, TransferText::downloadStopped());
    t.downloads.reset();
}

void MainForm::预置所有TEST()
{
    transfers().probes.reset();
}

int MainForm::找出闲置TEST()
{
    return transfers().probes.firstIdle();
}

bool MainForm::找出是否在TEST中(const QString &网址)
{
    return transfers().probes.containsUrl(网址);
}

bool MainForm::判断是否有文件在TEST中()
{
    return transfers().probes.anyBusy();
}

int MainForm::从TEST网址找TEST编号(const QString &网址)
{
    return transfers().probes.slotOfUrl(网址);
}

void MainForm::停止TEST(long lvINDEX)
{
    TransferState &t = transfers();
    t.probes.reset();
    int slot = t.probes.slotOfUrl(rowKey(ListView1, lvINDEX));
    // A download that finished meanwhile gave the row another key: the slot serving the row
    // is found by its row then.
    for (int s = 1; slot == 0 && s <= t.probes.lastSlot(); ++s)
        if (t.probes.isBusy(s) && ProbeListIndex[size_t(s)] == lvINDEX)
            slot = s;
    if (slot == 0) {
        MsgBox(TransferText::notProbing(), Vb::vbCritical);
        return;
    }
    stopProbeSlot(slot, lvINDEX);
}

void MainForm::stopProbeSlot(int slot, long row)
{
    TransferState &t = transfers();
    t.WebFileSizeTest1.Unload(slot);
    setRowStatus(ListView1, row, TransferText::probeStopped());
    t.probes.reset();
}

void MainForm::menu停止下载所有文件_Click()
{
    Timer_DownLoad.stop();
    TransferState &t = transfers();
    for (int slot = 1; slot <= t.downloads.lastSlot(); ++slot)
        if (t.downloads.isBusy(slot))
            stopDownloadSlot(slot, DownloadListIndex[size_t(slot)]);
}
