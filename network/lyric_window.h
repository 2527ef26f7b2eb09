#pragma once

// Song: the lyric window. It asks the search service's lyric query for a song name (percent-
// encoded), reads at most 200000 bytes of the answer into a temporary file, cuts the lyric
// block out of the page, reduces it to text and shows it in a browser that loads nothing;
// 歌词.htm in the program folder keeps the last lyric as a page of plain text.
//
//   Song *w = Song::showFor("月亮代表我的心");   // or reuse the open window
//   w->Command1_Click();                          // status on Label1, the lyric in WebBrowser1
//
// No service set: the status line says so and nothing is fetched.

#include "network/web_search_settings.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
#include <QNetworkReply>
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

class Song : public QWidget {
    Q_OBJECT
public:
    explicit Song(QWidget *parent = nullptr);
    ~Song() override;

    // The loaded window (created and loaded when there is none), its name set and shown.
    static Song *showFor(const QString &name);

    static constexpr qint64 kMaxPage = 200000;
    static constexpr int kChunk = 2048;
    // The wait for one lyric page (tests shorten it).
    static int timeoutMs();
    static void setTimeoutMs(int ms);

    // The lyric block of a result page, cut with the given markers (letter case ignored).
    static QString 提取搜索歌词(const QString &page, const WebSearchSettings::LyricMarkers &markers);
    QString 提取搜索歌词(const QString &page) const;
    // A block of the service's HTML as plain text: scripts, styles and every tag gone, line
    // breaks of <br>, <p>, <div> and <li> kept, entities decoded.
    static QString lyricText(const QString &html);
    // The plain text as the page 歌词.htm (escaped, UTF-8).
    static QString lyricPage(const QString &text);

    void Command1_Click();
    bool searching() const { return m_reply != nullptr || m_busy; }

    QLabel *Label3 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QTextBrowser *WebBrowser1 = nullptr;
    QPlainTextEdit *Text2 = nullptr;
    QLabel *Label1 = nullptr;
    QString TempFilePath;

signals:
    // A search ended (shown, refused, or failed); tests wait on it.
    void searchDone(bool lyricShown);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();
    // Fetches url into TempFilePath; done(true) once it holds the page.
    void DownloadUrlToTempFile(const QString &url, std::function<void(bool)> done);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString &status);
    void cancelTransfer();
    void showResult(bool ok);
    void setStatus(const QString &text);
    QString progressText() const;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::function<void(bool)> m_done;
    QFile m_file;
    QString m_url;
    qint64 m_announced = -1;
    qint64 m_received = 0;
    bool m_failed = false;
    bool m_busy = false;
    QTimer m_timeout;
};
