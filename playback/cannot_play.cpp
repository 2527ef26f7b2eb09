#include "playback/cannot_play.h"

#include "core/module1_paths.h"
#include "platform/controls/status_bar.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace PlayerWindows {

namespace {

bool isChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// What the engines say most often, in the user's words. Matched as parts of the engine's text,
// without regard to case; the first match wins.
struct Known {
    const char *engine;
    const char *chinese;
};
constexpr Known kKnown[] = {
    {"Invalid SWF", "不是有效的Flash影片"},
    {"Serious error", "Flash影片无法播放"},
    {"audio output initialization failed", "无法打开声音设备"},
    {"video output initialization failed", "无法打开视频输出"},
    {"no audio or video data played", "文件里没有可播放的声音或图像"},
    {"unrecognized file format", "无法识别的文件格式"},
    {"loading failed", "文件无法载入"},
    {"not supported", "不支持的文件"},
    {"No such file or directory", "文件不存在"},
    {"Permission denied", "没有读取文件的权限"},
    {"Host not found", "找不到服务器"},
    {"Connection refused", "服务器拒绝连接"},
    {"timed out", "连接超时"},
    {"replied: Not Found", "服务器上没有这个文件"},
    {"Ruffle", "Flash影片无法播放"},
    {"panic", "Flash影片无法播放"},
};

// One line, not a page: some engines report a whole stack.
QString shortened(const QString &text)
{
    QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    constexpr int kMax = 160;
    if (line.size() > kMax)
        line = line.left(kMax) + QStringLiteral("…");
    return line;
}

int boxesWaiting = 0;

// Counts a posted box until it is up, or dropped with the main window.
struct BoxWaiting {
    BoxWaiting() { ++boxesWaiting; }
    ~BoxWaiting() { --boxesWaiting; }
    BoxWaiting(const BoxWaiting &) = delete;
    BoxWaiting &operator=(const BoxWaiting &) = delete;
};

// The box runs its own loop. Opened from a pass of events that an engine choice lets through
// (auto-advance starting the next entry before the box came up), it would hold that choice, and
// the next entry with it, until the user answers: the box waits for the choice to end instead.
void showBoxOutsideEngineChoice(MainForm *main, const QString &text, int icon)
{
    const QPointer<MainForm> form = main;
    auto waiting = std::make_shared<BoxWaiting>();
    QTimer::singleShot(main->engineChoiceRunning ? 50 : 0, main, [form, text, icon, waiting]() mutable {
        waiting.reset();
        if (!form)
            return;
        if (form->engineChoiceRunning) {
            showBoxOutsideEngineChoice(form, text, icon);
            return;
        }
        MsgBox(text, icon);
    });
}

} // namespace

bool cannotPlayBoxWaiting()
{
    return boxesWaiting > 0;
}

QString failureReason(const QString &engineText)
{
    const QString text = engineText.trimmed();
    if (text.isEmpty())
        return QStringLiteral("播放模块出错");
    // The engine's bare verdict says nothing the row does not: give what it means.
    if (text == QLatin1String("无法播放"))
        return QStringLiteral("文件里没有可播放的内容");
    if (isChinese(text))
        return text;
    QString chinese = QStringLiteral("播放模块出错");
    for (const Known &k : kKnown) {
        if (text.contains(QLatin1String(k.engine), Qt::CaseInsensitive)) {
            chinese = QString::fromUtf8(k.chinese);
            break;
        }
    }
    return chinese + QStringLiteral("（") + shortened(text) + QStringLiteral("）");
}

QString entryName(const QString &key)
{
    QString path = key;
    // A folder (a DVD's VIDEO_TS/) is known by its own name.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    const QString name = Module1::GetFileNameFromPath(path);
    return name.isEmpty() ? key : name;
}

QString cannotPlayText(const CannotPlay &failure)
{
    return failure.headline + QLatin1Char(' ') + entryName(failure.key) + QStringLiteral("：")
           + failureReason(failure.reason);
}

void reportCannotPlay(const CannotPlay &failure)
{
    markPlayingRow(failure.key, QStringLiteral("无法播放"));
    MainForm *main = MainForm::instance();
    if (!main)
        return;
    const QString text = cannotPlayText(failure);
    if (main->StatusBar1)
        if (StatusPanel *panel = main->StatusBar1->Panels().Item(2))
            panel->setText(text);
    if (!failure.byHand)
        return;
    const QString box = failure.advice.isEmpty() ? text : text + QStringLiteral("\r\n") + failure.advice;
    showBoxOutsideEngineChoice(main, box, failure.icon);
}

void reportCannotPlay(const QString &key, const QString &reason, bool byHand)
{
    CannotPlay failure;
    failure.key = key;
    failure.reason = reason;
    failure.byHand = byHand;
    reportCannotPlay(failure);
}

} // namespace PlayerWindows
