#pragma once

// QuickTimeControl: the QuickTime control and its movie object as the QuickTime window and
// the main window use them, over a MediaControl.
//
//   QuickTimeControl qt;                          // the window's QTControl1
//   layout->addWidget(qt.videoWidget(window));
//   connect(&qt, &QuickTimeControl::qtEvent, ...);              // QTEvent
//   connect(&qt, &QuickTimeControl::movieOpenFinished, ...);    // the open's real result
//   qt.setURL(path);                              // dispatch id 3; "" closes the movie
//   if (QuickTimeMovie *movie = qt.Movie())       // dispatch id 4
//       movie->EventListeners()->Add(fourCC("stat"), fourCC("rate"));
//   qt.Invoke(4099, DispatchKind::PropertyPut, {"1"});           // play when opened
//   movie->Play(); movie->Pause(); movie->setTime(600 * 5); movie->Duration();
//
// Opening is asynchronous. Movie() exists from setURL until the open fails or the URL is
// cleared, so listeners added right after setURL stay; movieOpenFinished(ok, error) gives
// the real result: only then does a window know whether the file could be opened.
// The movie stays loaded at its end (rate 0, Time() == Duration()); Play() there starts it
// again from the beginning.
//
// Times are movie time units, TimeScale() (600) per second, as whole numbers.
// QTEvent is raised only for the (event class, event id) pairs added as listeners:
//   ('stat','rate') when the rate changes: eventObject {"rate": text of the new rate}
//                   (0 paused, stopped or at the end; 1 playing; the speed otherwise)
//   ('time','ctim') after a seek: {"time": text of the time}
//   ('audi','cvol') when the volume changes: {"volume": text 0..1}
//   ('appl','stts') when the movie opened or failed: {"status": "loaded" or the error}
// StatusUpdate(type 0): 4097 full screen begins, 4098 full screen ends, however it ends
// (FullScreen = false, Escape or a double-click on the full-screen picture).
// mouseDown(button, shift, x, y) for presses on the picture: button 1 left, 2 right,
// 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x, y in pixels.
//
// Dispatch ids: 3 URL, 4 Movie (a QuickTimeMovie*), 15 SetScale (1.0: the picture at its
// own size), 18 FullScreen, 19 MovieControllerType, 21 Sizing (0: the control takes the
// movie's size), 4099 AutoPlay (text; "1" or "true": play as soon as the movie opened).

#include "platform/media/dispatch.h"
#include "platform/media/media_control.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

class MpvVideoWidget;
class QuickTimeControl;

// Four-character codes as QuickTime writes them: "rate" -> 'r' 'a' 't' 'e'.
constexpr quint32 fourCC(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16)
           | (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

class QuickTimeEventListeners {
public:
    void Add(quint32 eventClass, quint32 eventId, int phase = 0, QObject *target = nullptr);
    void Clear() { m_listeners.clear(); }
    int Count() const { return int(m_listeners.size()); }
    bool listens(quint32 eventClass, quint32 eventId) const;
private:
    QList<QPair<quint32, quint32>> m_listeners;
};

class QuickTimeMovie : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeScale = 600;
    int TimeScale() const { return kTimeScale; }
    int Duration() const;
    int Time() const;
    void setTime(int time);
    double Rate() const;
    void Play(std::optional<double> rate = std::nullopt);
    void Pause();
    void Stop();
    void StepFwd();
    void StepRev();
    QuickTimeEventListeners *EventListeners() { return &m_listeners; }
private:
    friend class QuickTimeControl;
    explicit QuickTimeMovie(QuickTimeControl *control);
    QuickTimeControl *m_control;
    QuickTimeEventListeners m_listeners;
};

class QuickTimeControl : public QObject {
    Q_OBJECT
public:
    enum DispId {
        kURL = 3,
        kMovie = 4,
        kSetScale = 15,
        kFullScreen = 18,
        kMovieControllerType = 19,
        kSizing = 21,
        kAutoPlay = 4099,
    };
    enum StatusCode { kFullScreenBegin = 4097, kFullScreenEnd = 4098 };

    explicit QuickTimeControl(QObject *parent = nullptr);
    ~QuickTimeControl() override;

    MediaControl *media() { return &m_media; }
    MpvVideoWidget *videoWidget(QWidget *parent = nullptr);

    DispatchResult Invoke(int dispId, DispatchKind kind = DispatchKind::Method, const QVariantList &args = {});

    QString URL() const { return m_url; }
    void setURL(const QString &url);
    QuickTimeMovie *Movie() const { return m_movie; }
    bool isMovieOpen() const { return m_movie && m_media.isLoaded(); }
    bool FullScreen() const { return m_media.fullScreen(); }
    void setFullScreen(bool on);
    int Sizing() const { return m_sizing; }
    void setSizing(int sizing) { m_sizing = sizing; }
    int MovieControllerType() const { return m_controllerType; }
    void setMovieControllerType(int type) { m_controllerType = type; }
    QString AutoPlay() const { return m_autoPlay; }
    void setAutoPlay(const QString &value);
    void SetScale(float scale);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &color) { m_backColor = color; }

signals:
    void qtEvent(quint32 eventClass, quint32 eventId, int phase, const QVariantMap &eventObject);
    void statusUpdate(int statusCodeType, int statusCode, const QString &statusMessage);
    void mouseDown(int button, int shift, int x, int y);
    void movieOpenFinished(bool ok, const QString &error);

private:
    friend class QuickTimeMovie;
    void raise(quint32 eventClass, quint32 eventId, const QVariantMap &object);
    void reportRate();
    double currentRate() const;
    bool autoPlayWanted() const;
    void closeMovie();

    MediaControl m_media;
    QuickTimeMovie *m_movie = nullptr;
    QString m_url;
    QString m_autoPlay;
    int m_sizing = 0;
    int m_controllerType = 0;
    QColor m_backColor = Qt::black;
    double m_lastRate = 0.0;
    bool m_autoPlayDone = false;
};
