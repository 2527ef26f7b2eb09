// The component check: its lines for machines described by the test, and on this machine
// with Ruffle taken away and no audio device.
#include "platform/media/flash/flash_module.h"
#include "platform/registry/hive.h"
#include "platform/runtime/forms.h"
#include "platform/controls/list_view.h"
#include "platform/controls/rich_text_box.h"
#include "shell/component_check.h"
#include "shell/instructions.h"
#include "shell/settings_facade.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

using namespace ComponentCheck;

namespace {

// The ASSERT here only leaves this helper, which is why it returns void; the calling test carries
// on even when the file could not be opened. Missing parent folders are made first, and an
// existing file is replaced.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The starting point for the table tests: enough entries for all six components to count as found.
// A test takes one piece away and looks at what changes. The Ruffle path is only text; nothing is
// created there.
Machine everything()
{
    Machine m;
    m.mpv = true;
    m.demuxers = {QStringLiteral("mov"), QStringLiteral("rm"), QStringLiteral("asf")};
    m.decoders = {QStringLiteral("h264"), QStringLiteral("mpeg2video"), QStringLiteral("cook"), QStringLiteral("wmav2")};
    m.protocols = {QStringLiteral("dvd"), QStringLiteral("rtsp"), QStringLiteral("mmsh")};
    m.ruffle = QStringLiteral("/opt/ruffle");
    m.webEngine = true;
    m.audioOutput = true;
    m.mixer = true;
    return m;
}

// The order of components() is kept, and the tests rely on it: index 0 is QuickTime, 1 DirectX, 2
// RealPlayer, 3 Windows Media Player, 4 and 5 Flash 8 and 9.
QStringList lines(const Machine &m)
{
    QStringList out;
    for (const Component &c : components(m))
        out << line(c);
    return out;
}

} // namespace

TEST(ComponentCheck, AMachineWithEverythingHasSixFoundLines)
{
    EXPECT_EQ(lines(everything()),
              (QStringList{QStringLiteral("QuickTime 已经安装"), QStringLiteral("DirectX 已经安装"),
                           QStringLiteral("RealPlayer 已经安装"), QStringLiteral("Windows Media Player 已经安装"),
                           QStringLiteral("Shockware Flash 8 已经安装"), QStringLiteral("Shockware Flash 9 已经安装")}));
}

// Each row removes one piece from a full machine and checks both the line that must complain and
// how many lines complain in total.
TEST(ComponentCheck, EachMissingPieceIsNamedWithWhatToInstall)
{
    const struct {
        const char *what;
        std::function<void(Machine &)> take;
        // Index into the result of lines(). Where a piece is needed by several components, the row
        // picks one of them to look at.
        int component;        // 0..5
        const char *named;    // in that component's line
        const char *package;  // "" when the piece is not a package
        // Counts every component that needs the piece. Without libmpv the four media lines fail
        // and the two Flash lines stay found, giving 4; without Ruffle both Flash lines fail,
        // giving 2.
        int linesMissing;
    } rows[] = {
        {"no libmpv", [](Machine &m) { m.mpv = false; }, 0, "libmpv 播放库", "libmpv2", 4},
        {"no mov demuxer", [](Machine &m) { m.demuxers.removeAll(QStringLiteral("mov")); }, 0, "QuickTime 格式读取", "libavformat59", 1},
        {"no dvd protocol", [](Machine &m) { m.protocols.removeAll(QStringLiteral("dvd")); }, 1, "DVD 协议", "libdvdnav4", 1},
        {"no cook decoder", [](Machine &m) { m.decoders.removeAll(QStringLiteral("cook")); }, 2, "RealAudio/RealVideo 解码器", "libavcodec59", 1},
        {"no mms", [](Machine &m) { m.protocols.removeAll(QStringLiteral("mmsh")); }, 3, "MMS 协议", "libavformat59", 1},
        {"no Ruffle", [](Machine &m) { m.ruffle.clear(); }, 5, "Ruffle", "@ruffle-rs/ruffle", 2},
        {"no browser library", [](Machine &m) { m.webEngine = false; }, 4, "Qt WebEngine", "libqt6webenginewidgets6", 2},
    };
    for (const auto &r : rows) {
        // A fresh machine for each row, so that removals do not add up from row to row.
        Machine m = everything();
        r.take(m);
        const QStringList out = lines(m);
        // The index below is valid only with all six lines present, so a wrong count ends the test
        // here.
        ASSERT_EQ(out.size(), 6) << r.what;
        const QString l = out[r.component];
        EXPECT_TRUE(l.contains(QStringLiteral("没有安装"))) << r.what << ": " << l.toStdString();
        EXPECT_TRUE(l.contains(QString::fromUtf8(r.named))) << r.what << ": " << l.toStdString();
        EXPECT_TRUE(l.contains(QString::fromUtf8(r.package))) << r.what << ": " << l.toStdString();
        if (!*r.package) {
            EXPECT_FALSE(l.contains(QStringLiteral("请安装"))) << r.what << ": " << l.toStdString();
        }
        // This catches side effects the single line cannot show: removing the mov demuxer must
        // leave the other five lines found, so exactly one line may match.
        EXPECT_EQ(out.filter(QStringLiteral("没有安装")).size(), r.linesMissing) << r.what;
    }
}

