/*
 * Lets the user pick a folder and moves the folder history between a combo box and a text file.
 * Saving passes the combo's text and items through folderListLines; loading passes the file's text
 * through folderListItems. Both use appendDistinct and the same line limit, so a saved list reads
 * back in the same order. The dialog's start folder and the test hook live in function-local
 * statics.
 */
#include "core/module1_folders.h"

#include "platform/runtime/app.h"
#include "platform/runtime/text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStyle>

namespace Module1 {

namespace {

// The folder the dialog opens on; kept until the next call.
QString &browseStartFolder()
{
    static QString folder;
    return folder;
}

BrowseForFolderHook &browseHook()
{
    static BrowseForFolderHook hook;
    return hook;
}

// The first spelling stays: after "/Music", a later "/music" is dropped.
void appendDistinct(QStringList &list, const QString &item)
{
    for (const QString &have : list)
        if (have.compare(item, Qt::CaseInsensitive) == 0)
            return;
    list.append(item);
}

} // namespace

QString folderListPath()
{
    return App::Path() + QStringLiteral("/SaveCList.dat");
}

void setBrowseForFolderHook(BrowseForFolderHook hook)
{
    browseHook() = std::move(hook);
}

QString BrowseForFolder(QWidget *owner, const QString &startPath, const QString &title)
{
    QString &start = browseStartFolder();
    start = Text::Trim(startPath).isEmpty() ? QStringLiteral("/") : startPath;
    // Cut back to the folder that holds the last part, with or without a final "/".
    const qsizetype slash = start.size() >= 2 ? start.lastIndexOf(QLatin1Char('/'), start.size() - 2) : -1;
    // "/music/pop/" has 11 characters, so the search starts at index 9, before the final "/",
    // finds the one at 6 and leaves "/music/". "/music/pop" gives the same.
    if (slash >= 0)
        start = start.left(slash + 1);
    if (!QFileInfo(start).isDir())
        start = QStringLiteral("/");

    const QString chosen = browseHook() ? browseHook()(owner, start, title)
                                        : QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    // Cancelling gives back startPath as the caller passed it, not the cut-back start folder; an
    // empty one becomes "/".
    QString result = chosen.isEmpty() ? startPath : chosen;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QStringList folderListLines(const QString &confirmed, const QStringList &items)
{
    // The confirmed folder goes first so that a full history keeps learning.
    QStringList lines;
    const QString first = Text::Trim(confirmed);
    if (!first.isEmpty())
        lines.append(first);
    for (const QString &item : items) {
        // The confirmed folder takes one of the 100 places: if it is new, only the first 99 of 100
        // distinct items are kept; if it repeats one of them, all 100 fit.
        if (lines.size() >= kFolderListLines)
            break;
        const QString line = Text::Trim(item);
        if (!line.isEmpty())
            appendDistinct(lines, line);
    }
    return lines;
}

void SaveComboToFile(QComboBox *combo, const QString &file)
{
    if (!combo)
        return;
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    const QStringList lines = folderListLines(combo->currentText(), items);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The lone line end is skipped as blank by folderListItems, so it loads as an empty list.
    if (lines.isEmpty())
        text = QStringLiteral("\r\n");
    Text::writeTextFile(file, text); // a history that cannot be written is simply not kept
}

QStringList folderListItems(const QString &text)
{
    QStringList items;
    int counted = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // The CR must go before trimming, which removes only U+0020 and would leave blanks
        // standing in front of it. Files with bare LF line ends read the same way.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = Text::Trim(line);
        if (line.isEmpty())
            continue;
        if (++counted > kFolderListLines)
            break;
        appendDistinct(items, line);
    }
    return items;
}

void LoadComboFromFile(QComboBox *combo, const QString &file)
{
    if (!combo || !QFileInfo(file).isFile() || QFileInfo(file).fileName().startsWith(QLatin1Char('.')))
        return;
    // Reached only when the file exists, so a missing or hidden one leaves the old items; a failed
    // read leaves the list empty.
    combo->clear();
    bool ok = false;
    const QString text = Text::readTextFile(file, &ok, 1024 * 1024);
    if (ok)
        combo->addItems(folderListItems(text));
}

int AutoSizeComboDropDown(QComboBox *combo)
{
    if (!combo)
        return 0;
    // Only the item with the most characters is measured, the first one among equals. An empty
    // combo gives a width of 7.
    QString longest;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).size() > longest.size())
            longest = combo->itemText(i);
    int width = QFontMetrics(combo->font()).horizontalAdvance(longest) + 7;
    if (combo->count() >= 9)
        width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    // Qt never makes the pop-up narrower than the combo box itself.
    combo->view()->setMinimumWidth(width);
    return width;
}

} // namespace Module1
