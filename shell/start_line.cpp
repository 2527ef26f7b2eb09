#include "shell/start_line.h"

#include "shell/main_form.h"

namespace StartLine {

void showWindow(MainForm &form)
{
    form.menu显示播放界面_Click();
    // The user started the program again to see it: a minimised window comes back too.
    if (form.isMinimized())
        form.showNormal();
    form.raise();
    form.activateWindow();
}

void handle(MainForm &form, const QString &line)
{
    if (line.isEmpty())
        showWindow(form);
    else
        form.命令行播放(line);
}

} // namespace StartLine
