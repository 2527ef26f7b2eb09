/*
 * Builds a real main form with silent players for each playback test. SetUp installs the media
 * defaults, the message box hook and the global type lists before it creates the form. Tests then
 * add rows, choose a play mode and look at the loaded player windows through the helpers. TearDown
 * removes the player windows first, then the form, then the form registry and the hooks.
 */
#pragma once

#include "controls/uc_slider/uc_slider.h"
#include "platform/controls/image_control.h"
#include "platform/controls/list_view.h"
#include "platform/media/media_control.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A main window without its load (no database), the default type lists plus mov, players
// without sound device, and a folder for made-up files.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaControl::Options options;
        options.audioOutput = QStringLiteral("null");
        // Called from SetUp and not from a constructor, so a derived fixture's override takes
        // effect.
        options.untimed = untimed();
        MediaControl::setDefaultOptions(options);
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
        Module1::RealTypes = QStringLiteral("*.rm;*.ram");
        Module1::WmpTypes = QStringLiteral("*.wma;*.wmv");
        Module1::QtTypes = QStringLiteral("*.qt;*.qcp;*.mov");
        Module1::FlashTypes = QStringLiteral("*.swf");
        form = std::make_unique<MainForm>();
        form->menu隐藏不含图像的播放窗口->setChecked(true);
    }
    void TearDown() override
    {
        // Player windows go while the form they report to still exists; the flush carries out
        // their deferred deletes before form.reset().
        form->卸载所有窗口();
        flushDeletes();
        form.reset();
        flushDeletes();
        Forms::Reset();
        MsgBoxTestHook::Uninstall();
        MediaControl::resetDefaultOptions();
    }
    virtual bool untimed() const { return true; }

    // Carries out deleteLater() requests, which processEvents() alone may leave pending outside a
    // running event loop. The second pass catches deletes that were queued by the events handled
    // in between.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QString clip(const char *name) { return TestEnv::fixture(QString::fromLatin1(name)); }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file with some bytes in the temp folder.
    QString madeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("not media");
        return path;
    }
    // The row's key is the full path or address; its text is only the file name.
    ListItem addRow(ListView *list, const QString &key)
    {
        return list->ListItems().Add(key, QFileInfo(key).fileName());
    }
    static QStringList loadedPlayers()
    {
        QStringList names;
        for (QWidget *w : PlayerWindows::loaded())
            names << w->objectName();
        return names;
    }
    void setMode(int mode) { form->menu播放方式_Click(mode); }

    QTemporaryDir dir;
    std::unique_ptr<MainForm> form;
};
