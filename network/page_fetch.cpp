// The window-less page fetch of a search result and the queue that keeps six running.
#include "network/page_fetch.h"

#include "core/module1_files.h"
#include "network/module1_url.h"
#include "platform/runtime/text.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString kPictureTypes = QStringLiteral(
    "image/pjpeg,image/x-png,image/x-ms-bmp,image/jpeg,images/jpeg,images/jpg;image/bmp;image/gif;image/png;"
    "image/jpg;image/tif;image/tiff;image/g3fax,image/ief,text/plain,application/octet-stream,image/x-icon,");
const QString kPageTypes = QStringLiteral("text/html,application/x-javascript,text/xml,");

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool isBreak(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Stops at the first ASCII control character or DEL; an empty string has none and passes.
bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// One candidate: the text after "href=" or "src=" up to where its value ends.
QString candidateValue(QString piece)
{
    qsizetype start = 0;
    while (start < piece.size() && piece.at(start) == u' ')
        ++start;
    piece = piece.mid(start);
    qsizetype end = -1;
    // A quoted value ends at its closing quote, so a line break inside it stays in the value
    // and rejects it below instead of cutting a different, shorter address out of it.
    if (!piece.isEmpty() && isQuote(piece.at(0)))
        end = piece.indexOf(piece.at(0), 1);
    if (end < 0) {
        for (qsizetype i = 0; i < piece.size(); ++i)
            if (isBreak(piece.at(i))) {
                end = i;
                break;
            }
    }
    if (end < 0)
        return QString(); // the page ends inside the value
    // The closing quote is left out here and the opening one is removed below: for the piece
    // "/a.htm"> in double quotes, end is 7 and the value becomes /a.htm.
    QString value = piece.left(end);
    value.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char('\''));
    value = Text::Trim(value);
    // Control characters have no place in an address; CR LF in one would end up in headers.
    return hasControl(value) ? QString() : value;
}

// Splits the page into the texts that follow each occurrence of the attribute. The characters in
// blanked become spaces so that an unquoted value followed directly by ">" still ends for
// candidateValue.
QStringList candidates(const QString &page, const QString &attribute, const QString &blanked)
{
    QString copy = page;
    // Replacing the attribute by itself looks idle but folds HREF= and Href= to lower case, which
    // the case-sensitive split below relies on.
    copy.replace(attribute + QLatin1Char('='), attribute + QLatin1Char('='), Qt::CaseInsensitive);
    copy.replace(attribute + QLatin1String(" ="), attribute + QLatin1Char('='), Qt::CaseInsensitive);
    for (QChar c : blanked)
        copy.replace(c, QLatin1Char(' '));
    QStringList pieces = copy.split(attribute + QLatin1Char('='));
    // The first piece is the text before the first attribute. split() returns at least one piece,
    // so this also holds for an empty page.
    pieces.removeFirst();
    return pieces;
}

} // namespace

FormXMLDownPIC::FormXMLDownPIC(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FormXMLDownPIC"));
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &FormXMLDownPIC::onTimeout);
}

// Disconnecting comes before abort() because abort() emits finished() at once, which would run
// onFinished() on an object being destroyed.
FormXMLDownPIC::~FormXMLDownPIC()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// Three decimals are kept: 12345 bytes / 1024 = 12.0557, shown as 12.056KB.
QString FormXMLDownPIC::sizeText(double bytes)
{
    return QString::number(bytes / 1024.0, 'f', 3) + QStringLiteral("KB");
}

QString FormXMLDownPIC::ParseResponseHeaders(const QString &headers, double *contentLength)
{
    QString kind;
    for (const QString &line : headers.split(QStringLiteral("\r\n"))) {
        const QStringList parts = line.split(QLatin1Char(':'));
        // A line with a second colon, such as a Date with a time or a Location with a full
        // address, gives more than two parts and is skipped.
        if (parts.size() != 2)
            continue;
        const QString name = Text::Trim(parts.at(0)).toLower();
        const QString value = Text::Trim(parts.at(1));
        if (name == u"content-type") {
            // Parameters are cut off before the lookup, so "text/html; charset=utf-8" is searched
            // as "text/html".
            const QString media = Text::Trim(value.section(QLatin1Char(';'), 0, 0));
            // The list is searched as plain text, and an empty string is found in any text. The
            // isEmpty() test keeps a blank type from counting as a picture.
            if (!media.isEmpty() && kPictureTypes.contains(media, Qt::CaseInsensitive))
                kind = QStringLiteral("图片");
            else if (!media.isEmpty() && kPageTypes.contains(media, Qt::CaseInsensitive))
                kind = QStringLiteral("网页");
            else
                kind = value;
        } else if (name == u"content-length") {
            bool ok = false;
            const double n = value.toDouble(&ok);
            if (ok && contentLength)
                *contentLength = n;
        }
    }
    return kind;
}

