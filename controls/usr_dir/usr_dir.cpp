/*
 * Shows a folder tree rooted at the desktop, with documents and mounted volumes under it, and
 * tracks the chosen folder in m_dirName. Nodes are filled step by step: loadTree builds the first
 * levels, and expanding a node makes expandHandling list the children of its children through
 * nodeHandling and AddSubFolders. m_busy marks the tree's own work: input is dropped and a
 * LoadTreeView call waits for endBusy, so nodes are not deleted under a running loop. Signal
 * handlers may destroy the widget, so nodeHandling and expandHandling report whether it survived,
 * and their callers stop at once when it did not.
 */
#include "controls/usr_dir/usr_dir.h"

#include "platform/controls/vb_input.h"
#include "controls/usr_dir/mod_disk_space.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"
#include "platform/settings/settings.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// Data kept in column 0 of each node. addNode writes the first four roles; kOpenPictureRole is set
// by expandHandling when a folder is shown opened.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;
constexpr int kSerialRole = Qt::UserRole + 3;
constexpr int kOpenPictureRole = Qt::UserRole + 4;

const QString kSection = QStringLiteral("设置");
const QString kLastFolderKey = QStringLiteral("最后一次打开的目录");
const QString kMyComputer = QStringLiteral("我的电脑");

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString stripSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Thousands grouped with ",", nothing for zero.
QString groupedDigits(qint64 n)
{
    if (n == 0)
        return QString();
    QString digits = QString::number(n);
    // Commas go in from the right so that the positions still to come stay valid: for 1234567, i
    // is 4 and then 1, giving 1,234,567.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

usrDir::usrDir(QWidget *parent)
    : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFont(QFont(QStringLiteral("宋体"), 9));
    m_tree->setMouseTracking(true);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &usrDir::onItemExpanded);
    // The opened picture shows while the folder is open; closed, it shows the plain one.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        if (node->data(0, kOpenPictureRole).toBool())
            node->setIcon(0, icon(QStringLiteral("folder")));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { onItemClicked(item); });

    m_busyPicture = new QLabel(QStringLiteral("正在加载，请稍候..."), this);
    m_busyPicture->setFixedSize(136, 24);
    m_busyPicture->setAlignment(Qt::AlignCenter);
    m_busyPicture->setStyleSheet(QStringLiteral("QLabel { background: white; color: red; }"));
    m_busyPicture->hide();

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a Desktop folder the home folder stands at the root.
    m_desktopPath = QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    const QString remembered = Settings::GetSetting(kSection, kLastFolderKey, App::Path());
    m_dirName = 目录是存在(remembered) ? remembered : App::Path();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_documentsPath = QFileInfo(documents).isDir() ? documents : QString();
    LoadTreeView();
}

usrDir::~usrDir()
{
    m_tree->clear();
}

QIcon usrDir::icon(const QString &name) const
{
    QStyle::StandardPixmap sp = QStyle::SP_DirIcon;
    if (name == QLatin1String("open"))
        sp = QStyle::SP_DirOpenIcon;
    else if (name == QLatin1String("Desktop"))
        sp = QStyle::SP_DesktopIcon;
    else if (name == QLatin1String("MyComputer"))
        sp = QStyle::SP_ComputerIcon;
    else if (name == QLatin1String("fixed") || name == QLatin1String("ram") || name == QLatin1String("unknown"))
        sp = QStyle::SP_DriveHDIcon;
    else if (name == QLatin1String("remove"))
        sp = QStyle::SP_DriveFDIcon;
    else if (name == QLatin1String("cd"))
        sp = QStyle::SP_DriveCDIcon;
    else if (name == QLatin1String("remote"))
        sp = QStyle::SP_DriveNetIcon;
    return style()->standardIcon(sp);
}

usrDir::NodeKind usrDir::nodeKind(const QTreeWidgetItem *node)
{
    return node ? static_cast<NodeKind>(node->data(0, kKindRole).toInt()) : NodeKind::None;
}

