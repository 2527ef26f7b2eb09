#include "shell/form_login.h"

#include "core/module1_files.h"
#include "platform/dde/command_line.h"
#include "platform/dde/dde_client.h"
#include "platform/dde/dde_server.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/paths.h"
#include "shell/data_folder_lock.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

namespace {

constexpr int kWidthTwips = 3150;
constexpr int kHeightTwips = 1260;

QString fileUrlToPath(const QString &text)
{
    if (urlScheme(text) != QLatin1String("file"))
        return text;
    const ClassifiedPath c = classifyPath(text);
    return c.kind == PathKind::Disk ? c.path : text;
}

QString absoluteIn(const QString &line, const QString &folder)
{
    const QByteArray text = line.toUtf8();
    const QByteArray base = folder.toUtf8();
    return QString::fromStdString(CommandLine::absolute(std::string_view(text.constData(), size_t(text.size())),
                                                        std::string_view(base.constData(), size_t(base.size()))));
}

// An absolute path cleaned by the same rule as a relative one joined to its folder:
// "/a/../a/./w.wav" is "/a/w.wav", so a file already in the album is found again.
QString cleanAbsolute(const QString &line)
{
    qsizetype from = 0;
    while (from < line.size() && line.at(from) == QLatin1Char('/'))
        ++from;
    const QString below = line.mid(from);
    if (below.isEmpty() || below.contains(QLatin1String("://")))
        return line;
    return absoluteIn(below, QStringLiteral("/"));
}

} // namespace

FormLogin::FormLogin(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(App::Title());
    resize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    Forms::Load(this);
}

FormLogin::~FormLogin() = default;

QString FormLogin::短文件路径2长文件路径(const QString &ShortName)
{
    return fileUrlToPath(ShortName);
}

QString FormLogin::cleanText(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('"'));
    // A name may end in a blank ("tb.wav "): only blanks that name no file go.
    s = 短文件路径2长文件路径(Module1::trimUnlessNamed(s));
    s.remove(QChar(0));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

QString FormLogin::cleanCommandLine(const QStringList &arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString &arg : arguments)
        parts << fileUrlToPath(arg);
    return makeAbsolute(cleanText(parts.join(QLatin1Char(' '))), QDir::currentPath());
}

QString FormLogin::makeAbsolute(const QString &line, const QString &folder)
{
    if (line.startsWith(QLatin1Char('/')))
        return cleanAbsolute(line);
    return absoluteIn(line, folder);
}

FormLogin::Role FormLogin::Form_Load(const QStringList &arguments)
{
    hide();
    m_commandLine = cleanCommandLine(arguments);
    if (!m_server) {
        m_server = new DdeServer(this);
        if (m_server->takeLock() == DdeServer::Start::Later) {
            m_role = Role::Later;
            delete m_server;
            m_server = nullptr;
            return m_role;
        }
        connect(m_server, &DdeServer::executeReceived, this, &FormLogin::Form_LinkExecute);
        connect(m_server, &DdeServer::executeArrived, this, &FormLogin::bringWaitingBoxToFront);
    }
    if (!m_dataLock) {
        m_dataLock = std::make_unique<DataFolderLock>(App::Path());
        if (m_dataLock->take() == DataFolderLock::Result::HeldElsewhere) {
            // Nothing may be handed to a start that will not run.
            delete m_server;
            m_server = nullptr;
            m_role = Role::Elsewhere;
            return m_role;
        }
    }
    // Only now: what a later start is told was taken must reach a start that runs.
    m_server->listen();
    m_role = Role::First;
    if (!m_commandLine.isEmpty())
        enqueue(m_commandLine);
    return m_role;
}

bool FormLogin::isServing() const
{
    return m_server && m_server->isListening();
}

QString FormLogin::heldDataFolder() const
{
    return m_role == Role::Elsewhere && m_dataLock ? m_dataLock->folder() : QString();
}

bool FormLogin::SendToFirstInstance(int timeoutMs)
{
    // An empty line is sent too: the running instance shows its window.
    return DdeClient::sendExecute(m_commandLine, timeoutMs);
}

void FormLogin::setReceiver(Receiver receiver)
{
    m_receiver = std::move(receiver);
    QPointer<FormLogin> self(this);
    deliver();
    // The own command line goes first; the link's queue follows.
    if (self && m_server && m_receiver)
        m_server->setReady();
}

void FormLogin::Form_LinkExecute(const QString &text)
{
    // An empty string is a later start without a command line: it asks for the window.
    if (text.isEmpty()) {
        enqueue(QString());
        return;
    }
    QString line = cleanText(text);
    // Later starts send paths absolute, but not always clean (the launcher's own hand-over).
    if (line.startsWith(QLatin1Char('/')))
        line = cleanAbsolute(line);
    if (!line.isEmpty())
        enqueue(line);
}

void FormLogin::stopTaking()
{
    if (m_server)
        m_server->refuseFromNow();
}

void FormLogin::enqueue(const QString &line)
{
    m_pending.append(line);
    deliver();
}

void FormLogin::deliver()
{
    // The receiver may let events through; lines that arrive meanwhile join the queue.
    if (!m_receiver || m_delivering)
        return;
    m_delivering = true;
    QPointer<FormLogin> self(this);
    while (!m_pending.isEmpty()) {
        const QString line = m_pending.takeFirst();
        const Receiver receiver = m_receiver;
        receiver(line);
        if (!self)
            return;
    }
    m_delivering = false;
}

void FormLogin::bringWaitingBoxToFront()
{
    // A box still open holds back what later starts hand over; the user who started the
    // program again gets to see it, and its window, instead of nothing.
    QWidget *box = QApplication::activeModalWidget();
    if (!box)
        return;
    if (QWidget *owner = box->parentWidget() ? box->parentWidget()->window() : nullptr) {
        if (owner->isMinimized())
            owner->showNormal();
        owner->raise();
    }
    box->raise();
    box->activateWindow();
}

void FormLogin::paintEvent(QPaintEvent *)
{
    hide();
}
