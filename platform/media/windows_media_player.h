#pragma once

// WindowsMediaPlayer: the Windows Media Player control as the Windows Media window uses it,
// over a MediaControl.
//
//   WindowsMediaPlayer wmp;                       // the window's WindowsMediaPlayer1
//   layout->addWidget(wmp.videoWidget(window));
//   connect(&wmp, &WindowsMediaPlayer::playStateChange, ...);   // PlayStateChange(NewState)
//   wmp.setURL(path);                              // autoStart: opens and plays by itself
//   wmp.controls.pause(); wmp.controls.play(); wmp.controls.stop();
//   wmp.controls.setCurrentPosition(12);           // seconds; PositionChange(old, new) follows
//   std::optional<double> d = wmp.currentMedia.duration();      // nullopt: the read fails
//   int w = wmp.currentMedia.imageSourceWidth();   // 0 and 0: no picture
//   wmp.setFullScreen(FullScreenWanted);
//
// Events (signals, named after the control's events): openStateChange(NewState) with the
// open states below (8 media changing at URL, 13 media open); playStateChange(NewState)
// with the play states below: 9 transitioning at URL, 3 playing, 2 paused, 6 buffering;
// at the end of the media 8 (media ended) and then 1 (stopped); after stop 1; when the
// media cannot be opened or played (or its source is refused) errorOccurred(description)
// and then 10 (ready). positionChange(oldPosition, newPosition) after every seek.
// Events are raised from the event loop (or from inside setURL for 8 and 9), never
// from another thread.

#include "platform/media/media_control.h"

#include <QObject>
#include <QString>

#include <optional>

class MpvVideoWidget;

class WindowsMediaPlayer : public QObject {
    Q_OBJECT
public:
    enum PlayState {
        wmppsUndefined = 0,
        wmppsStopped = 1,
        wmppsPaused = 2,
        wmppsPlaying = 3,
        wmppsScanForward = 4,
        wmppsScanReverse = 5,
        wmppsBuffering = 6,
        wmppsWaiting = 7,
        wmppsMediaEnded = 8,
        wmppsTransitioning = 9,
        wmppsReady = 10,
        wmppsReconnecting = 11,
    };
    enum OpenState {
        wmposUndefined = 0,
        wmposMediaChanging = 8,
        wmposMediaLocating = 9,
        wmposMediaConnecting = 10,
        wmposMediaLoading = 11,
        wmposMediaOpening = 12,
        wmposMediaOpen = 13,
    };

    explicit WindowsMediaPlayer(QObject *parent = nullptr);
    ~WindowsMediaPlayer() override;

    MediaControl *media() { return &m_media; }
    MpvVideoWidget *videoWidget(QWidget *parent = nullptr);

    QString URL() const { return m_url; }
    void setURL(const QString &url);
    bool autoStart() const { return m_autoStart; }
    void setAutoStart(bool on) { m_autoStart = on; }
    int playState() const { return m_playState; }
    int openState() const { return m_openState; }
    bool fullScreen() const { return m_media.fullScreen(); }
    void setFullScreen(bool on) { m_media.setFullScreen(on); }
    bool stretchToFit() const { return m_stretchToFit; }
    void setStretchToFit(bool on) { m_stretchToFit = on; }
    QString uiMode() const { return m_uiMode; }
    void setUiMode(const QString &mode) { m_uiMode = mode; }
    bool enableContextMenu() const { return m_enableContextMenu; }
    void setEnableContextMenu(bool on) { m_enableContextMenu = on; }
    bool enableErrorDialogs() const { return false; }

    class Controls {
    public:
        void play();
        void pause();
        void stop();
        std::optional<double> currentPosition() const;   // seconds; nullopt: nothing open
        void setCurrentPosition(double seconds);
    private:
        friend class WindowsMediaPlayer;
        explicit Controls(WindowsMediaPlayer *owner) : m_owner(owner) {}
        WindowsMediaPlayer *m_owner;
    } controls{this};

    class Media {
    public:
        QString sourceURL() const;
        std::optional<double> duration() const;   // seconds; nullopt while unknown
        int imageSourceWidth() const;              // 0 without a picture
        int imageSourceHeight() const;
    private:
        friend class WindowsMediaPlayer;
        explicit Media(WindowsMediaPlayer *owner) : m_owner(owner) {}
        WindowsMediaPlayer *m_owner;
    } currentMedia{this};

    class Settings {
    public:
        int volume() const;
        void setVolume(int volume);
        bool mute() const;
        void setMute(bool on);
    private:
        friend class WindowsMediaPlayer;
        explicit Settings(WindowsMediaPlayer *owner) : m_owner(owner) {}
        WindowsMediaPlayer *m_owner;
    } settings{this};

signals:
    void openStateChange(int newState);
    void playStateChange(int newState);
    void positionChange(double oldPosition, double newPosition);
    void errorOccurred(const QString &description);

private:
    void setOpenState(int state);
    void setPlayState(int state);
    void onStateChanged(MediaControl::State state);
    void onFinished(MediaControl::EndReason reason);

    MediaControl m_media;
    QString m_url;
    bool m_autoStart = true;
    int m_playState = wmppsUndefined;
    int m_openState = wmposUndefined;
    bool m_stretchToFit = false;
    QString m_uiMode = QStringLiteral("full");
    bool m_enableContextMenu = true;
    double m_seekFrom = 0.0;
    bool m_seeking = false;
};
