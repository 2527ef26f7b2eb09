/*
 * Small stateless helpers for time text, "/"-separated paths and file checks, plus one that
 * changes the priority of the thread calling it.
 */
#include "playback/own_player/mod_functions.h"

#include <QFileInfo>
#include <QThread>

namespace modFunctions {

namespace {

QString twoDigits(int v)
{
    // Negated as 64 bits, since the lowest int has no positive int counterpart.
    const QString digits = QString::number(v < 0 ? -qint64(v) : qint64(v)).rightJustified(2, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString FormatMinSec(int seconds)
{
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString AddBackslash(const QString &text)
{
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

QString GetExtension(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

QString GetFileName(const QString &text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

bool IsFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool SetCurrentThreadPriority(int priority)
{
    // Checked before the cast; this also refuses InheritPriority, which setPriority does not
    // accept. True means the request was made, not that the system honoured it.
    if (priority < QThread::IdlePriority || priority > QThread::TimeCriticalPriority)
        return false;
    QThread::currentThread()->setPriority(QThread::Priority(priority));
    return true;
}

} // namespace modFunctions
