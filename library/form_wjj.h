#pragma once

// Form_WJJ: the window 加入文件. A folder tree chooses the folder, a type filter and a file
// list show its files; the selected ones are added to the current album.
//
//   Form_WJJ *w = Form_WJJ::load();  // Form_Load run: filter 0, the remembered folder
//   w->exec();                       // modal; MainForm rewrites the file count afterwards
//
// The file list's folder is saved under 文件浏览/路径 whenever it changes. It lists regular
// files only (hidden ones too), sorted by name, several selectable with Shift and Ctrl.

#include <QDialog>
#include <QString>

class ProgressBar;
class QComboBox;
class QListWidget;
class QPushButton;
class usrDir;

class Form_WJJ : public QDialog {
    Q_OBJECT
public:
    static Form_WJJ *load(QWidget *parent = nullptr);

    usrDir *usrDir1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QListWidget *File1 = nullptr;
    QPushButton *Command1 = nullptr; // 加入播放列表
    QPushButton *Command2 = nullptr; // 关闭
    ProgressBar *ProgressBar1 = nullptr;

    // The file list's folder (ends with "/") and pattern.
    QString File1Path() const { return m_path; }
    QString File1Pattern() const { return m_pattern; }
    // Points the file list at a folder; false (the list unchanged) when it cannot be listed.
    // notReady is set when the reason is a drive without a medium.
    bool setFile1Path(const QString &path, bool *notReady = nullptr);
    void setFile1Pattern(const QString &pattern);
    // The file names the list shows, in order.
    QStringList File1Names() const;

    void Form_Load();
    void usrDir1_Click();
    void File1_PathChange();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();

private:
    explicit Form_WJJ(QWidget *parent);
    void refill();

    QString m_path;
    QString m_pattern;
};
