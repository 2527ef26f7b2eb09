// The lyric window: one bounded request, the lyric block cut and reduced to text.
#include "network/lyric_window.h"

#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "shell/main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTime>

namespace {

// Shared by all lyric windows and read when a request starts, so a change does not move a deadline
// already running.
int g_timeoutMs = 50000;

// Kilobytes of 1024 with two decimals: 2048 gives "2.00" and 200000 gives "195.31".
QString kb(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 2);
}

// A browser that never fetches: the lyric is text, and nothing in it may reach out.
class LocalOnlyBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // QTextBrowser asks here for images, style sheets and documents; the empty answer stops them
    // all before any file or network access.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

int Song::timeoutMs()
{
    return g_timeoutMs;
}

void Song::setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

// Sets the name but starts no search; the caller does that with Command1_Click(). A search already
// running in a reused window goes on with the address built from the earlier name.
Song *Song::showFor(const QString &name)
{
    auto *w = Forms::Find<Song>(QStringLiteral("Song"));
    if (!w) {
        w = new Song;
        Forms::Load(w);
    }
    w->Text1->setText(name);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

Song::Song(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Song"));
    setWindowTitle(QStringLiteral("歌词搜索"));
    // closeEvent() hands the window to Forms::Unload(), so Qt must not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(twipsToPixels(9120), twipsToPixels(4815));
    Label3 = new QLabel(QStringLiteral("请输入歌名："), this);
    Label3->setGeometry(twipsToPixels(165), twipsToPixels(105), twipsToPixels(1050), twipsToPixels(255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsToPixels(1215), twipsToPixels(60), twipsToPixels(5295), twipsToPixels(270) + 4);
    Command1 = new QPushButton(QStringLiteral("搜索"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsToPixels(6600), twipsToPixels(30), twipsToPixels(1095), twipsToPixels(330) + 4);
    Text2 = new QPlainTextEdit(this);
    Text2->setReadOnly(true);
    Text2->setGeometry(twipsToPixels(75), twipsToPixels(375), twipsToPixels(7365), twipsToPixels(4035));
    auto *browser = new LocalOnlyBrowser(this);
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    WebBrowser1 = browser;
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(twipsToPixels(120), twipsToPixels(420), twipsToPixels(7305), twipsToPixels(3960));
    // Text2 lies in nearly the same place and fills the window until showResult() has a first
    // lyric and swaps the two.
    WebBrowser1->hide();
    Label1 = new QLabel(QStringLiteral("搜索状态："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The status shows the address, which must not be taken for rich text.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(twipsToPixels(135), twipsToPixels(4500), twipsToPixels(7305), 18);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { fail(QStringLiteral("下载出错！")); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Enter in the field does not pass through the button, so its disabled state has to be tested
    // here.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        if (Command1->isEnabled())
            Command1_Click();
    });
    // Last, because Form_Load() may write to Label1, which must exist by then.
    Form_Load();
}

Song::~Song()
{
    // Closes the file before it is removed and drops the reply without calling m_done, so no
    // callback reaches a half-destroyed window.
    cancelTransfer();
    if (!TempFilePath.isEmpty())
        QFile::remove(TempFilePath);
}

void Song::Form_Load()
{
    // A window loaded at 14:05:09 uses "Down_140509.dat" and keeps that name for its later
    // searches, each of which replaces the content.
    TempFilePath = QDir(App::Path()).filePath(QStringLiteral("Down_") +
                                              QTime::currentTime().toString(QStringLiteral("HHmmss")) +
                                              QStringLiteral(".dat"));
    if (QWidget *main = MainForm::instance())
        setWindowIcon(main->windowIcon());
    if (WebSearchSettings::ServiceBase().isEmpty())
        setStatus(WebSearchSettings::noServiceText());
}

// Narrows the page in steps, and a marker that is empty or not found skips its step. With the
// markers START and END, "abSTARTxENDy" becomes "STARTx": the start marker stays and the end
// marker goes.
QString Song::提取搜索歌词(const QString &page, const WebSearchSettings::LyricMarkers &m)
{
    QString rest = page;
    if (!m.start.isEmpty()) {
        const qsizetype s = rest.indexOf(m.start, 0, Qt::CaseInsensitive);
        if (s >= 0)
            rest = rest.mid(s);
    }
    if (!m.end.isEmpty()) {
        const qsizetype e = rest.indexOf(m.end, 0, Qt::CaseInsensitive);
        if (e >= 0)
            rest = rest.left(e);
    }
    // Cuts out each inner block with its markers. For "[" and "]", "a[b]c[d]e" becomes "ac[d]e"
    // and then "ace".
    if (!m.blockStart.isEmpty() && !m.blockEnd.isEmpty()) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype b = rest.indexOf(m.blockStart, from, Qt::CaseInsensitive);
            if (b < 0)
                break;
            const qsizetype e = rest.indexOf(m.blockEnd, b + m.blockStart.size(), Qt::CaseInsensitive);
            if (e < 0)
                break; // a block without end stays
            rest.remove(b, e + m.blockEnd.size() - b);
            // The search resumes where the cut closed up. The text before it has been searched
            // already, and each round removes at least the two markers, so the loop ends.
            from = b;
        }
    }
    // These are plain text removals. Without "href=" an anchor is still a bracketed tag, which
    // lyricText() strips later.
    for (const QString &gone : {QStringLiteral("<font style=color:#e10900>"), QStringLiteral("</font>"),
                                QStringLiteral("href=")})
        rest.remove(gone, Qt::CaseInsensitive);
    return rest;
}

QString Song::提取搜索歌词(const QString &page) const
{
    return 提取搜索歌词(page, WebSearchSettings::Markers());
}

// The order matters: scripts and comments go while their delimiters still exist, break tags become
// newlines before the other tags are dropped, and entities are decoded last, so an escaped angle
// bracket in the lyric stays visible text instead of being stripped as a tag.
QString Song::lyricText(const QString &html)
{
    QString s = html;
    s.remove(QLatin1Char('\r'));
    // Scripts and styles go with their content; one left open runs to the end of the block.
    static const QRegularExpression code(QStringLiteral("<(script|style)\\b[^>]*>.*?(</\\1\\s*>|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    s.remove(code);
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    s.remove(comment);
    // Line ends in HTML source are mere spacing. They must go before the break tags add the
    // newlines that count.
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|p|/div|div|/li|li|/tr)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    s.replace(breaks, QStringLiteral("\n"));
    // The end-of-text alternative also removes a tag that the block's end marker cut in half.
    static const QRegularExpression tag(QStringLiteral("<[^>]*(>|$)"));
    s.remove(tag);
    // Entities, and nothing else: the fragment holds no tag any more.
    s = QTextDocumentFragment::fromHtml(s.toHtmlEscaped().replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                                            .replace(QLatin1Char('\n'), QStringLiteral("<br>")))
            .toPlainText();
    // The conversion can yield Unicode line separators and hard spaces; both are made plain so
    // that the splitting and matching below see them.
    s.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    QString out = lines.join(QLatin1Char('\n'));
    static const QRegularExpression blank(QStringLiteral("\n{3,}"));
    // Keeps at most one blank line in a row. The lines were trimmed first, so lines holding only
    // spaces count as blank too.
    out.replace(blank, QStringLiteral("\n\n"));
    return out.trimmed();
}

QString Song::lyricPage(const QString &text)
{
    // Escaping comes before the break tags are added, otherwise they would be escaped as well and
    // show as text.
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>\n"));
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>歌词</title></head><body>\n") + body +
           QStringLiteral("\n</body></html>\n");
}

void Song::setStatus(const QString &text)
{
    Label1->setText(text);
}

void Song::Command1_Click()
{
    const QString name = Text::Trim(Text1->text());
    // An empty name or a running search returns without searchDone, whereas a missing service
    // below does emit searchDone(false).
    if (name.isEmpty() || searching())
        return;
    const QString query = WebSearchSettings::LyricQuery();
    if (query.isEmpty()) {
        setStatus(WebSearchSettings::noServiceText());
        emit searchDone(false);
        return;
    }
    Command1->setEnabled(false);
    // Outlasts m_reply, which onFinished() clears before showResult() runs, so searching() stays
    // true until the result has been dealt with.
    m_busy = true;
    // The name is data, not part of the query's syntax: "&", "#" or spaces in it stay its own.
    const QString url = Text::Trim(query + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    DownloadUrlToTempFile(url, [this](bool ok) { showResult(ok); });
}

// Runs as the m_done callback after success and failure alike, and is where a search that was not
// closed away unlocks the button.
void Song::showResult(bool ok)
{
    bool shown = false;
    if (ok) {
        bool read = false;
        // The read is capped at kMaxPage too. If it fails, the lyric stays empty and the user gets
        // the same message as for a page without one.
        const QString page = Text::readTextFile(TempFilePath, &read, kMaxPage);
        const QString lyric = read ? lyricText(提取搜索歌词(page)) : QString();
        if (!lyric.isEmpty()) {
            Text::writeTextFile(QDir(App::Path()).filePath(QStringLiteral("歌词.htm")), lyricPage(lyric));
            // Set as plain text, since decoded angle brackets in the lyric must not be parsed as
            // markup again.
            WebBrowser1->setPlainText(lyric);
            WebBrowser1->show();
            Text2->hide();
            shown = true;
        } else {
            MsgBox(QStringLiteral("没有这方面歌词！"), Vb::vbCritical);
        }
    }
    // Reset before the signal, so that a handler of searchDone can start the next search at once.
    m_busy = false;
    Command1->setEnabled(true);
    emit searchDone(shown);
}

void Song::DownloadUrlToTempFile(const QString &url, std::function<void(bool)> done)
{
    // Ends an earlier transfer first, because m_file and the counters are reused. Its callback is
    // not called; the new one replaces it.
    cancelTransfer();
    if (TempFilePath.isEmpty())
        Form_Load();
    QFile::remove(TempFilePath);
    m_done = std::move(done);
    m_url = url;
    m_announced = -1;
    m_received = 0;
    m_failed = false;
    setStatus(QStringLiteral("正在下载文件..."));
    m_file.setFileName(TempFilePath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Posted, so the callback does not run before this method has returned. m_done is already
        // set, which lets fail() get past its first test.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("下载出错！")); });
        return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_reply = m_network->get(request);
    // Lets Qt hold at most 16384 unread bytes (2048 * 8), so a large answer does not pile up in
    // memory.
    m_reply->setReadBufferSize(kChunk * 8);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Song::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &Song::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Song::onFinished);
    // One request, one deadline on the monotonic clock of the timer.
    m_timeout.start(g_timeoutMs);
}

void Song::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    // Stays at -1 when no length is announced, which progressText() and onFinished() take as
    // unknown.
    m_announced = length.toLongLong();
    if (m_announced > kMaxPage) {
        // Not from inside the reply's own signal: aborting there upsets its error reporting.
        m_failed = true;
        // Until this runs, m_failed keeps onReadyRead() and onFinished() idle. It is tested again
        // because a new search started meanwhile resets it and must not be failed by the old one.
        QTimer::singleShot(0, this, [this] {
            if (m_failed)
                fail(QStringLiteral("文件太大！"));
        });
        return;
    }
    setStatus(QStringLiteral("正在下载：") + kb(m_announced) + QStringLiteral(" KB :") + m_url);
}

// At 51200 of 102400 bytes this reads "50.00 KB/100.00 KB :" before the address; without an
// announced length the second figure is left out.
QString Song::progressText() const
{
    QString s = QStringLiteral("正在下载：") + kb(m_received);
    if (m_announced >= 0)
        s += QStringLiteral(" KB/") + kb(m_announced);
    return s + QStringLiteral(" KB :") + m_url;
}

void Song::onReadyRead()
{
    if (m_failed)
        return;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        // Counted before it is written: with full chunks, 97 make 198656 bytes and the 98th makes
        // 200704, so that chunk is refused and the file stays within kMaxPage.
        const QByteArray chunk = m_reply->read(kChunk);
        m_received += chunk.size();
        // The cap holds while reading: a server that announces nothing cannot fill the disk.
        if (m_received > kMaxPage) {
            fail(QStringLiteral("文件太大！"));
            return;
        }
        if (m_file.write(chunk) != chunk.size()) {
            fail(QStringLiteral("下载出错！"));
            return;
        }
    }
    if (m_reply)
        setStatus(progressText());
}

void Song::onFinished()
{
    if (!m_reply || m_failed)
        return;
    // Fetches the rest before the length is compared. If this fails, fail() has cleared m_reply
    // and made its report, so the next test stops here.
    onReadyRead();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is no lyric, and a body cut short is not the page.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
        (m_announced >= 0 && m_received != m_announced)) {
        fail(QStringLiteral("下载出错！"));
        return;
    }
    // An empty answer with a good status would pass the checks above, so it gets its own message.
    if (m_received == 0) {
        fail(QStringLiteral("文件可能不存在！"));
        return;
    }
    m_timeout.stop();
    // Detached before the callback, which may start another search. The reply has finished, so
    // there is nothing to abort.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    // Kept before close(), because the last buffered bytes may fail to be written only here.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed) {
        QFile::remove(TempFilePath);
        setStatus(QStringLiteral("下载出错！"));
        // The exchange empties m_done before the call, so it cannot run twice and a callback that
        // sets a new one does not lose it.
        if (auto done = std::exchange(m_done, {}))
            done(false);
        return;
    }
    setStatus(QStringLiteral("下载成功！"));
    if (auto done = std::exchange(m_done, {}))
        done(true);
}

