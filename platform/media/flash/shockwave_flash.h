#pragma once

// ShockwaveFlash: the Flash control's members over the Flash engine module (Ruffle in a locked
// browser page). The movie's bytes are read here (a file, or an http/https download) and handed
// to the page; the page never sees a path or URL.
//
//   ShockwaveFlash f;  f.attach(window);     // loads the module, places the page in window
//   f.setMovie(path);  f.Play();
//   f.ReadyState() == 4                      // the movie's header has been read
//   f.TotalFrames(), f.FrameNum()            // none until then, or after a failure
//
// Ruffle cannot tell the current frame: FrameNum is estimated from the time the movie has
// played and its frame rate. GotoFrame is not supported and says so (false).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class FlashEngine;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

class ShockwaveFlash : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMovieBytes = 64 * 1024 * 1024;
    // Ruffle says nothing about a movie it cannot read: one whose header has not been read
    // this long after its bytes went to the page counts as failed.
    static constexpr int kHeaderDeadlineMs = 20000;
    // A download that receives nothing for this long fails (tests shorten it).
    static inline int downloadStallMs = 30000;

    explicit ShockwaveFlash(QObject *parent = nullptr);
    ~ShockwaveFlash() override;

    // Creates the engine with its page inside parent; false (and errorText) when it cannot.
    bool attach(QWidget *parent);
    QWidget *widget() const;

    QString Movie() const { return m_movie; }
    void setMovie(const QString &pathOrUrl);
    bool Loop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    std::optional<int> FrameNum() const;
    void Play();
    std::optional<int> TotalFrames() const;
    bool Playing() const;
    void StopPlay();
    bool GotoFrame(int frame);
    int ReadyState() const { return m_readyState; }

    // The movie could not be read, or the page or Ruffle failed.
    bool failed() const;
    QString errorText() const;
    // Ruffle stopped playing without StopPlay (a movie that stops its own timeline).
    bool stoppedByItself() const;

signals:
    void readyStateChange(int newState);

private:
    void stateRefreshed();
    void handOver(const QByteArray &swf);
    void setError(const QString &error);
    void downloaded(QNetworkReply *reply);

    FlashEngine *m_engine = nullptr;
    QString m_movie;
    QString m_error;
    bool m_loop = true;
    int m_readyState = 0;
    bool m_stoppedByUser = false;
    bool m_seenPlaying = false;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_download;
    QTimer m_headerDeadline;
};
