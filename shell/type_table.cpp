/*
 * Turns the table of playable extensions on disk into the six pattern texts the program reads.
 * Text is parsed into rows, rows are sorted by engine into lists, and the finished set is then
 * copied into Module1's globals; reloading runs that whole chain. A missing or unreadable file
 * gives no rows, so the lists take their defaults instead of becoming empty. Of these functions
 * only publish assigns the globals.
 */
#include "shell/type_table.h"

#include "platform/runtime/app.h"
#include "platform/runtime/text.h"
#include "shell/type_lists.h"

#include <QFileInfo>

namespace TypeTable {

namespace {

// Used in two ways: engines() splits it at the commas, while engineAccepted searches it as one
// text.
const QString kEngineNames = QStringLiteral("WindowsMedia,Real,QuickTime,Flash");

QString withDefault(const QString &list, const char *fallback)
{
    return list.isEmpty() ? QString::fromLatin1(fallback) : list;
}

} // namespace

QStringList engines()
{
    return kEngineNames.split(QLatin1Char(','));
}

QString filePath()
{
    return App::Path() + QLatin1Char('/') + kFileName;
}

bool engineAccepted(const QString &engine)
{
    // The engine test is a substring search: "Media" and "" pass it, and then feed no list.
    return kEngineNames.contains(engine, Qt::CaseInsensitive);
}

// The text is compared as it stands, so "mp3" does not find a row stored as "*.mp3".
int find(const QList<TypeRow> &rows, const QString &text)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).ext.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<TypeRow> parse(const QString &text)
{
    QList<TypeRow> rows;
    // Lines end in LF or CR LF; an editor that saved LF must not lose every row.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList parts = line.split(QLatin1Char('|'));
        // A blank line gives one part and "a|b|c" gives three; such lines are skipped and reading
        // goes on.
        if (parts.size() != 2)
            continue;
        const QString ext = Text::Trim(parts.at(0)).toLower();
        const QString engine = Text::Trim(parts.at(1));
        if (ext.isEmpty() || !engineAccepted(engine))
            continue;
        bool seen = false;
        // An exact comparison is enough because each stored extension is already in lower case:
        // after "mp3|Real", a line "MP3|Flash" is dropped.
        for (const TypeRow &r : rows)
            seen = seen || r.ext == ext;
        if (!seen)
            rows.append({ext, engine});
    }
    return rows;
}

QString serialize(const QList<TypeRow> &rows)
{
    QString out;
    for (const TypeRow &r : rows)
        out += r.ext + QLatin1Char('|') + r.engine + QStringLiteral("\r\n");
    return out;
}

QList<TypeRow> read()
{
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return {};
    bool ok = false;
    const QString text = Text::readTextFile(path, &ok, 4 * 1024 * 1024);
    return ok ? parse(text) : QList<TypeRow>();
}

bool write(const QList<TypeRow> &rows)
{
    return Text::writeTextFile(filePath(), serialize(rows));
}

QString searchPatternOf(const QString &allTypes)
{
    // "*.rm;*.wma;*.swf" splits into "", "rm;", "wma;" and "swf". The first is empty, rm falls
    // under "*.r*", and the result is "*.wma;*.swf;*.r*;*.m*;*.3g*;*.sm*".
    QStringList kept;
    const QStringList pieces = allTypes.split(QStringLiteral("*."));
    for (const QString &raw : pieces) {
        QString piece = Text::Trim(raw);
        piece.remove(QLatin1Char(';'));
        if (piece.isEmpty())
            continue;
        const QString lower = piece.toLower();
        if (lower.startsWith(QLatin1Char('r')) || lower.startsWith(QLatin1Char('m'))
            || lower.startsWith(QLatin1String("3g")) || lower.startsWith(QLatin1String("sm")))
            continue;
        kept << QStringLiteral("*.") + piece;
    }
    return kept.join(QLatin1Char(';')) + QStringLiteral(";*.r*;*.m*;*.3g*;*.sm*");
}

TypeLists build(const QList<TypeRow> &rows)
{
    QString real, wmp, qt, flash;
    for (const TypeRow &r : rows) {
        const QString engine = r.engine.toLower();
        QString ext = Text::Trim(r.ext);
        // Removes whatever pattern signs the row kept, so "*.mp3" becomes "mp3" and the item below
        // has exactly one "*." and one ";". searchPatternOf relies on that when it splits.
        for (QChar c : {QLatin1Char('.'), QLatin1Char(';'), QLatin1Char('*'), QLatin1Char(' ')})
            ext.remove(c);
        if (ext.isEmpty())
            continue;
        const QString item = QStringLiteral(";*.") + ext;
        if (engine == QLatin1String("quicktime"))
            qt += item;
        else if (engine == QLatin1String("windowsmedia"))
            wmp += item;
        else if (engine == QLatin1String("real"))
            real += item;
        else if (engine == QLatin1String("flash"))
            flash += item;
    }
    TypeLists lists;
    // Each item begins with ";", so mid(1) drops the first separator: ";*.rm;*.ram" becomes
    // "*.rm;*.ram". With no items the text stays empty and the default steps in.
    lists.RealTypes = withDefault(real.mid(1), "*.rm;*.ram");
    lists.WmpTypes = withDefault(wmp.mid(1), "*.wma;*.wmv");
    lists.QtTypes = withDefault(qt.mid(1), "*.qt;*.qcp");
    lists.FlashTypes = withDefault(flash.mid(1), "*.swf");
    // None of the four can be empty here, so the joined text has no doubled separators.
    lists.AllTypes = lists.RealTypes + QLatin1Char(';') + lists.WmpTypes + QLatin1Char(';') + lists.QtTypes
                     + QLatin1Char(';') + lists.FlashTypes;
    lists.SearchPattern = searchPatternOf(lists.AllTypes);
    return lists;
}

// Plain assignments without a lock: call it on the thread that reads the lists, or a reader could
// meet old and new texts mixed.
void publish(const TypeLists &lists)
{
    Module1::RealTypes = lists.RealTypes;
    Module1::WmpTypes = lists.WmpTypes;
    Module1::QtTypes = lists.QtTypes;
    Module1::FlashTypes = lists.FlashTypes;
    Module1::AllTypes = lists.AllTypes;
    Module1::SearchPattern = lists.SearchPattern;
}

} // namespace TypeTable

void Module1::ReloadTypeLists()
{
    TypeTable::publish(TypeTable::build(TypeTable::read()));
}
