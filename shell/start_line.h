#pragma once
// What the running player does with a line a start hands it (its own command line, or one a
// later start sent): an empty line brings the main window back, as the tray's
// "显示播放界面" does, and restores it from minimised too; any other line is played
// (MainForm.命令行播放), once the check of music.dat has answered (until then it waits in a
// queue, and the window goes on answering).
#include <QString>

class MainForm;

namespace StartLine {

void handle(MainForm &form, const QString &line);
void showWindow(MainForm &form);

} // namespace StartLine
