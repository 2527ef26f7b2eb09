#pragma once

// Form_Real: the RealPlayer window. Its load creates the control (RealAudio1); a control that
// cannot be created is reported and the window unloads, so auto-advance goes on. The window
// stays hidden until a state event, shows itself for a picture (or when windows without a
// picture are not hidden), reports play state and progress, and unloads itself 100 ms after
// the stopped state or an error (a pnm:// address has no player here: an error, told the
// user as every failed entry is, PlayerWindows::reportCannotPlay).
//
//   QString error;
//   Form_Real *w = Form_Real::load(&error);  // nullptr when it could not stay loaded; error
//                                            // says why (without it: a box says it)
//   w->RealAudio1->Invoke(102, DispatchKind::PropertyPut, {key});
//   w->RealAudio1->Invoke(257);

#include "platform/media/message_hook.h"
#include "platform/media/real_player_control.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QMenu;
class QAction;

class Form_Real : public QWidget {
    Q_OBJECT
public:
    static Form_Real *load(QString *error = nullptr);
    // Makes the control; nullptr when it cannot be created. Tests replace it.
    static std::function<RealPlayerControl *(QObject *parent)> createControl;

    RealPlayerControl *RealAudio1 = nullptr;
    QTimer Timer1;   // 100 ms: unloads after the end
    Msghook Msghook1;
    QMenu *menuReal菜单 = nullptr;
    QAction *menu原始大小 = nullptr, *menu全屏幕 = nullptr;

    // False when the control could not be created (the window then unloads).
    bool Form_Load();
    Q_INVOKABLE void Form_Unload();
    void stateChange(int s);
    void errorMessage(const QString &description);
    void menu全屏幕_Click();
    void menu原始大小_Click();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_Real(QWidget *parent = nullptr);
    QWidget *m_video = nullptr;
    bool m_unloaded = false;
    bool m_startedByHand = true;
};