TEST(ComponentCheck, TheMixerHasALineOfItsOwnAndNoPlayerNeedsIt)
{
    // A machine without a sound card's mixer still plays everything: only the volume sliders
    // have nothing to move.
    Machine m = everything();
    m.mixer = false;
    // The whole lists are compared, so a missing mixer may not change even the wording of a
    // component line.
    EXPECT_EQ(lines(m), lines(everything()));
    EXPECT_TRUE(lines(m).filter(QStringLiteral("混音器")).isEmpty());
    EXPECT_TRUE(mixerLine(m).contains(QStringLiteral("不可用"))) << mixerLine(m).toStdString();
    EXPECT_TRUE(mixerLine(m).contains(QStringLiteral("音量"))) << mixerLine(m).toStdString();
    // The phrase for a missing component is kept out of this line. The check box test below counts
    // that phrase in the whole window text, mixer line included, and expects six.
    EXPECT_FALSE(mixerLine(m).contains(QStringLiteral("没有安装"))) << mixerLine(m).toStdString();
    EXPECT_FALSE(mixerLine(everything()).contains(QStringLiteral("不可用"))) << mixerLine(everything()).toStdString();
}

TEST(ComponentCheck, TheAudioOutputHasALineOfItsOwnForTheOwnPlayer)
{
    // libmpv and the browser play without a sound device (silently); only the own audio
    // player cannot.
    Machine m = everything();
    m.audioOutput = false;
    EXPECT_EQ(lines(m), lines(everything()));
    EXPECT_TRUE(lines(m).filter(QStringLiteral("音频输出")).isEmpty());
    const QString without = audioOutputLine(m);
    const QString with = audioOutputLine(everything());
    // Both forms of the line name the device and the player that needs it; only the word for
    // unavailable, checked after the loop, tells them apart.
    for (const QString &l : {without, with}) {
        EXPECT_TRUE(l.startsWith(QStringLiteral("音频输出设备"))) << l.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("自带的音频播放器（APE、Ogg）"))) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("没有安装"))) << l.toStdString();
    }
    EXPECT_TRUE(without.contains(QStringLiteral("不可用"))) << without.toStdString();
    EXPECT_FALSE(with.contains(QStringLiteral("不可用"))) << with.toStdString();
}

// The steps build on each other in one folder: first it has no Ruffle, then only the npm layout,
// then also a ruffle.js at its top. rufflePath() and FlashModule must agree after each step.
TEST(ComponentCheck, RuffleIsFoundWhereTheBuildOrInstallPutsIt)
{
    const QString dir = TestEnv::root() + QStringLiteral("/ruffle");
    // The environment holds bytes, so the path is converted to the encoding used for file names.
    qputenv("QUORBEL_RUFFLE_DIR", QFile::encodeName(dir));
    EXPECT_EQ(rufflePath(), QString());
    // The Flash window is given the same answer: a place without Ruffle, not another copy.
    EXPECT_FALSE(QFileInfo::exists(FlashModule::ruffleDir() + QStringLiteral("/ruffle.js"))) << FlashModule::ruffleDir().toStdString();
    writeFile(dir + QStringLiteral("/node_modules/@ruffle-rs/ruffle/ruffle.js"), "// player");
    EXPECT_EQ(rufflePath(), dir + QStringLiteral("/node_modules/@ruffle-rs/ruffle"));
    EXPECT_EQ(FlashModule::ruffleDir(), rufflePath());
    // The npm copy is still in place here, so the answer also shows which one wins: a ruffle.js
    // directly in the folder comes before the one under node_modules.
    writeFile(dir + QStringLiteral("/ruffle.js"), "// player");
    EXPECT_EQ(rufflePath(), dir);
    EXPECT_EQ(FlashModule::ruffleDir(), dir);
    // The variable belongs to the whole process and would otherwise steer later tests to this
    // folder.
    qunsetenv("QUORBEL_RUFFLE_DIR");
}

