#pragma once

// The size probe control: finds the size of a remote file without fetching it, by an HTTP
// HEAD request or an FTP dialogue ending in SIZE, over one socket of its own. It doubles as
// a test panel for trying addresses by hand.
//
//   auto *p = new WebFileSizeTest(parent);
//   p->TestSetAsyn(true);                     // 测试() returns at once
//   p->TestSetTimeOut(30);
//   p->TestSetURL("http://host/a.mp3");
//   connect(p, &WebFileSizeTest::TestCompelete, ...);   // then read TestGetFileSize()
//   p->测试();
//
// Redirects (301/302/303/307/308) to http or https are followed, five at most, never twice to
// the same address. Every probe ends: with a reply, a close, a socket error or its time-out
// (in either mode). The control never shows a message box; the transcript tells what happened.

#include "network/probe/probe_engine.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSslSocket;

class WebFileSizeTest : public QWidget {
    Q_OBJECT
public:
    explicit WebFileSizeTest(QWidget *parent = nullptr);
    ~WebFileSizeTest() override;

    void TestSetURL(const QString &url) { m_url = url.trimmed(); }
    void TestSetTimeOut(short TimeOut) { m_timeOut = TimeOut; }
    void TestSetRef(const QString &RefUrl) { m_referer = RefUrl; }
    void TestSetFTPUser(const QString &User) { m_ftpUser = User; }
    void TestSetFTPPass(const QString &Pass) { m_ftpPass = Pass; }
    void TestSetAsyn(bool Asyn) { m_async = Asyn; }
    QString TestGetFileSize() const { return m_size; }
    QString TestGetRedirUrl() const { return m_redirect; }
    void 测试();
    void StartProbe(const QString &address);

    bool finished() const { return m_finished; }
    // The time-out counts in units of this many milliseconds (a second; tests shorten it).
    static void setTimeUnitMs(int ms);
    static int timeUnitMs();
    // Redirects followed at most in one probe.
    static constexpr int kMaxRedirects = 5;

    // The panel (network/probe/web_file_size_test_panel.cpp).
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6;
    QPlainTextEdit *Text_UP;
    QPushButton *Command1;
    void Command1_Click();
    // The panel's default address (a setting), as stored and as shown.
    static QString defaultTestUrl();

signals:
    // Each turn of a synchronous wait: whole time units elapsed and the time-out; a handler
    // that changes MaxTimes changes the time-out.
    void TestProgress(int &CurTimes, int &MaxTimes);
    // The probe has ended with a result.
    void TestCompelete();

private:
    void buildPanel();
    void connectTo(const ProbeAddress &address);
    void dropSocket();
    void onConnected();
    void onReadyRead();
    void onClosed();
    void onError();
    void onTimeOut();
    // Writes what the engine answered and ends the probe, or follows a redirect, once it is done.
    void pump(const QByteArray &out);
    void end(bool raiseEvent);
    void log(const QString &text);
    void showResults();
    // False when the control was destroyed while events ran.
    bool waitSynchronously();

    ProbeEngine m_engine;
    QPointer<QSslSocket> m_socket;
    QTimer m_timer;
    QString m_url;
    QString m_firstUrl;   // the address the probe began with (the referer's source)
    int m_timeOut = 10;
    QString m_referer;
    QString m_ftpUser, m_ftpPass;
    bool m_async = false;
    bool m_finished = true;
    bool m_waiting = false;    // inside the synchronous wait
    QString m_size = ProbeText::unknown();
    QString m_redirect;
    QSet<QString> m_visited;   // addresses this probe has asked, for loop detection
    int m_redirects = 0;
};
