#include "network/probe/web_file_size_test.h"

#include "network/module1_url.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int g_timeUnitMs = 1000;

// One spelling per address, so that a loop is seen however the server writes it.
QString normalized(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

void WebFileSizeTest::setTimeUnitMs(int ms)
{
    g_timeUnitMs = ms > 0 ? ms : 1000;
}

int WebFileSizeTest::timeUnitMs()
{
    return g_timeUnitMs;
}

WebFileSizeTest::WebFileSizeTest(QWidget *parent)
    : QWidget(parent)
{
    buildPanel();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WebFileSizeTest::onTimeOut);
}

WebFileSizeTest::~WebFileSizeTest()
{
    dropSocket();
}

void WebFileSizeTest::测试()
{
    Text3->clear();
    Text6->clear();
    Text_UP->clear();
    m_size = ProbeText::unknown();
    m_redirect.clear();
    StartProbe(m_url);
}

void WebFileSizeTest::StartProbe(const QString &address)
{
    const QString url = address.trimmed();
    m_finished = false;
    m_timer.stop();
    dropSocket();
    m_firstUrl = url;
    m_visited = {normalized(url)};
    m_redirects = 0;

    const ProbeAddress a = ParseProbeUrl(url);
    if (a.valid && a.hasCredentials) {
        m_ftpUser = a.user;
        m_ftpPass = a.password;
        Text4->setText(m_ftpUser);
        Text5->setText(m_ftpPass);
    }
    // The referer names the site the probe began at, never the credentials in its address.
    m_referer = Module1::GetUrlBase(WithoutUserInfo(url), false);
    m_engine.start(a, m_referer, m_ftpUser, m_ftpPass);
    if (m_engine.finished()) {
        // Nothing was sent; the end is reported from the event loop like any other.
        log(m_engine.takeTranscript());
        QPointer<WebFileSizeTest> self(this);
        QTimer::singleShot(0, this, [this, self] {
            if (self && !m_finished)
                pump({});
        });
    } else {
        connectTo(a);
    }
    if (m_async)
        m_timer.start(int(std::clamp<qint64>(qint64(m_timeOut) * g_timeUnitMs, 0, INT_MAX)));
    else if (!waitSynchronously())
        return;
    Command1->setEnabled(true);
}

void WebFileSizeTest::connectTo(const ProbeAddress &address)
{
    auto *socket = new QSslSocket(this);
    m_socket = socket;
    connect(socket, &QSslSocket::readyRead, this, &WebFileSizeTest::onReadyRead);
    connect(socket, &QSslSocket::disconnected, this, &WebFileSizeTest::onClosed);
    connect(socket, &QSslSocket::errorOccurred, this, &WebFileSizeTest::onError);
    if (address.tls) {
        if (!QSslSocket::supportsSsl()) {
            m_engine.abandon(QStringLiteral("本机不支持TLS"));
            QTimer::singleShot(0, socket, [this] { pump({}); });
            return;
        }
        // The peer's certificate is checked as usual; a failure ends the probe.
        connect(socket, &QSslSocket::encrypted, this, &WebFileSizeTest::onConnected);
        socket->connectToHostEncrypted(address.host, quint16(address.port));
    } else {
        connect(socket, &QSslSocket::connected, this, &WebFileSizeTest::onConnected);
        socket->connectToHost(address.host, quint16(address.port));
    }
}

void WebFileSizeTest::dropSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void WebFileSizeTest::onConnected()
{
    pump(m_engine.connected());
}

void WebFileSizeTest::onReadyRead()
{
    if (m_socket)
        pump(m_engine.received(m_socket->readAll()));
}

void WebFileSizeTest::onClosed()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
    m_engine.closed();
    pump({});
}

void WebFileSizeTest::onError()
{
    if (!m_socket)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    m_engine.abandon(m_socket->errorString());
    pump({});
}

void WebFileSizeTest::onTimeOut()
{
    if (m_finished)
        return;
    m_engine.abandon(QStringLiteral("超时"));
    pump({});
}

void WebFileSizeTest::pump(const QByteArray &out)
{
    if (m_finished)
        return;
    log(m_engine.takeTranscript());
    if (!out.isEmpty() && m_socket)
        m_socket->write(out);
    if (!m_engine.finished())
        return;
    m_size = m_engine.sizeResult();
    if (!m_engine.redirectResult().isEmpty())
        m_redirect = m_engine.redirectResult();
    const QString follow = m_engine.followUrl();
    if (follow.isEmpty()) {
        end(true);
        return;
    }
    if (m_visited.contains(normalized(follow))) {
        log(QStringLiteral("出错信息：重定向循环\n"));
        end(true);
        return;
    }
    if (m_redirects >= kMaxRedirects) {
        log(QStringLiteral("出错信息：重定向次数过多\n"));
        end(true);
        return;
    }
    ++m_redirects;
    m_visited.insert(normalized(follow));
    dropSocket();
    log(QStringLiteral("重定向到：") + follow + QLatin1Char('\n'));
    // The FTP login stays with the address it came with: a redirect is plain HTTP.
    const ProbeAddress next = ParseProbeUrl(follow);
    m_engine.start(next, m_referer, QString(), QString());
    if (m_engine.finished())
        pump({});
    else
        connectTo(next);
}

void WebFileSizeTest::end(bool raiseEvent)
{
    m_finished = true;
    m_timer.stop();
    dropSocket();
    showResults();
    if (raiseEvent)
        emit TestCompelete();
}

void WebFileSizeTest::log(const QString &text)
{
    if (text.isEmpty())
        return;
    Text_UP->moveCursor(QTextCursor::End);
    Text_UP->insertPlainText(text);
}

void WebFileSizeTest::showResults()
{
    Text3->setText(m_size);
    Text6->setText(m_redirect);
}

bool WebFileSizeTest::waitSynchronously()
{
    QPointer<WebFileSizeTest> self(this);
    QElapsedTimer clock;
    clock.start();
    const int slice = std::clamp(g_timeUnitMs / 20, 5, 50);
    while (!m_finished) {
        QEventLoop loop;
        QTimer::singleShot(slice, &loop, &QEventLoop::quit);
        loop.exec();
        // The window may have gone with its controls while events ran.
        if (!self)
            return false;
        if (m_finished)
            break;
        int cur = int(std::nearbyint(double(clock.elapsed()) / g_timeUnitMs));
        int max = m_timeOut;
        emit TestProgress(cur, max);
        if (!self)
            return false;
        m_timeOut = max;
        if (clock.elapsed() >= qint64(m_timeOut) * g_timeUnitMs)
            break;
    }
    if (!m_finished) {
        // Out of time: the result stays "未知" and no completion is raised.
        m_engine.abandon(QStringLiteral("超时"));
        log(m_engine.takeTranscript());
        m_size = ProbeText::unknown();
        end(false);
    }
    return true;
}