// Takes the first candidate that passes, not the best one. All href values are tried before any
// src value, whatever their order on the page.
QString FormXMLDownPIC::ExtractPageLinks(const QString &pageText, const QString &pageUrl, const QString &filter)
{
    QStringList all = candidates(pageText, QStringLiteral("href"), QStringLiteral(">,"));
    all += candidates(pageText, QStringLiteral("src"), QStringLiteral(">,();"));
    for (const QString &piece : all) {
        const QString value = candidateValue(piece);
        if (value.isEmpty())
            continue;
        // A fresh copy for each candidate, so that resolving one link cannot alter the base used
        // for the next.
        QString page = pageUrl;
        const QString link = Module1::ResolveRelativeUrl(value, page);
        if (link.isEmpty() || hasControl(link))
            continue;
        if (link.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
            link.contains(filter, Qt::CaseInsensitive))
            return link;
    }
    return QString();
}

// Returns before any result is known; the outcome arrives through the signals, even for an address
// that is refused without a request.
int FormXMLDownPIC::XML下载图片文件(const QString &strRemoteURL)
{
    m_url = strRemoteURL;
    const QUrl url(Text::Trim(strRemoteURL));
    const QString scheme = url.scheme().toLower();
    // Only web addresses: a file: or data: link in a page must not read anything local.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
        // Reported from the event loop, so finished() never fires inside this call. The m_done
        // test covers a cancel in between, and the context object drops the call if the fetch is
        // deleted first.
        QTimer::singleShot(0, this, [this] {
            if (!m_done)
                end(QStringLiteral("下载失败0"));
        });
        return 0;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed except from https down to http, so the status that onFinished() reads
    // belongs to the last reply.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The trailing slash is cut from the member itself, not from a copy. A referer holding a
    // control character is left out and the request still goes out.
    if (!RefererUrl.isEmpty() && 启用反防盗链) {
        if (RefererUrl.endsWith(QLatin1Char('/')))
            RefererUrl.chop(1);
        if (!hasControl(RefererUrl))
            request.setRawHeader("Referer", RefererUrl.toUtf8());
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FormXMLDownPIC::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &FormXMLDownPIC::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FormXMLDownPIC::onFinished);
    // timeoutMs wins when it is 0 or more; otherwise 60 seconds become 60000 ms. One single shot
    // covers the whole transfer, so a slow but steady download is ended too.
    m_timeout.start(timeoutMs >= 0 ? timeoutMs : 超时 * 1000);
    return 0;
}

void FormXMLDownPIC::取消下载()
{
    if (m_done)
        return;
    // Set before anything is aborted or emitted, so a late timer, a queued end() or a second
    // cancel finds the fetch already over.
    m_done = true;
    m_timeout.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // No statusText() comes first, but finished() still must: PageFetchQueue frees the slot on it.
    // Deletion is deferred because the call may come from a handler of this object's own signals.
    emit finished();
    deleteLater();
}

void FormXMLDownPIC::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxBody) {
        // Set at once although the abort waits, so onReadyRead() stores nothing in the meantime.
        m_tooLarge = true;
        // Not from inside the reply's own signal: aborting there upsets its error reporting.
        QTimer::singleShot(0, this, [this] {
            if (m_reply)
                m_reply->abort();
        });
    }
}

