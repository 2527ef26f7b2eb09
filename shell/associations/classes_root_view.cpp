/*
 * Lays the desktop's MIME defaults over a stored registry tree when it is read, and turns changes
 * to that tree back into MIME defaults when it is written. load() reads the backing file and
 * passes the tree to present(), which overwrites default values of extension keys and scheme
 * commands with what the desktop says. save() rebuilds that same picture from the file, compares
 * it with the new tree, and acts on the desktop where a default value differs. It then stores the
 * tree without the keys that came from the desktop alone.
 */
#include "shell/associations/classes_root_view.h"

#include "platform/runtime/app.h"
#include "shell/associations/desktop_entry.h"
#include "shell/associations/mime_apps_list.h"
#include "shell/associations/mime_package.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

using Registry::Key;

namespace {

const QString kSchemeType = QStringLiteral("x-scheme-handler/");
const QString kCommandPath = QStringLiteral("shell\\open\\command");

bool isOurId(const QString &id)
{
    return id == ProgramDesktopEntry::kInstalledId || id == ProgramDesktopEntry::kLocalId;
}

// A letter, then up to 31 letters, digits, + or -. Dots are refused, which keeps ".mp3" and
// "Orvenda.mp3" out of the scheme passes of present() and save().
bool isSchemeName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+-]{0,31}$"));
    return re.match(name).hasMatch();
}

// Follows a backslash path one child at a time and creates nothing: a missing step gives nullptr.
// The pointer leads into root's own lists, so it holds only while those lists are unchanged.
Key *walk(Key &root, const QString &path)
{
    Key *k = &root;
    for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        if (!(k = k->child(part)))
            return nullptr;
    return k;
}

// Keeps two cases apart that save() compares: nullopt when the key or its unnamed value is
// missing, "" when the value exists but is empty.
std::optional<QString> defaultValue(const Key *k)
{
    if (!k)
        return std::nullopt;
    const QString *v = k->value(QString());
    return v ? std::optional<QString>(*v) : std::nullopt;
}

// The old unnamed value is removed first, so a key never ends up with two; nullopt just removes
// it.
void setDefault(Key &k, const std::optional<QString> &v)
{
    k.values.removeIf([](const auto &p) { return p.first.isEmpty(); });
    if (v)
        k.values.prepend({QString(), *v});
}

// Order counts: the same values or subkeys in another order compare as different, and save() then
// keeps the key in the file.
bool sameKey(const Key &a, const Key &b)
{
    if (a.name != b.name || a.values != b.values || a.subkeys.size() != b.subkeys.size())
        return false;
    for (qsizetype i = 0; i < a.subkeys.size(); ++i)
        if (!sameKey(a.subkeys[i], b.subkeys[i]))
            return false;
    return true;
}

QStringList desktopIdsOf(const QString &value)
{
    // Only plain desktop ids reach the desktop's file: no separators, no line breaks.
    static const QRegularExpression plainId(QStringLiteral("^[^\\s=;/\\[\\]#]+\\.desktop$"));
    QStringList out;
    for (const QString &id : MimeAppsList::ids(value))
        if (plainId.match(id).hasMatch() && !isOurId(id))
            out << id;
    return out;
}

// Takes the program out of mime's defaults; desktop ids written in its place become the
// default, anything else leaves the desktop's previous choice.
bool release(MimeAppsList &apps, const QString &mime, const std::optional<QString> &now)
{
    const QStringList restore = now ? desktopIdsOf(*now) : QStringList{};
    if (!restore.isEmpty())
        return apps.setDefaultList(mime, restore.join(QLatin1Char(';')));
    bool ok = true;
    // The call stands before "&& ok" so that both ids are tried even when the first removal fails.
    // The same form is used in save().
    for (const QString &id : {ProgramDesktopEntry::kInstalledId, ProgramDesktopEntry::kLocalId})
        ok = apps.removeDefault(mime, id) && ok;
    return ok;
}

} // namespace

ClassesRootView::ClassesRootView(std::shared_ptr<Registry::Storage> backing, Config config)
    : m_backing(std::move(backing)), m_config(std::move(config))
{
}

void ClassesRootView::install()
{
    Registry::setStorage(Registry::HKEY_CLASSES_ROOT,
                         std::make_shared<ClassesRootView>(nullptr, Config{App::Title(), ProgramDesktopEntry::programPath()}));
}

void ClassesRootView::ensureInstalled()
{
    if (!std::dynamic_pointer_cast<ClassesRootView>(Registry::storage(Registry::HKEY_CLASSES_ROOT)))
        install();
}

