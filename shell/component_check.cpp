/*
 * Finds out which playback parts work on this machine and words the result for the user. probe()
 * does the slow work once, starting a silent mpv core, loading the browser library and opening the
 * audio device and the mixer, and keeps the answers in a Machine. components() turns that snapshot
 * into named components made of pieces, and line() gives either the found text or the missing
 * pieces with their packages. The version and device functions at the end do not use the snapshot
 * but open what they need themselves.
 */
#include "shell/component_check.h"

#include "platform/lazy/lazy_library.h"
#include "platform/media/flash/flash_module.h"
#include "platform/sound/sound_device.h"
#include "platform/web/web_sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <SDL.h>
extern "C" {
#include <libavutil/avutil.h>
}
#include <mpv/client.h>

namespace ComponentCheck {

namespace {

// One mpv core without video or audio output, only to ask what it can read.
struct MpvProbe {
    // Stays null when the library does not load or the core cannot be created or initialised; the
    // other methods test it before they call mpv.
    mpv_handle *mpv = nullptr;
    MpvProbe()
    {
        // Has to succeed before the first mpv_ call, as the library is loaded on demand.
        if (!LazyLibraries::load(LazyLibraries::Engine::Video))
            return;
        mpv = mpv_create();
        if (!mpv)
            return;
        // Set between create and initialize, so that no user configuration or script is loaded at
        // start-up. Only the first pair spells out its type; the others take it from there.
        for (const auto &[name, value] : {std::pair{"vo", "null"}, {"ao", "null"}, {"config", "no"},
                                          {"load-scripts", "no"}, {"ytdl", "no"}, {"terminal", "no"}})
            mpv_set_option_string(mpv, name, value);
        // A core that failed to initialise must still be destroyed; the null then keeps the
        // destructor from doing it a second time.
        if (mpv_initialize(mpv) < 0) {
            mpv_terminate_destroy(mpv);
            mpv = nullptr;
        }
    }
    ~MpvProbe()
    {
        if (mpv)
            mpv_terminate_destroy(mpv);
    }
    QString text(const char *property) const
    {
        // The string belongs to the caller, so it is copied into a QString and released with
        // mpv_free(). A property that cannot be read gives "".
        char *s = mpv ? mpv_get_property_string(mpv, property) : nullptr;
        const QString out = s ? QString::fromUtf8(s) : QString();
        if (s)
            mpv_free(s);
        return out;
    }
    // The "codec" of every entry of a list of maps (decoder-list).
    QStringList codecs(const char *property) const
    {
        // A codec with several decoders can appear several times, which makes no difference to
        // containsAny().
        QStringList out;
        mpv_node node{};
        if (!mpv || mpv_get_property(mpv, property, MPV_FORMAT_NODE, &node) < 0)
            return out;
        if (node.format == MPV_FORMAT_NODE_ARRAY)
            for (int i = 0; i < node.u.list->num; ++i) {
                const mpv_node &entry = node.u.list->values[i];
                if (entry.format != MPV_FORMAT_NODE_MAP)
                    continue;
                // A map node holds parallel arrays: keys[k] names values[k]. The format is tested
                // before the union's string member is read.
                for (int k = 0; k < entry.u.list->num; ++k)
                    if (qstrcmp(entry.u.list->keys[k], "codec") == 0 &&
                        entry.u.list->values[k].format == MPV_FORMAT_STRING)
                        out << QString::fromUtf8(entry.u.list->values[k].u.string);
            }
        // Frees the whole tree, so the codec names have to be copied out before this.
        mpv_free_node_contents(&node);
        return out;
    }
};

// The ALSA mixer the volume controls use: attached once on "default" and closed again.
// Opened by name so that a machine without libasound still runs the check.
bool mixerOpens()
{
    // The 2 is the library's major version, so this looks for libasound.so.2 and needs no
    // development symlink.
    QLibrary alsa(QStringLiteral("asound"), 2);
    if (!alsa.load())
        return false;
    using Open = int (*)(void **, int);
    using Attach = int (*)(void *, const char *);
    using Register = int (*)(void *, void *, void **);
    using Load = int (*)(void *);
    using Close = int (*)(void *);
    auto open = reinterpret_cast<Open>(alsa.resolve("snd_mixer_open"));
    auto attach = reinterpret_cast<Attach>(alsa.resolve("snd_mixer_attach"));
    auto reg = reinterpret_cast<Register>(alsa.resolve("snd_mixer_selem_register"));
    auto load = reinterpret_cast<Load>(alsa.resolve("snd_mixer_load"));
    auto close = reinterpret_cast<Close>(alsa.resolve("snd_mixer_close"));
    if (!open || !attach || !reg || !load || !close)
        return false;
    void *mixer = nullptr;
    if (open(&mixer, 0) < 0 || !mixer)
        return false;
    // The steps build on each other, and && stops at the first that fails. The mixer is closed
    // afterwards either way, so the result is kept in ok first.
    const bool ok = attach(mixer, "default") >= 0 && reg(mixer, nullptr, nullptr) >= 0 && load(mixer) >= 0;
    close(mixer);
    return ok;
}

// Compares whole entries without regard to case: "mms" does not match "mmsh", so callers list each
// spelling they accept, and one hit is enough.
bool containsAny(const QStringList &list, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (list.contains(QLatin1String(n), Qt::CaseInsensitive))
            return true;
    return false;
}

// The label is only for display; names are what is looked up. The piece counts as absent whenever
// mpv did not start, as in the two helpers below.
Piece demuxer(const Machine &m, const char *label, std::initializer_list<const char *> names)
{
    return {QStringLiteral("%1 格式读取").arg(QLatin1String(label)), QStringLiteral("libavformat59"),
            m.mpv && containsAny(m.demuxers, names)};
}

Piece decoder(const Machine &m, const char *label, std::initializer_list<const char *> names)
{
    return {QStringLiteral("%1 解码器").arg(QLatin1String(label)), QStringLiteral("libavcodec59"),
            m.mpv && containsAny(m.decoders, names)};
}

Piece protocol(const Machine &m, const char *label, const char *package, std::initializer_list<const char *> names)
{
    return {QStringLiteral("%1 协议").arg(QLatin1String(label)), QLatin1String(package),
            m.mpv && containsAny(m.protocols, names)};
}

} // namespace

bool Component::installed() const
{
    return missing().isEmpty();
}

QStringList Component::missing() const
{
    QStringList out;
    for (const Piece &p : pieces)
        if (!p.present)
            out << p.name;
    return out;
}

QString rufflePath()
{
    return FlashModule::findRuffle();
}

Machine probe()
{
    Machine m;
    {
        // The block ends the mpv core before the browser library and the audio device are tried;
        // only the copied lists remain.
        const MpvProbe mpv;
        m.mpv = mpv.mpv != nullptr;
        // The list arrives as comma-separated text, so a demuxer named "mov,mp4" becomes two
        // entries and "mov" can be found by itself.
        m.demuxers = mpv.text("demuxer-lavf-list").split(QLatin1Char(','), Qt::SkipEmptyParts);
        m.protocols = mpv.text("protocol-list").split(QLatin1Char(','), Qt::SkipEmptyParts);
        m.decoders = mpv.codecs("decoder-list");
    }
    m.ruffle = rufflePath();
    // Loading the browser library starts QtWebEngine in this process: it gets what a browser's
    // first use gives it, or a later Flash movie or search would find it set up without them.
    WebSandbox::prepare();
    // Destroying the temporary QLibrary does not unload the library, which stays in the process;
    // hence the preparation before it.
    m.webEngine = QLibrary(QStringLiteral("Qt6WebEngineWidgets"), 6).load();
    SoundDevice device;
    // The same arguments as in audioDevice(), so both put the same question to the device.
    m.audioOutput = device.Init(44100, 2, 16, QString());
    m.mixer = mixerOpens();
    return m;
}

QList<Component> components(const Machine &m)
{
    // Shared by the components that play through libmpv. When it is absent their other pieces are
    // too: QuickTime then lists the library, the demuxer and the decoder as missing.
    const Piece mpv{QStringLiteral("libmpv 播放库"), QStringLiteral("libmpv2"), m.mpv};
    const Piece ruffle{QStringLiteral("Ruffle"), QStringLiteral("npm 包 @ruffle-rs/ruffle"), !m.ruffle.isEmpty()};
    const Piece web{QStringLiteral("Qt WebEngine"), QStringLiteral("libqt6webenginewidgets6"), m.webEngine};
    // A player needs only what it plays with: without a sound device or a mixer libmpv
    // and the browser still play, so those two have lines of their own.
    return {
        {QStringLiteral("QuickTime"), QStringLiteral("QuickTime 已经安装"),
         {mpv, demuxer(m, "QuickTime", {"mov"}), decoder(m, "H.264/AAC", {"h264"})}},
        {QStringLiteral("DirectX"), QStringLiteral("DirectX 已经安装"),
         {mpv, protocol(m, "DVD", "libdvdnav4", {"dvd"}), decoder(m, "MPEG-2", {"mpeg2video"})}},
        {QStringLiteral("RealPlayer"), QStringLiteral("RealPlayer 已经安装"),
         {mpv, demuxer(m, "RealMedia", {"rm"}), decoder(m, "RealAudio/RealVideo", {"cook", "rv40"}),
          protocol(m, "RTSP", "libavformat59", {"rtsp"})}},
        {QStringLiteral("Windows Media Player"), QStringLiteral("Windows Media Player 已经安装"),
         {mpv, demuxer(m, "ASF", {"asf"}), decoder(m, "WMA/WMV", {"wmav2"}),
          protocol(m, "MMS", "libavformat59", {"mmsh", "mmst", "mms"})}},
        {QStringLiteral("Shockware Flash 8"), QStringLiteral("Shockware Flash 8 已经安装"), {ruffle, web}},
        {QStringLiteral("Shockware Flash 9"), QStringLiteral("Shockware Flash 9 已经安装"), {ruffle, web}},
    };
}

QString line(const Component &c)
{
    if (c.installed())
        return c.foundLine;
    // Two missing pieces can come from one package: RealPlayer without its demuxer and RTSP names
    // both pieces but libavformat59 only once.
    QStringList packages;
    for (const Piece &p : c.pieces)
        if (!p.present && !p.package.isEmpty() && !packages.contains(p.package))
            packages << p.package;
    QString text = c.name + QStringLiteral(" 没有安装（缺少：") + c.missing().join(QStringLiteral("、")) + QStringLiteral("）");
    if (!packages.isEmpty())
        text += QStringLiteral("，请安装：") + packages.join(QLatin1Char(' '));
    return text;
}

QString audioOutputLine(const Machine &m)
{
    // Only the own player writes to the device itself; libmpv and the browser play on
    // without one, silently.
    return m.audioOutput
        ? QStringLiteral("音频输出设备可以使用：自带的音频播放器（APE、Ogg）可以放音")
        : QStringLiteral("音频输出设备不可用：没有能打开的声音输出，自带的音频播放器（APE、Ogg）不能播放；其他播放器照常播放，只是没有声音");
}

QString mixerLine(const Machine &m)
{
    // The program links libasound itself: a mixer that does not open lacks a sound card,
    // which no package brings.
    return m.mixer ? QStringLiteral("音量调节（ALSA 混音器）可以使用")
                   : QStringLiteral("音量调节（ALSA 混音器）不可用：没有找到声卡的混音器，音量和左右声道滑块不起作用；播放不受影响");
}

// Starts and ends a whole mpv core for this one string, so it is not a cheap getter.
QString mpvVersion()
{
    const MpvProbe mpv;
    return mpv.text("mpv-version");
}

QString ffmpegVersion()
{
    // The FFmpeg libraries come in with the sound engine, not with libmpv, and must be loaded
    // before av_version_info() is called.
    if (!LazyLibraries::load(LazyLibraries::Engine::Sound))
        return {};
    return QString::fromUtf8(av_version_info());
}

QString audioDevice()
{
    SoundDevice device;
    if (!device.Init(44100, 2, 16, QString()))
        return {};
    // Asked while device is still in scope. SDL can return null for either name; index 0 is the
    // first playback device in its list.
    const char *driver = SDL_GetCurrentAudioDriver();
    const char *name = SDL_GetAudioDeviceName(0, 0);
    return QString::fromUtf8(driver ? driver : "") + QStringLiteral(" / ") + QString::fromUtf8(name ? name : "默认设备");
}

} // namespace ComponentCheck
