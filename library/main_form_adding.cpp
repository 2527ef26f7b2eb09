// Adding entries to the current album: the command line and "加入网址", files dropped from
// other programs, the clipboard's file list; and the wiring of the library's handlers,
// including the drag of play-list rows onto an album node.
#include "library/main_form_library_state.h"

#include "core/module1.h"
#include "core/module_clipboard.h"
#include "library/album_hold.h"
#include "library/add_command.h"
#include "library/folder_windows.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "platform/desktop/system_error_text.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/text.h"
#include "shell/type_lists.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>

namespace {

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool holdsFileList(const QMimeData *data)
{
    return data && data->hasUrls() && !droppedFiles(data).isEmpty();
}

// Drops on the play list and the album tree, and the start of a drag of play-list rows.
class LibraryDragFilter : public QObject {
public:
    explicit LibraryDragFilter(MainForm &form)
        : QObject(&form), m_form(form), m_list(form.ListView1->viewport()), m_tree(form.TreeView1->viewport())
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window may be half destroyed while its children still send events: only the
        // drag and mouse events, which need a whole window, reach it.
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        if (watched == m_list)
            return listEvent(event);
        if (watched == m_tree)
            return treeEvent(event);
        return false;
    }

private:
    bool listEvent(QEvent *event)
    {
        MainForm::LibraryState &state = m_form.library();
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            // Only files from other programs; rows of this list dropped on it do nothing.
            if (holdsFileList(e->mimeData()) && !e->mimeData()->hasFormat(QLatin1String(kPlayListRowsMime)))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (!holdsFileList(e->mimeData()) || e->mimeData()->hasFormat(QLatin1String(kPlayListRowsMime))) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            m_form.ListView1_OLEDragDrop(droppedFiles(e->mimeData()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                state.pressPos = e->position().toPoint();
                state.pressOnRow = m_form.ListView1->indexAt(state.pressPos).isValid();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            m_form.ListDragActive = e->buttons() == Qt::LeftButton;
            if (!m_form.ListDragActive || !state.pressOnRow ||
                (e->position().toPoint() - state.pressPos).manhattanLength() < QApplication::startDragDistance())
                return false;
            state.pressOnRow = false;
            if (m_form.ListView1->listModel()->selectedCount() == 0)
                return false;
            auto *drag = new QDrag(m_form.ListView1);
            auto *data = new QMimeData;
            data->setData(QLatin1String(kPlayListRowsMime), QByteArray());
            drag->setMimeData(data);
            drag->exec(Qt::MoveAction);
            m_form.ListDragActive = false;
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_form.ListDragActive = false;
            state.pressOnRow = false;
            return false;
        default:
            return false;
        }
    }

    bool treeEvent(QEvent *event)
    {
        TreeView *tree = m_form.TreeView1;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (m_form.ListDragActive && e->mimeData()->hasFormat(QLatin1String(kPlayListRowsMime))) {
                const Node node = tree->nodeFromItem(tree->itemAt(e->position().toPoint()));
                tree->setDropHighlight(node);
                if (node.isNull())
                    e->ignore();
                else
                    e->acceptProposedAction();
                if (event->type() == QEvent::DragEnter)
                    e->acceptProposedAction(); // keep receiving moves over the tree
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            tree->setDropHighlight(Node());
            return true;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const bool rows = e->mimeData()->hasFormat(QLatin1String(kPlayListRowsMime));
            if (rows) {
                tree->setDropHighlight(tree->nodeFromItem(tree->itemAt(e->position().toPoint())));
                e->acceptProposedAction();
                m_form.TreeView1_OLEDragDrop();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_form.ListDragActive = false;
            tree->setDropHighlight(Node());
            return false;
        default:
            return false;
        }
    }

    MainForm &m_form;
    QObject *m_list;
    QObject *m_tree;
};

// Why a path the add took as it is (cleaned) gave no row; "" for a local name where nothing
// stands, which the command line tells in its own words. What stands under a local name is
// asked first: a folder is a folder whatever its name ends in.
QString whyNotAdded(const QString &path)
{
    const bool local = isLocalKey(path);
    if (local) {
        if (nameIsFree(path))
            return QString();
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0) {
            const int err = errno;
            struct stat link {};
            if (err == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
                return QStringLiteral("链接指向的文件不存在");
            return SystemErrorText::describe(err);
        }
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("这是一个文件夹");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("不是一个普通文件");
    }
    const QString ext = Module1::GetFileExtension(path);
    if (ext.isEmpty() || !Module1::AllTypes.contains(ext, Qt::CaseInsensitive)) {
        if (!local)
            return QStringLiteral("网址中没有可以播放的文件类型");
        return ext.isEmpty() ? QStringLiteral("没有可以播放的扩展名")
                             : QStringLiteral("不是可以播放的文件类型（%1）").arg(ext);
    }
    return QString();
}

} // namespace

void connectLibraryHandlers(MainForm &f)
{
    MainForm::LibraryState &state = f.library();
    if (state.handlersConnected)
        return;
    state.handlersConnected = true;

    QObject::connect(f.TreeView1, &TreeView::nodeClick, &f, [&f](const Node &node) { f.TreeView1_NodeClick(node); });
    QObject::connect(f.TreeView1, &TreeView::mouseDown, &f, [&f](int button, int, int, int) {
        if (button == 2)
            f.menu专集列表->popup(QCursor::pos());
    });
    QObject::connect(f.TreeView1, &TreeView::beforeLabelEdit, &f, [](bool &cancel) { cancel = true; });
    f.TreeView1->setLabelEdit(TreeView::tvwManual);
    QObject::connect(f.menu添加专集, &QAction::triggered, &f, [&f] { f.menu添加专集_Click(); });
    QObject::connect(f.menu删除专集, &QAction::triggered, &f, [&f] { f.menu删除专集_Click(); });
    QObject::connect(f.menu重命名, &QAction::triggered, &f, [&f] { f.menu重命名_Click(); });
    QObject::connect(f.menu加入网址, &QAction::triggered, &f, [&f] { f.menu加入网址_Click(); });
    QObject::connect(f.menu从剪贴板添加文件, &QAction::triggered, &f, [&f] { f.menu从剪贴板添加文件_Click(); });
    connectTagHandlers(f);
    FolderWindows::connectHandlers(f);

    for (ListView *lv : {f.ListView1, f.ListView2}) {
        lv->setToolTip(QStringLiteral("双击播放；可以拖放到其他专集。"));
        lv->setMultiSelect(true);
        lv->listModel()->setKeyFold(playListKeyFold);
    }
    auto *filter = new LibraryDragFilter(f);
    f.ListView1->setAcceptDrops(true);
    f.ListView1->viewport()->setAcceptDrops(true);
    f.ListView1->viewport()->installEventFilter(filter);
    f.TreeView1->setAcceptDrops(true);
    f.TreeView1->viewport()->setAcceptDrops(true);
    f.TreeView1->viewport()->installEventFilter(filter);
}

int MainForm::addPathsToPlayList(const QStringList &paths, const QStringList &names, bool tellRefused)
{
    // Adds still waiting for the check came first: they go first (this one waits as well).
    library().pendingAdds.runAll();
    // Whether a path is in the list yet is asked of the whole album, never of half of it.
    finishAlbumLoad(*this);
    int last = 0;
    QString untold;
    QString untoldDetail;
    {
        // One command, one commit: the records of a big drop reach the disk with one flush.
        AddCommand command(*this, paths);
        if (command.isOpen()) {
            library().batchAdding = true;
            int done = 0;
            for (const QString &p : paths) {
                QString path = p;
                if (const int n = 本地文件加入播放列表(path, command.cursor(), names.value(done)))
                    last = n;
                else if (const QString why = tellRefused ? whyNotAdded(path) : QString(); !why.isEmpty() && !command.failed())
                    command.refuse(path, why);
                // The disk is full or the folder read-only: the rest cannot be stored either.
                if (command.failed())
                    break;
                command.advance(++done);
            }
            library().batchAdding = false;
        }
        if (!command.finish() && last > command.firstNewRow())
            last = 0;
        untold = command.statusNote();
        untoldDetail = command.statusDetail();
    }
    updateFileCountPanel();
    StatusBar1->Panels().Item(2)->setTextAndDetail(untold, untoldDetail);
    return last;
}

void MainForm::ListView1_OLEDragDrop(const QStringList &files)
{
    if (!files.isEmpty())
        addPathsToPlayList(files);
}

void MainForm::menu从剪贴板添加文件_Click()
{
    QStringList files;
    if (ModuleClipBoard::GetClipboardFiles(files) > 0) {
        addPathsToPlayList(files);
        return;
    }
    // Nothing to add: the user learns what the clipboard holds instead and what would work.
    const QString found = ModuleClipBoard::contentWithoutFiles();
    const QString what = found.isEmpty() ? QStringLiteral("剪贴板是空的，没有复制的文件。")
                                         : QStringLiteral("剪贴板里只有%1，没有复制的文件。").arg(found);
    MsgBox(what + QStringLiteral("\r\n请先在文件管理器中选中文件并复制，再从剪贴板添加。"), Vb::vbInformation);
}

void MainForm::menu加入网址_Click()
{
    const QString address = Text::Trim(InputBox(QStringLiteral("请输入多媒体网址：")));
    if (!address.isEmpty())
        命令行播放(address);
}

void MainForm::命令行播放(const QString &文件路径)
{
    if (!文件路径.isEmpty()) {
        // The play lets events through: the row added, selected and played is one of this
        // album, and an album clicked meanwhile is shown once the hand-over is done.
        AlbumHold hold(*this);
        const int n = addPathsToPlayList({文件路径});
        // During the exit the entry is stored, not played.
        if (n > 0 && !m_shutdownDone) {
            ListViewModel *model = ListView1->listModel();
            PlayIndex = n;
            PlayingKey = model->row(n - 1).key;
            自动选择播放器播放(PlayingKey);
            LabelFileName->setText(Module1::GetFileNameFromPath(PlayingKey));
            model->setAllSelected(false);
            // The added row is the one selected, the current one (F2 renames it) and where the
            // next Shift+click starts.
            ListItem item = ListView1->ListItems().Item(n);
            ListView1->setSelectedItem(item);
            item.EnsureVisible();
        } else if (const QString path = cleanPath(文件路径); isLocalKey(path) && nameIsFree(path)) {
            // Started with a name that is not there (a typo, or several names the one-path
            // command line joined into one): the user sees what was looked for.
            StatusBar1->Panels().Item(2)->setText(QStringLiteral("找不到要播放的文件：") + path);
        }
    }
    updateFileCountPanel();
}
