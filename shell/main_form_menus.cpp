// The main window's menu tree, with every caption the user sees.
#include "shell/main_form.h"

#include "platform/runtime/msg_box.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// The menu owns the action it makes, so the pointer returned here is valid as long as that menu
// lives and must not be deleted by the caller.
QAction *item(QMenu *menu, const QString &caption)
{
    return menu->addAction(caption);
}

// Counts the receivers of an object's signal; the count is protected in QObject, and a
// member pointer named through a derived class is the lawful way to reach it.
struct ReceiverCount : QObject {
    // Works for connections made to slots and to lambdas alike. The signal must be given through
    // the SIGNAL macro, since receivers looks it up by that text.
    static int of(const QObject *o, const char *signal)
    {
        // receivers is declared in QObject, so the pointer has QObject's member type and can be
        // applied to an object that is no ReceiverCount at all.
        const auto count = &ReceiverCount::receivers;
        return (o->*count)(signal);
    }
};

// Every leaf item of a menu tree, hidden ones included.
void leafItems(QMenu *menu, QList<QAction *> &out)
{
    // Walks depth first and appends to out without clearing it, so one list can gather several
    // menus in turn.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // The action that opens a submenu is not added itself, as a click on it runs no command.
        // An empty submenu therefore adds nothing.
        if (QMenu *sub = a->menu())
            leafItems(sub, out);
        else
            out << a;
    }
}

} // namespace

// Covers only the items that exist when it runs: an action added to the menus later gets no
// notice. Running it twice would count the first notice as a listener and show the message twice.
void MainForm::sayWhenMenuItemsDoNothing()
{
    // A command whose window or work is not in this build yet says so instead of doing
    // nothing. The test is made at the click: whatever the subsystems connect later, at
    // start-up or in their own files, silences it for that item.
    QList<QAction *> items;
    for (QAction *top : menuBar()->actions())
        if (QMenu *menu = top->menu())
            leafItems(menu, items);
    for (QAction *a : items) {
        // Taken before the notice below is connected, so it holds only the listeners already
        // there, such as the menu's own connection. A command handler connected before this point
        // would be counted here too, and would not silence the message.
        const int own = ReceiverCount::of(a, SIGNAL(triggered(bool)));
        connect(a, &QAction::triggered, this, [a, own] {
            // The 1 stands for this lambda. With own = 1, an item without a handler counts 2 at
            // the click, and 2 <= 2 shows the message; one handler makes it 3 and the message
            // stays away. Only connections to the action's triggered signal count: a handler on
            // toggled, or on the menu's own triggered signal, leaves the message in place.
            if (ReceiverCount::of(a, SIGNAL(triggered(bool))) <= own + 1)
                MsgBox(QStringLiteral("此功能在本版本中尚未提供。"), Vb::vbInformation);
        });
    }
}

