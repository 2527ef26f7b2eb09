// The main window's commands that open the MP3 search and lyric windows.
#include "shell/main_form.h"

#include "network/lyric_window.h"
#include "network/mp3_search.h"
#include "platform/controls/list_view.h"

#include <QAction>

void MainForm::connectWebSearchMenus()
{
    connect(menu搜索TopMp3, &QAction::triggered, this, [this] { menu搜索TopMp3_Click(); });
    connect(menu搜索歌词, &QAction::triggered, this, [this] { menu搜索歌词_Click(); });
}

void MainForm::menu搜索TopMp3_Click()
{
    TopMP3::showWindow();
}

void MainForm::menu搜索歌词_Click()
{
    // The selected entry's name without its last extension: "a.b.mp3" asks for "a.b".
    QString name;
    if (const ListItem item = ListView1->SelectedItem()) {
        name = item.Text();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    Song::showFor(name);
}
