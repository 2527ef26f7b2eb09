/*
 * Reads the clipboard as local file paths or, for the user, as a word naming what else it holds.
 * Both readers fetch the data anew and treat a missing clipboard as empty. StripNulls works on
 * plain text and touches no clipboard.
 */
#include "core/module_clipboard.h"

#include "platform/runtime/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace ModuleClipBoard {

int GetClipboardFiles(QStringList &files)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasUrls())
        return 0;
    QStringList found;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            found.append(url.toLocalFile());
    if (found.isEmpty())
        return 0;
    // Assigned only after a path was found, and it replaces the caller's list instead of extending
    // it.
    files = found;
    return int(found.size());
}

QString contentWithoutFiles()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || data->formats().isEmpty())
        return QString();
    // Asked before the text, since copied links often carry text too.
    if (data->hasUrls())
        return QStringLiteral("网址");
    if (data->hasImage())
        return QStringLiteral("图片");
    if (data->hasText())
        return data->text().isEmpty() ? QString() : QStringLiteral("文字");
    return QStringLiteral("其他程序的数据");
}

QString StripNulls(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul < 0)
        return Text::Trim(text);
    return text.left(nul);
}

} // namespace ModuleClipBoard
