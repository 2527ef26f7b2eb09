/*
 * Maps a 600-units-per-second movie interface onto a MediaControl, which does the actual playing.
 * Calls go down through the control or its movie object; signals come back up through lambdas
 * connected in the constructor and leave as listener-filtered events, status codes or plain
 * signals. The movie object carries the listener list, so it has to exist before the media starts
 * opening, and events raised without it are dropped. Rate events all pass through one comparison
 * with the last known rate, which closing a movie resets to 0.
 */
#include "platform/media/quicktime_control.h"

#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/numbers.h"

// The last two arguments are ignored. A pair that is already listed is not added again, so Count()
// gives distinct pairs and Clear() forgets them all.
void QuickTimeEventListeners::Add(quint32 eventClass, quint32 eventId, int, QObject *)
{
    if (!listens(eventClass, eventId))
        m_listeners.append({eventClass, eventId});
}

bool QuickTimeEventListeners::listens(quint32 eventClass, quint32 eventId) const
{
    return m_listeners.contains(qMakePair(eventClass, eventId));
}

QuickTimeMovie::QuickTimeMovie(QuickTimeControl *control)
    : QObject(control), m_control(control)
{
}

// A duration that is not known yet counts as 0. For example, 2.5 seconds become 2.5 * 600 = 1500
// units.
int QuickTimeMovie::Duration() const
{
    return static_cast<int>(roundHalfEven(m_control->m_media.duration().value_or(0.0) * kTimeScale));
}

int QuickTimeMovie::Time() const
{
    const MediaControl &media = m_control->m_media;
    // At its end a movie stands exactly on its duration.
    if (media.state() == MediaControl::State::AtEnd)
        return Duration();
    return static_cast<int>(roundHalfEven(media.position().value_or(0.0) * kTimeScale));
}

// The conversion to double comes before the division, so 900 units seek to 1.5 seconds; integer
// division would give 1.
void QuickTimeMovie::setTime(int time)
{
    m_control->m_media.seek(double(time) / kTimeScale);
}

double QuickTimeMovie::Rate() const
{
    return m_control->currentRate();
}

// A given rate is set before playback starts, so the movie does not begin at the old speed.
// Without one the media keeps the rate it already has.
void QuickTimeMovie::Play(std::optional<double> rate)
{
    MediaControl &media = m_control->m_media;
    if (rate)
        media.setRate(*rate);
    media.play();
}

void QuickTimeMovie::Pause()
{
    m_control->m_media.pause();
}

void QuickTimeMovie::Stop()
{
    // A QuickTime movie stops where it is; only the rate goes to 0.
    m_control->m_media.pause();
}

void QuickTimeMovie::StepFwd()
{
    m_control->m_media.frameStep();
}

void QuickTimeMovie::StepRev()
{
    m_control->m_media.frameBackStep();
}

QuickTimeControl::QuickTimeControl(QObject *parent)
    : QObject(parent)
{
    connect(&m_media, &MediaControl::mediaOpened, this, [this] {
        // Listeners hear "loaded" first, then the open's result is emitted, and only then may
        // playback start. A slot on either signal may itself set AutoPlay; m_autoPlayDone keeps
        // the movie from being started a second time here.
        raise(fourCC("appl"), fourCC("stts"), {{QStringLiteral("status"), QStringLiteral("loaded")}});
        emit movieOpenFinished(true, QString());
        if (autoPlayWanted() && !m_autoPlayDone) {
            m_autoPlayDone = true;
            m_media.play();
        }
    });
    connect(&m_media, &MediaControl::finished, this, [this](MediaControl::EndReason reason) {
        if (reason == MediaControl::EndReason::Error || reason == MediaControl::EndReason::Refused) {
            const bool wasOpening = m_movie != nullptr;
            const QString error = m_media.errorText();
            // This must come before closeMovie(), because raise() looks up the listeners in
            // m_movie and stays silent without it.
            raise(fourCC("appl"), fourCC("stts"), {{QStringLiteral("status"), error}});
            closeMovie();
            if (wasOpening)
                emit movieOpenFinished(false, error);
        }
        // After a failure the current and the last rate are both 0 here, so this raises nothing;
        // after an ordinary end it reports a drop to 0 if none was reported yet.
        reportRate();
    });
    connect(&m_media, &MediaControl::stateChanged, this, &QuickTimeControl::reportRate);
    connect(&m_media, &MediaControl::rateChanged, this, &QuickTimeControl::reportRate);
    connect(&m_media, &MediaControl::seeked, this, [this] {
        if (m_movie)
            raise(fourCC("time"), fourCC("ctim"), {{QStringLiteral("time"), QString::number(m_movie->Time())}});
    });
    // Every way out of full screen (Escape or a double-click on the picture, besides the
    // FullScreen property) is told: the window hides itself for full screen and comes back
    // only on this status.
    connect(&m_media, &MediaControl::fullScreenChanged, this, [this](bool on) {
        emit statusUpdate(0, on ? kFullScreenBegin : kFullScreenEnd, QString());
    });
    // The media counts volume in hundredths: 50 goes out as the text "0.5".
    connect(&m_media, &MediaControl::volumeChanged, this, [this](int volume) {
        raise(fourCC("audi"), fourCC("cvol"), {{QStringLiteral("volume"), QString::number(volume / 100.0)}});
    });
}

QuickTimeControl::~QuickTimeControl() = default;

