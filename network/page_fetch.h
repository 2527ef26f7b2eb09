#pragma once

// FormXMLDownPIC: fetches one intermediate page of a search result without a window, tells
// from its content type whether it is a web page, saves the body into a temporary file and,
// for a page, finds the first absolute http link in it. It reports through signals; the MP3
// search window ties them to the row the fetch serves (by identity, never by number).
//
//   auto *f = new FormXMLDownPIC;            // one fetch per object, deleted by itself
//   f->保存路径 = tmp + "/x.htm"; f->RefererUrl = Module1::GetUrlBase(url, false);
//   connect(f, &FormXMLDownPIC::linkFound, ...); connect(f, &FormXMLDownPIC::statusText, ...);
//   queue.enqueue(f, url);                    // at most six run at once (PageFetchQueue)
//
// Status texts: a size ("12.056KB") while the headers are read, then one of "已分析",
// "下载成功", "下载出错", "不是网页", "下载失败", "下载失败0", "超时放弃". A cancelled fetch
// (取消下载) reports nothing.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
#include <QNetworkReply>

class FormXMLDownPIC : public QObject {
    Q_OBJECT
public:
    explicit FormXMLDownPIC(QObject *parent = nullptr);
    ~FormXMLDownPIC() override;

    int 超时 = 60;                 // seconds, counted from the start of the request
    QString 保存路径;
    bool 文件自动重命名 = false;
    bool 启用反防盗链 = false;
    QString RefererUrl;
    bool 提取IMG网址 = false;
    bool 提取网页网址 = false;
    QString 限制网址含字符;
    // Tests shorten the time-out below a second; -1 uses 超时.
    int timeoutMs = -1;
    // Bodies beyond this are not read on (outside input is bounded).
    static constexpr qint64 kMaxBody = 8 * 1024 * 1024;

    // Starts the fetch; the result is always 0.
    int XML下载图片文件(const QString &strRemoteURL);
    // Ends the fetch silently and deletes the object later.
    void 取消下载();
    bool isRunning() const { return m_reply != nullptr; }
    QString url() const { return m_url; }

    // The kind a header block gives: "图片", "网页", the content type itself, or "" without
    // a content type. *contentLength takes a numeric Content-Length (else stays).
    static QString ParseResponseHeaders(const QString &headers, double *contentLength = nullptr);
    // The first absolute http link of a page's text ("" when none), resolved against pageUrl
    // and holding filter (letter case ignored; "" accepts every link).
    static QString ExtractPageLinks(const QString &pageText, const QString &pageUrl, const QString &filter);
    // The size text of a Content-Length value ("12.056KB").
    static QString sizeText(double bytes);

signals:
    void sizeKnown(const QString &text);
    void linkFound(const QString &url);
    void statusText(const QString &text);
    // The fetch is over (reported or cancelled); the object deletes itself next.
    void finished();

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onTimeout();
    void saveAndReport();
    void end(const QString &status);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_url;
    QString m_kind;
    bool m_headersRead = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_done = false;
    QByteArray m_body;
    double m_contentLength = 0;
    // A timer counts on the monotonic clock: midnight or a clock set back never stalls it.
    QTimer m_timeout;
};

// The running page fetches: at most six at once, the rest wait in order and start their
// time-out only when they start. cancelAll() ends every one of them silently.
class PageFetchQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 6;
    explicit PageFetchQueue(QObject *parent = nullptr);
    ~PageFetchQueue() override;

    void enqueue(FormXMLDownPIC *fetch, const QString &url);
    void cancelAll();
    int running() const;
    int waiting() const { return int(m_waiting.size()); }

private:
    void startWaiting();

    struct Waiting {
        QPointer<FormXMLDownPIC> fetch;
        QString url;
    };
    QList<Waiting> m_waiting;
    QList<QPointer<FormXMLDownPIC>> m_running;
};
