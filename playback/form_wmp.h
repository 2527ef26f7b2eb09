#pragma once

// Form_WMP: the Windows Media player window. Loaded hidden by the first touch of its control
// (Form_WMP::load), it shows itself when the media opens (unless it has no picture and the
// main window hides such windows), reports play state and progress into the transport bar,
// and unloads itself 100 ms after the control stops or becomes ready (end or failure); a
// failure is told the user (PlayerWindows::reportCannotPlay).
//
//   Form_WMP *w = Form_WMP::load();   // the loaded window, or a new one after its Form_Load
//   w->WindowsMediaPlayer1.setURL(key);

#include "platform/media/message_hook.h"
#include "platform/media/windows_media_player.h"

#include <QTimer>
#include <QWidget>

class QMenu;
class QAction;

class Form_WMP : public QWidget {
    Q_OBJECT
public:
    static Form_WMP *load();

    WindowsMediaPlayer WindowsMediaPlayer1;
    QTimer Timer1;   // 100 ms: unloads after the stop
    QTimer Timer2;   // 1000 ms: progress report
    Msghook Msghook1;
    QMenu *menuWMP菜单 = nullptr;
    QAction *wmp全屏窗口播放 = nullptr, *wmp正常窗口播放 = nullptr;

    void Form_Load();
    Q_INVOKABLE void Form_Unload();
    void OpenStateChange(int newState);
    void PlayStateChange(int newState);
    void reportProgress(std::optional<double> position);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_WMP(QWidget *parent = nullptr);
    void setFullScreen(bool on);
    QWidget *m_video = nullptr;
    bool m_unloaded = false;
    bool m_startedByHand = true;
};