QString usrDir::nodePath(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kPathRole).toString() : QString();
}

QString usrDir::nodeKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

// Only a blank starts a new word: "my MUSIC-box" becomes "My Music-box". The result is for
// display; paths keep the real case, which the file system may distinguish.
QString usrDir::properCase(const QString &name)
{
    QString out = name.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) == QLatin1Char(' ')) {
            wordStart = true;
        } else if (wordStart) {
            out[i] = out.at(i).toUpper();
            wordStart = false;
        }
    }
    return out;
}

QTreeWidgetItem *usrDir::addNode(QTreeWidgetItem *parent, NodeKind kind, const QString &key, const QString &text,
                                 const QString &path, const QString &iconName)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, text);
    node->setIcon(0, icon(iconName));
    node->setData(0, kKindRole, static_cast<int>(kind));
    node->setData(0, kPathRole, path);
    node->setData(0, kKeyRole, key);
    // loadTree does not reset the serial, so folder keys made from it are not reused after a
    // reload. AddSubFolders builds such a key from m_serial + 1 before calling here, which fits
    // only while each node takes exactly one number.
    node->setData(0, kSerialRole, ++m_serial);
    return node;
}

// Adds only folders the parent does not hold yet, so it can be called again on a filled node;
// vanished folders are not removed. Names are sorted by what is shown, ignoring case, while the
// child's path uses the name on disk. Anything but an absolute path, such as the empty path of a
// missing documents folder, adds nothing.
void usrDir::AddSubFolders(const QString &path, QTreeWidgetItem *parent)
{
    if (!path.startsWith(QLatin1Char('/')))
        return;
    const QString dir = withSlash(path);
    struct Name {
        QString display;
        QString real;
    };
    std::vector<Name> names;
    // Hidden entries are left out; only entries that are directories for certain count,
    // so one whose kind cannot be read is no folder.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &info : entries)
        if (info.isDir() && !m_systemMounts.contains(dir + info.fileName()))
            names.push_back({properCase(info.fileName()), info.fileName()});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const Name &a, const Name &b) { return collator.compare(a.display, b.display) < 0; });

    // Paths already under the parent block doubles. When the desktop path is the home folder and
    // the documents folder lies directly in it, the documents node already has that path and no
    // second node is made.
    QSet<QString> present;
    for (int i = 0; i < parent->childCount(); ++i)
        present.insert(nodePath(parent->child(i)));
    const bool desktopParent = nodeKind(parent) == NodeKind::DesktopRoot;
    for (const Name &n : names) {
        const QString childPath = dir + n.real;
        if (present.contains(childPath))
            continue;
        present.insert(childPath);
        QTreeWidgetItem *child = addNode(parent, NodeKind::Folder, QStringLiteral("dir%1").arg(m_serial + 1), n.display,
                                         childPath, QStringLiteral("folder"));
        if (desktopParent)
            AddSubFolders(childPath, child);
    }
}

