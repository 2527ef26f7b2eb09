#include "library/folder_windows.h"

#include "library/form_sswj.h"
#include "library/form_wjj.h"
#include "platform/runtime/forms.h"
#include "shell/main_form.h"

#include <QAction>
#include <QPointer>

namespace FolderWindows {

namespace {

// Shows a loaded window modally and unloads it; the window may be unloaded meanwhile (at exit).
template <class W>
void runModal(MainForm &form)
{
    QPointer<MainForm> self = &form;
    QPointer<W> w = W::load(&form);
    if (w)
        w->exec();
    if (w)
        Forms::Unload(w);
    if (self)
        self->updateFileCountPanel();
}

} // namespace

void menu加入文件_Click(MainForm &form)
{
    runModal<Form_WJJ>(form);
}

void menu搜索文件_Click(MainForm &form)
{
    runModal<Form_SsWJ>(form);
}

void connectHandlers(MainForm &form)
{
    MainForm *f = &form;
    QObject::connect(form.menu加入文件, &QAction::triggered, f, [f] { menu加入文件_Click(*f); });
    QObject::connect(form.menu搜索文件, &QAction::triggered, f, [f] { menu搜索文件_Click(*f); });
}

} // namespace FolderWindows
