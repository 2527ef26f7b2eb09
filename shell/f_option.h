#pragma once

// FOption: the window that edits the playable-type table ("管理可以播放的文件类型-Orvenda").
//
//   FOption::showWindow();            // the menu "文件类型管理": the loaded window, or a new one
//   FOption f; f.Form_Load(); f.加载到可以播放文件类型();   // start-up: build the lists
//
// The table (ListView1, columns "文件类型" and "采用播放器") is read from the file at every
// load. 加载到可以播放文件类型 builds Module1's lists from the table; Command6 ("保存") writes
// the file atomically and only then rebuilds the lists and says "OK!"; when the file cannot
// be written the table stays on screen, the file and the lists stay as they were, and an
// error message says so. The design's handlers are ordinary members the widgets call.

#include "shell/type_table.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class FOption : public QWidget {
    Q_OBJECT
public:
    explicit FOption(QWidget *parent = nullptr);

    static FOption *showWindow();

    void Form_Load();
    void 加载到可以播放文件类型();
    // 1-based index of the first row whose text equals txt ignoring case; 0 when none.
    int 在LV中查找(const QString &txt) const;

    void Command2_Click();   // 添加或者修改
    void Command3_Click();   // 删除选中
    void Command6_Click();   // 保存
    void Command1_Click();   // 关闭
    void ListView1_Click();

    // The table as shown, in order.
    QList<TypeRow> rows() const;

    QLabel *Label1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command1 = nullptr;

private:
    void addRow(const TypeRow &row);
};
