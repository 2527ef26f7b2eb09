/*
 * Puts numbered open and play states, as the control's users know them, on top of one
 * MediaControl. Requests from setURL and from the nested controls, currentMedia and settings
 * objects go down to the shared m_media, and its signals come back through the slots connected in
 * the constructor, which turn them into state numbers and events. The URL is kept here, so a
 * stopped control can open it again.
 */
#include "platform/media/windows_media_player.h"

#include "platform/media/mpv_video_widget.h"

WindowsMediaPlayer::WindowsMediaPlayer(QObject *parent)
    : QObject(parent)
{
    m_media.setVolume(50);
    connect(&m_media, &MediaControl::mediaOpened, this, [this] { setOpenState(wmposMediaOpen); });
    connect(&m_media, &MediaControl::stateChanged, this, &WindowsMediaPlayer::onStateChanged);
    connect(&m_media, &MediaControl::finished, this, &WindowsMediaPlayer::onFinished);
    // Only a seek armed by setCurrentPosition is reported; one made directly on media() raises
    // nothing here. The flag is cleared before the emit, so a slot that seeks again arms it anew
    // instead of having it wiped.
    connect(&m_media, &MediaControl::seeked, this, [this](double to) {
        if (!m_seeking)
            return;
        m_seeking = false;
        emit positionChange(m_seekFrom, to);
    });
}

WindowsMediaPlayer::~WindowsMediaPlayer() = default;

MpvVideoWidget *WindowsMediaPlayer::videoWidget(QWidget *parent)
{
    return m_media.videoWidget(parent);
}

void WindowsMediaPlayer::setURL(const QString &url)
{
    m_url = url;
    // A seek still pending belongs to the previous media and must not be reported against the new
    // one.
    m_seeking = false;
    if (url.isEmpty()) {
        m_media.stop();
        return;
    }
    MediaControl::OpenOptions options;
    options.startPaused = !m_autoStart;
    // Both states go out before open(), so they precede whatever opening reports, even if it
    // reports at once.
    setOpenState(wmposMediaChanging);
    setPlayState(wmppsTransitioning);
    m_media.open(url, options);
}

void WindowsMediaPlayer::setOpenState(int state)
{
    m_openState = state;
    emit openStateChange(state);
}

void WindowsMediaPlayer::setPlayState(int state)
{
    // Stored before the signal, so a slot that reads playState() already gets the new value.
    m_playState = state;
    emit playStateChange(state);
}

void WindowsMediaPlayer::onStateChanged(MediaControl::State state)
{
    switch (state) {
    case MediaControl::State::Playing:
        setPlayState(wmppsPlaying);
        break;
    case MediaControl::State::Paused:
        setPlayState(wmppsPaused);
        break;
    case MediaControl::State::Buffering:
        setPlayState(wmppsBuffering);
        break;
    default:
        break; // the end states come with finished()
    }
}

void WindowsMediaPlayer::onFinished(MediaControl::EndReason reason)
{
    switch (reason) {
    // Two events in a row: playState() passes through 8 and rests at 1.
    case MediaControl::EndReason::Eof:
        setPlayState(wmppsMediaEnded);
        setPlayState(wmppsStopped);
        break;
    case MediaControl::EndReason::Stopped:
        setPlayState(wmppsStopped);
        break;
    case MediaControl::EndReason::Error:
    case MediaControl::EndReason::Refused:
        // The description goes out first; during that slot playState() still holds the state from
        // before the failure.
        emit errorOccurred(m_media.errorText());
        setPlayState(wmppsReady);
        break;
    case MediaControl::EndReason::None:
        break;
    }
}

void WindowsMediaPlayer::Controls::play()
{
    MediaControl &media = m_owner->m_media;
    // A stopped control plays its URL again from the start.
    if (!media.isLoaded() && media.state() != MediaControl::State::Opening) {
        if (!m_owner->m_url.isEmpty()) {
            // autoStart is not consulted on this path, and only the play state changes: no
            // media-changing open state is raised.
            m_owner->setPlayState(wmppsTransitioning);
            media.open(m_owner->m_url);
        }
        return;
    }
    media.play();
}

void WindowsMediaPlayer::Controls::pause() { m_owner->m_media.pause(); }
void WindowsMediaPlayer::Controls::stop() { m_owner->m_media.stop(); }

std::optional<double> WindowsMediaPlayer::Controls::currentPosition() const
{
    return m_owner->m_media.position();
}

void WindowsMediaPlayer::Controls::setCurrentPosition(double seconds)
{
    MediaControl &media = m_owner->m_media;
    // Read before seeking, since afterwards the old position is gone; an unknown position counts
    // as 0. From 5 s, setting 12 leads to positionChange with 5 as the old position.
    const double from = media.position().value_or(0.0);
    if (media.seek(seconds)) {
        m_owner->m_seekFrom = from;
        m_owner->m_seeking = true;
    }
}

QString WindowsMediaPlayer::Media::sourceURL() const { return m_owner->m_url; }

std::optional<double> WindowsMediaPlayer::Media::duration() const
{
    return m_owner->m_media.duration();
}

int WindowsMediaPlayer::Media::imageSourceWidth() const
{
    return m_owner->m_media.pictureSize().width();
}

int WindowsMediaPlayer::Media::imageSourceHeight() const
{
    return m_owner->m_media.pictureSize().height();
}

int WindowsMediaPlayer::Settings::volume() const { return m_owner->m_media.volume(); }
void WindowsMediaPlayer::Settings::setVolume(int volume) { m_owner->m_media.setVolume(volume); }
bool WindowsMediaPlayer::Settings::mute() const { return m_owner->m_media.muted(); }
void WindowsMediaPlayer::Settings::setMute(bool on) { m_owner->m_media.setMuted(on); }
