#pragma once

// Form_QT: the QuickTime window, without title bar or taskbar button. Its load opens
// 播放文件名或者网址 and shows the window once the movie is open, unless it has no picture and
// the main window hides such windows; the play button follows the movie's rate; it stays
// loaded at the end of the movie until "关闭窗口" or the next entry (a hidden window without
// a picture goes at the end). openFinished(ok, error) carries the open's real result, and
// comes again with ok false when the movie fails after it opened (MainForm::PlayQT unloads the
// window with a message then).
//
//   Form_QT *w = Form_QT::load(key);   // stores the key, loads the window, opens it

#include "platform/media/quicktime_control.h"

#include <QTimer>
#include <QWidget>

class QMenu;
class QAction;

class Form_QT : public QWidget {
    Q_OBJECT
public:
    static Form_QT *load(const QString &key);

    QuickTimeControl QTControl1;
    QTimer Timer1;   // 1000 ms: progress report
    QTimer Timer2;   // 300 ms: unloads after "关闭窗口"
    QString 播放文件名或者网址;
    int 播放状态 = 0;
    QMenu *MenuQT = nullptr;
    QAction *menu全屏 = nullptr, *menu退出全屏 = nullptr, *menu播放 = nullptr, *menu暂停 = nullptr,
            *menu停止 = nullptr, *menu快退 = nullptr, *menu快进 = nullptr, *menu关闭窗口 = nullptr;

    void Form_Load();
    Q_INVOKABLE void Form_Unload();
    void AddMovieListeners(QuickTimeMovie *movie);
    void QTEvent(quint32 eventClass, quint32 eventId, const QVariantMap &eventObject);
    void StatusUpdate(int statusCodeType, int statusCode);
    void MouseDown(int button);
    void Timer1_Timer();

signals:
    void openFinished(bool ok, const QString &error);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_QT(QWidget *parent = nullptr);
    void buildMenu();
    void movieOpened();
    QWidget *m_video = nullptr;
    bool m_unloaded = false;
    bool m_hiddenWithoutPicture = false;
};