// The system's mount points are gathered before any listing, because AddSubFolders filters by
// them. Callers hold the busy state around this, as clear() deletes nodes that other work may
// still point to.
void usrDir::loadTree()
{
    m_tree->clear();
    const QStringList systemMounts = modDiskSpace::systemMountPoints();
    m_systemMounts = QSet<QString>(systemMounts.cbegin(), systemMounts.cend());
    QTreeWidgetItem *desktop = addNode(nullptr, NodeKind::DesktopRoot, QStringLiteral("root61_Desktop"),
                                       QStringLiteral("桌面"), stripSlash(m_desktopPath), QStringLiteral("Desktop"));
    QTreeWidgetItem *documents = addNode(desktop, NodeKind::Documents, QStringLiteral("root62_MyDoc"),
                                         QStringLiteral("我的文档"), stripSlash(m_documentsPath), QStringLiteral("folder"));
    if (!m_documentsPath.isEmpty()) {
        m_documentsPath = withSlash(m_documentsPath);
        AddSubFolders(m_documentsPath, documents);
    }
    QTreeWidgetItem *computer = addNode(desktop, NodeKind::MyComputer, QStringLiteral("root63_mycomputer"), kMyComputer,
                                        QString(), QStringLiteral("MyComputer"));
    int number = 0;
    for (const modDiskSpace::Volume &v : modDiskSpace::Volumes()) {
        // Counted before the switch, so a volume that is passed over still uses up its number: if
        // the second of three is skipped, the keys are rootvlm1 and rootvlm3.
        ++number;
        using modDiskSpace::DriveType;
        QString text;
        QString iconName;
        bool listNow = true;
        switch (v.type) {
        case DriveType::Unknown:
        case DriveType::Remote:
        case DriveType::RamDisk:
            if (!v.ready)
                continue;  // its label cannot be read: no node
            text = properCase(v.label);
            iconName = v.type == DriveType::Unknown ? QStringLiteral("unknown")
                       : v.type == DriveType::Remote ? QStringLiteral("remote") : QStringLiteral("ram");
            break;
        case DriveType::Removable:
            text = v.ready && !v.label.isEmpty() ? properCase(v.label) : QStringLiteral("3.5 英寸软盘");
            iconName = QStringLiteral("remove");
            listNow = false;  // not touched until the user opens it
            break;
        case DriveType::Fixed:
            text = v.ready && !v.label.isEmpty() ? properCase(v.label) : QStringLiteral("本地磁盘");
            iconName = QStringLiteral("fixed");
            break;
        case DriveType::CdRom:
            text = v.ready && !v.label.isEmpty() ? properCase(v.label) : QStringLiteral("CD 驱动器");
            iconName = QStringLiteral("cd");
            break;
        default:
            continue;
        }
        QTreeWidgetItem *node = addNode(computer, NodeKind::Volume, QStringLiteral("rootvlm%1").arg(number),
                                        text + QStringLiteral(" (") + v.mountPoint + QLatin1Char(')'), v.mountPoint, iconName);
        if (listNow && v.ready)
            AddSubFolders(v.mountPoint, node);
    }
    // The desktop's own folders are added last, so they stand below the documents and computer
    // nodes. The slash added here is taken off again by stripSlash when a reload makes the desktop
    // node.
    m_desktopPath = withSlash(m_desktopPath);
    AddSubFolders(m_desktopPath, desktop);
}

void usrDir::beginBusy()
{
    m_busy = true;
    m_busyPicture->raise();
    m_busyPicture->show();
    if (m_busyPicture->isVisible())
        m_busyPicture->repaint();  // painted now, without letting other events through
}

void usrDir::endBusy()
{
    m_busy = false;
    m_busyPicture->hide();
    // A reload asked for during the work starts now, in a new busy period and one turn later.
    // endBusy runs again after it and so picks up a request made in the meantime.
    if (m_reloadPending) {
        m_reloadPending = false;
        beginBusy();
        runLater([this] {
            loadTree();
            endBusy();
        });
    }
}

void usrDir::runLater(const std::function<void()> &work)
{
    // Passing this as the context drops the work when the widget is destroyed before the next
    // turn.
    QTimer::singleShot(0, this, work);
}

void usrDir::LoadTreeView()
{
    if (m_busy) {
        m_reloadPending = true;  // after the work that runs now, never inside it
        return;
    }
    beginBusy();
    loadTree();
    endBusy();
}

QTreeWidgetItem *usrDir::findByKey(const QString &key) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (nodeKey(*it) == key)
            return *it;
    return nullptr;
}

// The same folder can appear twice, for instance under the desktop and under its volume. The node
// with the lowest serial, the one made first, is taken, whatever its place in the tree. Documents
// and volume nodes are passed over because their kind is not Folder.
QTreeWidgetItem *usrDir::findFolderByPath(const QString &path) const
{
    QTreeWidgetItem *first = nullptr;
    quint64 firstSerial = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (nodeKind(*it) != NodeKind::Folder || nodePath(*it) != path)
            continue;
        const quint64 serial = (*it)->data(0, kSerialRole).toULongLong();
        if (!first || serial < firstSerial) {
            first = *it;
            firstSerial = serial;
        }
    }
    return first;
}

