#pragma once

// FormLogin: the hidden start-up window. It cleans the command line and decides, through the
// single-instance link (platform/dde), whether this start is the first instance.
//
//   FormLogin login;
//   if (login.Form_Load(QCoreApplication::arguments().mid(1)) == FormLogin::Role::Later)
//       return login.SendToFirstInstance() ? 0 : 1;      // a later start shows nothing
//   ...show MainForm...
//   login.setReceiver([&](const QString &line) { StartLine::handle(mainForm, line); });
//
// The first instance listens before the main window's slow load; its own command line and
// the lines later starts send are queued (and acknowledged to their senders) until
// setReceiver(), then handed over in order: its own line first. A line that arrives while a
// modal box is open brings the box and its window to the front. FormLogin stays loaded and
// hidden for the whole run; the exit sequence unloads it. Lines from other processes are
// untrusted: they are cleaned like a command line and those that clean to nothing are
// dropped; an empty string (a later start without a command line) reaches the receiver as ""
// and asks for the window.
//
// Cleaning, in order: each argument that is a file:// URL becomes its path; the arguments
// are joined by one space; every double quote is removed; spaces are trimmed at both ends;
// a file:// URL that remains becomes its path (短文件路径2长文件路径); NUL, CR and LF are removed;
// a relative path is made absolute against the working folder (a later start sends it so).

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class DataFolderLock;
class DdeServer;

class FormLogin : public QWidget {
    Q_OBJECT
public:
    // Elsewhere: the data folder is held by an instance in another runtime folder (another
    // login session), which this start cannot reach; it says so and ends.
    enum class Role { First, Later, Elsewhere };
    using Receiver = std::function<void(const QString &)>;

    explicit FormLogin(QWidget *parent = nullptr);
    ~FormLogin() override;

    static QString cleanCommandLine(const QStringList &arguments);
    static QString cleanText(const QString &text);
    // A relative path made absolute against folder; addresses and absolute paths unchanged.
    static QString makeAbsolute(const QString &line, const QString &folder);
    // The long form of a path. Linux has no short names; a file:// URL becomes its path and
    // anything else comes back unchanged.
    static QString 短文件路径2长文件路径(const QString &ShortName);

    // Hides the window, cleans the command line, decides the instance. When the link cannot
    // be made at all, this start runs as a first instance that nobody can reach. A first
    // instance also takes the data folder's lock (Role::Elsewhere when another holds it).
    Role Form_Load(const QStringList &arguments);
    Role role() const { return m_role; }
    QString CommandLine() const { return m_commandLine; }
    // Whether later starts can reach this first instance.
    bool isServing() const;
    // The data folder held by another instance (Role::Elsewhere), for the message.
    QString heldDataFolder() const;

    // Later instance: sends the command line, retrying while the first instance starts, and
    // waits for its acknowledgement. An empty command line is sent as "" (show the window).
    bool SendToFirstInstance(int timeoutMs = 5000);

    // First instance: MainForm.命令行播放 is ready; queued lines are delivered now.
    void setReceiver(Receiver receiver);
    // A string from a later start.
    void Form_LinkExecute(const QString &text);
    // The exit began: later starts are refused from now on (they start a new player once this
    // one let go); lines taken before are handed to the receiver now.
    void stopTaking();
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void enqueue(const QString &line);
    void bringWaitingBoxToFront();
    void deliver();

    DdeServer *m_server = nullptr;
    std::unique_ptr<DataFolderLock> m_dataLock;
    Role m_role = Role::First;
    QString m_commandLine;
    Receiver m_receiver;
    QStringList m_pending;
    bool m_delivering = false;
};