void FormXMLDownPIC::onReadyRead()
{
    if (!m_reply || m_tooLarge)
        return;
    // Reads at most one byte beyond the limit, which tells a body of exactly 8388608 bytes, still
    // accepted, from a longer one. The amount asked for is always at least 1.
    m_body += m_reply->read(kMaxBody + 1 - m_body.size());
    if (m_body.size() > kMaxBody) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

void FormXMLDownPIC::onTimeout()
{
    // The timer counts from the start of this fetch on the monotonic clock.
    if (m_reply && !m_done) {
        // Must be set before abort(), which runs onFinished() at once; that is where the flag
        // turns into the time-out status.
        m_timedOut = true;
        m_reply->abort();
    }
}

// Each way a request can end, other than cancelling, comes through here: success, network error,
// time-out and the aborts for size. The order of the tests decides which status is reported.
void FormXMLDownPIC::onFinished()
{
    if (m_done || !m_reply)
        return;
    m_timeout.stop();
    超时 = 300;
    QNetworkReply *reply = m_reply;
    // Cleared first, so isRunning() is false for handlers of the signals below and no later slot
    // touches the reply.
    m_reply = nullptr;
    reply->deleteLater();
    // Tested before the status code, because a transfer that timed out halfway may already carry a
    // 200.
    if (m_timedOut) {
        end(QStringLiteral("超时放弃"));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The attribute is missing when no HTTP answer arrived, for instance when the host refused the
    // connection, and toInt() then gives 0.
    if (status == 0) {
        end(QStringLiteral("下载失败0"));
        return;
    }
    if (status != 200) {
        end(QStringLiteral("下载失败"));
        return;
    }
    QString headers;
    for (const auto &pair : reply->rawHeaderPairs())
        headers += QString::fromLatin1(pair.first) + QStringLiteral(": ") + QString::fromLatin1(pair.second) +
                   QStringLiteral("\r\n");
    // Stays -1 unless the headers hold a numeric length, so a real length of 0 is still reported.
    double length = -1;
    m_kind = ParseResponseHeaders(headers, &length);
    if (length >= 0) {
        m_contentLength = length;
        emit sizeKnown(sizeText(length));
    }
    // Only a missing or blank content type stops here. A type in neither list, such as audio/mpeg,
    // is its own kind and goes on to be saved without analysis.
    if (m_kind.isEmpty()) {
        end(QStringLiteral("不是网页"));
        return;
    }
    // Picks up what arrived after the last readyRead, under the same one-byte-over limit.
    if (!m_tooLarge)
        m_body += reply->readAll().left(kMaxBody + 1 - m_body.size());
    // A body cut short (too large, or the connection dropped) is not analysed as a page.
    if (m_tooLarge || m_body.size() > kMaxBody || reply->error() != QNetworkReply::NoError) {
        end(QStringLiteral("下载出错"));
        return;
    }
    saveAndReport();
}

// Passes the body through a file so that Text::readTextFile can turn the bytes into text. The file
// is removed again before the status goes out.
void FormXMLDownPIC::saveAndReport()
{
    if (m_body.isEmpty()) {
        end(QStringLiteral("下载出错"));
        return;
    }
    QString path = 保存路径;
    if (文件自动重命名)
        path = Module1::GetUniqueFileName(path);
    保存路径 = path;
    QFile file(path);
    // A new name only: the temporary folder is ours, but nothing there is overwritten blindly.
    const bool saved = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                       file.write(m_body) == m_body.size() && file.flush();
    file.close();
    m_body.clear();
    if (!saved) {
        QFile::remove(path);
        end(QStringLiteral("下载出错"));
        return;
    }
    QString status = QStringLiteral("下载成功");
    // Only this kind is searched for links. linkFound() is emitted even when nothing matched, with
    // an empty string, and comes before the status.
    if (m_kind == u"网页") {
        bool ok = false;
        const QString text = Text::readTextFile(path, &ok, kMaxBody);
        emit linkFound(ExtractPageLinks(text, m_url, 限制网址含字符));
        status = QStringLiteral("已分析");
    }
    QFile::remove(path);
    end(status);
}

// The single reporting exit: statusText() first, then finished(), then deferred deletion. It does
// nothing after a cancel, so a linkFound() handler may cancel without a status following.
void FormXMLDownPIC::end(const QString &status)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    if (!status.isEmpty())
        emit statusText(status);
    emit finished();
    deleteLater();
}

// ---- PageFetchQueue ----

PageFetchQueue::PageFetchQueue(QObject *parent) : QObject(parent) {}

// Waiting fetches are cancelled too; each one emits finished() and deletes itself.
PageFetchQueue::~PageFetchQueue()
{
    cancelAll();
}

// Skips pointers that went null because a fetch was deleted from outside.
int PageFetchQueue::running() const
{
    int n = 0;
    for (const auto &f : m_running)
        if (f)
            ++n;
    return n;
}

// The finished() connection is made before the fetch can start. The fetch may start within this
// call, so its other signals must be connected and its fields set beforehand.
void PageFetchQueue::enqueue(FormXMLDownPIC *fetch, const QString &url)
{
    connect(fetch, &FormXMLDownPIC::finished, this, [this, fetch] {
        m_running.removeAll(fetch);
        // Started from the event loop: a handler of finished() must not see new fetches start.
        QTimer::singleShot(0, this, &PageFetchQueue::startWaiting);
    });
    m_waiting.append({fetch, url});
    startWaiting();
}

void PageFetchQueue::startWaiting()
{
    // A fetch destroyed without finished() leaves a null pointer behind; dropping it frees the
    // slot it would otherwise hold for good.
    m_running.removeAll(nullptr);
    while (!m_waiting.isEmpty() && m_running.size() < kMaxRunning) {
        const Waiting next = m_waiting.takeFirst();
        if (!next.fetch)
            continue;
        // Listed before it starts, so the loop condition counts it. With six running, a seventh
        // stays in m_waiting and its time-out has not begun.
        m_running.append(next.fetch);
        next.fetch->XML下载图片文件(next.url);
    }
}

void PageFetchQueue::cancelAll()
{
    // Both lists are emptied first: each cancel emits finished(), whose handler edits m_running,
    // and the later startWaiting() must find nothing to start. The loops walk local copies.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    const QList<QPointer<FormXMLDownPIC>> running = std::exchange(m_running, {});
    for (const auto &w : waiting)
        if (w.fetch)
            w.fetch->取消下载();
    for (const auto &f : running)
        if (f)
            f->取消下载();
}
