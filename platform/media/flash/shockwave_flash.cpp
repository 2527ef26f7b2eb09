/*
 * Reads a movie's bytes from a local file or an http/https download, gives them to a Flash engine
 * and answers questions about playback from the state that engine keeps. setMovie() leads to
 * handOver(), directly for a file and through downloaded() for a download. The engine's listener
 * then calls stateRefreshed(), which moves the ready state from 0 to 4 once the header is known.
 * attach() has to succeed before the bytes arrive, or handOver() records an error. Failures emit
 * no signal of their own: callers ask failed() and errorText().
 */
#include "platform/media/flash/shockwave_flash.h"

#include "platform/media/flash/flash_engine.h"
#include "platform/media/flash/flash_module.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>

ShockwaveFlash::ShockwaveFlash(QObject *parent) : QObject(parent)
{
    m_headerDeadline.setSingleShot(true);
    m_headerDeadline.setInterval(kHeaderDeadlineMs);
    // Armed in handOver(), so the time a download takes does not count against the header
    // deadline.
    connect(&m_headerDeadline, &QTimer::timeout, this, [this] {
        if (m_readyState != 4)
            setError(QStringLiteral("影片无法载入"));
    });
}

ShockwaveFlash::~ShockwaveFlash()
{
    if (m_download) {
        // abort() emits finished, which would call downloaded() on an object being destroyed;
        // disconnecting first prevents that.
        m_download->disconnect(this);
        m_download->abort();
    }
    delete m_engine;
}

bool ShockwaveFlash::attach(QWidget *parent)
{
    // A second call keeps the existing engine and its page in the first parent, whatever parent is
    // passed.
    if (m_engine)
        return true;
    QString error;
    m_engine = FlashModule::createEngine(parent, &error);
    if (!m_engine) {
        // The loader's own words (English) follow in brackets.
        setError(error.isEmpty() ? QStringLiteral("无法载入Flash播放模块")
                                 : QStringLiteral("无法载入Flash播放模块（") + error + QStringLiteral("）"));
        return false;
    }
    m_engine->setStateListener([this] { stateRefreshed(); });
    return true;
}

QWidget *ShockwaveFlash::widget() const
{
    return m_engine ? m_engine->widget() : nullptr;
}

void ShockwaveFlash::setMovie(const QString &pathOrUrl)
{
    m_movie = pathOrUrl;
    m_readyState = 0;
    emit readyStateChange(0);
    const QUrl url(pathOrUrl);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // A server that stops sending would leave the window waiting for the movie forever.
        request.setTransferTimeout(downloadStallMs);
        m_download = m_network->get(request);
        // Stops an oversized download early. abort() still emits finished, so downloaded() runs
        // and records the cancelled transfer as the error.
        connect(m_download, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > kMaxMovieBytes && m_download) {
                m_download->abort();
            }
        });
        connect(m_download, &QNetworkReply::finished, this, [this, reply = m_download.data()] { downloaded(reply); });
        return;
    }
    // Other schemes are refused only when "://" follows: "C:/a.swf" parses as scheme "c" but is
    // still read as a path.
    QString path = pathOrUrl;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (pathOrUrl.contains(QLatin1String("://"))) {
        setError(QStringLiteral("不支持的网址：") + pathOrUrl);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(f.errorString());
        return;
    }
    if (f.size() > kMaxMovieBytes) {
        setError(QStringLiteral("文件太大"));
        return;
    }
    handOver(f.readAll());
}

// Runs inside the reply's own signal, hence deleteLater() instead of delete. A reply that a newer
// setMovie() has replaced is dropped without touching the state.
void ShockwaveFlash::downloaded(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_download)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        setError(reply->errorString());
        return;
    }
    // One byte more than allowed is enough to tell: 67108864 bytes pass, 67108865 are too many.
    const QByteArray bytes = reply->read(kMaxMovieBytes + 1);
    if (bytes.size() > kMaxMovieBytes) {
        setError(QStringLiteral("文件太大"));
        return;
    }
    handOver(bytes);
}

void ShockwaveFlash::handOver(const QByteArray &swf)
{
    if (!m_engine) {
        setError(m_error.isEmpty() ? QStringLiteral("Flash播放模块未载入") : m_error);
        return;
    }
    // Both flags describe the previous movie and would make stoppedByItself() judge the new one by
    // it.
    m_stoppedByUser = false;
    m_seenPlaying = false;
    m_headerDeadline.start();
    m_engine->load(swf);
}

void ShockwaveFlash::setError(const QString &error)
{
    // The first error wins, so a failed attach() is not hidden by the failures that follow from
    // it.
    if (m_error.isEmpty())
        m_error = error;
}

void ShockwaveFlash::stateRefreshed()
{
    const FlashEngineState &s = m_engine->state();
    if (s.metadata && s.playing)
        m_seenPlaying = true;
    if (s.metadata && m_readyState != 4) {
        m_headerDeadline.stop();
        // Set before the signal, so a handler that asks ReadyState() already gets 4; the check
        // above lets it fire once per setMovie().
        m_readyState = 4;
        emit readyStateChange(4);
    }
}

std::optional<int> ShockwaveFlash::TotalFrames() const
{
    if (failed() || !m_engine || !m_engine->state().metadata)
        return std::nullopt;
    return m_engine->state().numFrames;
}

std::optional<int> ShockwaveFlash::FrameNum() const
{
    const std::optional<int> total = TotalFrames();
    if (!total)
        return std::nullopt;
    // An estimate: frames the movie would have shown in the time it has played.
    const FlashEngineState &s = m_engine->state();
    const double frames = std::floor(s.playedSeconds * s.frameRate);
    // Frames count from 0: 2.5 s at 12 frames a second give 30, which a movie of 25 frames limits
    // to 24. With a total of 0 the result is 0.
    return int(std::clamp(frames, 0.0, double(std::max(0, *total - 1))));
}

bool ShockwaveFlash::Playing() const
{
    return m_engine && !failed() && m_engine->state().playing;
}

void ShockwaveFlash::Play()
{
    m_stoppedByUser = false;
    // The page's state says "not playing" until its next poll after the resume: only a stop
    // seen after that counts as the movie stopping by itself.
    m_seenPlaying = false;
    if (m_engine)
        m_engine->resume();
}

void ShockwaveFlash::StopPlay()
{
    // Set before the engine suspends, so the stop seen by a later poll is not taken for the
    // movie's own.
    m_stoppedByUser = true;
    if (m_engine)
        m_engine->suspend();
}

bool ShockwaveFlash::GotoFrame(int frame)
{
    // Ruffle offers no way to move the root timeline from outside.
    Q_UNUSED(frame);
    return false;
}

bool ShockwaveFlash::failed() const
{
    return !m_error.isEmpty() || (m_engine && !m_engine->state().error.isEmpty());
}

QString ShockwaveFlash::errorText() const
{
    if (!m_error.isEmpty())
        return m_error;
    return m_engine ? m_engine->state().error : QString();
}

// True only if a refresh saw the movie playing since the last Play() or handOver() and the state
// now says it is not, with no StopPlay() in between.
bool ShockwaveFlash::stoppedByItself() const
{
    return m_engine && m_seenPlaying && !m_stoppedByUser && !m_engine->state().playing;
}
