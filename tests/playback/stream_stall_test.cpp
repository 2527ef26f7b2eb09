// A network stream whose server stops sending in mid-stream, keeping the connection open: once
// the engine's network time-out has run out the entry is told as a failure (the row's mark, the
// status bar, a box when started by hand) and auto-advance moves on. A stream sent whole still
// ends as an ordinary end.
#include "tests/playback/playback_test_support.h"

#include "playback/form_qt.h"
#include "tests/playback/failure_checks.h"
#include "tests/support/http_fixture_server.h"

#include <QProcess>

namespace {

// Twenty seconds of picture and sound, encoded by the ffmpeg arguments given.
QByteArray streamClip(const QString &path, const QStringList &encoding)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=size=160x120:rate=10:duration=20"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=20")}
                     + encoding + QStringList{path});
    QFile file(path);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

TEST_F(PlaybackTest, ANetworkStreamThatStopsSendingIsToldAsAFailure)
{
    // Shorter than the program's half minute, yet long enough that a busy machine's demuxer,
    // still working through what came before the silence, does not hide half of it.
    MediaControl::Options options = MediaControl::defaultOptions();
    options.networkTimeout = 10;
    MediaControl::setDefaultOptions(options);

    const QByteArray wmv = streamClip(dir.filePath(QStringLiteral("made.wmv")),
                                      {QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"),
                                       QStringLiteral("wmav2")});
    // The movie's description first: a QuickTime movie on the web plays while it comes.
    const QByteArray mov = streamClip(dir.filePath(QStringLiteral("made.mov")),
                                      {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                       QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    ASSERT_FALSE(wmv.isEmpty() || mov.isEmpty()) << "ffmpeg could not make the clips";

    HttpFixtureServer server;
    const struct {
        const char *name;
        const QByteArray &body;
        bool stalls;
        const char *reason;   // what the status bar must say (a part of it)
    } rows[] = {
        {"stream.wmv", wmv, true, "无法播放 stream.wmv：网络流中断，10秒没有收到数据"},
        {"stream.mov", mov, true, "QuickTime无法打开播放该文件！ stream.mov：网络流中断，10秒没有收到数据"},
        {"whole.wmv", wmv, false, ""},
        {"whole.mov", mov, false, ""},
    };
    const QString next = clip("clip.wmv");
    for (const auto &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        HttpScript script = HttpScript::typed(row.body, "application/octet-stream");
        if (row.stalls)
            script.stallAfter = row.body.size() / 3;
        server.route(QLatin1Char('/') + name, script);
        const QString url = server.url(QLatin1Char('/') + name).toString();
        for (const bool byHand : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (byHand ? ", by hand" : ", by auto-advance"));
            form->卸载所有播放窗口();
            flushDeletes();
            form->ListView1->ListItems().Clear();
            addRow(form->ListView1, url);
            addRow(form->ListView1, next);
            form->StatusBar1->Panels().Item(2)->setText(QString());
            MsgBoxTestHook::Clear();
            setMode(3);
            FailureChecks::startFirstRow(*form, byHand);
            ASSERT_FALSE(loadedPlayers().isEmpty()) << "the stream did not start";
            if (row.stalls) {
                // Whether the player is still there tells a stream never ended from one ended as
                // an ordinary end.
                EXPECT_TRUE(FailureChecks::waitUntilTold(*form, byHand, 60000))
                    << "the stream ended without a word; players still loaded: "
                    << loadedPlayers().join(QLatin1Char(',')).toStdString();
                QCoreApplication::processEvents();
                FailureChecks::expectToldAsFailure(*form, 1, name, byHand, QString::fromUtf8(row.reason));
            } else {
                // A QuickTime movie stays in its window at its end.
                auto ended = [] {
                    auto *qt = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
                    return PlayerWindows::loaded().isEmpty()
                           || (qt && qt->QTControl1.media()->state() == MediaControl::State::AtEnd);
                };
                EXPECT_TRUE(TestEnv::waitFor(ended, 60000)) << "the whole stream did not end";
                QCoreApplication::processEvents();
                EXPECT_EQ(FailureChecks::panel2(*form), QString());
                EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QString());
                EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
                form->卸载所有播放窗口();
            }

            // Auto-advance goes on: the next entry plays.
            flushDeletes();
            form->Timer1_Timer();
            EXPECT_EQ(form->PlayIndex, 2);
            EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
        }
    }
}
