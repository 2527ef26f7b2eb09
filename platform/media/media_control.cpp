#include "platform/media/media_control.h"

#include "platform/media/media_source.h"
#include "platform/media/mpv_node.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/lazy/lazy_library.h"

#include <QGuiApplication>
#include <QTimer>

#include <mpv/client.h>

#include <clocale>
#include <cstring>
#include <vector>

namespace {

// Reply ids of the observed properties.
enum Observed : uint64_t {
    kPause = 1,
    kTimePos,
    kDuration,
    kEofReached,
    kSpeed,
    kChapter,
    kChapters,
    kPausedForCache,
    kVolume,
    kMute,
    kDisplayWidth,
    kDisplayHeight,
    kTrackList,
    kAudioParams,
    kCacheState,
};

// The reply to switching the video output over to our render context.
constexpr uint64_t kVideoOutputSwitched = 100;

std::optional<MediaControl::Options> &overriddenDefaults()
{
    static std::optional<MediaControl::Options> options;
    return options;
}

} // namespace

MediaControl::Options MediaControl::defaultOptions()
{
    if (overriddenDefaults())
        return *overriddenDefaults();
    Options options;
    options.audioOutput = qEnvironmentVariable("QUORBEL_MEDIA_AO");
    options.untimed = qEnvironmentVariable("QUORBEL_MEDIA_UNTIMED") == QLatin1String("1");
    const QString video = qEnvironmentVariable("QUORBEL_MEDIA_VO");
    if (video == QLatin1String("null"))
        options.video = Options::Video::Null;
    return options;
}

void MediaControl::setDefaultOptions(const Options &options) { overriddenDefaults() = options; }
void MediaControl::resetDefaultOptions() { overriddenDefaults().reset(); }

MediaControl::MediaControl(QObject *parent)
    : MediaControl(defaultOptions(), parent)
{
}

MediaControl::MediaControl(const Options &options, QObject *parent)
    : QObject(parent)
{
    create(options);
}

