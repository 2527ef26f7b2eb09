// Wires the play-list commands to the window's lists and menus (once per window).
#include "library/main_form_library_state.h"

#include "library/album_hold.h"

#include "platform/controls/list_view.h"

#include <QAction>

void MainForm::connectListCommandHandlers()
{
    static const char kConnected[] = "listCommandsConnected";
    if (property(kConnected).toBool())
        return;
    setProperty(kConnected, true);

    ListView1->setLabelEdit(ListView::lvwAutomatic);
    // The first header click sorts ascending: every click flips the one order of the list.
    ListView1->setSortOrder(Qt::DescendingOrder);
    // A rename asks whether another entry of the album has the name: all of the album answers.
    connect(ListView1, &ListView::afterLabelEdit, this, [this](bool &cancel, QString &newString) {
        AlbumHold hold(*this);
        finishAlbumLoad(*this);
        ListView1_AfterLabelEdit(cancel, newString);
    });
    connect(ListView1, &ListView::click, this, [this] { ListView1_Click(); });
    // A sort, and every command below, acts on the whole album: a load in flight ends first,
    // and an album clicked while the command lets events through waits for its end.
    connect(ListView1, &ListView::columnClick, this, [this](int column) {
        AlbumHold hold(*this);
        finishAlbumLoad(*this);
        ListView1_ColumnClick(column);
    });
    connect(ListView1, &ListView::keyDown, this, [this](int &keyCode, int shift) { ListView1_KeyDown(keyCode, shift); });
    connect(ListView2, &ListView::beforeLabelEdit, this, [this](bool &cancel) { ListView2_BeforeLabelEdit(cancel); });
    connect(ListView2, &ListView::mouseDown, this,
            [this](int button, int shift, int x, int y) { ListView2_MouseDown(button, shift, x, y); });

    const std::pair<QAction *, void (MainForm::*)()> menus[] = {
        {menu自动列宽显示, &MainForm::menu自动列宽显示_Click},
        {menu标明疑似相同文件, &MainForm::menu标明疑似相同文件_Click},
        {menu选中全部, &MainForm::menu选中全部_Click},
        {menu选中全部红色项, &MainForm::menu选中全部红色项_Click},
        {menu选中指定类型文件, &MainForm::menu选中指定类型文件_Click},
        {menu彻底删除, &MainForm::menu彻底删除_Click},
        {menu删除到回收站, &MainForm::menu删除到回收站_Click},
        {menu清除选中项, &MainForm::menu清除选中项_Click},
        {menu清除不存在的磁盘文件项, &MainForm::menu清除不存在的磁盘文件项_Click},
        {menu清除所有网络文件, &MainForm::menu清除所有网络文件_Click},
        {menu清空播放列表, &MainForm::menu清空播放列表_Click},
        {menu打开文件所在文件夹, &MainForm::menu打开文件所在文件夹_Click},
        {menu复制网址, &MainForm::menu复制网址_Click},
        {menu复制文件到, &MainForm::menu复制文件到_Click},
        {menu移动文件到, &MainForm::menu移动文件到_Click},
        {menu清空列表LV2, &MainForm::menu清空列表LV2_Click},
        {menu在当前专辑中查找, &MainForm::menu在当前专辑中查找_Click},
        {menu在所有专辑中查找, &MainForm::menu在所有专辑中查找_Click},
        {menu导出网址列表l2, &MainForm::menu导出网址列表l2_Click},
        {menu导入网址列表l2, &MainForm::menu导入网址列表l2_Click},
    };
    for (const auto &[action, handler] : menus)
        connect(action, &QAction::triggered, this, [this, h = handler] {
            AlbumHold hold(*this);
            finishAlbumLoad(*this);
            (this->*h)();
        });
}
