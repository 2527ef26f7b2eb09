#pragma once

// Form_SsWJ: the folder search window. It walks a folder and all its subfolders, lists each
// folder's files that match File2Pattern and adds the playable ones to the current album.
//
//   Form_SsWJ *w = Form_SsWJ::load();     // loaded (Form_Load run), not shown
//   w->exec();                            // modal, from the menu 搜索文件
//   // or, hidden, as the disc commands do:
//   w->File2Pattern = "*.cda"; w->Combo1->setCurrentText("/media/cd/"); w->XPButton2_Click();
//   Forms::Unload(w);
//
// XPButton2_Click returns when the walk, the loading and the adding are done. It lets events
// through meanwhile: 停止搜索 stops it; closing the window stops it too (what was found is
// still added); when the window or the main window goes away, or the program is exiting,
// the run stops and adds nothing. The walk itself is FolderWalk (library/folder_walk.h).

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>

class FolderWalk;
class QComboBox;
class QLabel;
class XPButton;

class Form_SsWJ : public QDialog {
    Q_OBJECT
public:
    static Form_SsWJ *load(QWidget *parent = nullptr);
    ~Form_SsWJ() override;

    QComboBox *Combo1 = nullptr;
    XPButton *XPButton1 = nullptr; // 关闭
    XPButton *XPButton2 = nullptr; // 开始搜索
    XPButton *XPButton3 = nullptr; // 停止搜索
    XPButton *XPButton4 = nullptr; // 清空
    XPButton *XPButton5 = nullptr; // 浏览
    QLabel *Label_JinDu = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label12 = nullptr;
    // The hidden file list's pattern.
    QString File2Pattern;

    bool SearchStopped = false;
    QStringList FolderList;
    QStringList FileList;

    void Form_Load();
    void XPButton2_Click();
    void XPButton1_Click();
    void XPButton3_Click();
    void XPButton4_Click();
    void XPButton5_Click();
    bool running() const { return m_running; }
    // Sees every text of the progress line as it is set (tests act at a chosen point).
    std::function<void(const QString &text)> progressObserver;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_SsWJ(QWidget *parent);
    // Gives the number of rows it added.
    int AddFoundFilesToList();
    void showProgress(const QString &text, bool force);
    void saveLastFolder(const QString &folder);

    std::shared_ptr<FolderWalk> m_walk;
    bool m_running = false;
    QElapsedTimer m_lastPaint;
};
