#pragma once

// userage: "Orvenda 使用说明", the component check. At every load it lists the registered
// controls of the hive (mdlEnumControls) into a hidden list and writes one line per outside
// player: here, whether our layer for it can work on this machine, and what to install when
// not (shell/component_check.h), then one line on the own audio player's sound device and
// one on the mixer behind the volume sliders.
//
//   userage::showWindow();   // the menu "使用说明": the open window, or a new one
//
// The check box "以后在打开时不再显示该信息" is kept in 说明/显示 by "继续".

#include "shell/component_check.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class ListView;
class RichTextBox;

class userage : public QWidget {
    Q_OBJECT
public:
    explicit userage(QWidget *parent = nullptr);
    static userage *showWindow();

    // Replaces the machine probe (tests describe a machine instead of probing this one).
    static inline std::function<ComponentCheck::Machine()> probeHook;

    void Form_Load();
    void Command1_Click();
    void lvwControls_ColumnClick(int column);
    // True when the "File" column of a row contains the text, compared without regard to case.
    bool 查找已经注册控件(const QString &查找字符) const;

    QWidget *Picture1 = nullptr;
    QLabel *Label1 = nullptr;
    QWidget *Picture2 = nullptr;
    QLabel *Label2 = nullptr;
    RichTextBox *RichTextBox1 = nullptr;
    ListView *lvwControls = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *Command1 = nullptr;
};
