#pragma once

// DvdControl: the DVD control as the DVD window uses it, over a MediaControl playing
// dvd:// with dvd-device set to the chosen folder.
//
//   DvdControl dvd;                               // the window's MSWebDVD1
//   layout->addWidget(dvd.videoWidget(window));
//   if (!dvd.setDVDDirectory(folder)) MsgBox(dvd.lastError() + ...);   // dispatch id 39
//   dvd.Play();                                   // 2; false + lastError() when it cannot
//   dvd.PlayNextChapter(); dvd.Pause(); dvd.PlayForwards(1.5);
//   int state = dvd.PlayState();                  // 17: 0 stopped, 1 paused, 2 running
//
// DVDDirectory takes a VIDEO_TS folder, the folder holding one, an ISO image, or a file
// inside a VIDEO_TS folder (its folder is used). Every member is also reachable through
// Invoke(dispId, kind, args) with the ids of DispId. PlayState is -1 until the first Play.
// PlayBackwards plays backwards at the speed given where the engine can, else fails.
// When a disc cannot be opened or played, errorOccurred(description) is emitted and the
// state returns to 0.

#include "platform/media/dispatch.h"
#include "platform/media/media_control.h"

#include <QObject>
#include <QString>

class MpvVideoWidget;

class DvdControl : public QObject {
    Q_OBJECT
public:
    enum DispId {
        kPlay = 2,
        kPause = 3,
        kStop = 4,
        kPlayBackwards = 10,
        kPlayForwards = 11,
        kFullScreenMode = 16,
        kPlayState = 17,
        kPlayNextChapter = 28,
        kPlayPrevChapter = 29,
        kReplayChapter = 30,
        kDVDDirectory = 39,
    };
    enum State { dvdState_Unitialized = -1, dvdState_Stopped = 0, dvdState_Paused = 1, dvdState_Running = 2 };

    explicit DvdControl(QObject *parent = nullptr);

    MediaControl *media() { return &m_media; }
    MpvVideoWidget *videoWidget(QWidget *parent = nullptr);

    DispatchResult Invoke(int dispId, DispatchKind kind = DispatchKind::Method, const QVariantList &args = {});

    // What dvd-device gets for a folder, ISO or file inside VIDEO_TS; "" when it is none.
    static QString resolveDevice(const QString &path);

    QString DVDDirectory() const { return m_directory; }
    bool setDVDDirectory(const QString &path);
    bool Play();
    bool Pause();
    bool Stop();
    bool PlayForwards(double speed);
    bool PlayBackwards(double speed);
    bool PlayNextChapter();
    bool PlayPrevChapter();
    bool ReplayChapter();
    bool FullScreenMode() const { return m_media.fullScreen(); }
    void setFullScreenMode(bool on) { m_media.setFullScreen(on); }
    int PlayState() const;
    QString lastError() const { return m_lastError; }

signals:
    void errorOccurred(const QString &description);

private:
    bool fail(const QString &error);
    bool running() const;

    MediaControl m_media;
    QString m_directory;
    QString m_device;
    QString m_lastError;
    bool m_everPlayed = false;
};