// Items appear in the order they are added here. Run it once per window: a second run would add
// every menu again and leave the members pointing at the newer set.
void MainForm::buildMenus()
{
    QMenuBar *bar = menuBar();

    menu网络搜索 = bar->addMenu(QStringLiteral("网络搜索"));
    menu搜索TopMp3 = item(menu网络搜索, QStringLiteral("搜索最好听的Mp3"));
    menu搜索歌词 = item(menu网络搜索, QStringLiteral("搜索歌词"));
    menu网络搜索->addSeparator();
    menu退出 = item(menu网络搜索, QStringLiteral("退出软件"));

    menu专集列表 = bar->addMenu(QStringLiteral("专集列表"));
    menu添加专集 = item(menu专集列表, QStringLiteral("添加专集"));
    menu删除专集 = item(menu专集列表, QStringLiteral("删除专集"));
    menu重命名 = item(menu专集列表, QStringLiteral("重命名"));
    menu查找2 = item(menu专集列表, QStringLiteral("查找..."));

    menu文件列表 = bar->addMenu(QStringLiteral("文件列表"));
    menu加入 = menu文件列表->addMenu(QStringLiteral("加入"));
    menu加入网址 = item(menu加入, QStringLiteral("加入网址"));
    menu加入文件 = item(menu加入, QStringLiteral("加入文件"));
    menu从剪贴板添加文件 = item(menu加入, QStringLiteral("从剪贴板添加文件"));
    menu搜索文件 = item(menu加入, QStringLiteral("搜索文件"));
    menu播放工具 = menu文件列表->addMenu(QStringLiteral("播放"));
    menu自动播放l1 = item(menu播放工具, QStringLiteral("自动选择模块播放"));
    menu用WindowsMedia播放 = item(menu播放工具, QStringLiteral("用WindowsMedia模块播放"));
    menu用RealOne播放 = item(menu播放工具, QStringLiteral("用Real模块播放"));
    menu用QuickTime播放 = item(menu播放工具, QStringLiteral("用QuickTime模块播放"));
    menu用DVD播放 = item(menu播放工具, QStringLiteral("用DVD模块播放"));
    menu选中 = menu文件列表->addMenu(QStringLiteral("选中"));
    menu选中全部红色项 = item(menu选中, QStringLiteral("选中全部红色项"));
    menu选中全部 = item(menu选中, QStringLiteral("选中全部"));
    menu选中指定类型文件 = item(menu选中, QStringLiteral("选中指定类型文件"));
    menu清除 = menu文件列表->addMenu(QStringLiteral("清除"));
    menu清除选中项 = item(menu清除, QStringLiteral("清除选中项"));
    menu清除不存在的磁盘文件项 = item(menu清除, QStringLiteral("清除不存在的磁盘文件项"));
    menu清除所有网络文件 = item(menu清除, QStringLiteral("清除所有网络文件"));
    menu清空播放列表 = item(menu清除, QStringLiteral("清空"));
    menu删除 = menu文件列表->addMenu(QStringLiteral("删除"));
    menu彻底删除 = item(menu删除, QStringLiteral("彻底删除文件"));
    menu删除到回收站 = item(menu删除, QStringLiteral("删除文件到回收站"));
    menu复制移动 = menu文件列表->addMenu(QStringLiteral("复制移动"));
    menu复制文件到 = item(menu复制移动, QStringLiteral("复制文件到..."));
    menu复制网址 = item(menu复制移动, QStringLiteral("复制网址"));
    menu移动文件到 = item(menu复制移动, QStringLiteral("移动文件到..."));
    menu导入导出 = menu文件列表->addMenu(QStringLiteral("导入导出"));
    menu导入网址列表l2 = item(menu导入导出, QStringLiteral("导入列表"));
    menu导出网址列表l2 = item(menu导入导出, QStringLiteral("导出列表"));
    menu查找 = menu文件列表->addMenu(QStringLiteral("查找"));
    menu在当前专辑中查找 = item(menu查找, QStringLiteral("在当前专辑中查找"));
    menu在所有专辑中查找 = item(menu查找, QStringLiteral("在所有专辑中查找"));
    menu标明疑似相同文件 = item(menu文件列表, QStringLiteral("标明疑似相同文件"));
    menu音乐文件信息 = menu文件列表->addMenu(QStringLiteral("音乐文件信息"));
    menu显示音乐文件信息 = item(menu音乐文件信息, QStringLiteral("显示音乐文件信息"));
    menu显示MP3和WMA文件信息 = item(menu音乐文件信息, QStringLiteral("显示MP3和WMA文件信息"));
    menu自动列宽显示 = item(menu文件列表, QStringLiteral("自动列宽显示"));
    menu打开文件所在文件夹 = item(menu文件列表, QStringLiteral("打开所在文件夹"));
    menu文件列表->addSeparator();
    menu探测 = menu文件列表->addMenu(QStringLiteral("探测"));
    menu探测当前网络文件大小 = item(menu探测, QStringLiteral("探测当前网络文件大小"));
    menu停止探测 = item(menu探测, QStringLiteral("停止探测指定文件"));
    menu探测所有网络文件大小 = item(menu探测, QStringLiteral("探测所有网络文件大小"));
    menu停止探测所有文件 = item(menu探测, QStringLiteral("停止探测所有文件"));
    menu文件列表->addSeparator();
    menu下载0 = menu文件列表->addMenu(QStringLiteral("下载"));
    // The leaf that takes the command; menu下载0 above is only the submenu holding it.
    menu下载 = item(menu下载0, QStringLiteral("下载指定文件"));
    menu停止下载指定文件 = item(menu下载0, QStringLiteral("停止下载指定文件"));
    menu下载所有网络文件 = item(menu下载0, QStringLiteral("下载所有网络文件"));
    menu停止下载所有文件 = item(menu下载0, QStringLiteral("停止下载所有文件"));

    menu设置 = bar->addMenu(QStringLiteral("设置"));
    menu文件类型管理 = item(menu设置, QStringLiteral("文件类型管理"));
    menu设置文件关联 = item(menu设置, QStringLiteral("编辑文件关联"));
    menu标题栏颜色 = item(menu设置, QStringLiteral("标题栏颜色"));
    // Hidden from the user but still built, so the member is a valid pointer and the item gets its
    // notice like the others.
    menu标题栏颜色->setVisible(false);
    menu隐藏不含图像的播放窗口 = item(menu设置, QStringLiteral("隐藏不含图像的播放窗口"));
    // A click flips the mark before triggered is sent, so a handler that reads isChecked sees the
    // new state.
    menu隐藏不含图像的播放窗口->setCheckable(true);
    menu设置->addSeparator();
    const QString modes[] = {QStringLiteral("单曲播放(不连续播放)"), QStringLiteral("随机播放"),
                             QStringLiteral("顺序播放"), QStringLiteral("循环播放同一首")};
    // The index runs from 1 while modes starts at 0: i = 3 takes modes[2], "顺序播放". Element 0 stays
    // nullptr and must be skipped by loops over the array.
    for (int i = 1; i <= 4; ++i) {
        menu播放方式[size_t(i)] = item(menu设置, modes[i - 1]);
        // No action group ties the four together, so a click changes only the clicked item's mark;
        // clearing the others falls to the code that sets the mode.
        menu播放方式[size_t(i)]->setCheckable(true);
    }
    // The window's design marks the third mode; the load sequence replaces it.
    menu播放方式[3]->setChecked(true);

    menu文件 = bar->addMenu(QStringLiteral("播放光盘文件"));
    menu播放所有光盘的VCD = item(menu文件, QStringLiteral("所有光盘的VCD"));
    menu播放所有光盘的MP3 = item(menu文件, QStringLiteral("所有光盘的MP3"));
    menu播放所有光盘的CD = item(menu文件, QStringLiteral("所有光盘的CD"));
    menu播放DVD光盘 = item(menu文件, QStringLiteral("播放DVD光盘"));

    menu播放控制 = bar->addMenu(QStringLiteral("播放控制"));
    menu显示播放界面 = item(menu播放控制, QStringLiteral("显示播放界面"));
    menu播放控制->addSeparator();
    menu播放上一首 = item(menu播放控制, QStringLiteral("播放上一首"));
    menu播放 = item(menu播放控制, QStringLiteral("播放"));
    menu播放下一首 = item(menu播放控制, QStringLiteral("播放下一首"));
    menu停止播放所有文件 = item(menu播放控制, QStringLiteral("停止播放所有文件"));
    menu播放控制->addSeparator();
    menu退出Orvenda = item(menu播放控制, QStringLiteral("退出"));

    menu帮助 = bar->addMenu(QStringLiteral("帮助"));
    menu关于 = item(menu帮助, QStringLiteral("关于"));
    menu使用说明 = item(menu帮助, QStringLiteral("使用说明"));
    menu查看最新版本 = item(menu帮助, QStringLiteral("查看最新版本"));
    menu帮助->addSeparator();
    menu软件作者网站 = item(menu帮助, QStringLiteral("软件作者网站"));
    menu作者的其他软件 = item(menu帮助, QStringLiteral("作者的其他软件"));
    menu给作者提建议 = item(menu帮助, QStringLiteral("给作者提建议"));
    menu定制软件 = item(menu帮助, QStringLiteral("定制软件"));

    menu播放LV2 = bar->addMenu(QStringLiteral("播放LV2"));
    // Shares its caption with an item of the file list's play submenu but is a separate action
    // with its own connections, so tell items apart by member, not by text.
    menu自动选择模块播放2 = item(menu播放LV2, QStringLiteral("自动选择模块播放"));
    menu用WindowsMedia模块播放LV2 = item(menu播放LV2, QStringLiteral("用WindowsMedia模块播放"));
    menu用Real模块播放LV2 = item(menu播放LV2, QStringLiteral("用Real模块播放"));
    menu用QuickTime模块播放LV2 = item(menu播放LV2, QStringLiteral("用QuickTime模块播放"));
    menu播放LV2->addSeparator();
    menu清空列表LV2 = item(menu播放LV2, QStringLiteral("清空列表"));

    // Must stay last: every item has to exist by now, and the command handlers have to be
    // connected after it to be told apart from the listeners counted at the start.
    sayWhenMenuItemsDoNothing();
}