TEST(ComponentCheck, AnInstalledProgramLooksForRuffleWhereItWasInstalled)
{
    // A value inherited from outside must not be what answers here; the test is about places
    // derived from the program's folder.
    qunsetenv("QUORBEL_RUFFLE_DIR");
    // An installed program: bin/ beside share/quorbel with its seed files.
    const QString prefix = TestEnv::root() + QStringLiteral("/prefix");
    const QString bin = prefix + QStringLiteral("/bin");
    const QString installed = prefix + QStringLiteral("/share/quorbel/ruffle");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The seed folder is what sets this tree apart from the loose one at the end, which has
    // nothing beside it.
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/quorbel/seed")));
    // Installed without Ruffle: the Flash window names the installed place, not the build tree.
    EXPECT_EQ(FlashModule::findRuffleFor(bin), QString());
    // The two functions differ when nothing is found: findRuffleFor() returns an empty path, while
    // ruffleDirFor() still names the place where Ruffle would belong.
    EXPECT_EQ(FlashModule::ruffleDirFor(bin), installed);
    // Installed with it, as the install lays out the npm package.
    const QString package = installed + QStringLiteral("/node_modules/@ruffle-rs/ruffle");
    writeFile(package + QStringLiteral("/ruffle.js"), "// player");
    EXPECT_EQ(FlashModule::findRuffleFor(bin), package);
    EXPECT_EQ(FlashModule::ruffleDirFor(bin), package);
    // A program that is not installed does not take it from there.
    const QString loose = TestEnv::root() + QStringLiteral("/loose");
    ASSERT_TRUE(QDir().mkpath(loose));
    // Only the installed prefix is ruled out. Where a loose program does look depends on the
    // machine, so no exact path is expected.
    EXPECT_FALSE(FlashModule::ruffleDirFor(loose).startsWith(prefix)) << FlashModule::ruffleDirFor(loose).toStdString();
}

TEST(ComponentCheck, WindowNamesWhatThisMachineLacks)
{
    // Ruffle off the path, and an audio device that is not there: ALSA's default names a card
    // that does not exist, and SDL may use ALSA only.
    qputenv("QUORBEL_RUFFLE_DIR", QFile::encodeName(TestEnv::root() + QStringLiteral("/no-ruffle")));
    // ALSA reads this file from the user's home folder. Both the sound and the control default are
    // redirected, so the output and the mixer are each found missing.
    writeFile(TestEnv::home() + QStringLiteral("/.asoundrc"),
              "pcm.!default { type hw card 63 }\nctl.!default { type hw card 63 }\n");
    qputenv("SDL_AUDIODRIVER", "alsa");
    // With no hook set, the window examines the real machine instead of a Machine made up by a
    // test.
    userage::probeHook = nullptr;

    userage *w = userage::showWindow();
    // The check box test counts eight line breaks in this text; with the last one at its end a
    // plain split would give a ninth, empty part, which is skipped here.
    const QStringList out = w->RichTextBox1->Text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The environment is put back before the first ASSERT, so a failure below does not leave later
    // tests with the broken audio driver.
    qputenv("SDL_AUDIODRIVER", "dummy");
    qunsetenv("QUORBEL_RUFFLE_DIR");
    ASSERT_EQ(out.size(), 8) << w->RichTextBox1->Text().toStdString();
    // The banner is up only while the check runs, as the last test shows; once showWindow() has
    // returned it must be gone.
    EXPECT_FALSE(w->Picture2->isVisible());
    // What libmpv and the browser need is here: no player is missing for want of a sound device.
    for (const QString &l : out.mid(0, 6)) {
        EXPECT_FALSE(l.contains(QStringLiteral("音频"))) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("混音器"))) << l.toStdString();
    }
    EXPECT_EQ(out[0], QStringLiteral("QuickTime 已经安装"));
    // A Machine with nothing filled in has neither output nor mixer, so its two lines are the
    // wording expected here. They follow the six component lines, at index 6 and 7.
    EXPECT_EQ(out[6], audioOutputLine(Machine{})) << out[6].toStdString();
    EXPECT_EQ(out[7], mixerLine(Machine{})) << out[7].toStdString();
    EXPECT_TRUE(out[4].contains(QStringLiteral("Ruffle")));
    EXPECT_TRUE(out[5].startsWith(QStringLiteral("Shockware Flash 9 没有安装"))) << out[5].toStdString();
    // libmpv's own lists were read: what this build of it can play is not reported missing.
    EXPECT_FALSE(out[0].contains(QStringLiteral("QuickTime 格式读取"))) << out[0].toStdString();
    EXPECT_FALSE(out[2].contains(QStringLiteral("RealMedia 格式读取"))) << out[2].toStdString();
    w->Command1_Click();
    Forms::Reset();
}

