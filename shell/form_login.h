#pragma once

// FormLogin: the hidden start-up window. It cleans the command line and decides, through the
// single-instance link (platform/dde), whether this start is the first instance.
//
//   FormLogin login;
//   if (login.Form_Load(QCoreApplication::arguments().mid(1)) == FormLogin::Role::Later)
//       return login.SendToFirstInstance() ? 0 : 1;      // a later start shows nothing
//   ...show MainForm...
//   login.setReceiver([&](const QString &line) { mainForm.命令行播放(line); });
//
// The first instance listens before the main window's slow load; its own command line and
// the lines later starts send are queued (and acknowledged to their senders) until
// setReceiver(), then handed over in order: its own line first. FormLogin stays loaded and
// hidden for the whole run; the exit sequence unloads it. Lines from other processes are
// untrusted: they are cleaned like a command line and empty ones are dropped.
//
// Cleaning, in order: each argument that is a file:// URL becomes its path; the arguments
// are joined by one space; every double quote is removed; spaces are trimmed at both ends;
// a file:// URL that remains becomes its path (短文件路径2长文件路径); NUL, CR and LF are removed.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DdeServer;

class FormLogin : public QWidget {
    Q_OBJECT
public:
    enum class Role { First, Later };
    using Receiver = std::function<void(const QString &)>;

    explicit FormLogin(QWidget *parent = nullptr);
    ~FormLogin() override;

    static QString cleanCommandLine(const QStringList &arguments);
    static QString cleanText(const QString &text);
    // The long form of a path. Linux has no short names; a file:// URL becomes its path and
    // anything else comes back unchanged.
    static QString 短文件路径2长文件路径(const QString &ShortName);

    // Hides the window, cleans the command line, decides the instance. When the link cannot
    // be made at all, this start runs as a first instance that nobody can reach.
    Role Form_Load(const QStringList &arguments);
    Role role() const { return m_role; }
    QString CommandLine() const { return m_commandLine; }
    // Whether later starts can reach this first instance.
    bool isServing() const;

    // Later instance: sends the command line, retrying while the first instance starts, and
    // waits for its acknowledgement. An empty command line sends nothing and gives true.
    bool SendToFirstInstance(int timeoutMs = 5000);

    // First instance: MainForm.命令行播放 is ready; queued lines are delivered now.
    void setReceiver(Receiver receiver);
    // A string from a later start.
    void Form_LinkExecute(const QString &text);
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void enqueue(const QString &line);
    void deliver();

    DdeServer *m_server = nullptr;
    Role m_role = Role::First;
    QString m_commandLine;
    Receiver m_receiver;
    QStringList m_pending;
    bool m_delivering = false;
};