// Makes node the current folder and fills it if it is empty. If it has children once the volume
// step is done, it returns early without nodeClick. Otherwise it is listed and announced, even
// when the listing finds nothing. False means a nodeClick handler has destroyed the widget, and
// the caller must then touch no member.
bool usrDir::nodeHandling(QTreeWidgetItem *node)
{
    QPointer<usrDir> self(this);
    const NodeKind kind = nodeKind(node);
    const QString path = nodePath(node);
    if (kind == NodeKind::Volume) {
        if (modDiskSpace::IsCdRomReady(path))
            node->setText(0, properCase(modDiskSpace::GetVolumeLabel(path)) + QStringLiteral(" (") + path + QLatin1Char(')'));
        // Removable volumes are left to the listing below, which announces them.
        const std::optional<modDiskSpace::Volume> v = modDiskSpace::VolumeOf(path);
        if (node->childCount() == 0 && !(v && v->type == modDiskSpace::DriveType::Removable))
            AddSubFolders(path, node);
    }
    switch (kind) {
    case NodeKind::MyComputer: m_dirName = kMyComputer; break;
    case NodeKind::DesktopRoot: m_dirName = m_desktopPath; break;
    case NodeKind::Documents: m_dirName = m_documentsPath; break;
    default: m_dirName = path; break;
    }
    // A folder's path is kept with a closing slash, so /home/x becomes /home/x/. The computer
    // node's name is not a path and stays bare; VolumeOf finds no volume for it, so Drive() is
    // empty then.
    if (kind != NodeKind::MyComputer && !m_dirName.isEmpty())
        m_dirName = withSlash(m_dirName);
    if (node->childCount() > 0)
        return true;
    if (kind != NodeKind::MyComputer)
        AddSubFolders(m_dirName, node);
    emit nodeClick(node);
    return !self.isNull();
}

bool usrDir::expandHandling(QTreeWidgetItem *node)
{
    QPointer<usrDir> self(this);
    // Callers that are already busy end that state themselves. Calling endBusy for them here would
    // let input in and start a pending reload in the middle of their work.
    const bool wasBusy = m_busy;
    beginBusy();
    const NodeKind kind = nodeKind(node);
    if (kind != NodeKind::DesktopRoot && kind != NodeKind::MyComputer) {
        // Each child gets its own children now, so the tree shows which can be opened.
        // Nodes are only removed by a reload, and that waits until this work is done.
        for (int i = 0; i < node->childCount(); ++i)
            if (!nodeHandling(node->child(i)))
                return false;
    }
    // The node comes after its children, because each nodeHandling call overwrites m_dirName and
    // the expanded node must be the last to set it.
    if (!nodeHandling(node))
        return false;
    if (kind == NodeKind::Folder && node->isExpanded()) {
        node->setData(0, kOpenPictureRole, true);
        node->setIcon(0, icon(QStringLiteral("open")));
    }
    if (!wasBusy)
        endBusy();
    return !self.isNull();
}

void usrDir::onItemExpanded(QTreeWidgetItem *node)
{
    // 打开指定目录 sets m_ownExpand because it needs the new nodes as soon as setExpanded returns. The
    // listing then runs at once, although m_busy is already set.
    if (m_ownExpand) {
        expandHandling(node);
        return;
    }
    if (m_busy)
        return;
    // Opened by the user: the listing runs one turn later, after the busy picture shows.
    const QString key = nodeKey(node);
    beginBusy();
    runLater([this, key] {
        // The node is looked up again by key, as a turn has passed. If it is gone, endBusy must
        // still run, or the tree would go on dropping input; only a destroyed widget skips it.
        QTreeWidgetItem *n = findByKey(key);
        if (n && !expandHandling(n))
            return;
        endBusy();
    });
}

