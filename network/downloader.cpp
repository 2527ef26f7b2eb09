/*
 * Streams one HTTP body into a part file beside an empty reservation of the final name, then
 * renames the part over it. BeginDownload() claims both names and starts the request,
 * onReadyRead() appends what arrives, and onFinished() checks the result before the rename.
 * Failures go through fail(), which stops the reply, removes the files and reports. m_running
 * gates the reply handlers, while m_reserved and m_partCreated record which files this object made
 * and may therefore delete.
 */
#include "network/downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// Shared by all Downloader objects. BeginDownload() copies it into the request, so a change
// affects later starts and not a running transfer.
int g_inactivityTimeoutMs = 60000;
constexpr int kMaxRedirects = 10;
} // namespace

int Downloader::inactivityTimeoutMs()
{
    return g_inactivityTimeoutMs;
}

void Downloader::setInactivityTimeoutMs(int ms)
{
    g_inactivityTimeoutMs = ms;
}

Downloader::Downloader(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Downloader"));
}

Downloader::~Downloader()
{
    CancelAsyncRead();
}

bool Downloader::BeginDownload(const QString &url, const QString &SaveFile)
{
    // A busy control refuses before it changes any state, so the running transfer keeps its name,
    // count and files.
    if (m_running)
        return false;
    m_running = true;
    m_cancelled = false;
    ++m_starts;
    m_saveFile = SaveFile;
    m_written = 0;
    m_error.clear();

    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("unsupported address"));
        return false;
    }
    // The name is taken from the first moment, and an existing file is never written.
    QFile reservation(SaveFile);
    // NewOnly makes open() fail when the name exists. m_reserved is still false then, so the
    // cleanup in fail() leaves the existing file alone.
    if (SaveFile.isEmpty() || !reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(QStringLiteral("cannot create ") + SaveFile + QStringLiteral(": ") + reservation.errorString());
        return false;
    }
    reservation.close();
    m_reserved = true;
    m_part.setFileName(SaveFile + partSuffix());
    m_partCreated = m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!m_partCreated) {
        fail(QStringLiteral("cannot create ") + m_part.fileName() + QStringLiteral(": ") + m_part.errorString());
        return false;
    }

    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // When nothing moves for this long, Qt aborts the reply; it then finishes with an error and
    // onFinished() takes the failure path.
    request.setTransferTimeout(g_inactivityTimeoutMs);
    // The file is saved as the server sends it: no transparent decompression, so the bytes
    // written can be held against the announced length.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Downloader::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Only an announced length is a total: without one, the count at the end is no
        // measure of progress.
        if (total > 0 && m_reply && m_reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            emit downloadProgress(received, total, m_saveFile);
    });
    connect(m_reply, &QNetworkReply::finished, this, &Downloader::onFinished);
    return true;
}

void Downloader::onReadyRead()
{
    if (!m_reply || !m_running || !m_reply->isOpen())
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    // A short write, as on a full disk, ends the transfer here. fail() clears m_running, which
    // onFinished() tests after its own call to this method.
    if (m_part.write(data) != data.size()) {
        fail(QStringLiteral("cannot write ") + m_part.fileName() + QStringLiteral(": ") + m_part.errorString());
        return;
    }
    m_written += data.size();
}

void Downloader::onFinished()
{
    if (!m_reply || !m_running)
        return;
    // Takes what is still buffered, otherwise the length check below would count too few bytes. If
    // this write fails, the error is already handled and the next test prevents a second report.
    onReadyRead();
    if (!m_running)
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Tested before the status: without a response the status attribute is empty and reads as 0,
    // which would hide the real reason.
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    // With 5000 bytes announced and 4200 written the text is "4200 of 5000 bytes received".
    // Without a length header the check is skipped.
    if (announced.isValid() && announced.toLongLong() != m_written) {
        fail(QStringLiteral("%1 of %2 bytes received").arg(m_written).arg(announced.toLongLong()));
        return;
    }
    // Buffered bytes may meet a write error only now, so this must come before the rename.
    if (!m_part.flush() || m_part.error() != QFileDevice::NoError) {
        fail(QStringLiteral("cannot write ") + m_part.fileName() + QStringLiteral(": ") + m_part.errorString());
        return;
    }
    m_part.close();
    // rename() replaces the reservation in one step: the name never stands empty-handed
    // or half-written once the download is reported.
    if (std::rename(QFile::encodeName(m_part.fileName()).constData(), QFile::encodeName(m_saveFile).constData()) != 0) {
        fail(QStringLiteral("cannot rename ") + m_part.fileName());
        return;
    }
    // The name now holds the finished download. With the flags cleared, removeFiles() can no
    // longer delete it.
    m_reserved = false;
    m_partCreated = false;
    stopTransfer();
    emit downloadComplete(m_written, m_saveFile);
}

void Downloader::fail(const QString &why)
{
    m_error = why.isEmpty() ? QStringLiteral("failed") : why;
    // Read before stopTransfer() clears m_reply; it tells a transfer that failed from a start that
    // failed.
    const bool started = m_reply != nullptr;
    stopTransfer();
    removeFiles();
    if (started) {
        emit downloadError(m_saveFile);
    } else {
        // A start that fails answers from the event loop, as a transfer would: the caller
        // has filled its slot by then and its handler finds the slot to clear.
        QTimer::singleShot(0, this, [this, file = m_saveFile, start = m_starts] {
            // If start 1 fails and the caller starts again at once, m_starts is 2 when this runs,
            // and the outdated error is dropped.
            if (start == m_starts && !m_cancelled)
                emit downloadError(file);
        });
    }
}

void Downloader::CancelAsyncRead()
{
    // Set even when nothing runs, because a failed start may still have its error waiting in the
    // event loop.
    m_cancelled = true;
    if (!m_running)
        return;
    stopTransfer();
    removeFiles();
}

void Downloader::stopTransfer()
{
    m_running = false;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        // Disconnected before abort(), which emits finished() synchronously and would otherwise
        // re-enter onFinished().
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        // Deferred because this can run inside one of the reply's own signals.
        reply->deleteLater();
    }
}

void Downloader::removeFiles()
{
    if (m_part.isOpen())
        m_part.close();
    if (m_partCreated) {
        m_part.remove();
        m_partCreated = false;
    }
    if (m_reserved) {
        QFile::remove(m_saveFile);
        m_reserved = false;
    }
}
