// The own audio player: its registry and routines, the window with a real sound output (SDL's
// dummy or disk driver), and the main window driving it.
#include "tests/playback/playback_test_support.h"

#include "core/cls_timer.h"
#include "platform/controls/common_dialog.h"
#include "platform/sound/sound_out.h"
#include "playback/own_player/frm_player.h"
#include "playback/own_player/mod_draw.h"
#include "playback/own_player/mod_dsp.h"
#include "playback/own_player/mod_functions.h"
#include "playback/own_player/mod_velmora_stream.h"
#include "tests/platform/sound/sound_test_util.h"

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <functional>

using SoundTest::ScopedEnv;

namespace {

// Reads headerless 16-bit samples as the disk driver writes them, in the machine's byte order. A
// file that cannot be opened gives an empty vector, and an odd last byte is dropped.
std::vector<int16_t> rawSamples(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<int16_t> out(size_t(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

} // namespace

// Fixture for the player window together with the main window, `form`. List positions and
// `CurrentIndex` count from 1; 0 stands for no entry.
class OwnPlayer : public PlaybackTest {
protected:
    void TearDown() override
    {
        PlaybackTest::TearDown();
        // The current stream is held program-wide and would otherwise stay alive into the next
        // test.
        modVelmoraStream::CurrentStream().reset();
    }
    // Returns null if the window does not load, so callers assert on it first. Files without a
    // matching decoder add no row, and the list can be shorter than `files`.
    frmPlayer *loadWith(const QStringList &files)
    {
        frmPlayer *w = frmPlayer::load();
        if (w)
            for (const QString &f : files)
                w->PlaylistAddFile(f);
        return w;
    }
};

// Runs without the fixture, so it clears the registry before it starts and resets the forms itself
// at the end. Loading the window registers the six decoders and unloading it empties the registry
// again.
TEST(OwnPlayerModules, RegistryFindsDecodersByTheLastThreeLettersAndListsExtensionsOnce)
{
    modVelmoraStream::ClearStreams();
    EXPECT_TRUE(modVelmoraStream::GetSupportedExtensions().isEmpty());
    EXPECT_EQ(modVelmoraStream::FindStreamForFile(QStringLiteral("/m/a.ape")), nullptr);
    frmPlayer *w = frmPlayer::load();
    ASSERT_NE(w, nullptr);
    const auto &streams = modVelmoraStream::RegisteredStreams();
    ASSERT_EQ(modVelmoraStream::RegisteredStreamCount(), 6);
    const struct {
        const char *path;
        int decoder; // 0-based registration index, -1 none
    } rows[] = {
        {"/m/a.ape", 0}, {"/m/a.APE", 0}, {"/m/b.ogg", 1}, {"/m/c.flac", 4}, {"/m/d.mp3", 2},
        {"http://h/e.ape", 0}, {"/m/f.wma", 5}, {"/m/g.xyz", -1}, {"/m/ape", 0},
    };
    // Only the last three letters count, in either case and without regard to a dot: "/m/ape"
    // finds the first decoder, and "c.flac" is looked up as "lac", which is part of "flac".
    for (const auto &r : rows) {
        const auto found = modVelmoraStream::FindStreamForFile(QString::fromLatin1(r.path));
        EXPECT_EQ(found, r.decoder < 0 ? nullptr : streams[r.decoder]) << r.path;
    }
    // "fla" is already inside "flac;" and is not listed again.
    EXPECT_EQ(modVelmoraStream::GetSupportedExtensions(),
              QStringList({"ape", "apl", "mac", "ogg", "oga", "opus", "mp3", "mp2", "mp1", "mpa", "wav", "aif",
                           "aiff", "flac", "wma", "m4a", "aac"}));
    // Unloading has to come after the lookups above, since it takes the registered streams away.
    PlayerWindows::unload(w);
    EXPECT_EQ(modVelmoraStream::RegisteredStreamCount(), 0);
    Forms::Reset();
}

// Minutes are not carried into hours: 6000 seconds read "100:00" and 360000 read "6000:00". A name
// without a dot is returned whole as its own extension, and a tag name without a translation comes
// back unchanged.
TEST(OwnPlayerModules, SmallRoutines)
{
    const struct {
        int seconds;
        const char *text;
    } rows[] = {{0, "00:00"}, {75, "01:15"}, {5999, "99:59"}, {6000, "100:00"}, {36000 * 10, "6000:00"}};
    for (const auto &r : rows)
        EXPECT_EQ(modFunctions::FormatMinSec(r.seconds), QString::fromLatin1(r.text)) << r.seconds;
    EXPECT_EQ(modFunctions::AddBackslash(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(modFunctions::AddBackslash(QStringLiteral("/m")), QStringLiteral("/m/"));
    EXPECT_EQ(modFunctions::GetExtension(QStringLiteral("/m/a.b.ogg")), QStringLiteral("ogg"));
    EXPECT_EQ(modFunctions::GetExtension(QStringLiteral("noext")), QStringLiteral("noext"));
    EXPECT_EQ(modFunctions::GetFileName(QStringLiteral("/m/a.ogg")), QStringLiteral("a.ogg"));
    EXPECT_EQ(modFunctions::MaxLong(-3, 2), 2);
    EXPECT_EQ(modFunctions::MinLong(-3, 2), -3);
    EXPECT_TRUE(modFunctions::IsFile(TestEnv::fixture(QStringLiteral("sine.ogg"))));
    // A folder exists but does not count as a file.
    EXPECT_FALSE(modFunctions::IsFile(TestEnv::fixturesDir()));
    EXPECT_EQ(frmPlayer::tagCaption(QStringLiteral("Author")), QStringLiteral("艺术家"));
    EXPECT_EQ(frmPlayer::tagCaption(QStringLiteral("WM/Composer")), QStringLiteral("作曲"));
    EXPECT_EQ(frmPlayer::tagCaption(QStringLiteral("title")), QStringLiteral("title"));
}

// Follows one entry through opening, playing, pausing, seeking and unloading, and checks at each
// step that the main window shows the same state. In `播放状态`, 2 is playing and 1 is paused.
TEST_F(OwnPlayer, PlaysAnEntryReportsIntoTheMainWindowAndStopsItsTimersOnUnload)
{
    frmPlayer *w = loadWith({clip("sine.ape"), dir.filePath(QStringLiteral("x.txt"))});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->lvwFiles->ListItems().Count(), 1); // no decoder reads .txt
    ASSERT_TRUE(w->PlaylistOpenFile(1));
    EXPECT_EQ(w->CurrentIndex, 1);
    EXPECT_EQ(w->lvwFiles->ListItems().Item(1).SubItems(1), QStringLiteral("00:03"));
    EXPECT_EQ(w->lblChannels->text(), QStringLiteral("立体声"));
    // The rate is shown in whole kHz with the fraction cut off: 44100 gives 44. The label of band
    // 2 likewise comes from its centre at 1084.44 Hz.
    EXPECT_EQ(w->lblSamplerate->text(), QStringLiteral("44 kHz"));
    EXPECT_EQ(w->lblEQBand[2]->text(), QStringLiteral("1 kHz"));
    // Playing begins through the event loop, not within the call that opens the entry, so the
    // state has to be waited for before the button and timers are checked.
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->播放状态 == 2; }));
    EXPECT_EQ(form->Image1->Tag, QStringLiteral("Playing"));
    EXPECT_TRUE(w->clsTimerPos->Enabled());
    EXPECT_TRUE(w->clsTimerVis->Enabled());
    // The position tick moves the own slider, which reports into the progress slider (ms).
    ASSERT_TRUE(TestEnv::waitFor([&] { return form->ucSliderProgress->Value() > 0; }));
    EXPECT_EQ(form->ucSliderProgress->Max(), w->sldPosition->Max());
    EXPECT_NEAR(form->ucSliderProgress->Max(), 3000, 1);

    // Pause and resume through the main window's button.
    form->Image1_Click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->播放状态 == 1; }));
    EXPECT_FALSE(w->clsTimerPos->Enabled());
    EXPECT_EQ(form->Image1->Tag, QString());
    form->Image1_Click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->播放状态 == 2; }));

    // Holding the progress slider keeps the position tick off it; releasing seeks.
    form->ucSliderProgress_MouseDown();
    // While this flag is set, the position tick leaves the slider alone. Otherwise it could pull
    // the slider back from 2000 before the release, and the seek would go to the wrong place.
    EXPECT_TRUE(w->blnDontMovePos);
    form->ucSliderProgress->setValue(2000);
    QCoreApplication::processEvents();
    form->ucSliderProgress_MouseUp();
    EXPECT_FALSE(w->blnDontMovePos);
    // The position may already be past 2000, because the sound plays on after the seek.
    EXPECT_GE(w->SoundOut->Position(), 2000);

    // These pointers turn null when the timers are destroyed, which shows that no timer outlives
    // the window. Deletion may be deferred, hence `flushDeletes` before the check.
    QPointer<clsTimer> pos = w->clsTimerPos, vis = w->clsTimerVis;
    PlayerWindows::unload(w);
    flushDeletes();
    EXPECT_TRUE(pos.isNull());
    EXPECT_TRUE(vis.isNull());
    EXPECT_EQ(form->Image1->Tag, QString());
    EXPECT_TRUE(loadedPlayers().isEmpty());
}

