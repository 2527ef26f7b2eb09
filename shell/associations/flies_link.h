#pragma once

// FliesLink: the window "设置文件关联" that makes the program open playable file types and
// the streaming schemes. It writes HKEY_CLASSES_ROOT through Module_Reg; that root is the
// desktop's associations (shell/associations/classes_root_view.h), so a tick here changes
// what file managers and browsers open.
//
//   FliesLink::showModal();                        // the menu "编辑文件关联"
//   FliesLink f; f.Form_Load(); f.设置单个文件关联("mp3");
//
// Every association op returns whether it did all it had to; the apply names what could not
// be changed instead of claiming success. Extensions are taken only as letters, digits and
// + _ - (16 at most) after "*." or "." is stripped; anything else is refused.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class FliesLink : public QDialog {
    Q_OBJECT
public:
    explicit FliesLink(QWidget *parent = nullptr);

    static void showModal(QWidget *parent = nullptr);

    // "mp3", ".mp3" or "*.mp3" -> ".mp3"; "" when the rest is not an extension we accept.
    static QString normalizedExtension(const QString &text);
    static inline const QStringList kSchemes = {QStringLiteral("pnm"), QStringLiteral("rtsp"), QStringLiteral("mms"),
                                                QStringLiteral("mmst"), QStringLiteral("msbd")};
    // The command the schemes get: "\"<program>\" %1".
    static QString schemeCommand();

    bool 设置单个文件关联(const QString &文件类型);
    bool 删除单个文件关联(const QString &文件类型);
    bool 设置单个协议关联(const QString &协议类型);
    bool 删除单个协议关联(const QString &协议类型);
    bool 关联所有协议();
    bool 删除所有协议关联();
    void RefreshAssociationChecks();

    void Form_Load();
    void Command1_Click();  // 全部选定
    void Command2_Click();  // 全部移去
    void Command5_Click();  // 确定
    void Command4_Click();  // 关闭

    // What the last apply could not change, in order.
    QStringList failures;

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command4 = nullptr;

private:
    bool forEachScheme(bool (FliesLink::*op)(const QString &));
};
