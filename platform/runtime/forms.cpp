/*
 * Keeps the loaded windows in one list of weak pointers, so a window destroyed elsewhere leaves a
 * null entry, not a dangling one. Lookups and counts prune such entries before they answer. The
 * list owns nothing.
 */
#include "platform/runtime/forms.h"

#include <QObject>

namespace {

QList<QPointer<QWidget>> &loaded()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void prune()
{
    loaded().removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
}

} // namespace

void Forms::Load(QWidget *form)
{
    if (!form)
        return;
    prune();
    for (const auto &p : loaded())
        if (p == form)
            return;
    loaded().append(form);
}

void Forms::Unload(QWidget *form)
{
    if (!form)
        return;
    // Only a window still in the list is hidden and scheduled for deletion, so a second Unload
    // does nothing.
    const bool wasLoaded = loaded().removeAll(form) > 0;
    prune();
    if (wasLoaded) {
        form->hide();
        // Never delete a window from inside its own event: it may be raising it now.
        form->deleteLater();
    }
}

// An unknown name makes Find return null, which the other overload ignores.
void Forms::Unload(const QString &name)
{
    Unload(Find(name));
}

bool Forms::IsLoaded(const QString &name)
{
    return Find(name) != nullptr;
}

bool Forms::IsLoaded(const QWidget *form)
{
    prune();
    for (const auto &p : loaded())
        if (p == form)
            return true;
    return false;
}

// Among windows sharing a name, the one loaded first wins.
QWidget *Forms::Find(const QString &name)
{
    prune();
    for (const auto &p : loaded())
        if (p->objectName() == name)
            return p;
    return nullptr;
}

QList<QWidget *> Forms::All()
{
    prune();
    QList<QWidget *> out;
    out.reserve(loaded().size());
    for (const auto &p : loaded())
        out.append(p);
    return out;
}

int Forms::Count()
{
    prune();
    return int(loaded().size());
}

void Forms::Reset()
{
    loaded().clear();
}
