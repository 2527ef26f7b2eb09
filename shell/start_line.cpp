#include "shell/start_line.h"

#include "library/main_form_library_state.h"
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
    if (line.isEmpty()) {
        showWindow(form);
        return;
    }
    // The first lines of a run come while music.dat is still being checked: they wait for the
    // answer without holding up the window.
    if (!form.library().pendingAdds.queueIfWaiting(form, cleanPath(line), [&form, line] { form.命令行播放(line); }))
        form.命令行播放(line);
}

} // namespace StartLine