MpvVideoWidget *QuickTimeControl::videoWidget(QWidget *parent)
{
    MpvVideoWidget *video = m_media.videoWidget(parent);
    // The mark on the widget itself shows that its mouse signal is already connected. Without it,
    // a second call returning the same widget would connect again and each press would emit
    // mouseDown twice.
    if (video && !video->property("quorbelQtMouse").toBool()) {
        video->setProperty("quorbelQtMouse", true);
        connect(video, &MpvVideoWidget::mousePressed, this,
                [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
                    const int code = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2
                                   : button == Qt::MiddleButton ? 4 : 0;
                    // The modifiers are bits and add up: Shift with Alt gives 1 | 4 = 5.
                    const int shift = (modifiers & Qt::ShiftModifier ? 1 : 0)
                                      | (modifiers & Qt::ControlModifier ? 2 : 0)
                                      | (modifiers & Qt::AltModifier ? 4 : 0);
                    emit mouseDown(code, shift, pos.x(), pos.y());
                });
    }
    return video;
}

void QuickTimeControl::raise(quint32 eventClass, quint32 eventId, const QVariantMap &object)
{
    if (m_movie && m_movie->m_listeners.listens(eventClass, eventId))
        emit qtEvent(eventClass, eventId, 0, object);
}

// Gives the media's speed only while it plays. A movie paused at speed 2 reports 0, and so does
// one that is buffering or standing at its end.
double QuickTimeControl::currentRate() const
{
    const MediaControl::State s = m_media.state();
    if (!m_movie || s != MediaControl::State::Playing)
        return 0.0;
    return m_media.rate();
}

// Several signals lead here for one change, and the comparison lets only the first of them
// through. Playing at 1.5 raises "1.5", pausing then raises "0".
void QuickTimeControl::reportRate()
{
    const double rate = currentRate();
    if (rate == m_lastRate)
        return;
    // Stored before raising, so a listener that changes the rate from inside the event is compared
    // with the new value. It is stored even when nobody listens.
    m_lastRate = rate;
    raise(fourCC("stat"), fourCC("rate"), {{QStringLiteral("rate"), QString::number(rate)}});
}

bool QuickTimeControl::autoPlayWanted() const
{
    return m_autoPlay == QLatin1String("1") || m_autoPlay.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void QuickTimeControl::closeMovie()
{
    if (m_movie) {
        // Deletion waits for the event loop, since this can run inside a slot reached from the
        // movie's own methods. The pointer is cleared at once, so later events find no listeners.
        m_movie->deleteLater();
        m_movie = nullptr;
    }
    // Reset without an event, so that the next movie's start at rate 1 counts as a change.
    m_lastRate = 0.0;
}

// Each call drops the old movie along with its listeners and allows one new automatic start, even
// when the URL is the same as before.
void QuickTimeControl::setURL(const QString &url)
{
    m_url = url;
    closeMovie();
    m_autoPlayDone = false;
    if (url.isEmpty()) {
        m_media.stop();
        return;
    }
    // Created before open(), so that signals from the opening find a movie and callers can add
    // listeners right after this returns.
    m_movie = new QuickTimeMovie(this);
    MediaControl::OpenOptions options;
    // Opening paused leaves the start to Play() or AutoPlay; staying at the end keeps the movie
    // loaded there, where Time() returns the duration.
    options.startPaused = true;
    options.stayAtEnd = true;
    m_media.open(url, options);
}

// Switching it off does not pause a running movie. Before the movie has opened the value is only
// stored, and the mediaOpened handler acts on it.
void QuickTimeControl::setAutoPlay(const QString &value)
{
    m_autoPlay = value;
    // Set after the movie opened: it starts now.
    if (autoPlayWanted() && !m_autoPlayDone && isMovieOpen()) {
        m_autoPlayDone = true;
        m_media.play();
    }
}

void QuickTimeControl::setFullScreen(bool on)
{
    m_media.setFullScreen(on);
}

void QuickTimeControl::SetScale(float scale)
{
    if (scale == 1.0f)
        m_media.requestNativeSize();
}

// A put needs a value and answers with an empty result; a read answers with the current value.
DispatchResult QuickTimeControl::Invoke(int dispId, DispatchKind kind, const QVariantList &args)
{
    const bool put = kind == DispatchKind::PropertyPut;
    if (put && args.isEmpty())
        return DispatchResult::fail(QStringLiteral("参数的个数错误"));
    const QVariant arg = args.value(0);
    switch (dispId) {
    case kURL:
        if (put)
            setURL(arg.toString());
        return DispatchResult::done(put ? QVariant() : QVariant(URL()));
    case kMovie:
        if (put)
            return DispatchResult::fail(QStringLiteral("属性是只读的"));
        // Handed out as a QObject pointer, which is null while no movie exists; the caller has to
        // cast it back.
        return DispatchResult::done(QVariant::fromValue(static_cast<QObject *>(m_movie)));
    case kSetScale:
        if (args.isEmpty())
            return DispatchResult::fail(QStringLiteral("参数的个数错误"));
        SetScale(arg.toFloat());
        return DispatchResult::done();
    case kFullScreen:
        if (put)
            setFullScreen(arg.toBool());
        return DispatchResult::done(put ? QVariant() : QVariant(FullScreen()));
    case kMovieControllerType:
        if (put)
            setMovieControllerType(arg.toInt());
        return DispatchResult::done(put ? QVariant() : QVariant(MovieControllerType()));
    case kSizing:
        if (put)
            setSizing(arg.toInt());
        return DispatchResult::done(put ? QVariant() : QVariant(Sizing()));
    case kAutoPlay:
        if (put)
            setAutoPlay(arg.toString());
        return DispatchResult::done(put ? QVariant() : QVariant(AutoPlay()));
    default:
        return DispatchResult::unknown(dispId);
    }
}
