/*
 * Connects the player windows with the main window. Player windows are picked out of Forms::All()
 * by object name, while the report functions write play state, progress and row text into the main
 * window's controls. The main window is looked up anew for a report, and if it or the needed
 * control is missing the report does nothing. Unloading runs the window's own steps first and
 * takes it off the loaded list second.
 */
#include "playback/player_windows.h"

#include "controls/uc_slider/uc_slider.h"
#include "platform/controls/image_control.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/forms.h"
#include "shell/main_form.h"

#include <QAction>
#include <QMetaObject>
#include <QWidget>

namespace PlayerWindows {

const QStringList &names()
{
    static const QStringList list = {QStringLiteral("Form_WMP"), QStringLiteral("Form_Flash"),
                                     QStringLiteral("Form_DVD"), QStringLiteral("Form_Real"),
                                     QStringLiteral("Form_QT"),  QStringLiteral("frmPlayer")};
    return list;
}

bool isPlayerWindow(const QWidget *w)
{
    return w && names().contains(w->objectName(), Qt::CaseSensitive);
}

QList<QWidget *> loaded()
{
    QList<QWidget *> out;
    // The order of Forms::All() is kept, so first() returns the earliest match in that list.
    for (QWidget *w : Forms::All())
        if (isPlayerWindow(w))
            out.append(w);
    return out;
}

QWidget *first()
{
    const QList<QWidget *> all = loaded();
    return all.isEmpty() ? nullptr : all.first();
}

namespace {

void reportState(bool playing)
{
    MainForm *main = MainForm::instance();
    if (!main || !main->Image1)
        return;
    if (main->ImageListPlay)
        main->Image1->setPicture(main->ImageListPlay->ListImages().Item(playing ? 4 : 1));
    // The tag is set even without ImageListPlay, so the state can still be read when no picture
    // changes.
    main->Image1->Tag = playing ? QStringLiteral("Playing") : QString();
}

} // namespace

void reportPlaying()
{
    reportState(true);
}

void reportIdle()
{
    reportState(false);
}

void reportProgress(std::optional<int> max, std::optional<int> value)
{
    MainForm *main = MainForm::instance();
    // While 音乐进度条按下() is true the whole report is dropped, a new maximum included.
    if (!main || !main->ucSliderProgress || main->音乐进度条按下())
        return;
    if (max)
        main->ucSliderProgress->setMax(*max);
    main->ucSliderProgress->setMin(0);
    if (value)
        main->ucSliderProgress->setValue(*value);
}

void showByPicture(QWidget *w, bool hasPicture)
{
    if (hasPicture) {
        w->show();
        return;
    }
    MainForm *main = MainForm::instance();
    const bool hideIt = !main || !main->menu隐藏不含图像的播放窗口 || main->menu隐藏不含图像的播放窗口->isChecked();
    w->setVisible(!hideIt);
}

void unload(QWidget *w)
{
    // Once a window has left the loaded list a repeated call ends here, so Form_Unload is not run
    // again.
    if (!w || !Forms::IsLoaded(w))
        return;
    // The window's own unload steps run while it is still loaded, as a form's Unload event does.
    QMetaObject::invokeMethod(w, "Form_Unload", Qt::DirectConnection);
    Forms::Unload(w);
}

void markPlayingRow(const QString &key, const QString &text)
{
    MainForm *main = MainForm::instance();
    if (!main || !main->ListView1)
        return;
    ListItemCollection items = main->ListView1->ListItems();
    // PlayIndex counts rows from 1: with 10 rows, 3 is tried while 0 and 11 are not. The key is
    // compared as well, since the index may point at another entry.
    if (main->PlayIndex >= 1 && main->PlayIndex <= items.Count()) {
        ListItem row = items.Item(int(main->PlayIndex));
        if (row.Key() == key) {
            row.setSubItems(1, text);
            return;
        }
    }
    // Search by key for when the index was out of range or named another row. An unknown key gives
    // a null row and nothing is written.
    ListItem row = items.Item(key);
    if (!row.isNull())
        row.setSubItems(1, text);
}

bool startedByHand()
{
    MainForm *main = MainForm::instance();
    return !main || !main->autoAdvanceStart;
}

} // namespace PlayerWindows
