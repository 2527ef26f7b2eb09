#pragma once

// Form_DownLoadSave: the small modal dialog that chooses, or creates, the folder receiving
// downloads (and the copy and move commands). It offers the folders used before
// (SaveCList.dat) and leaves its answer in Module1::SaveFolderChosen and, when confirmed,
// Module1::LastFolderPath (ending in "/"), also kept as setting 设置/搜索文件路径.
//
//   Form_DownLoadSave::ShowModal(this);
//   if (Module1::SaveFolderChosen) save into Module1::LastFolderPath;

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class Form_DownLoadSave : public QDialog {
    Q_OBJECT
public:
    explicit Form_DownLoadSave(QWidget *owner = nullptr);

    // Loads the dialog, runs it until one of its buttons closes it, and unloads it.
    static void ShowModal(QWidget *owner);

    void Form_Load();
    void Command1_Click(); // 确定
    void Command2_Click(); // 取消
    void Command5_Click(); // 浏览

    QLabel *Label12 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    // Only the buttons close the dialog: Escape does nothing.
    void reject() override {}
};
