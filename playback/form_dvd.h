#pragma once

// Form_DVD: the DVD window, opened only from the list and disc commands. It plays a VIDEO_TS
// folder (or ISO), offers the DVD commands in a right-click menu, reports the play state every
// second, makes no progress report and never unloads itself.
//
//   Form_DVD::播放DVD(path);   // path: the folder with a closing separator, or a file in it;
//                             // nullptr (and a message) when nothing there could be opened
//
// A disc that fails later, while the engine opens or plays it, unloads the window and is told
// as every engine's failure is (PlayerWindows::reportCannotPlay).

#include "platform/media/dvd_control.h"
#include "platform/media/message_hook.h"

#include <QTimer>
#include <QWidget>

class QMenu;
class QAction;

class Form_DVD : public QWidget {
    Q_OBJECT
public:
    static Form_DVD *播放DVD(const QString &path);

    DvdControl MSWebDVD1;
    QTimer Timer1;   // 1000 ms: play-state report
    Msghook Msghook1;
    QMenu *menuDVD菜单 = nullptr;
    QAction *menu全屏播放 = nullptr, *menu正常窗口播放 = nullptr, *dvd暂停 = nullptr, *dvd继续播放 = nullptr,
            *DVD从头播放 = nullptr, *DVD停止 = nullptr, *DVD慢进 = nullptr, *DVD快进 = nullptr, *DVD常速 = nullptr,
            *DVD慢退 = nullptr, *DVD快退 = nullptr, *DVD上一段 = nullptr, *DVD重播该段 = nullptr,
            *DVD下一段 = nullptr;

    void Form_Load();
    Q_INVOKABLE void Form_Unload();
    void Timer1_Timer();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_DVD(QWidget *parent = nullptr);
    void buildMenu();
    bool runningOrPaused() const;
    void cannotPlay(const QString &error);
    QWidget *m_video = nullptr;
    bool m_unloaded = false;
    QString m_path;              // what 播放DVD was given: the entry to name in a failure
    bool m_startedByHand = true;
};