void MediaControl::create(const Options &options)
{
    // mpv refuses to start under a locale whose decimal point is not '.'.
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");

    // libmpv is opened with the first player, not by the loader at start-up.
    QString loadError;
    if (!LazyLibraries::load(LazyLibraries::Engine::Video, &loadError)) {
        m_initError = loadError;
        return;
    }
    m_mpv = mpv_create();
    if (!m_mpv) {
        m_initError = QStringLiteral("无法创建播放引擎");
        return;
    }
    Options::Video video = options.video;
    if (video == Options::Video::Auto) {
        const QString platform = QGuiApplication::platformName();
        video = (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
                    ? Options::Video::Null : Options::Video::Render;
    }
    m_renderVideo = video == Options::Video::Render;
    m_networkTimeout = options.networkTimeout;
    m_vo = QStringLiteral("null");

    // Nothing a source holds may start a program, a script or read our configuration.
    const std::vector<std::pair<const char *, QString>> settings = {
        {"config", QStringLiteral("no")},
        {"load-scripts", QStringLiteral("no")},
        {"ytdl", QStringLiteral("no")},
        {"osc", QStringLiteral("no")},
        {"load-stats-overlay", QStringLiteral("no")},
        {"load-osd-console", QStringLiteral("no")},
        {"load-auto-profiles", QStringLiteral("no")},
        {"load-unsafe-playlists", QStringLiteral("no")},
        {"input-default-bindings", QStringLiteral("no")},
        {"input-vo-keyboard", QStringLiteral("no")},
        {"input-terminal", QStringLiteral("no")},
        {"terminal", QStringLiteral("no")},
        {"audio-display", QStringLiteral("no")},
        {"tls-verify", QStringLiteral("yes")},
        {"idle", QStringLiteral("yes")},
        {"keep-open", QStringLiteral("no")},
        {"force-window", QStringLiteral("no")},
        {"hwdec", QStringLiteral("no")},
        {"vo", m_vo},
        {"ao", options.audioOutput},
        {"untimed", options.untimed ? QStringLiteral("yes") : QStringLiteral("no")},
        {"ao-null-untimed", options.untimed ? QStringLiteral("yes") : QStringLiteral("no")},
        {"network-timeout", QString::number(options.networkTimeout)},
    };
    for (const auto &[name, value] : settings) {
        if (value.isEmpty())
            continue;
        if (mpv_set_option_string(m_mpv, name, value.toUtf8().constData()) < 0) {
            m_initError = QStringLiteral("播放引擎不接受选项 %1=%2").arg(QLatin1String(name), value);
            mpv_terminate_destroy(m_mpv);
            m_mpv = nullptr;
            return;
        }
    }
    const int rc = mpv_initialize(m_mpv);
    if (rc < 0) {
        m_initError = QStringLiteral("播放引擎无法启动（%1）").arg(QString::fromUtf8(mpv_error_string(rc)));
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    const struct {
        Observed id;
        const char *name;
        mpv_format format;
    } observed[] = {
        {kPause, "pause", MPV_FORMAT_FLAG},
        {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
        {kDuration, "duration", MPV_FORMAT_DOUBLE},
        {kEofReached, "eof-reached", MPV_FORMAT_FLAG},
        {kSpeed, "speed", MPV_FORMAT_DOUBLE},
        {kChapter, "chapter", MPV_FORMAT_INT64},
        {kChapters, "chapters", MPV_FORMAT_INT64},
        {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
        {kVolume, "volume", MPV_FORMAT_DOUBLE},
        {kMute, "mute", MPV_FORMAT_FLAG},
        {kDisplayWidth, "dwidth", MPV_FORMAT_INT64},
        {kDisplayHeight, "dheight", MPV_FORMAT_INT64},
        {kTrackList, "track-list", MPV_FORMAT_NODE},
        {kAudioParams, "audio-params", MPV_FORMAT_NODE},
        {kCacheState, "demuxer-cache-state", MPV_FORMAT_NODE},
    };
    for (const auto &o : observed)
        mpv_observe_property(m_mpv, o.id, o.name, o.format);
    // Runs on an mpv thread: only post a call to the UI thread, once per batch.
    mpv_set_wakeup_callback(m_mpv, [](void *self) { static_cast<MediaControl *>(self)->wakeup(); }, this);
}

MediaControl::~MediaControl()
{
    if (!m_mpv)
        return;
    // The render context must go first, with its GL context current.
    if (m_videoWidget)
        m_videoWidget->releaseRenderContext();
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
    m_mpv = nullptr;
}

MpvVideoWidget *MediaControl::videoWidget(QWidget *parent)
{
    if (!m_videoWidget && m_mpv)
        m_videoWidget = new MpvVideoWidget(this, parent);
    return m_videoWidget;
}

void MediaControl::wakeup()
{
    if (m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &MediaControl::drainEvents, Qt::QueuedConnection);
}

void MediaControl::drainEvents()
{
    m_drainQueued = false;
    // A handler may delete us (a window unloading on an event): stop when that happens.
    QPointer<MediaControl> alive(this);
    // A bounded batch: an engine that keeps producing events must not starve the UI.
    for (int i = 0; i < 256; ++i) {
        if (!alive || !m_mpv)
            return;
        mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
    }
    if (alive)
        wakeup();
}

void MediaControl::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.reply_userdata == kVideoOutputSwitched && event.error >= 0)
            redrawStillPicture();
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        if (m_takeNextEntry && start) {
            m_entryId = start->playlist_entry_id;
            m_takeNextEntry = false;
        }
        // What the file before it showed or sounded is no play of this one.
        if (start && start->playlist_entry_id == m_entryId)
            m_played = false;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_state != State::Opening)
            break;
        m_loaded = true;
        m_eof = false;
        readLoadedFacts();
        emit mediaOpened();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (!m_loaded)
            break;
        if (!m_started) {
            m_started = true;
            setState(m_paused ? State::Paused : State::Playing);
            emit playbackStarted();
        } else {
            if (m_state == State::AtEnd && !m_holdingEnd) {
                // The change of eof-reached may still be queued behind this event: ask mpv,
                // so a seek or play from the end is not taken for standing at the end.
                int eof = 0;
                if (mpv_get_property(m_mpv, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0)
                    m_eof = eof != 0;
                if (!m_eof)
                    setState(m_paused ? State::Paused : State::Playing);
            }
            // Likewise the new time: whoever hears of the seek reads where it landed.
            double position = 0;
            if (mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0)
                m_position = qMax(0.0, position);
            emit seeked(m_position);
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (!end || end->playlist_entry_id != m_entryId || m_entryId < 0)
            break;
        switch (end->reason) {
        case MPV_END_FILE_REASON_REDIRECT:
            // A play list: mpv goes on with its first entry, which is still our open.
            m_takeNextEntry = true;
            break;
        case MPV_END_FILE_REASON_ERROR:
            // Without a sound device a video still plays, silently; mpv reports the missing
            // output only at its end, which is then an ordinary end.
            if (end->error == MPV_ERROR_AO_INIT_FAILED && m_started && !m_trackSize.isEmpty())
                endWith(EndReason::Eof, QString());
            else
                endWith(EndReason::Error, QString::fromUtf8(mpv_error_string(end->error)));
            break;
        case MPV_END_FILE_REASON_EOF:
            // A stream that stopped sending ends here too, once the time-out has run out.
            if (m_stall.stalled())
                endWith(EndReason::Error, m_stall.reason());
            else
                endWith(EndReason::Eof, QString());
            break;
        default:
            endWith(EndReason::Stopped, QString());
            break;
        }
        break;
    }
    default:
        break;
    }
}

void MediaControl::handlePropertyChange(const mpv_event &event)
{
    const auto *prop = static_cast<const mpv_event_property *>(event.data);
    const bool has = prop && prop->format != MPV_FORMAT_NONE && prop->data;
    auto flag = [&] { return has && *static_cast<int *>(prop->data) != 0; };
    auto number = [&](double fallback) { return has ? *static_cast<double *>(prop->data) : fallback; };
    auto integer = [&](qint64 fallback) { return has ? *static_cast<qint64 *>(prop->data) : fallback; };

    switch (event.reply_userdata) {
    case kPause:
        m_paused = flag();
        if (m_started && m_loaded && m_state != State::AtEnd && m_state != State::Buffering)
            setState(m_paused ? State::Paused : State::Playing);
        break;
    case kPausedForCache:
        if (m_started && m_loaded)
            setState(flag() ? State::Buffering : (m_paused ? State::Paused : State::Playing));
        break;
    case kTimePos:
        if (has && m_loaded) {
            // mpv can report a little below zero at the start of a file.
            m_position = qMax(0.0, number(0.0));
            emit positionChanged(m_position);
        }
        break;
    case kDuration: {
        const double d = number(-1.0);
        if (d != m_duration) {
            m_duration = d;
            if (d >= 0)
                emit durationChanged(d);
        }
        break;
    }
    case kEofReached:
        m_eof = flag();
        if (m_eof && m_stayAtEnd && m_loaded) {
            // Kept at its end, mpv does not judge the play as it does at the end of a file.
            if (!m_played || m_stall.stalled()) {
                failAtEnd(m_played ? m_stall.reason()
                                   : QString::fromUtf8(mpv_error_string(MPV_ERROR_NOTHING_TO_PLAY)));
                break;
            }
            m_endReason = EndReason::Eof;
            setState(State::AtEnd);
        } else if (!m_eof && m_state == State::AtEnd && m_started && m_loaded && !m_holdingEnd) {
            setState(m_paused ? State::Paused : State::Playing);
        }
        break;
    case kSpeed:
        m_rate = number(1.0);
        emit rateChanged(m_rate);
        break;
    case kChapter: {
        const int c = static_cast<int>(integer(-1));
        if (c != m_chapter) {
            m_chapter = c;
            emit chapterChanged(c);
        }
        break;
    }
    case kChapters:
        m_chapterCount = static_cast<int>(integer(0));
        break;
    case kVolume: {
        const int v = static_cast<int>(number(m_volume) + 0.5);
        if (v != m_volume) {
            m_volume = v;
            emit volumeChanged(v);
        }
        break;
    }
    case kMute:
        if (flag() != m_muted) {
            m_muted = flag();
            emit mutedChanged(m_muted);
        }
        break;
    // No blocking reads here: the core may be busy, and the UI must not wait on it.
    case kDisplayWidth:
        m_displaySize.setWidth(static_cast<int>(integer(0)));
        m_played = m_played || m_displaySize.width() > 0;
        updatePictureSize();
        break;
    case kDisplayHeight:
        m_displaySize.setHeight(static_cast<int>(integer(0)));
        updatePictureSize();
        break;
    case kTrackList:
        if (has && prop->format == MPV_FORMAT_NODE) {
            readTrackSize(*static_cast<mpv_node *>(prop->data));
            updatePictureSize();
        }
        break;
    // Decoded sound or a decoded picture: something of the media reached the user.
    case kAudioParams:
        m_played = m_played || has;
        break;
    case kCacheState:
        if (has && prop->format == MPV_FORMAT_NODE)
            m_stall.cacheState(*static_cast<mpv_node *>(prop->data));
        break;
    default:
        break;
    }
}

void MediaControl::readLoadedFacts()
{
    // Observed values arrive after the load event; a window asks for them at once.
    double d = -1.0;
    if (mpv_get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &d) >= 0 && d >= 0 && d != m_duration) {
        m_duration = d;
        emit durationChanged(d);
    }
    int64_t n = 0;
    if (mpv_get_property(m_mpv, "chapters", MPV_FORMAT_INT64, &n) >= 0)
        m_chapterCount = static_cast<int>(n);
    mpv_node tracks;
    if (mpv_get_property(m_mpv, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        readTrackSize(tracks);
        mpv_free_node_contents(&tracks);
    }
    updatePictureSize();
}

void MediaControl::readTrackSize(const mpv_node &tracks)
{
    // The container's size of the first real video track (cover pictures of audio files
    // do not count); a video track without a size still counts as a picture.
    QSize size;
    if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < tracks.u.list->num && size.isEmpty(); ++i) {
            const mpv_node &track = tracks.u.list->values[i];
            const mpv_node *type = MpvNode::field(track, "type");
            if (!type || MpvNode::text(*type) != QLatin1String("video") || MpvNode::flag(MpvNode::field(track, "albumart")))
                continue;
            size = QSize(static_cast<int>(MpvNode::integer(MpvNode::field(track, "demux-w"))),
                         static_cast<int>(MpvNode::integer(MpvNode::field(track, "demux-h"))));
            if (size.isEmpty())
                size = QSize(16, 16);
        }
    }
    m_trackSize = size;
}

