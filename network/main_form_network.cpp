// The main window's download and size-probe slots.
// The least that lets the program run: no transfer ever runs. The network work completes these.
#include "shell/main_form.h"

bool MainForm::判断是否有文件在下载中()
{
    return false;
}

bool MainForm::判断是否有文件在TEST中()
{
    return false;
}

void MainForm::menu停止下载所有文件_Click()
{
    Timer_DownLoad.stop();
}
