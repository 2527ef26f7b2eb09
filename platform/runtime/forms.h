#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// The loaded windows of the program, in load order, each found by its exact name.
// A window is "loaded" from Forms::Load until Forms::Unload (or its destruction).
class Forms {
public:
    // Registers the window under its objectName (set it first). Loading twice keeps one entry.
    static void Load(QWidget *form);
    // Closes the bookkeeping for the window and schedules its deletion.
    static void Unload(QWidget *form);
    static void Unload(const QString &name);
    static bool IsLoaded(const QString &name);
    static bool IsLoaded(const QWidget *form);
    static QWidget *Find(const QString &name);
    template <class T> static T *Find(const QString &name) { return qobject_cast<T *>(Find(name)); }
    // Every loaded window, in load order.
    static QList<QWidget *> All();
    static int Count();
    // Forgets every window without deleting any (for tests).
    static void Reset();
};