// With nothing in the list that opens, moving on to the next entry must not go round for ever: one
// pass over the three rows, then the player unloads itself.
TEST_F(OwnPlayer, AListOfEntriesThatDoNotOpenEndsAfterOnePassAndUnloads)
{
    QFile::copy(clip("sine.ogg"), dir.filePath(QStringLiteral("good.ogg")));
    frmPlayer *w = loadWith({madeFile(QStringLiteral("a.ape")), madeFile(QStringLiteral("b.ogg")),
                             dir.filePath(QStringLiteral("gone.ape"))});
    ASSERT_NE(w, nullptr);
    // The file that does not exist is listed too: adding looks at the name, and only opening
    // touches the file.
    ASSERT_EQ(w->lvwFiles->ListItems().Count(), 3);
    QPointer<frmPlayer> window = w;
    // With 0 as the current index, the search for the next entry starts at the first row.
    w->CurrentIndex = 0;
    w->PlayListPlayNext(); // returns: no entry opens, none is tried twice
    // The window may already be deleted or merely unloaded when the wait looks; either counts as
    // ended, and the guarded pointer keeps the question valid after deletion.
    EXPECT_TRUE(TestEnv::waitFor([&] { return window.isNull() || !Forms::IsLoaded(window.data()); }));
    EXPECT_TRUE(loadedPlayers().isEmpty());
    // The player gives up quietly, without a message box for each entry that fails.
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}

