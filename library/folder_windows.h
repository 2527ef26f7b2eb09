#pragma once

// The add commands that open a window: 加入文件 (Form_WJJ) and 搜索文件 (Form_SsWJ), both
// modal; the file count is rewritten when they close.
class MainForm;

namespace FolderWindows {
void menu加入文件_Click(MainForm &form);
void menu搜索文件_Click(MainForm &form);
void connectHandlers(MainForm &form);
} // namespace FolderWindows
