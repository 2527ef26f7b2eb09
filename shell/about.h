#pragma once

// frmAbout: "关于 Orvenda", the version from the build, the author and the maker's links (from
// the settings), a suggestion mail, and "系统信息(&S)..." showing a small dialog of ours
// (OS, Qt, libmpv, FFmpeg, audio device).
//
//   frmAbout::showModal(parent);   // the menu "关于"

#include <QDialog>
#include <QHash>
#include <QRect>

class QLabel;
class QFrame;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    static void showModal(QWidget *parent = nullptr);

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();
    void Label5_Click();  // suggestion mail
    void Label8_Click();  // first web site
    void Label9_Click();  // second web site
    void 模拟网址下划线(QLabel *l);
    void Form_MouseMove();

    // The lines of the system-information dialog ("名称：值").
    static QStringList systemInformation();
    // The dialog StartSysInfo shows (kept for tests while it is open).
    QDialog *sysInfoDialog = nullptr;

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label10 = nullptr;
    QFrame *Line2 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Sizes the labels to their texts and the window to its labels, never below the design.
    void fitToText();

    QHash<QWidget *, QRect> m_designed;
    QFrame *m_separator = nullptr;
};
