#pragma once

// RealPlayerControl: the RealPlayer control as the RealPlayer window and the main window
// drive it, by dispatch id or by the typed members, over a MediaControl.
//
//   RealPlayerControl real;                      // the window's RealAudio1
//   layout->addWidget(real.videoWidget(window));
//   connect(&real, &RealPlayerControl::stateChange, ...);      // event 10
//   real.Invoke(102, DispatchKind::PropertyPut, {path});        // SetSource
//   real.Invoke(257);                                           // DoPlay
//   int state = real.Invoke(260, DispatchKind::PropertyGet).value.toInt();
//
// Dispatch ids (typed member in brackets):
//   102 source, get/put [Source/SetSource]        201 play/pause toggle, resumes [DoPlayPause]
//   104 parts shown, put [SetControls]            202 stop [DoStop]
//   105, 106 set-up flags, put [SetConsoleEvents, SetNoLabels]
//   214 title of the open clip, "" when none [GetTitle]
//   257 play [DoPlay]   258 pause [DoPause]   260 play state [GetPlayState]
//   265, 266 picture width, height in pixels, 0 without picture [GetClipWidth/Height]
//   269 set position, milliseconds [SetPosition]  (also 270 position, 271 length [GetPosition/GetLength])
//   289 picture at its own size, leaves full screen [SetOriginalSize]
//   292 full screen? [GetFullScreen]   293 full screen [SetFullScreen]
//
// Play states: 0 stopped, 1 contacting, 2 buffering, 3 playing, 4 paused, 5 seeking.
// Events, by their position in the control's event interface, also raised as eventRaised:
//   4  positionChange(position, length)   milliseconds, as the clip plays and after seeks
//   10 stateChange(newState)
//   11 errorMessage(severity, rmaCode, userCode, userString, moreInfoUrl, errorString),
//      raised when a clip cannot be opened or played (a pnm:// address included: there is
//      no player for it here) and followed by stateChange(0).

#include "platform/media/dispatch.h"
#include "platform/media/media_control.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class MpvVideoWidget;

class RealPlayerControl : public QObject {
    Q_OBJECT
public:
    enum DispId {
        kSource = 102,
        kControls = 104,
        kConsoleEvents = 105,
        kNoLabels = 106,
        kPlayPause = 201,
        kStop = 202,
        kTitle = 214,
        kPlay = 257,
        kPause = 258,
        kPlayState = 260,
        kClipWidth = 265,
        kClipHeight = 266,
        kSetPosition = 269,
        kPosition = 270,
        kLength = 271,
        kOriginalSize = 289,
        kGetFullScreen = 292,
        kSetFullScreen = 293,
    };
    enum PlayState { Stopped = 0, Contacting = 1, Buffering = 2, Playing = 3, Paused = 4, Seeking = 5 };
    enum EventIndex { kOnPositionChange = 4, kOnStateChange = 10, kOnErrorMessage = 11 };

    explicit RealPlayerControl(QObject *parent = nullptr);

    MediaControl *media() { return &m_media; }
    MpvVideoWidget *videoWidget(QWidget *parent = nullptr);

    DispatchResult Invoke(int dispId, DispatchKind kind = DispatchKind::Method, const QVariantList &args = {});

    QString Source() const { return m_source; }
    void SetSource(const QString &source) { m_source = source; }
    QString Controls() const { return m_controls; }
    void SetControls(const QString &parts) { m_controls = parts; }
    bool ConsoleEvents() const { return m_consoleEvents; }
    void SetConsoleEvents(bool on) { m_consoleEvents = on; }
    bool NoLabels() const { return m_noLabels; }
    void SetNoLabels(bool on) { m_noLabels = on; }
    QString GetTitle() const;
    void DoPlay();
    void DoPause();
    void DoPlayPause();
    void DoStop();
    int GetPlayState() const { return m_state; }
    int GetClipWidth() const { return m_media.pictureSize().width(); }
    int GetClipHeight() const { return m_media.pictureSize().height(); }
    bool SetPosition(int milliseconds);
    int GetPosition() const;
    int GetLength() const;
    void SetOriginalSize() { m_media.requestNativeSize(); }
    bool GetFullScreen() const { return m_media.fullScreen(); }
    void SetFullScreen() { m_media.setFullScreen(true); }

signals:
    void positionChange(int position, int length);
    void stateChange(int newState);
    void errorMessage(int severity, int rmaCode, int userCode, const QString &userString,
                      const QString &moreInfoUrl, const QString &errorString);
    // Every event above by its position, with its arguments.
    void eventRaised(int index, const QVariantList &args);

private:
    void setState(int state);
    void reportPosition();
    void onStateChanged(MediaControl::State state);
    void onFinished(MediaControl::EndReason reason);

    MediaControl m_media;
    QString m_source;
    QString m_controls;
    bool m_consoleEvents = true;
    bool m_noLabels = true;
    int m_state = Stopped;
    int m_lastPositionMs = -1;
};
