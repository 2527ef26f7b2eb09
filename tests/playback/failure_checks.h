#pragma once

// What the user must see of an entry that its engine could not play, whichever engine: the row
// says "无法播放", the status bar names the file and says why in Chinese, and a play started by
// hand gets one box saying the same.

#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/msg_box.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

namespace FailureChecks {

inline QString panel2(MainForm &form)
{
    return form.StatusBar1->Panels().Item(2)->Text();
}

// Starts ListView1's first row: by hand as a double-click does, or by auto-advance as the
// tick does after the last row (the play mode must be sequential).
inline void startFirstRow(MainForm &form, bool byHand)
{
    if (byHand) {
        form.ListView1->ListItems().Item(1).setSelected(true);
        form.ListView1_DblClick();
        return;
    }
    form.StopFlag = false;
    form.PlayIndex = form.ListView1->ListItems().Count();
    form.Timer1_Timer();
    EXPECT_EQ(form.PlayIndex, 1);
}

// Waits until no player window is loaded and the failure was told, with its box by hand.
inline bool waitUntilTold(MainForm &form, bool byHand, int timeoutMs = 30000)
{
    return TestEnv::waitFor(
        [&] {
            return PlayerWindows::loaded().isEmpty() && !panel2(form).isEmpty()
                   && (!byHand || !MsgBoxTestHook::Records().isEmpty());
        },
        timeoutMs);
}

// The reason is said in Chinese first; the engine's own words may only follow in brackets
// (names such as Flash or DVD are fine, an English phrase is not).
inline bool saysWhyInChinese(const QString &text, const QString &name)
{
    const qsizetype at = text.indexOf(name + QStringLiteral("："));
    if (at < 0)
        return false;
    const QString reason = text.mid(at + name.size() + 1);
    if (reason.isEmpty() || reason.at(0).unicode() < 0x4E00 || reason.at(0).unicode() > 0x9FFF)
        return false;
    const qsizetype bracket = reason.indexOf(QStringLiteral("（"));
    const QString ownWords = bracket < 0 ? reason : reason.left(bracket);
    static const QRegularExpression englishPhrase(QStringLiteral("[A-Za-z]+ +[A-Za-z]+"));
    return !ownWords.contains(englishPhrase);
}

// row: 1-based ListView1 row of the entry; name: the file (or folder) name the user knows;
// reason: a part the status bar must hold.
inline void expectToldAsFailure(MainForm &form, int row, const QString &name, bool byHand, const QString &reason)
{
    EXPECT_EQ(form.ListView1->ListItems().Item(row).SubItems(1), QStringLiteral("无法播放"));
    const QString status = panel2(form);
    EXPECT_TRUE(status.contains(name)) << "the status bar does not name the file: " << status.toStdString();
    EXPECT_TRUE(saysWhyInChinese(status, name)) << "no reason in Chinese: " << status.toStdString();
    EXPECT_TRUE(status.contains(reason)) << status.toStdString() << " lacks " << reason.toStdString();
    const QList<MsgBoxRecord> boxes = MsgBoxTestHook::Records();
    if (!byHand) {
        EXPECT_TRUE(boxes.isEmpty()) << "a box during auto-advance: " << boxes.value(0).prompt.toStdString();
        return;
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().prompt.startsWith(status)) << boxes.first().prompt.toStdString();
}

} // namespace FailureChecks