// Silent teardown: it leaves m_done, m_busy and the file on disk to the caller. The reply is
// disconnected before abort(), whose synchronous finished() would otherwise reach onFinished().
void Song::cancelTransfer()
{
    m_timeout.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
}

void Song::fail(const QString &status)
{
    // Nothing is in progress, as when a posted failure arrives after the window was closed, so
    // there is nothing to report.
    if (!m_reply && !m_file.isOpen() && !m_done)
        return;
    // Closes the file first, then it is removed; the callback comes last, when the window is ready
    // for another search.
    cancelTransfer();
    QFile::remove(TempFilePath);
    setStatus(status);
    if (auto done = std::exchange(m_done, {}))
        done(false);
}

void Song::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (isMinimized())
        return;
    const int top = WebBrowser1->y();
    // Clamped at 0, since a very low window would give a negative height.
    const int h = std::max(0, height() - top - twipsToPixels(150) - Label1->height());
    WebBrowser1->setGeometry(twipsToPixels(50), top, std::max(0, width() - twipsToPixels(200)), h);
    // QRect::bottom() is the last row inside the rectangle, so the 1 moves to the first row below
    // it.
    Label1->move(Label1->x(), WebBrowser1->geometry().bottom() + 1 + twipsToPixels(10));
    Text2->setGeometry(WebBrowser1->geometry());
}

void Song::closeEvent(QCloseEvent *e)
{
    // Closing ends a running search; the temporary file goes, the last lyric page stays.
    cancelTransfer();
    // Dropped rather than called, so closing shows no message and emits no searchDone. The busy
    // state is therefore reset by hand here.
    m_done = nullptr;
    m_busy = false;
    Command1->setEnabled(true);
    QFile::remove(TempFilePath);
    e->accept();
    // Kept last: no member is used after it, whatever unloading does to the window.
    Forms::Unload(this);
}
