#pragma once

// Downloader: fetches one URL into one local file and reports progress, failure and
// completion. One control serves one download; the main window keeps one per download slot.
//
//   auto *d = new Downloader(parent);
//   connect(d, &Downloader::downloadComplete, ...);    // (bytes, saveFile)
//   connect(d, &Downloader::downloadError, ...);       // (saveFile)
//   d->BeginDownload("http://host/a.mp3", "/music/a.mp3");
//
// The name is reserved at once by creating an empty file exclusively (an existing file is
// never opened or overwritten); the body streams into saveFile + ".part", which replaces the
// reservation only when the transfer ended with a 2xx status, every byte was written and the
// announced length was reached. Anything else is an error, and both files are removed.
// Exactly one of downloadComplete and downloadError follows BeginDownload (a start that fails
// reports its error from the event loop), unless CancelAsyncRead or the destructor comes
// first: they end the transfer silently and remove both files. A handler may delete the
// control with deleteLater from inside its events.

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class Downloader : public QObject {
    Q_OBJECT
public:
    explicit Downloader(QObject *parent = nullptr);
    ~Downloader() override;

    // Starts the transfer (http and https only) and returns at once; false when it could not
    // start, in which case downloadError comes from the event loop.
    bool BeginDownload(const QString &url, const QString &SaveFile);
    // Ends a running transfer without any further event and removes its files.
    void CancelAsyncRead();

    bool isRunning() const { return m_running; }
    // Why the last transfer failed ("" after a success), for the log and for tests.
    QString errorString() const { return m_error; }
    // The suffix of the file that receives the body while it arrives.
    static QString partSuffix() { return QStringLiteral(".part"); }

    // A transfer that receives nothing for this long fails (tests shorten it).
    static int inactivityTimeoutMs();
    static void setInactivityTimeoutMs(int ms);

signals:
    // Bytes received and the announced total; only while the total is known.
    void downloadProgress(qint64 curBytes, qint64 maxBytes, const QString &saveFile);
    void downloadError(const QString &saveFile);
    // The file is complete at saveFile, holding bytes bytes.
    void downloadComplete(qint64 bytes, const QString &saveFile);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &why);
    void stopTransfer();
    void removeFiles();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QFile m_part;
    QString m_saveFile;
    bool m_reserved = false;     // the empty reservation at m_saveFile is ours
    bool m_partCreated = false;  // the ".part" file is ours
    bool m_cancelled = false;
    int m_starts = 0;
    bool m_running = false;
    qint64 m_written = 0;
    QString m_error;
};
