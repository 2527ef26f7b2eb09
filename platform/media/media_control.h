#pragma once

// MediaControl: one player over libmpv, the engine behind the Windows Media, RealPlayer,
// QuickTime and DVD adapters.
//
//   MediaControl media;                       // options from MediaControl::defaultOptions()
//   MpvVideoWidget *video = media.videoWidget(window);   // picture, when video is wanted
//   connect(&media, &MediaControl::playbackStarted, ...);
//   media.open("/music/a.mp4");               // or http/https/ftp/rtsp/rtsps/mms/mmsh/mmst/dvd
//   media.pause(); media.play(); media.seek(12.5); media.stop();
//
// Opening is asynchronous: open() checks the source, starts loading and returns. Then, on
// the UI thread: opening() -> mediaOpened() (file loaded: duration, picture size, chapters
// known) -> playbackStarted() (first frame or sample out) -> ... -> finished(). A source
// outside the allowed schemes is refused: open() returns false and sourceRefused() and
// finished(EndReason::Refused) follow from the event loop, never from inside open().
//
// Events of mpv are drained on the UI thread: mpv's wakeup callback only posts a queued
// call. Commands go to mpv as argument arrays; mpv runs with ytdl=no, load-scripts=no,
// config=no, input-default-bindings=no, input-vo-keyboard=no, osc=no, audio-display=no,
// tls-verify=yes, so no outside program or script can be started by a source.
//
// Video: with Options::Video::Render the picture is drawn through mpv's render API into the
// QOpenGLWidget of videoWidget(); until that widget has a GL context mpv decodes with
// vo=null and switches to the widget once it is ready. Video::Null never draws (tests on
// the offscreen platform). Video::Auto picks Null on the offscreen and minimal platforms.
//
// Times are seconds (double). Volume is 0..100. Chapters count from 0.
//
// Lifetime: never delete a MediaControl (or an adapter owning one) from inside one of its
// signals; use deleteLater(), as Forms::Unload does. Free it before the QApplication goes.
//
// Which signal when:
//   stateChanged      Opening at open(); Playing/Paused at playback start and on pause and
//                     play; Buffering while a network cache refills; AtEnd at the end with
//                     stayAtEnd; Stopped after stop() or the end; Failed after an error.
//   positionChanged   as the position moves (many times a second while playing)
//   seeked            when a seek (or chapter step) has landed
//   finished          once per open: Eof, Stopped, Error or Refused (the media is closed;
//                     with stayAtEnd the end gives AtEnd instead and finished comes at stop();
//                     an open() that replaces a loaded media ends the old one silently).
//                     An end without one decoded picture or sound, and the end of a network
//                     stream that stopped sending (networkTimeout), are Error, stayAtEnd or not.

#include "platform/media/stream_stall.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

#include <atomic>
#include <initializer_list>
#include <optional>

struct mpv_handle;
struct mpv_event;
struct mpv_node;
class MpvVideoWidget;