// In a list of one, the next entry is the same one again, so the clip repeats until its file is
// gone.
TEST_F(OwnPlayer, EntryRepeatsAtItsEndAndAnEntryGoneMeanwhileEndsThePlayer)
{
    // The disk driver writes the sound to a file, and with a delay of 0 it does not wait for real
    // time, so the clip's end comes quickly. The variables must be set before the output is
    // opened.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(dir.filePath(QStringLiteral("out.raw"))));
    ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
    const QString copy = dir.filePath(QStringLiteral("short.ogg"));
    ASSERT_TRUE(QFile::copy(clip("sine.ogg"), copy));
    frmPlayer *w = loadWith({copy});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->PlaylistOpenFile(1));
    // The window holds its output through a base type; the end signal belongs to the concrete
    // class.
    auto *out = dynamic_cast<SoundOut *>(w->SoundOut.get());
    ASSERT_NE(out, nullptr);
    int ends = 0;
    QObject::connect(out, &SoundOut::endOfStream, out, [&] { ++ends; });
    // Waiting for the end alone would not be enough: state 2 after it shows that the entry has
    // been opened and started again.
    ASSERT_TRUE(TestEnv::waitFor([&] { return ends >= 1 && w->播放状态 == 2; }, 20000));
    EXPECT_TRUE(Forms::IsLoaded(w)); // the same entry plays again
    EXPECT_EQ(w->CurrentIndex, 1);

    // Now the file goes: at the next end it cannot be opened, and the player ends.
    QPointer<frmPlayer> window = w;
    // The open file stays readable after its name is removed, so the current round plays to its
    // end. Only the next opening fails.
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_TRUE(TestEnv::waitFor([&] { return window.isNull() || !Forms::IsLoaded(window.data()); }, 20000));
    EXPECT_TRUE(loadedPlayers().isEmpty());
}

