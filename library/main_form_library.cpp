// The main window's album tree, play lists and database work.
// The least that lets the program run: an empty album tree. The media library completes these.
#include "shell/main_form.h"

#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "platform/runtime/app.h"

void MainForm::InitListIcons()
{
    ListView1->ListItems().Clear();
    iml16->ListImages().Clear();
}

void MainForm::setDatabasePath()
{
    m_databasePath = App::Path() + QStringLiteral("/music.dat");
}

void MainForm::加载TV列表()
{
    albumTreeFromDatabase = false;
}

void MainForm::保存TV列表()
{
    // A tree that did not come from the database is never written back over it.
    if (!albumTreeFromDatabase)
        return;
}

void MainForm::清空第一个专辑()
{
    if (!albumTreeFromDatabase)
        return;
}

void MainForm::compactDatabaseAtExit()
{
}

void MainForm::TreeView1_NodeClick(const Node &node)
{
    if (node.isNull())
        return;
    AlbumNodeIndex = node.Index();
    加载数据库专辑到LV列表(node.Text());
}

void MainForm::加载数据库专辑到LV列表(const QString &)
{
    updateFileCountPanel();
}

void MainForm::命令行播放(const QString &)
{
    updateFileCountPanel();
}

void MainForm::updateFileCountPanel()
{
    StatusBar1->Panels().Item(3)->setText(QStringLiteral("文件数：") + QString::number(ListView1->ListItems().Count()));
}