bool ClassesRootView::isExtensionName(const QString &extension)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9+_-]{0,15}$"));
    return re.match(extension).hasMatch();
}

QString ClassesRootView::mimeTypeOf(const QString &extension)
{
    if (!isExtensionName(extension))
        return {};
    // Our own package is asked first, so an extension we gave a type keeps that type whatever the
    // database says.
    const QString own = OwnMimePackage::typeFor(extension);
    if (!own.isEmpty())
        return own;
    static const QMimeDatabase db;
    const QMimeType t = db.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // The database answers an unknown suffix with its default type, which would lump all unknown
    // extensions together; it is returned as "" instead.
    return (t.isValid() && !t.isDefault()) ? t.name() : QString();
}

bool ClassesRootView::isOurCommand(const QString &command) const
{
    // The closing quote is part of the prefix, so a command for "/opt/quorbel2" is not taken for
    // one of "/opt/quorbel".
    return command.startsWith(QLatin1Char('"') + m_config.programPath + QLatin1Char('"'), Qt::CaseInsensitive);
}

void ClassesRootView::present(Key &root) const
{
    const MimeAppsList apps;
    static const QMimeDatabase db;

    // Extensions: those with keys, and those of every type the desktop has a default for.
    QStringList exts;
    QSet<QString> seen;
    auto addExt = [&](const QString &ext) {
        if (isExtensionName(ext) && !seen.contains(ext.toLower())) {
            seen.insert(ext.toLower());
            exts << ext;
        }
    };
    // Stored keys go in before the desktop's suffixes, so of ".MP3" in the file and "mp3" from the
    // database the file's spelling is kept.
    for (const Key &k : std::as_const(root.subkeys))
        if (k.name.startsWith(QLatin1Char('.')))
            addExt(k.name.mid(1));
    for (const QString &mime : apps.typesWithDefaults()) {
        if (mime.startsWith(kSchemeType))
            continue;
        // The prefix is 22 characters long, so "application/x-orvenda-abc" yields "abc" without
        // asking the database.
        if (mime.startsWith(QStringLiteral("application/x-orvenda-")))
            addExt(mime.mid(22));
        else
            for (const QString &suffix : db.mimeTypeForName(mime).suffixes())
                if (!suffix.contains(QLatin1Char('.')))
                    addExt(suffix);
    }

    for (const QString &ext : std::as_const(exts)) {
        const QString mime = mimeTypeOf(ext);
        Key *key = root.child(QLatin1Char('.') + ext);
        const QString current = mime.isEmpty() ? QString() : apps.defaultFor(mime);
        const QStringList ids = MimeAppsList::ids(current);
        std::optional<QString> shown;
        // The first id decides, being the desktop's preferred handler. With
        // "other.desktop;quorbel.desktop" the extension shows the whole list, not our ProgID.
        if (!ids.isEmpty() && isOurId(ids.first())) {
            const QString progId = m_config.progIdPrefix + QLatin1Char('.') + ext;
            const Key *own = root.child(progId);
            shown = own ? own->name : progId;
        } else if (!ids.isEmpty()) {
            shown = ids.join(QLatin1Char(';')) + QLatin1Char(';');
        } else if (key) {
            // A stored key whose type has no desktop default shows "", hiding an older value in
            // the file. Without a key nothing is shown and none is created.
            shown = QString();
        }
        if (!shown)
            continue;
        if (!key) {
            root.subkeys.append(Key{QLatin1Char('.') + ext, {}, {}});
            // Appending may move the list's elements, so the pointer is taken afterwards.
            key = &root.subkeys.last();
        }
        setDefault(*key, shown);
    }

    // Scheme commands: ours while the desktop hands the scheme to us.
    for (Key &k : root.subkeys) {
        if (!isSchemeName(k.name))
            continue;
        Key *command = walk(k, kCommandPath);
        if (!command)
            continue;
        const QStringList ids = MimeAppsList::ids(apps.defaultFor(kSchemeType + k.name.toLower()));
        const std::optional<QString> stored = defaultValue(command);
        // A stored command that already starts our program is kept with its own arguments;
        // otherwise one is made up from the program path.
        if (!ids.isEmpty() && isOurId(ids.first()))
            setDefault(*command, (stored && isOurCommand(*stored))
                                     ? *stored
                                     : QLatin1Char('"') + m_config.programPath + QStringLiteral("\" %1"));
        else if (!ids.isEmpty())
            setDefault(*command, ids.join(QLatin1Char(';')) + QLatin1Char(';'));
        else if (stored && isOurCommand(*stored))
            setDefault(*command, std::nullopt);
    }
}

