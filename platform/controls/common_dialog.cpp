/*
 * Runs file dialogs and turns their answers into the control's properties. Opening and saving
 * share show(), which packs the settings into a request, gets an answer from the test hook or from
 * a QFileDialog, and applies the same rules to either. The chosen names are stored only once an
 * answer holds a path. The hook's state is a single object shared by all dialogs, so answers or a
 * handler left over from one test reach the next.
 */
#include "platform/controls/common_dialog.h"

#include "platform/runtime/msg_box.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace {

struct HookState {
    bool installed = false;
    QQueue<CommonDialogAnswer> answers;
    std::function<CommonDialogAnswer(const CommonDialogRequest &)> handler;
    QList<CommonDialogRequest> records;
};

HookState &hook()
{
    // Built on the first call, so the hook works whatever the order of static initialisation.
    static HookState state;
    return state;
}

// A glob that matches without regard to letter case: *.mp3 -> *.[mM][pP]3.
QString caseless(const QString &pattern)
{
    // As a glob "*.*" demands a dot and would hide names such as "README".
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        // Digits, signs and letters without case, such as Chinese ones, have equal forms and go in
        // unchanged.
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

} // namespace

void CommonDialogTestHook::Install()
{
    hook().installed = true;
}

void CommonDialogTestHook::Uninstall()
{
    // Drops answers, records and handler along with the installed flag; Clear() leaves that flag
    // alone.
    hook() = HookState();
}

bool CommonDialogTestHook::IsInstalled()
{
    return hook().installed || MsgBoxTestHook::IsInstalled();
}

void CommonDialogTestHook::QueueAnswer(const CommonDialogAnswer &answer)
{
    hook().answers.enqueue(answer);
}

void CommonDialogTestHook::SetHandler(std::function<CommonDialogAnswer(const CommonDialogRequest &)> handler)
{
    hook().handler = std::move(handler);
}

QList<CommonDialogRequest> CommonDialogTestHook::Records()
{
    return hook().records;
}

void CommonDialogTestHook::Clear()
{
    hook().answers.clear();
    hook().records.clear();
    hook().handler = nullptr;
}

CommonDialog::CommonDialog(QObject *parent) : QObject(parent) {}

QStringList CommonDialog::nameFilters(const QString &vbFilter)
{
    QStringList out;
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    // Parts come in pairs of description and patterns. A last description without patterns is
    // dropped: "A|*.a|B" gives one filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList globs;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString g = p.trimmed();
            if (!g.isEmpty())
                globs << caseless(g);
        }
        if (globs.isEmpty())
            continue;
        QString desc = parts[i].trimmed();
        // Qt reads the globs from the parentheses, so the description must not bring its own:
        // "Music (*.mp3)" becomes "Music [*.mp3]".
        desc.replace(QLatin1Char('('), QLatin1Char('[')).replace(QLatin1Char(')'), QLatin1Char(']'));
        out << desc + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString CommonDialog::FileTitle() const
{
    return m_fileNames.isEmpty() ? QString() : QFileInfo(m_fileNames.first()).fileName();
}

QString CommonDialog::Folder() const
{
    return m_fileNames.isEmpty() ? QString() : QFileInfo(m_fileNames.first()).path();
}

QStringList CommonDialog::FileTitles() const
{
    QStringList titles;
    for (const QString &p : m_fileNames)
        titles << QFileInfo(p).fileName();
    return titles;
}

bool CommonDialog::ShowOpen()
{
    return show(false);
}

bool CommonDialog::ShowSave()
{
    return show(true);
}

bool CommonDialog::show(bool save)
{
    m_error = 0;
    CommonDialogRequest request;
    request.save = save;
    request.title = m_title;
    request.filter = m_filter;
    request.nameFilters = nameFilters(m_filter);
    request.filterIndex = m_filterIndex;
    request.initDir = m_initDir;
    request.fileName = m_fileName;
    request.defaultExt = m_defaultExt;
    request.flags = m_flags;

    CommonDialogAnswer answer;
    if (CommonDialogTestHook::IsInstalled()) {
        HookState &h = hook();
        // Recorded before the handler runs, so Records() already holds this request when the
        // handler is called.
        h.records.append(request);
        // A handler takes precedence, and queued answers then stay in the queue.
        if (h.handler)
            answer = h.handler(request);
        else if (!h.answers.isEmpty())
            answer = h.answers.dequeue();
    } else {
        answer = runDialog(request);
    }

    QStringList paths;
    for (const QString &p : answer.paths) {
        QString path = p;
        // With the extension "mp3", "song" becomes "song.mp3" while "song.wav" stays. Done here as
        // well as in the QFileDialog, so that hook answers follow the same rule.
        if (save && !m_defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + m_defaultExt;
        paths << path;
    }
    // A hook answer may hold several paths even when the flags allow one; the first is kept.
    if (!(m_flags & Cdl::cdlOFNAllowMultiselect) && paths.size() > 1)
        paths = paths.mid(0, 1);
    if (paths.isEmpty()) {
        if (m_cancelError)
            m_error = Cdl::cdlCancel;
        return false;
    }
    // Must be set before the name is built below, since Folder() and FileTitles() read this list.
    m_fileNames = paths;
    if (answer.filterIndex > 0)
        m_filterIndex = answer.filterIndex;
    if (paths.size() == 1) {
        m_fileName = paths.first();
    } else {
        // "/m/a.mp3" and "/m/b.mp3" give "/m", "a.mp3" and "b.mp3" with a null character between
        // them. The folder is taken from the first path.
        QStringList parts{Folder()};
        parts << FileTitles();
        m_fileName = parts.join(QChar(0));
    }
    return true;
}

CommonDialogAnswer CommonDialog::runDialog(const CommonDialogRequest &request)
{
    QString dir = request.initDir;
    if (dir.isEmpty() && !request.fileName.isEmpty())
        dir = QFileInfo(request.fileName).path();
    QFileDialog dialog(m_parentWidget, request.title, dir);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.flags & Cdl::cdlOFNAllowMultiselect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(QFileDialog::ExistingFile);
    // QFileDialog asks before overwriting by default, so the question has to be switched off when
    // the flag is absent.
    if (request.save && !(request.flags & Cdl::cdlOFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        // FilterIndex counts from 1, the list from 0; an index outside the list leaves the
        // dialog's own choice.
        const int i = request.filterIndex - 1;
        if (i >= 0 && i < request.nameFilters.size())
            dialog.selectNameFilter(request.nameFilters[i]);
    }
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    // Only the bare name is preselected, so a path in FileName does not override an InitDir that
    // was set.
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFileInfo(request.fileName).fileName());

    CommonDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.paths = dialog.selectedFiles();
    // A filter that is not found gives -1 + 1 = 0, which show() takes as "keep the current index".
    answer.filterIndex = int(request.nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
    return answer;
}