void usrDir::onItemClicked(QTreeWidgetItem *node)
{
    if (m_busy)
        return;
    m_itemClicked = true;
    beginBusy();
    if (!nodeHandling(node))
        return;
    // The busy state ends before click() is raised, so that a handler can call 打开指定目录, which
    // refuses while m_busy is set. With a reload pending, the tree is busy again at once.
    endBusy();
    clickHandling();
}

void usrDir::clickHandling()
{
    // Saved before the signal, so the setting already holds the folder when handlers run, and no
    // member is touched after a handler may have destroyed the widget.
    Settings::SaveSetting(kSection, kLastFolderKey, m_dirName);
    emit click();
}

// Unlike a click in the tree, this neither stores the folder in the settings nor moves the
// selection.
void usrDir::setDirName(const QString &path)
{
    m_dirName = path;
    emit click();
}

QString usrDir::Drive() const
{
    const std::optional<modDiskSpace::Volume> v = modDiskSpace::VolumeOf(m_dirName);
    return v ? v->mountPoint : QString();
}

QString usrDir::DriveName(bool *ok) const
{
    const std::optional<modDiskSpace::Volume> v = modDiskSpace::VolumeOf(m_dirName);
    if (ok)
        *ok = v && v->ready;
    if (!v || !v->ready)
        return QString();
    if (v->label.isEmpty() && v->type == modDiskSpace::DriveType::Fixed)
        return QStringLiteral("Hard Drive");
    return v->label;
}

QString usrDir::DriveSpace() const
{
    const double bytes = modDiskSpace::GetDiskFreeBytes(m_dirName);
    if (bytes == -1) {
        MsgBox(QStringLiteral("Function failed!"), Vb::vbCritical, QStringLiteral("Error"));
        return QString();
    }
    return groupedDigits(static_cast<qint64>(bytes)) + QStringLiteral(" bytes");
}

bool usrDir::目录是存在(const QString &path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QFileInfo info(stripSlash(path));
    return info.exists() && !info.fileName().startsWith(QLatin1Char('.'));
}

// Walks from the volume holding path down to path, one part at a time, and selects each node
// found. It returns true only when every part has a node; the mount point alone has no parts below
// it and gives false. After a part is not found, the deepest node reached stays selected.
bool usrDir::打开指定目录(const QString &path)
{
    if (m_busy)
        return false;  // never inside the tree's own work
    QPointer<usrDir> self(this);
    beginBusy();
    bool result = false;
    QString lastKey;
    const std::optional<modDiskSpace::Volume> volume = modDiskSpace::VolumeOf(path);
    if (volume) {
        // The volume's mount point stands where a drive stood; the parts below it follow.
        const QString mount = volume->mountPoint;
        // For /media/usb/a/b on /media/usb the remainder is "/a/b", cut to "a/b" below. On "/" one
        // character is dropped, so /home/x gives "home/x".
        QString rest = path.mid(mount == QLatin1String("/") ? 1 : mount.size());
        if (mount != QLatin1String("/") && rest.startsWith(QLatin1Char('/')))
            rest = rest.mid(1);
        else if (mount != QLatin1String("/"))
            rest.clear();
        const bool anyPart = mount == QLatin1String("/") ? !rest.isEmpty() : path.size() > mount.size();
        if (anyPart) {
            result = true;
            QString prefix = mount;
            for (const QString &part : rest.split(QLatin1Char('/'))) {
                prefix = withSlash(prefix) + part;
                // A deeper part can be found because the previous round opened the ancestors and
                // so listed the children of each child. For /home/x/y on "/", selecting /home
                // opens the volume, which lists /home/x; selecting /home/x opens /home, which
                // lists /home/x/y.
                QTreeWidgetItem *node = findFolderByPath(prefix);
                if (!node) {
                    result = false;
                    break;
                }
                // Keys are kept instead of pointers, because opening nodes runs nodeClick
                // handlers, and nodes are looked up again afterwards. prepend() puts the outermost
                // ancestor first, so parents open before their children.
                const QString key = nodeKey(node);
                QStringList ancestors;
                for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
                    ancestors.prepend(nodeKey(p));
                // Selecting opens the closed ancestors; their handling lists the level below.
                for (const QString &ak : ancestors) {
                    QTreeWidgetItem *a = findByKey(ak);
                    if (a && !a->isExpanded()) {
                        m_ownExpand = true;
                        a->setExpanded(true);
                        // The check comes before m_ownExpand is reset, since that write would
                        // touch a destroyed widget.
                        if (!self)
                            return false;
                        m_ownExpand = false;
                    }
                }
                node = findByKey(key);
                if (!node) {
                    result = false;
                    break;
                }
                m_tree->setCurrentItem(node);
                lastKey = key;
            }
        }
    }
    if (QTreeWidgetItem *last = lastKey.isEmpty() ? nullptr : findByKey(lastKey)) {
        if (last->childCount() > 0 && !last->isExpanded()) {
            m_ownExpand = true;
            last->setExpanded(true);
            if (!self)
                return false;
            m_ownExpand = false;
        }
        if (QTreeWidgetItem *again = findByKey(lastKey))
            m_tree->scrollToItem(again);
    }
    endBusy();
    return result;
}

