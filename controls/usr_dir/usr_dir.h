#pragma once

// usrDir: the folder tree. One root 桌面 (the user's Desktop folder) holding 我的文档 (the
// Documents folder), 我的电脑 (the mounted volumes, see modDiskSpace) and the Desktop's
// folders. Folders are listed one level ahead of what is open. Every node keeps its real path
// as data; the same folder may show under several roots.
//
// Members:
//   DirName(), setDirName(path)  the current folder: ends with "/", or "我的电脑"; at the start
//                                the remembered folder (settings "设置"/"最后一次打开的目录")
//                                or the program folder. The set raises click().
//   Drive()                      mount point of the volume holding DirName ("" for none)
//   DriveName(ok)                that volume's label ("Hard Drive" for an unlabelled fixed
//                                one); *ok false when there is no ready volume
//   DriveSpace()                 free bytes as "1,234,567 bytes"; "Function failed!" box and ""
//                                when they cannot be read
//   目录是存在(path)             the path exists (file or folder) and is not hidden
//   打开指定目录(path)           opens the tree down to the folder; true only when every
//                                level was found (a trailing "/" or a bare volume gives false)
//   LoadTreeView()               rebuilds the tree (F5 does too); DirName stays
// Signals: click() (after a click in the tree, DirName saved), dblClick() (never),
//   mouseDown/mouseMove/mouseUp(button, shift, x, y), keyDown(keyCode, shift),
//   keyPress(keyAscii), keyUp(keyCode, shift), nodeClick(node) for a node that had no
//   children when handled.
// Long work never runs inside itself: while it runs (Busy()) input to the tree is ignored;
// what the user starts (opening a node, F5) runs one event-loop turn later; a LoadTreeView
// asked for meanwhile runs after the work; 打开指定目录 asked for meanwhile gives false.
// Get/SetTreeViewBackColor, Get/SetTreeViewForeColor: the tree's window and text colours.
// Inspection: DirTree(), DesktopPath(), DocumentsPath(), and per node nodeKind(), nodePath(),
// nodeKey().

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class usrDir : public QWidget {
    Q_OBJECT
public:
    enum class NodeKind { None, DesktopRoot, Documents, MyComputer, Volume, Folder };

    explicit usrDir(QWidget *parent = nullptr);
    ~usrDir() override;

    QString DirName() const { return m_dirName; }
    void setDirName(const QString &path);
    QString Drive() const;
    QString DriveName(bool *ok = nullptr) const;
    QString DriveSpace() const;

    bool 目录是存在(const QString &path) const;
    bool 打开指定目录(const QString &path);
    void LoadTreeView();

    // The tree's colours (nothing of the program calls these).
    QColor GetTreeViewBackColor() const;
    QColor GetTreeViewForeColor() const;
    void SetTreeViewBackColor(const QColor &color);
    void SetTreeViewForeColor(const QColor &color);

    QTreeWidget *DirTree() const { return m_tree; }
    QString DesktopPath() const { return m_desktopPath; }
    QString DocumentsPath() const { return m_documentsPath; }
    bool Busy() const { return m_busy; }

    static NodeKind nodeKind(const QTreeWidgetItem *node);
    static QString nodePath(const QTreeWidgetItem *node);
    static QString nodeKey(const QTreeWidgetItem *node);
    // A name as the tree shows it: every word's first letter upper case, the rest lower.
    static QString properCase(const QString &name);

signals:
    void click();
    void dblClick();
    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);
    void keyDown(int keyCode, int shift);
    void keyPress(int keyAscii);
    void keyUp(int keyCode, int shift);
    void nodeClick(QTreeWidgetItem *node);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, NodeKind kind, const QString &key, const QString &text,
                             const QString &path, const QString &icon);
    void AddSubFolders(const QString &path, QTreeWidgetItem *parent);
    void loadTree();
    bool nodeHandling(QTreeWidgetItem *node);
    bool expandHandling(QTreeWidgetItem *node);
    void clickHandling();
    void onItemExpanded(QTreeWidgetItem *node);
    void onItemClicked(QTreeWidgetItem *node);
    void beginBusy();
    void endBusy();
    void runLater(const std::function<void()> &work);
    QTreeWidgetItem *findByKey(const QString &key) const;
    QTreeWidgetItem *findFolderByPath(const QString &path) const;
    QIcon icon(const QString &name) const;

    QTreeWidget *m_tree = nullptr;
    QLabel *m_busyPicture = nullptr;
    QString m_dirName;
    QString m_desktopPath;
    QString m_documentsPath;
    bool m_busy = false;
    bool m_ownExpand = false;      // our own code opens nodes: their handling runs at once
    bool m_reloadPending = false;
    bool m_itemClicked = false;
    quint64 m_serial = 0;          // the order in which nodes were added
    QSet<QString> m_systemMounts;  // folders passed over like system folders
};