void MediaControl::updatePictureSize()
{
    // The decoder's display size once frames come, else the container's.
    QSize size = m_trackSize;
    if (!size.isEmpty() && !m_displaySize.isEmpty())
        size = m_displaySize;
    if (!m_loaded)
        size = QSize();
    if (size != m_pictureSize) {
        m_pictureSize = size;
        emit pictureSizeChanged(size);
    }
}

void MediaControl::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void MediaControl::endWith(EndReason reason, const QString &error)
{
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    updatePictureSize();
    m_started = false;
    m_entryId = -1;
    m_takeNextEntry = false;
    m_endReason = reason;
    m_errorText = error;
    if (!wasLoaded && reason == EndReason::Eof) {
        // Ended before anything could be played: mpv found no stream in it.
        m_endReason = reason = EndReason::Error;
        m_errorText = QStringLiteral("无法播放");
    }
    if (reason == EndReason::Error || reason == EndReason::Refused) {
        setState(State::Failed);
        emit errorOccurred(m_errorText);
    } else {
        setState(State::Stopped);
    }
    emit finished(reason);
}

void MediaControl::failAtEnd(const QString &error)
{
    // The media is let go first: the failure's listeners may delete us.
    command({"stop"});
    endWith(EndReason::Error, error);
}

bool MediaControl::command(std::initializer_list<const char *> args)
{
    if (!m_mpv)
        return false;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    return mpv_command(m_mpv, argv.data()) >= 0;
}