// Compares what reaches the device with an expected signal computed apart from the player: the
// samples of the wav clip, sent once through the same echo routine. Since ape is lossless, its
// decoded samples must equal the wav's, and every sample can be compared exactly.
TEST_F(OwnPlayer, OutputWithEchoOnEqualsTheDecodedSamplesThroughTheEcho)
{
    const QString raw = dir.filePath(QStringLiteral("echo.raw"));
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(raw));
    // About four times real time: the decoder stays ahead of the device, so no gap comes in.
    ScopedEnv delay("SDL_DISKAUDIODELAY", "6");
    frmPlayer *w = loadWith({clip("sine.ape")});
    ASSERT_NE(w, nullptr);
    // Switched on before the entry opens, so the echo works from the first sample on.
    w->chkFXEcho->setChecked(true);
    ASSERT_TRUE(w->PlaylistOpenFile(1));
    const std::vector<int16_t> wav = SoundTest::wavSamples(clip("sine.wav"));
    ASSERT_FALSE(wav.empty());
    // Two seconds of output, whatever the device's block size.
    const size_t want = size_t(44100) * 2 * 2;
    // The device may write a little silence before the first block.
    const size_t lead = 16384;
    // Counts bytes, two per sample: 176400 wanted samples and 16384 for the lead make 385568
    // bytes.
    ASSERT_TRUE(TestEnv::waitFor([&] { return QFileInfo(raw).size() >= qint64((want + lead) * 2); }, 20000));
    // Unloads before reading, so that the output no longer writes to the file.
    PlayerWindows::unload(w);
    flushDeletes();

    // The wav clip must hold at least `want` samples, or this range runs past its end.
    std::vector<int16_t> expected(wav.begin(), wav.begin() + want);
    // A line of the test's own starts silent, whereas the program-wide one still holds the tail of
    // what the player has just played.
    modDSP::EchoLine line;
    modDSP::InitEcho(line, 44100, 500, 0.4f);
    modDSP::ApplyEcho(line, expected.data(), int(expected.size()) - 1);
    const std::vector<int16_t> written = rawSamples(raw);
    ASSERT_GE(written.size(), want + lead);
    size_t start = 0;
    // Finds the beginning by the first 256 expected samples in a row; a single matching sample
    // could be chance. The size check above keeps the whole comparison inside `written`.
    while (start < lead && !std::equal(expected.begin(), expected.begin() + 256, written.begin() + start))
        ++start;
    ASSERT_LT(start, lead) << "the sound does not begin within the first samples";
    std::vector<int16_t> heard(written.begin() + start, written.begin() + start + want);
    // Gives the index of the first difference, which tells more in a failure than two unequal
    // vectors; equality throughout yields `want`.
    const auto diff = std::mismatch(heard.begin(), heard.end(), expected.begin());
    EXPECT_EQ(diff.first - heard.begin(), std::ptrdiff_t(want)) << "first differing sample";
    // The echo is really in it: 250 ms after the start the same channel carries 0.4 of it.
    EXPECT_NE(std::vector<int16_t>(heard.begin() + 22050, heard.begin() + 22100),
              std::vector<int16_t>(wav.begin() + 22050, wav.begin() + 22100));
}

