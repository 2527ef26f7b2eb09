#pragma once

// The folder picker and the saved folder history (SaveCList.dat) of Module1.
//
//   QString f = Module1::BrowseForFolder(this, combo->currentText(), "请选择要浏览的文件夹:");
//       the chosen folder, or the start path when cancelled; always ending in "/"
//   Module1::LoadComboFromFile(combo, Module1::folderListPath());   up to 100 distinct folders
//   combo->setCurrentText(f); combo->addItem(f);
//   Module1::SaveComboToFile(combo, Module1::folderListPath());     confirmed folder first
//   Module1::AutoSizeComboDropDown(combo);
//
// The history file holds one folder per line ended by CR LF, written as UTF-8 and atomically;
// it is read as UTF-8, or GB18030 when the bytes are not UTF-8.

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QWidget;

namespace Module1 {

constexpr int kFolderListLines = 100;

// App::Path() + "/SaveCList.dat".
QString folderListPath();

// Opens the folder dialog on the folder that holds the last part of startPath ("/" when the
// start path is blank or that folder does not exist). The dialog is told its start folder
// directly, so no callback is needed to preselect it.
QString BrowseForFolder(QWidget *owner, const QString &startPath, const QString &title);

// Tests answer the folder dialog: the hook gets the owner, the start folder and the title
// and gives the chosen folder ("" = cancel). An empty function restores the dialog.
using BrowseForFolderHook = std::function<QString(QWidget *owner, const QString &startFolder, const QString &title)>;
void setBrowseForFolderHook(BrowseForFolderHook hook);

// Writes the history: the combo's current text (the folder just confirmed) first, then its
// items; repeats (ignoring case), blank lines and lines beyond 100 are dropped. An empty
// combo writes one empty line. Failures are ignored.
void SaveComboToFile(QComboBox *combo, const QString &file);
// The same from a list: the lines SaveComboToFile writes.
QStringList folderListLines(const QString &confirmed, const QStringList &items);

// Replaces the combo's items by the file's folders when the file exists: each line trimmed,
// blank lines passed over, at most 100 non-empty lines read (repeats counted), repeats
// ignoring case dropped. The combo's text is not set.
void LoadComboFromFile(QComboBox *combo, const QString &file);
// The items LoadComboFromFile would give from a file's text.
QStringList folderListItems(const QString &text);

// Widens the drop-down list to the longest item (+7 pixels, + a scroll bar from 9 items).
// Gives the width it set.
int AutoSizeComboDropDown(QComboBox *combo);

} // namespace Module1
