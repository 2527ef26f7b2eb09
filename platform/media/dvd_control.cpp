#include "platform/media/dvd_control.h"

#include "platform/media/mpv_video_widget.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A child of dir whose name matches without regard to case (discs use upper case, copies
// on disk often lower case).
QString childNamed(const QString &dir, const QString &name)
{
    const QDir d(dir);
    for (const QString &entry : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(entry);
    }
    return QString();
}

bool isVideoTsFolder(const QString &dir)
{
    return !childNamed(dir, QStringLiteral("VIDEO_TS.IFO")).isEmpty();
}

} // namespace

DvdControl::DvdControl(QObject *parent)
    : QObject(parent)
{
    connect(&m_media, &MediaControl::finished, this, [this](MediaControl::EndReason reason) {
        // Only these two reasons are errors; after the others the last error stays as it was.
        if (reason == MediaControl::EndReason::Error || reason == MediaControl::EndReason::Refused) {
            m_lastError = m_media.errorText();
            emit errorOccurred(m_lastError);
        }
    });
}

MpvVideoWidget *DvdControl::videoWidget(QWidget *parent)
{
    return m_media.videoWidget(parent);
}

QString DvdControl::resolveDevice(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    const QFileInfo info(path);
    if (info.isDir()) {
        const QString dir = info.absoluteFilePath();
        if (isVideoTsFolder(dir))
            return dir;
        // The outer folder is returned, not the inner one: with /d/Film/VIDEO_TS/VIDEO_TS.IFO on
        // disk, /d/Film gives /d/Film, and /d/Film/VIDEO_TS gives itself by the test above.
        const QString inner = childNamed(dir, QStringLiteral("VIDEO_TS"));
        if (!inner.isEmpty() && isVideoTsFolder(inner))
            return dir;
        return QString();
    }
    if (info.isFile()) {
        if (info.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0)
            return info.absoluteFilePath();
        // The file must lie directly beside VIDEO_TS.IFO: /d/Film/VIDEO_TS/a.vob gives
        // /d/Film/VIDEO_TS.
        const QString dir = info.absolutePath();
        if (isVideoTsFolder(dir))
            return dir;
    }
    return QString();
}

// Returns false so that callers can store the reason and leave in one statement, or chain it after
// ||.
bool DvdControl::fail(const QString &error)
{
    m_lastError = error;
    return false;
}

bool DvdControl::setDVDDirectory(const QString &path)
{
    const QString device = resolveDevice(path);
    if (device.isEmpty())
        return fail(QStringLiteral("找不到DVD目录: ") + path);
    // Reached only with a usable device, so a refused path leaves the former choice in place. The
    // path is kept as given for DVDDirectory(); Play uses the resolved device.
    m_directory = path;
    m_device = device;
    return true;
}

bool DvdControl::running() const
{
    const int s = PlayState();
    return s == dvdState_Running || s == dvdState_Paused;
}

int DvdControl::PlayState() const
{
    // Opening and Buffering count as running, so Stop() is accepted before the disc has loaded,
    // while Pause() needs it loaded.
    switch (m_media.state()) {
    case MediaControl::State::Opening:
    case MediaControl::State::Playing:
    case MediaControl::State::Buffering:
        return dvdState_Running;
    case MediaControl::State::Paused:
        return dvdState_Paused;
    default:
        return m_everPlayed ? dvdState_Stopped : dvdState_Unitialized;
    }
}

bool DvdControl::Play()
{
    if (m_device.isEmpty())
        return fail(QStringLiteral("没有指定DVD目录"));
    // Brings the speed back to normal after PlayForwards(1.5), for instance, also when the disc is
    // already loaded.
    m_media.setRate(1.0);
    if (m_media.isLoaded()) {
        m_media.play();
        return true;
    }
    // A second Play during opening succeeds without starting another open.
    if (m_media.state() == MediaControl::State::Opening)
        return true;
    MediaControl::OpenOptions options;
    options.dvdDevice = m_device;
    // Set before the open, so a failed attempt gives state 0 (stopped) and no longer -1.
    m_everPlayed = true;
    if (!m_media.open(QStringLiteral("dvd://"), options))
        return fail(m_media.errorText());
    return true;
}

bool DvdControl::Pause()
{
    if (!m_media.isLoaded())
        return fail(QStringLiteral("DVD没有在播放"));
    m_media.pause();
    return true;
}

bool DvdControl::Stop()
{
    if (!running())
        return fail(QStringLiteral("DVD没有在播放"));
    m_media.stop();
    return true;
}

bool DvdControl::PlayForwards(double speed)
{
    if (!m_media.isLoaded())
        return fail(QStringLiteral("DVD没有在播放"));
    // The speed is set first, so a refused one leaves a paused disc paused.
    if (!m_media.setRate(speed))
        return fail(QStringLiteral("速度无效"));
    m_media.play();
    return true;
}

bool DvdControl::PlayBackwards(double)
{
    // A DVD stream cannot be decoded backwards by this engine.
    return fail(QStringLiteral("不能倒放"));
}

bool DvdControl::PlayNextChapter()
{
    return m_media.nextChapter() || fail(QStringLiteral("没有下一段"));
}

bool DvdControl::PlayPrevChapter()
{
    return m_media.previousChapter() || fail(QStringLiteral("没有上一段"));
}

bool DvdControl::ReplayChapter()
{
    return m_media.replayChapter() || fail(QStringLiteral("DVD没有在播放"));
}

DispatchResult DvdControl::Invoke(int dispId, DispatchKind kind, const QVariantList &args)
{
    const bool put = kind == DispatchKind::PropertyPut;
    // Checked before the switch, so a missing argument is not taken for 0, false or an empty path.
    // Other calls may come without arguments; args.value(0) then gives an invalid QVariant.
    if ((put || dispId == kPlayForwards || dispId == kPlayBackwards) && args.isEmpty())
        return DispatchResult::fail(QStringLiteral("参数的个数错误"));
    const QVariant arg = args.value(0);
    // The operation runs while its argument is evaluated, so m_lastError is read after it and
    // holds this call's reason.
    auto result = [this](bool ok) { return ok ? DispatchResult::done() : DispatchResult::fail(m_lastError); };
    switch (dispId) {
    case kPlay:
        return result(Play());
    case kPause:
        return result(Pause());
    case kStop:
        return result(Stop());
    case kPlayBackwards:
        return result(PlayBackwards(arg.toDouble()));
    case kPlayForwards:
        return result(PlayForwards(arg.toDouble()));
    case kFullScreenMode:
        if (put)
            setFullScreenMode(arg.toBool());
        return DispatchResult::done(put ? QVariant() : QVariant(FullScreenMode()));
    case kPlayState:
        return DispatchResult::done(PlayState());
    case kPlayNextChapter:
        return result(PlayNextChapter());
    case kPlayPrevChapter:
        return result(PlayPrevChapter());
    case kReplayChapter:
        return result(ReplayChapter());
    case kDVDDirectory:
        if (put)
            return result(setDVDDirectory(arg.toString()));
        return DispatchResult::done(DVDDirectory());
    default:
        return DispatchResult::unknown(dispId);
    }
}