// Keys and clicks in the groove move the slider without dragging its handle. After each of them
// the window must hold a new filter that matches the slider's new value.
TEST_F(OwnPlayer, TheHighPassIsRebuiltAtEveryMoveTheUserEnds)
{
    frmPlayer *w = loadWith({clip("sine.ape")});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->PlaylistOpenFile(1));
    w->picTabFX->show();
    w->show();
    QSlider *s = w->sldFXHighPass;
    // A low tone: what is left of it tells the filter's cut-off.
    std::vector<int16_t> tone(4410 * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(12000 * std::sin(2 * M_PI * 200.0 * double(i / 2) / 44100.0));
    // Filters on a copy, so each filter gets the same input. A single filter takes the index of
    // the last sample here, unlike the chain, which takes bytes.
    auto through = [&](IAudioFilter &f) {
        std::vector<int16_t> out = tone;
        f.Process(out.data(), int(out.size()) - 1);
        return out;
    };
    // The order matters, as each action must move the slider from where the last one left it: to
    // the maximum, back to the minimum, a page up, then towards the right edge.
    const struct {
        const char *what;
        std::function<void()> act;
    } rows[] = {
        {"End key", [&] { QTest::keyClick(s, Qt::Key_End); }},
        {"Home key", [&] { QTest::keyClick(s, Qt::Key_Home); }},
        {"PageUp key", [&] { QTest::keyClick(s, Qt::Key_PageUp); }},
        {"click in the groove", [&] { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 3, s->height() / 2)); }},
    };
    for (const auto &r : rows) {
        // Holding the old filter keeps its address in use. Were it freed, a new filter could land
        // at the same address and the comparison of pointers would wrongly see no change.
        const std::shared_ptr<IAudioFilter> before = w->HighPass;
        const int was = s->value();
        r.act();
        ASSERT_NE(s->value(), was) << r.what;
        ASSERT_NE(w->HighPass, before) << r.what;
        // The expected filter is built from the slider's value and the output's actual rate, with
        // 1 choosing the high-pass. Equal output then proves equal settings, which the filter
        // itself does not need to expose.
        const auto fresh = modVelmoraStream::Dsp()->CreateFilter(1, 0, float(s->value()), float(w->SoundOut->SampleRate()), 1.5f);
        EXPECT_EQ(through(*w->HighPass), through(*fresh)) << r.what << " at " << s->value();
    }
}

// Starts from the list of the main window, as a user does, and runs twice so that the second
// format also shows that stopping left nothing behind.
TEST_F(OwnPlayer, MainWindowPlaysApeAndOggRowsAndStopUnloadsThePlayer)
{
    for (const char *name : {"sine.ape", "sine.ogg"}) {
        SCOPED_TRACE(name);
        // Leaves just one row, so the double-click has a single candidate and the player's own
        // list a count of 1.
        form->ListView1->ListItems().Clear();
        ListItem row = addRow(form->ListView1, clip(name));
        row.setSelected(true);
        form->ListView1_DblClick();
        ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("frmPlayer")});
        auto *w = Forms::Find<frmPlayer>(QStringLiteral("frmPlayer"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lvwFiles->ListItems().Count(), 1);
        EXPECT_TRUE(TestEnv::waitFor([&] { return form->Image1->Tag == QLatin1String("Playing"); }));
        // The window never shows, also when asked to.
        w->show();
        // Waits instead of checking at once, because hiding may only happen when the event loop
        // runs.
        EXPECT_TRUE(TestEnv::waitFor([&] { return !w->isVisible(); }));
        // Stopping does more than silence the sound: it unloads the window and clears the button's
        // tag.
        form->menu停止播放所有文件_Click();
        flushDeletes();
        EXPECT_TRUE(loadedPlayers().isEmpty());
        EXPECT_EQ(form->Image1->Tag, QString());
    }
}