bool MediaControl::setPropertyString(const char *name, const QString &value)
{
    return m_mpv && mpv_set_property_string(m_mpv, name, value.toUtf8().constData()) >= 0;
}

bool MediaControl::open(const QString &source, const OpenOptions &options)
{
    m_source = source;
    const MediaSource::Check check = MediaSource::check(source);
    if (!m_mpv || !check.allowed) {
        const QString reason = m_mpv ? check.error : m_initError;
        // Reported from the event loop, like every other outcome of an open.
        QTimer::singleShot(0, this, [this, source, reason] {
            m_errorText = reason;
            if (m_mpv)
                emit sourceRefused(source, reason);
            endWith(EndReason::Refused, reason);
        });
        // Whatever played before stops: the refused source replaces it.
        m_entryId = -1;
        m_loaded = false;
        m_started = false;
        command({"stop"});
        return false;
    }
    m_loaded = false;
    m_started = false;
    m_eof = false;
    m_stayAtEnd = options.stayAtEnd;
    m_holdingEnd = false;
    m_endReason = EndReason::None;
    m_errorText.clear();
    m_position = 0.0;
    m_trackSize = QSize();
    m_displaySize = QSize();
    m_played = false;
    m_stall.start(!check.disk && check.scheme != QLatin1String("dvd"), m_networkTimeout);
    updatePictureSize();
    setPropertyString("keep-open", options.stayAtEnd ? QStringLiteral("yes") : QStringLiteral("no"));
    setPropertyString("pause", options.startPaused ? QStringLiteral("yes") : QStringLiteral("no"));
    setPropertyString("dvd-device", options.dvdDevice);
    setPropertyString("speed", QStringLiteral("1"));
    const QByteArray target = check.target.toUtf8();
    const char *argv[] = {"loadfile", target.constData(), "replace", nullptr};
    mpv_node result;
    const int rc = mpv_command_ret(m_mpv, argv, &result);
    m_entryId = -1;
    if (rc >= 0) {
        m_entryId = MpvNode::integer(MpvNode::field(result, "playlist_entry_id"), -1);
        mpv_free_node_contents(&result);
    }
    setState(State::Opening);
    emit opening(source);
    if (rc < 0 || m_entryId < 0) {
        const QString reason = QString::fromUtf8(mpv_error_string(rc < 0 ? rc : MPV_ERROR_GENERIC));
        QTimer::singleShot(0, this, [this, reason] { endWith(EndReason::Error, reason); });
        return false;
    }
    return true;
}