class MediaControl : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,      // nothing opened yet
        Opening,   // open() called, media not yet loaded
        Playing,
        Paused,
        Buffering, // waiting for a network cache
        AtEnd,     // at the end, still loaded (stayAtEnd)
        Stopped,   // closed by stop(), or at the end without stayAtEnd
        Failed,    // could not be opened or played, or refused
    };
    Q_ENUM(State)

    enum class EndReason { None, Eof, Stopped, Error, Refused };
    Q_ENUM(EndReason)

    struct Options {
        enum class Video { Auto, Render, Null };
        Video video = Video::Auto;
        QString audioOutput;      // "" = mpv's choice; "null" for tests and benchmarks
        bool untimed = false;     // play as fast as decoding goes (tests)
        // Seconds a network stream may send nothing before it ends; an end that came so is
        // a failure (Failed, EndReason::Error), not the end of the stream.
        double networkTimeout = 30;
    };
    // The options new controls get: the environment's QUORBEL_MEDIA_AO (e.g. "null") and
    // QUORBEL_MEDIA_UNTIMED=1, unless a test set others.
    static Options defaultOptions();
    static void setDefaultOptions(const Options &options);
    static void resetDefaultOptions();

    struct OpenOptions {
        bool startPaused = false;  // load and stop at the first frame
        bool stayAtEnd = false;    // keep the media loaded at its end (state AtEnd)
        QString dvdDevice;         // for dvd://: a VIDEO_TS folder, its parent or an ISO file
    };

    explicit MediaControl(QObject *parent = nullptr);
    MediaControl(const Options &options, QObject *parent = nullptr);
    ~MediaControl() override;

    // False when mpv could not be created; initError() says why. Every call then fails.
    bool isValid() const { return m_mpv != nullptr; }
    QString initError() const { return m_initError; }
    bool rendersVideo() const { return m_renderVideo; }

    // The picture; created on first call (parent given then). Null with Video::Null.
    MpvVideoWidget *videoWidget(QWidget *parent = nullptr);

    bool open(const QString &source, const OpenOptions &options);
    bool open(const QString &source) { return open(source, OpenOptions()); }
    void play();     // resume loaded media; at the end of a kept media, from the start;
                     // nothing after stop() or the end: open() again
    void pause();
    void stop();     // closes the media: finished(EndReason::Stopped)
    bool seek(double seconds);   // absolute; needs loaded media
    bool setRate(double rate);   // 0.01..100
    double rate() const { return m_rate; }
    bool frameStep();            // one frame on, paused
    bool frameBackStep();        // one frame back, paused

    int chapterCount() const { return m_chapterCount; }
    int chapter() const { return m_chapter; }   // -1 before the first chapter or none
    bool setChapter(int index);
    bool nextChapter();
    bool previousChapter();
    bool replayChapter();

    // A flag for the window that shows the picture; fullScreenChanged() on change.
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    // Leaves full screen and asks the window to show the picture at its own size.
    void requestNativeSize();

    int volume() const { return m_volume; }
    void setVolume(int volume);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);

    QString source() const { return m_source; }
    State state() const { return m_state; }
    bool isLoaded() const;        // media open (Playing, Paused, Buffering, AtEnd)
    bool isPaused() const { return m_paused; }
    std::optional<double> duration() const;   // nullopt while unknown
    std::optional<double> position() const;   // nullopt while nothing is loaded
    QSize pictureSize() const { return m_pictureSize; }   // 0x0 without a picture
    bool hasVideo() const { return !m_pictureSize.isEmpty(); }
    EndReason endReason() const { return m_endReason; }
    QString errorText() const { return m_errorText; }

    // Raw access for the video widget and for tests.
    mpv_handle *handle() const { return m_mpv; }
    QVariant mpvProperty(const char *name) const;

signals:
    void opening(const QString &source);
    void mediaOpened();
    void playbackStarted();
    void stateChanged(MediaControl::State state);
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void seeked(double seconds);
    void pictureSizeChanged(QSize size);
    void rateChanged(double rate);
    void chapterChanged(int chapter);
    void volumeChanged(int volume);
    void mutedChanged(bool muted);
    void fullScreenChanged(bool on);
    void nativeSizeRequested(QSize size);
    void sourceRefused(const QString &source, const QString &reason);
    void errorOccurred(const QString &message);
    void finished(MediaControl::EndReason reason);

private:
    friend class MpvVideoWidget;
    friend class MpvGlView;
    void create(const Options &options);
    void wakeup();
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    void setState(State state);
    void endWith(EndReason reason, const QString &error);
    void failAtEnd(const QString &error);
    void readLoadedFacts();
    void readTrackSize(const mpv_node &tracks);
    void updatePictureSize();
    bool command(std::initializer_list<const char *> args);
    bool setPropertyString(const char *name, const QString &value);
    // From the video widget: its render context exists now / is about to go.
    void videoOutputReady();
    void videoOutputGone();
    void redrawStillPicture();

    mpv_handle *m_mpv = nullptr;
    QString m_initError;
    bool m_renderVideo = false;
    QPointer<MpvVideoWidget> m_videoWidget;
    std::atomic_bool m_drainQueued{false};
    QString m_vo;                  // the video output mpv runs with now
    bool m_videoReady = false;     // the widget's render context exists

    QString m_source;
    State m_state = State::Idle;
    EndReason m_endReason = EndReason::None;
    QString m_errorText;
    qint64 m_entryId = -1;         // mpv's playlist entry of the current open; -1 none
    bool m_takeNextEntry = false;  // a play list of ours expanded: its first entry is ours
    bool m_loaded = false;
    bool m_started = false;
    bool m_stayAtEnd = false;
    bool m_paused = false;
    bool m_eof = false;
    bool m_holdingEnd = false;     // at the end, gone back to the last frame only to show it
    bool m_played = false;         // a picture or sound of this media was decoded
    StreamStall m_stall;
    double m_networkTimeout = 30;
    double m_rate = 1.0;
    double m_position = 0.0;
    double m_duration = -1.0;
    QSize m_pictureSize;
    QSize m_trackSize;             // from the container
    QSize m_displaySize;           // from the decoder
    int m_chapterCount = 0;
    int m_chapter = -1;
    bool m_fullScreen = false;
    int m_volume = 100;
    bool m_muted = false;
};