TEST_F(OwnPlayer, DialogAddsTheFilesOfOneFolderAndRemoveKeepsThePlayingEntry)
{
    frmPlayer *w = loadWith({});
    ASSERT_NE(w, nullptr);
    CommonDialogAnswer answer;
    answer.paths = {clip("sine.ape"), clip("sine.ogg"), clip("sine.flac")};
    // The answer must be queued before `openFiles`, which then takes it in place of a real dialog
    // that would wait for a user.
    CommonDialogTestHook::QueueAnswer(answer);
    w->openFiles(false);
    ASSERT_EQ(w->lvwFiles->ListItems().Count(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(w->GetItemPath(i), answer.paths[i - 1]);
    ASSERT_TRUE(w->PlaylistOpenFile(3));
    w->lvwFiles->ListItems().Item(1).setSelected(true);
    w->cmdPLRem_Click();
    // Row 1 went away above the playing row 3, so the index has to drop to 2 to keep naming the
    // same file. Left at 3, it would point past the end of the list.
    EXPECT_EQ(w->CurrentIndex, 2);
    EXPECT_EQ(w->GetItemPath(w->CurrentIndex), clip("sine.flac"));
    // Previous from the first entry only sets the index.
    w->CurrentIndex = 1;
    w->PlayListPlayPrev();
    EXPECT_EQ(w->CurrentIndex, 1);
}

namespace {
// A Qt message handler is a plain function and cannot capture anything, so what it collects has to
// live outside the test.
QStringList g_painterMessages;
// Keeps only messages that mention QPainter; others are dropped while this handler is installed.
void keepPainterMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.contains(QLatin1String("QPainter")))
        g_painterMessages << text;
}

// Stops at the first pixel that is not black. An image without pixels counts as dark, which is
// what the wait needs before the first drawing.
bool anyLit(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black))
                return true;
    return false;
}
} // namespace

// The picture is drawn although the window stays hidden, so a painter used wrongly would show only
// as a Qt warning. The test therefore collects those warnings from the start of playing until
// after the unload.
TEST_F(OwnPlayer, TheHiddenVisualisationIsDrawnWhilePlayingAndThePainterNeverComplains)
{
    for (const char *name : {"sine.ape", "sine.ogg"}) {
        SCOPED_TRACE(name);
        // The bar levels are program-wide. Cleared here, any lit bar must come from this pass and
        // not from an earlier test or the first clip.
        modDraw::BarLevels().fill(0.0);
        g_painterMessages.clear();
        // Installed before playing starts, so the very first tick is covered; the earlier handler
        // is kept for putting back.
        const QtMessageHandler previous = qInstallMessageHandler(keepPainterMessage);
        form->ListView1->ListItems().Clear();
        addRow(form->ListView1, clip(name)).setSelected(true);
        form->ListView1_DblClick();
        auto *w = Forms::Find<frmPlayer>(QStringLiteral("frmPlayer"));
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible());
        // The tone raises the bars in the picture the user would see on showing the window.
        const bool drawn = TestEnv::waitFor(
            [&] { return w->picVis->image().size() == QSize(115, 40) && anyLit(w->picVis->image()); }, 20000);
        // A little more playing, for any warning of a later tick.
        TestEnv::waitFor([] { return false; }, 300);
        form->menu停止播放所有文件_Click();
        flushDeletes();
        // Restored before the checks, so that from here on messages go their usual way again, also
        // between the two clips.
        qInstallMessageHandler(previous);
        EXPECT_TRUE(drawn) << "the visualisation drew nothing";
        EXPECT_TRUE(g_painterMessages.isEmpty()) << g_painterMessages.join('\n').toStdString();
    }
}