bool MediaControl::isLoaded() const
{
    return m_loaded;
}

void MediaControl::play()
{
    m_holdingEnd = false;
    if (!m_mpv)
        return;
    if (m_state == State::AtEnd || (m_loaded && m_eof))
        command({"seek", "0", "absolute"});
    setPropertyString("pause", QStringLiteral("no"));
}

void MediaControl::pause()
{
    setPropertyString("pause", QStringLiteral("yes"));
}

void MediaControl::stop()
{
    m_holdingEnd = false;
    command({"stop"});
}

bool MediaControl::seek(double seconds)
{
    m_holdingEnd = false;
    if (!m_loaded)
        return false;
    const QByteArray where = QByteArray::number(qMax(0.0, seconds), 'f', 3);
    return command({"seek", where.constData(), "absolute"});
}

bool MediaControl::setRate(double rate)
{
    if (!(rate >= 0.01 && rate <= 100.0))
        return false;
    return setPropertyString("speed", QString::number(rate, 'f', 4));
}

bool MediaControl::frameStep()
{
    m_holdingEnd = false;
    return m_loaded && command({"frame-step"});
}

bool MediaControl::frameBackStep()
{
    m_holdingEnd = false;
    return m_loaded && command({"frame-back-step"});
}

bool MediaControl::setChapter(int index)
{
    m_holdingEnd = false;
    if (!m_loaded || index < 0 || index >= m_chapterCount)
        return false;
    return setPropertyString("chapter", QString::number(index));
}

