// The main window's engine choice, transport and auto-advance.
// The least that lets the program run: nothing plays yet. Playback completes these.
#include "shell/main_form.h"

#include "platform/runtime/forms.h"

void MainForm::自动选择播放器播放(QString &)
{
    StopFlag = false;
}

void MainForm::开始播放()
{
    StopFlag = false;
}

void MainForm::音量显示()
{
}

void MainForm::Image6_Click()
{
}

void MainForm::卸载所有窗口()
{
    for (QWidget *w : Forms::All())
        if (w != this)
            Forms::Unload(w);
}

void MainForm::Timer1_Timer()
{
}