// Builds the registry record of one COM control by hand: the Control subkey marks the class as a
// control, InprocServer32 holds the path of its library and TypeLib points to the type library
// made first.
TEST(Instructions, RegisteredControlsAreSearchedByServerFile)
{
    using namespace Registry;
    const QString lib = QStringLiteral("{22222222-0000-0000-0000-000000000002}");
    ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\") + lib));
    // The file is named in capitals and looked for below as wmp.dll, so the search has to ignore
    // case and match the file name inside a full path.
    const QString server = TestEnv::root() + QStringLiteral("/lib/WMP.DLL");
    writeFile(server, "x");
    const QString key = QStringLiteral("CLSID\\{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key, QString(), QStringLiteral("Windows Media Player")));
    ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, key + QStringLiteral("\\Control")));
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key + QStringLiteral("\\InprocServer32"), QString(), server));
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key + QStringLiteral("\\TypeLib"), QString(), lib));

    // The component check is not the subject here, so the hook supplies an empty result and the
    // real machine is left unexamined.
    userage::probeHook = [] { return Machine{}; };
    userage *w = userage::showWindow();
    EXPECT_EQ(w->lvwControls->ListItems().Count(), 1);
    EXPECT_TRUE(w->查找已经注册控件(QStringLiteral("wmp.dll")));
    EXPECT_FALSE(w->查找已经注册控件(QStringLiteral("Flash9")));
    // Opening it again while it is open brings the same window forward.
    EXPECT_EQ(userage::showWindow(), w);
    // The hook is shared by all windows of the process. Left set, it would feed this empty machine
    // to the next one opened.
    userage::probeHook = nullptr;
    w->Command1_Click();
    Forms::Reset();
}

TEST(Instructions, TheCheckBoxIsKeptByContinue)
{
    userage::probeHook = [] { return Machine{}; };
    userage *w = userage::showWindow();
    EXPECT_FALSE(w->Check1->isChecked());
    // No component found at all: six missing lines.
    EXPECT_EQ(w->RichTextBox1->Text().count(QStringLiteral("没有安装")), 6);
    w->Check1->setChecked(true);
    w->Command1_Click();
    // Objects handed to deleteLater() stay alive until an event loop or a call like this destroys
    // them. Flushing them lets the next showWindow() build a new window, whose tick can then come
    // only from the saved setting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(UserSettings::text(UserSettings::kInstructionsSection, UserSettings::kInstructionsKey, QString()),
              QStringLiteral("1"));
    userage *again = userage::showWindow();
    EXPECT_TRUE(again->Check1->isChecked());
    // Six component lines, the audio output line and the mixer line, each with its line break.
    EXPECT_EQ(again->RichTextBox1->Text().count(QStringLiteral("\n")), 8);
    userage::probeHook = nullptr;
    again->Command1_Click();
    Forms::Reset();
}

TEST(Instructions, TheBannerLiesOverTheTextBoxWithAllItsText)
{
    // Seen while the check runs: the probe is where the window waits.
    QRect banner, box, heading, text;
    QSize textNeeds;
    bool shown = false;
    userage *w = nullptr;
    // The hook runs inside showWindow(), at the one moment when the banner can be measured. It
    // writes to local variables of this test by reference, so it must not outlive them.
    userage::probeHook = [&] {
        // showWindow() has not returned yet, so the window is looked up by name. If it is not
        // found, w stays null and the ASSERT below fails.
        w = Forms::Find<userage>(QStringLiteral("userage"));
        if (w) {
            shown = w->Picture2->isVisible();
            banner = w->Picture2->geometry();
            box = w->RichTextBox1->geometry();
            heading = w->Label1->geometry();
            text = w->Label2->geometry();
            textNeeds = w->Label2->sizeHint();
        }
        return Machine{};
    };
    userage *opened = userage::showWindow();
    // Cleared before the ASSERT, which may leave the test and take the captured variables with it.
    userage::probeHook = nullptr;
    ASSERT_EQ(w, opened);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(banner.intersects(heading));
    EXPECT_TRUE(box.contains(banner));
    // Label2 is placed relative to the banner, so the banner's rectangle is moved to the origin
    // first. With a banner at (40, 200) sized 300 by 60, a label at (10, 5) sized 200 by 20 fits,
    // though the unmoved rectangle would not contain it.
    EXPECT_TRUE(QRect(QPoint(0, 0), banner.size()).contains(text));
    EXPECT_GE(text.width(), textNeeds.width());
    EXPECT_GE(text.height(), textNeeds.height());
    opened->Command1_Click();
    Forms::Reset();
}