bool MediaControl::nextChapter()
{
    return m_loaded && m_chapter + 1 < m_chapterCount && setChapter(m_chapter + 1);
}

bool MediaControl::previousChapter()
{
    return m_loaded && m_chapter > 0 && setChapter(m_chapter - 1);
}

bool MediaControl::replayChapter()
{
    return m_loaded && setChapter(qMax(0, m_chapter));
}

void MediaControl::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit fullScreenChanged(on);
}

void MediaControl::requestNativeSize()
{
    setFullScreen(false);
    emit nativeSizeRequested(m_pictureSize);
}

void MediaControl::setVolume(int volume)
{
    volume = qBound(0, volume, 100);
    if (setPropertyString("volume", QString::number(volume)) && volume != m_volume) {
        m_volume = volume;
        emit volumeChanged(volume);
    }
}

void MediaControl::setMuted(bool muted)
{
    if (setPropertyString("mute", muted ? QStringLiteral("yes") : QStringLiteral("no")) && muted != m_muted) {
        m_muted = muted;
        emit mutedChanged(muted);
    }
}

std::optional<double> MediaControl::duration() const
{
    if (m_duration < 0 || !m_loaded)
        return std::nullopt;
    return m_duration;
}

std::optional<double> MediaControl::position() const
{
    if (!m_loaded)
        return std::nullopt;
    return m_position;
}

QVariant MediaControl::mpvProperty(const char *name) const
{
    if (!m_mpv)
        return {};
    char *value = mpv_get_property_string(m_mpv, name);
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

void MediaControl::videoOutputReady()
{
    m_videoReady = true;
    if (!m_mpv || m_vo == QLatin1String("libmpv"))
        return;
    m_vo = QStringLiteral("libmpv");
    // At the end mpv takes the new output for a moment off the end (eof-reached goes false
    // and true again): that is no play, the media stays at its end.
    if (m_state == State::AtEnd)
        m_holdingEnd = true;
    // Asynchronous: the core may need the render thread (ours) while it switches.
    const char *vo = "libmpv";
    mpv_set_property_async(m_mpv, kVideoOutputSwitched, "vo", MPV_FORMAT_STRING, &vo);
}

void MediaControl::redrawStillPicture()
{
    // A new video output (full screen and back makes one) starts without a picture; while
    // the media moves the next frame fills it, but paused or at its end nothing would come:
    // a seek to where it stands decodes that frame again.
    if (!m_mpv || !m_loaded || !m_started || !m_videoReady || (!m_paused && m_state != State::AtEnd))
        return;
    double position = 0;
    if (m_state == State::AtEnd) {
        // mpv stands past the last frame there and finds nothing to decode: go to the last
        // frame's time, paused, and still count as standing at the end (Play starts over).
        double fps = 0;
        if (mpv_get_property(m_mpv, "container-fps", MPV_FORMAT_DOUBLE, &fps) < 0 || !(fps > 0))
            fps = 25;
        position = m_duration - 1.5 / fps;
        m_holdingEnd = true;
        setPropertyString("pause", QStringLiteral("yes"));
    } else if (mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) < 0) {
        return;
    }
    const QByteArray where = QByteArray::number(qMax(0.0, position), 'f', 6);
    command({"seek", where.constData(), "absolute+exact"});
}

void MediaControl::videoOutputGone()
{
    m_videoReady = false;
    if (!m_mpv || m_vo == QLatin1String("null"))
        return;
    // Waits until mpv left our render context: freed under a running video output it
    // would switch video off for the rest of the file. Without advanced render control
    // the core does not need this thread for that.
    m_vo = QStringLiteral("null");
    mpv_set_property_string(m_mpv, "vo", "null");
}
