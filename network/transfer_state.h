#pragma once

// What the main window keeps for its transfers: the control arrays whose loaded elements are
// the busy slots, and the two pools over them and the window's slot tables.
#include "network/downloader.h"
#include "network/probe/web_file_size_test.h"
#include "network/transfer_slots.h"
#include "platform/runtime/control_array.h"
#include "shell/main_form.h"

struct MainForm::TransferState {
    explicit TransferState(MainForm &form);
    TransferState(const TransferState &) = delete;
    TransferState &operator=(const TransferState &) = delete;

    // MainForm.Downloader_song and MainForm.WebFileSizeTest1: element n is slot n's control.
    ControlArray<Downloader> Downloader_song;
    ControlArray<WebFileSizeTest> WebFileSizeTest1;
    SlotPool downloads;
    SlotPool probes;
    // The folder the running batch saves into, fixed when it started.
    QString batchFolder;
};

namespace TransferText {
inline QString notDownloading() { return QStringLiteral("下载中不存在该文件！"); }
inline QString notProbing() { return QStringLiteral("探测中不存在该文件！"); }
inline QString downloadStopped() { return QStringLiteral("中断下载！"); }
inline QString probeStopped() { return QStringLiteral("中断探测！"); }
inline QString downloadQueued() { return QStringLiteral("准备下载..."); }
inline QString downloadFailed() { return QStringLiteral("下载出错"); }
} // namespace TransferText
