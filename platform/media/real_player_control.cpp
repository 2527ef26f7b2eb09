/*
 * Drives a MediaControl through a player interface that counts in milliseconds and keeps its own
 * state number. Commands go down to the media, and its signals come back through setState,
 * reportPosition and onFinished, which drop repeated values and emit a typed signal followed by a
 * generic event with the same arguments. The state is therefore the last one reported, not a
 * direct reading of the media: contacting, buffering and seeking are set here at the moments that
 * call for them. Invoke reaches the same methods by number.
 */
#include "platform/media/real_player_control.h"

#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/paths.h"

#include <QFileInfo>

namespace {

// 12.25 seconds become 12250. The int result holds up to 2147483647 ms, a little under 25 days.
int toMs(double seconds)
{
    return static_cast<int>(roundHalfEven(seconds * 1000.0));
}

} // namespace

RealPlayerControl::RealPlayerControl(QObject *parent)
    : QObject(parent)
{
    connect(&m_media, &MediaControl::opening, this, [this] { setState(Contacting); });
    connect(&m_media, &MediaControl::mediaOpened, this, [this] { setState(Buffering); });
    connect(&m_media, &MediaControl::stateChanged, this, &RealPlayerControl::onStateChanged);
    connect(&m_media, &MediaControl::finished, this, &RealPlayerControl::onFinished);
    connect(&m_media, &MediaControl::positionChanged, this, &RealPlayerControl::reportPosition);
    // SetPosition has put the state to Seeking, while the media may be playing or paused just as
    // before and so signal no change. Reading its state again here is what ends Seeking.
    connect(&m_media, &MediaControl::seeked, this, [this] {
        reportPosition();
        onStateChanged(m_media.state());
    });
}

MpvVideoWidget *RealPlayerControl::videoWidget(QWidget *parent)
{
    return m_media.videoWidget(parent);
}

void RealPlayerControl::setState(int state)
{
    if (state == m_state)
        return;
    // Stored before the signals go out, so a slot that asks for the state, or causes another
    // change, already works with the new one.
    m_state = state;
    emit stateChange(state);
    emit eventRaised(kOnStateChange, {state});
}

void RealPlayerControl::reportPosition()
{
    const int position = GetPosition();
    // The event carries whole milliseconds; the same value again says nothing new.
    if (position == m_lastPositionMs)
        return;
    m_lastPositionMs = position;
    const int length = GetLength();
    emit positionChange(position, length);
    emit eventRaised(kOnPositionChange, {position, length});
}

void RealPlayerControl::onStateChanged(MediaControl::State state)
{
    switch (state) {
    case MediaControl::State::Playing:
        setState(Playing);
        break;
    case MediaControl::State::Paused:
        setState(Paused);
        break;
    case MediaControl::State::Buffering:
        setState(Buffering);
        break;
    // Other media states, such as Opening and AtEnd, leave the reported state alone; Contacting
    // comes from the opening signal and Stopped from onFinished.
    default:
        break;
    }
}

void RealPlayerControl::onFinished(MediaControl::EndReason reason)
{
    // No ordinary position equals -1, so the next clip's first position is reported even if it is
    // 0.
    m_lastPositionMs = -1;
    if (reason == MediaControl::EndReason::Error || reason == MediaControl::EndReason::Refused) {
        QString text = m_media.errorText();
        // For this scheme the media's own error text is replaced by one that names the protocol
        // and the address.
        if (urlScheme(m_source) == QLatin1String("pnm"))
            text = QStringLiteral("pnm 协议的网址在本系统上没有可用的播放器: ") + m_source;
        const int severity = 2;       // an error that ends the clip
        const int rmaCode = -1;
        emit errorMessage(severity, rmaCode, 0, text, QString(), text);
        emit eventRaised(kOnErrorMessage, {severity, rmaCode, 0, text, QString(), text});
    }
    // Set last, so listeners receive the error before they hear that the clip stopped.
    setState(Stopped);
}

