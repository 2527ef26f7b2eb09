// The album tree: building it from 专辑表, writing it back, the add/delete/rename commands,
// the node click with its transfer guard, moving dropped rows to another album, and the
// exit steps on the database.
#include "library/main_form_library_state.h"

#include "core/module1.h"
#include "library/album_hold.h"
#include "library/module_database.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/text.h"

#include <QPainter>

namespace {

const QString kAlbumImage = QStringLiteral("album");
const QString kAlbumSelectedImage = QStringLiteral("albumSelected");

QPixmap albumPicture(bool open)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(open ? QColor(255, 214, 90) : QColor(230, 180, 60));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (open) {
        p.setBrush(QColor(255, 236, 150));
        p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13, 13.5), QPointF(1.5, 13.5)}));
    }
    return pm;
}

void ensureAlbumPictures(ImageList *images, TreeView *tree)
{
    if (!images->ListImages().Exists(kAlbumImage)) {
        images->ListImages().Add(kAlbumImage, albumPicture(false));
        images->ListImages().Add(kAlbumSelectedImage, albumPicture(true));
    }
    if (tree->imageList() != images)
        tree->setImageList(images);
}

void refusedWhileBusy()
{
    MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
}

} // namespace

bool MainForm::libraryTransferBusy()
{
    return transferBusyOverride ? transferBusyOverride() : TransferBusyGuard();
}

void MainForm::setDatabasePath()
{
    m_databasePath = App::Path() + QStringLiteral("/music.dat");
    ModuleDataBase::SetDbPath(m_databasePath);
    // What a crash, a new machine or another program left is sorted out before the tree is
    // read, and told once here rather than by every operation that would fail on it.
    const ModuleDataBase::StartupReport report = ModuleDataBase::PrepareDatabase(m_databasePath);
    if (!report.message.isEmpty())
        MsgBox(report.message, report.state == ModuleDataBase::StartupReport::State::Replaced ? Vb::vbExclamation
                                                                                              : Vb::vbCritical);
}

void MainForm::checkDatabaseAfterShow()
{
    library().databaseCheck.start(this, [this](const QString &path, bool whole) {
        // Adds that waited for the answer run next, from the event loop; a damaged file
        // refuses them.
        library().pendingAdds.checkAnswered(*this);
        if (whole)
            return;
        ModuleDataBase::NoteDatabaseDamaged(path);
        ModuleDataBase::TellDatabaseDamage();
    });
}

void MainForm::compactDatabaseAtExit()
{
    ModuleDataBase::CompactDatabase(ModuleDataBase::DbPath(), false, QString());
}

void MainForm::加载TV列表()
{
    ensureAlbumPictures(ImageList_TV, TreeView1);
    TreeView1->Nodes().Clear();
    albumTreeFromDatabase = false;
    ModuleDataBase::DbConnection conn;
    QStringList names;
    // Only a tree read whole may later be written back over the table.
    if (ModuleDataBase::OpenDatabase(conn) && ModuleDataBase::SelectAlbumNames(conn, names)) {
        for (const QString &name : names) {
            const QString trimmed = Text::Trim(name);
            if (!trimmed.isEmpty())
                TreeView1->Nodes().Add(QString(), trimmed, kAlbumImage, kAlbumSelectedImage);
        }
        albumTreeFromDatabase = true;
    }
    ModuleDataBase::CloseDatabase(conn);
    if (TreeView1->Nodes().Count() == 0)
        TreeView1->Nodes().Add(QString(), QStringLiteral("默认专辑"), kAlbumImage, kAlbumSelectedImage);
    TreeView1->setSelectedItem(TreeView1->Nodes().Item(1));
}

namespace {

QStringList albumNames(TreeView *tree)
{
    QStringList names;
    for (int i = 1; i <= tree->Nodes().Count(); ++i)
        names.append(Text::Trim(tree->Nodes().Item(i).Text()));
    return names;
}

} // namespace

void MainForm::保存TV列表()
{
    // A tree that did not come from the database is never written back over it.
    if (!albumTreeFromDatabase || TreeView1->Nodes().Count() == 0)
        return;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn))
        ModuleDataBase::RewriteAlbumTable(conn, albumNames(TreeView1));
    ModuleDataBase::CloseDatabase(conn);
}