bool ClassesRootView::load(Key &root)
{
    if (!backing()->load(root))
        return false;
    present(root);
    return true;
}

bool ClassesRootView::save(const Key &newRoot)
{
    Key stored;
    if (!backing()->load(stored))
        return false;
    // What a reader saw before this save. Comparing with the raw file instead would take every
    // value present() filled in for a change by the caller.
    Key before = stored;
    present(before);

    MimeAppsList apps;
    bool ok = true;

    // Extensions whose default value changed.
    QSet<QString> names;
    // Names come from both trees, so a deleted key counts as a change too: its new value is
    // nullopt and the type is released.
    for (const Key *r : {&std::as_const(before), &newRoot})
        for (const Key &k : r->subkeys)
            if (k.name.startsWith(QLatin1Char('.')) && isExtensionName(k.name.mid(1)))
                names.insert(k.name.toLower());
    for (const QString &name : std::as_const(names)) {
        const std::optional<QString> was = defaultValue(before.child(name));
        const std::optional<QString> now = defaultValue(newRoot.child(name));
        if (was == now)
            continue;
        const Key *k = newRoot.child(name) ? newRoot.child(name) : before.child(name);
        const QString ext = k->name.mid(1);
        QString mime = mimeTypeOf(ext);
        const QString progId = m_config.progIdPrefix + QLatin1Char('.') + ext;
        if (now && now->compare(progId, Qt::CaseInsensitive) == 0) {
            // An extension without a type needs our package before it can have a default. If that
            // fails, the extension is skipped and the save reports failure, but the others still
            // go on.
            if (mime.isEmpty()) {
                if (!OwnMimePackage::install(ext)) {
                    ok = false;
                    continue;
                }
                mime = OwnMimePackage::typeName(ext);
            }
            const QString id = ProgramDesktopEntry::ensure();
            ok = !id.isEmpty() && apps.makeDefault(mime, id) && ok;
            continue;
        }
        if (mime.isEmpty())
            continue;
        // The default is released while the type still exists; our package for the extension is
        // removed after that.
        ok = release(apps, mime, now) && ok;
        if (!OwnMimePackage::typeFor(ext).isEmpty())
            ok = OwnMimePackage::remove(ext) && ok;
    }

    // Scheme commands that changed.
    QSet<QString> schemes;
    for (const Key *r : {&std::as_const(before), &newRoot})
        for (const Key &k : r->subkeys)
            if (isSchemeName(k.name))
                schemes.insert(k.name.toLower());
    for (const QString &p : std::as_const(schemes)) {
        auto command = [&](const Key &r) {
            // walk() needs a changeable key, so it gets a copy; a missing scheme becomes an empty
            // key and yields nullopt.
            Key copy = r.child(p) ? *r.child(p) : Key{};
            return defaultValue(walk(copy, kCommandPath));
        };
        const std::optional<QString> was = command(before), now = command(newRoot);
        if (was == now)
            continue;
        const QString mime = kSchemeType + p;
        if (now && isOurCommand(*now)) {
            const QString id = ProgramDesktopEntry::ensure();
            ok = !id.isEmpty() && apps.makeDefault(mime, id) && ok;
        } else if (was && isOurCommand(*was)) {
            ok = release(apps, mime, now) && ok;
        }
    }

    // The file keeps its own keys and whatever changed; keys shown only from the desktop stay out.
    Key toStore = newRoot;
    // Example: the file has no ".mp3", but the desktop's default made present() show it. Saving
    // some other key finds ".mp3" unchanged and drops it; had its value been edited, it would be
    // stored.
    toStore.subkeys.removeIf([&](const Key &k) {
        const Key *b = before.child(k.name);
        return !stored.child(k.name) && b && sameKey(*b, k);
    });
    // The file is written even when a desktop step failed; the result still reports that failure.
    return backing()->save(toStore) && ok;
}

std::shared_ptr<Registry::Storage> ClassesRootView::backing() const
{
    if (m_backing)
        return m_backing;
    // The hive's folder follows XDG_CONFIG_HOME, so the file is named at each call.
    return std::make_shared<Registry::FileStorage>(Registry::hiveFolder() + QStringLiteral("/HKEY_CLASSES_ROOT.json"));
}

bool ClassesRootView::locked(const std::function<bool()> &fn)
{
    return backing()->locked(fn);
}