// Empty while nothing is loaded; a clip without a media title shows the file name taken from its
// source.
QString RealPlayerControl::GetTitle() const
{
    if (!m_media.isLoaded())
        return QString();
    const QString title = m_media.mpvProperty("media-title").toString();
    return title.isEmpty() ? QFileInfo(m_source).fileName() : title;
}

// Resumes a loaded clip and opens the source otherwise. A call during opening is ignored, because
// opening again would start the same work over.
void RealPlayerControl::DoPlay()
{
    if (m_media.isLoaded()) {
        m_media.play();
        return;
    }
    if (m_media.state() == MediaControl::State::Opening)
        return;
    m_lastPositionMs = -1;
    m_media.open(m_source);
}

void RealPlayerControl::DoPause()
{
    m_media.pause();
}

// Decides by the reported state, so while buffering or seeking it asks to play, not to pause.
void RealPlayerControl::DoPlayPause()
{
    if (m_state == Playing)
        DoPause();
    else
        DoPlay();
}

void RealPlayerControl::DoStop()
{
    m_media.stop();
}

// The division by 1000.0 keeps fractions: 1500 seeks to 1.5 seconds. A refused seek returns false
// and leaves the state unchanged, since no seeked signal could be counted on to end Seeking.
bool RealPlayerControl::SetPosition(int milliseconds)
{
    if (!m_media.seek(milliseconds / 1000.0))
        return false;
    setState(Seeking);
    return true;
}

// An unknown position counts as 0, as an unknown length does below.
int RealPlayerControl::GetPosition() const
{
    return toMs(m_media.position().value_or(0.0));
}

int RealPlayerControl::GetLength() const
{
    return toMs(m_media.duration().value_or(0.0));
}

DispatchResult RealPlayerControl::Invoke(int dispId, DispatchKind kind, const QVariantList &args)
{
    const bool put = kind == DispatchKind::PropertyPut;
    // value(0) yields an invalid variant when there are no arguments, so reading it before the
    // check is harmless.
    const QVariant arg = args.value(0);
    if (put && args.isEmpty())
        return DispatchResult::fail(QStringLiteral("参数的个数错误"));
    switch (dispId) {
    case kSource:
        if (put)
            SetSource(arg.toString());
        return DispatchResult::done(put ? QVariant() : QVariant(Source()));
    case kControls:
        if (put)
            SetControls(arg.toString());
        return DispatchResult::done(put ? QVariant() : QVariant(Controls()));
    case kConsoleEvents:
        if (put)
            SetConsoleEvents(arg.toBool());
        return DispatchResult::done(put ? QVariant() : QVariant(ConsoleEvents()));
    case kNoLabels:
        if (put)
            SetNoLabels(arg.toBool());
        return DispatchResult::done(put ? QVariant() : QVariant(NoLabels()));
    case kTitle:
        return DispatchResult::done(GetTitle());
    case kPlayPause:
        DoPlayPause();
        return DispatchResult::done();
    case kStop:
        DoStop();
        return DispatchResult::done();
    case kPlay:
        DoPlay();
        return DispatchResult::done();
    case kPause:
        DoPause();
        return DispatchResult::done();
    case kPlayState:
        return DispatchResult::done(GetPlayState());
    case kClipWidth:
        return DispatchResult::done(GetClipWidth());
    case kClipHeight:
        return DispatchResult::done(GetClipHeight());
    case kSetPosition:
        // The check above covers property puts only. Without this one, a method call lacking its
        // argument would convert to 0 and jump to the start.
        if (args.isEmpty())
            return DispatchResult::fail(QStringLiteral("参数的个数错误"));
        return SetPosition(arg.toInt()) ? DispatchResult::done()
                                        : DispatchResult::fail(QStringLiteral("没有打开的剪辑"));
    case kPosition:
        return DispatchResult::done(GetPosition());
    case kLength:
        return DispatchResult::done(GetLength());
    case kOriginalSize:
        SetOriginalSize();
        return DispatchResult::done();
    case kGetFullScreen:
        return DispatchResult::done(GetFullScreen());
    case kSetFullScreen:
        SetFullScreen();
        return DispatchResult::done();
    default:
        return DispatchResult::unknown(dispId);
    }
}