bool MainForm::专辑是已经存在(const QString &s, int 除去Index) const
{
    for (int i = 1; i <= TreeView1->Nodes().Count(); ++i) {
        const QString text = TreeView1->Nodes().Item(i).Text();
        if (除去Index == 0 ? text.compare(s, Qt::CaseInsensitive) == 0
                           : i != 除去Index && Text::Trim(text).compare(s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void MainForm::menu添加专集_Click()
{
    const QString name = Text::Trim(InputBox(QStringLiteral("请输入专辑名称:")));
    if (name.isEmpty())
        return;
    if (专辑是已经存在(name, 0)) {
        MsgBox(QStringLiteral("该专辑已经存在!"), Vb::vbCritical);
        return;
    }
    TreeView1->Nodes().Add(QString(), name, kAlbumImage, kAlbumSelectedImage);
    保存TV列表();
}

void MainForm::menu删除专集_Click()
{
    const Node selected = TreeView1->SelectedItem();
    if (selected.isNull())
        return;
    if (TreeView1->Nodes().Count() == 1) {
        MsgBox(QStringLiteral("至少保留一项！"), Vb::vbCritical);
        return;
    }
    // The list keeps rows by position for the transfers; deleting the shown album replaces it.
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    const QString name = selected.Text();
    const int index = selected.Index();
    // The first album is the one emptied at every exit. Were its node removed, the next
    // album would take that role and lose its entries at exit without the user choosing it;
    // so a new empty album of the same name takes its place.
    const bool keepNode = index == 1;
    QStringList remaining = albumNames(TreeView1);
    if (!keepNode)
        remaining.removeAt(index - 1);
    bool deleted = false;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        // The records and the album list change together, or neither does.
        deleted = albumTreeFromDatabase ? ModuleDataBase::DeleteAlbum(conn, name, remaining)
                                        : ModuleDataBase::DeleteAlbumEntries(conn, name);
    }
    ModuleDataBase::CloseDatabase(conn);
    // A node whose records are still there stays: the exit would hide them otherwise.
    if (!deleted)
        return;
    if (keepNode) {
        TreeView1_NodeClick(selected);
        return;
    }
    TreeView1->Nodes().Remove(selected);
    const Node next = TreeView1->Nodes().Item(std::min(index, TreeView1->Nodes().Count()));
    TreeView1->setSelectedItem(next);
    if (!next.isNull())
        TreeView1_NodeClick(next);
}

void MainForm::menu重命名_Click()
{
    Node selected = TreeView1->SelectedItem();
    if (selected.isNull())
        return;
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    const int index = selected.Index();
    const QString oldName = selected.Text();
    const QString name = Text::Trim(InputBox(QStringLiteral("请输入新的专辑名称："), QString(), oldName));
    if (name.isEmpty())
        return;
    if (专辑是已经存在(name, index)) {
        MsgBox(QStringLiteral("该专辑已经存在!"), Vb::vbCritical);
        return;
    }
    if (name == oldName)
        return;
    // The rest of the shown album is read by its name.
    finishAlbumLoad(*this);
    selected.setText(name);
    bool renamed = false;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        renamed = albumTreeFromDatabase ? ModuleDataBase::RenameAlbum(conn, oldName, name, albumNames(TreeView1))
                                        : ModuleDataBase::RenameAlbumInEntries(conn, oldName, name);
    }
    ModuleDataBase::CloseDatabase(conn);
    // The node keeps the name its records have: the exit writes node names back.
    if (!renamed) {
        selected.setText(oldName);
        return;
    }
    // The shown album follows its node; another album's rename leaves the list alone.
    if (Module1::CurrentAlbum == oldName) {
        Module1::CurrentAlbum = name;
        StatusBar1->Panels().Item(1)->setText(QStringLiteral("当前专辑:") + name);
    }
}

void MainForm::清空第一个专辑()
{
    if (!albumTreeFromDatabase)
        return;
    const QString first = Text::Trim(TreeView1->Nodes().Item(1).Text());
    if (first.isEmpty())
        return;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn))
        ModuleDataBase::DeleteAlbumEntries(conn, first);
    ModuleDataBase::CloseDatabase(conn);
}

void MainForm::TreeView1_NodeClick(const Node &node)
{
    if (node.isNull())
        return;
    // A command still works on the shown album: the click is loaded when it is done.
    if (holdAlbumClick(*this, node))
        return;
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        TreeView1->setSelectedItem(TreeView1->Nodes().Item(int(AlbumNodeIndex)));
        return;
    }
    AlbumNodeIndex = node.Index();
    加载数据库专辑到LV列表(node.Text());
}

namespace {

bool recordId(const QVariant &tag, qint64 &id)
{
    bool ok = false;
    id = tag.toLongLong(&ok);
    return ok && id > 0;
}

} // namespace

void MainForm::修改选中项的专辑名称(const QString &新专辑名)
{
    ListViewModel *model = ListView1->listModel();
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        std::vector<int> orphans;
        {
            Sql::Transaction tx(conn.sql());
            for (int r = 0; r < model->count(); ++r) {
                if (!model->row(r).selected)
                    continue;
                qint64 id = 0;
                if (recordId(model->tag(r), id))
                    ModuleDataBase::MoveEntryToAlbum(conn, id, 新专辑名);
                else
                    orphans.push_back(r);
            }
            tx.commit();
        }
        // Rows without a record would leave the list and exist nowhere: they get one there.
        if (!orphans.empty()) {
            auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
            for (int r : orphans) {
                const ListRow &row = model->row(r);
                ModuleDataBase::MediaRecord record;
                record.专辑名 = 新专辑名;
                record.文件名 = row.text;
                record.文件路径网址 = row.key;
                record.文件大小 = row.subItems.value(0);
                record.文件类型 = row.subItems.value(1);
                if (ModuleDataBase::InsertMediaRecord(cursor, record) > 0)
                    model->setTag(r, record.id);
            }
            cursor.close();
        }
    }
    ModuleDataBase::CloseDatabase(conn);
}

void MainForm::删除选中项的数据库记录()
{
    ListViewModel *model = ListView1->listModel();
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        Sql::Transaction tx(conn.sql());
        for (int r = 0; r < model->count(); ++r) {
            qint64 id = 0;
            if (model->row(r).selected && recordId(model->tag(r), id))
                ModuleDataBase::DeleteEntry(conn, id);
        }
        tx.commit();
    }
    ModuleDataBase::CloseDatabase(conn);
}

void MainForm::TreeView1_OLEDragDrop()
{
    const Node target = TreeView1->DropHighlight();
    const bool dragging = ListDragActive;
    ListDragActive = false;
    TreeView1->setDropHighlight(Node());
    if (!dragging || target.isNull() || target.Text().compare(Module1::CurrentAlbum, Qt::CaseInsensitive) == 0)
        return;
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    if (ListView1->listModel()->selectedCount() == 0)
        return;
    修改选中项的专辑名称(target.Text());
    RemoveSelectedListItems();
}