QColor usrDir::GetTreeViewBackColor() const
{
    return m_tree->palette().color(QPalette::Base);
}

QColor usrDir::GetTreeViewForeColor() const
{
    return m_tree->palette().color(QPalette::Text);
}

void usrDir::SetTreeViewBackColor(const QColor &color)
{
    // A copy with one role changed is set back, so the other colours, the text colour among them,
    // stay.
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Base, color);
    m_tree->setPalette(pal);
}

void usrDir::SetTreeViewForeColor(const QColor &color)
{
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Text, color);
    m_tree->setPalette(pal);
}

void usrDir::resizeEvent(QResizeEvent *)
{
    m_tree->setGeometry(0, 0, width(), height());
    m_busyPicture->move((m_tree->width() - m_busyPicture->width()) / 2, (m_tree->height() - m_busyPicture->height()) / 2);
}

bool usrDir::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool input = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                       || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (watched != m_tree && watched != m_tree->viewport())
        return QWidget::eventFilter(watched, event);
    if (m_busy && input)
        return true;  // the tree is working: input is dropped, not handled inside the work

    if (watched == m_tree && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int code = VbInput::keyCode(ke->key());
        const int shift = VbInput::shift(ke->modifiers());
        if (type == QEvent::KeyPress) {
            // F5 reloads one turn later, so the tree is not cleared while this event is still
            // being delivered. Keys pressed during other work were dropped above, so no listing is
            // running here.
            if (code == VbKey::F5) {
                beginBusy();
                runLater([this] {
                    loadTree();
                    endBusy();
                });
            }
            emit keyDown(code, shift);
            const QString text = ke->text();
            // keyPress follows keyDown and carries only character codes up to 255; keys without
            // text raise keyDown alone.
            if (!text.isEmpty() && text.at(0).unicode() < 256)
                emit keyPress(text.at(0).unicode());
        } else {
            emit keyUp(code, shift);
        }
        return false;
    }
    if (watched == m_tree->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            const float x = static_cast<float>(me->position().x()), y = static_cast<float>(me->position().y());
            const int shift = VbInput::shift(me->modifiers());
            if (type == QEvent::MouseButtonPress) {
                // Cleared at each press and set by onItemClicked when the tree handles the
                // release. The deferred step below reads it, so clickHandling does not run a
                // second time for a click on a node.
                m_itemClicked = false;
                emit mouseDown(VbInput::button(me->button()), shift, x, y);
            } else if (type == QEvent::MouseMove) {
                emit mouseMove(VbInput::buttons(me->buttons()), shift, x, y);
            } else {
                emit mouseUp(VbInput::button(me->button()), shift, x, y);
                // A click off the nodes (empty space, an expand button) runs the click
                // handling alone, once the tree has handled the release.
                runLater([this] {
                    if (!m_itemClicked && !m_busy)
                        clickHandling();
                    m_itemClicked = false;
                });
            }
        }
    }
    return false;
}
