/*
 * Opens shared libraries on demand and fills the jump tables of their stubs. A stub's first call
 * enters quorbel_lazy_resolve, which opens the library if needed, looks up that one function and
 * stores its address in entries. load() opens an engine's libraries beforehand, so a failure comes
 * back as text instead of ending the program. Both ways run through openLocked under one shared
 * mutex.
 */
#include "platform/lazy/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef QUORBEL_LAZY_LIBS
#include "platform/lazy/lazy_engines.h"
#endif

namespace {

std::mutex &loaderMutex()
{
    static std::mutex m;
    return m;
}

const char *fileNameOf(const QuorbelLazyLibrary &library)
{
    return library.fileName ? library.fileName : library.soname;
}

// The caller must hold loaderMutex, which is not recursive. An empty result means success, also
// when the library was open already.
QString openLocked(QuorbelLazyLibrary &library)
{
    if (library.handle)
        return {};
    // RTLD_LOCAL: the library's own symbols must not interpose on anything loaded later.
    void *handle = ::dlopen(fileNameOf(library), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        // The loader's own words follow in brackets, as every engine's text does.
        return QStringLiteral("无法载入播放库 %1（%2）")
            .arg(QString::fromLocal8Bit(fileNameOf(library)), QString::fromLocal8Bit(reason ? reason : "?").trimmed());
    }
    library.handle = handle;
    return {};
}

[[noreturn]] void giveUp(const QString &message)
{
    std::fprintf(stderr, "quorbel: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace

// Called by a stub's first call, with every argument register saved by the caller.
extern "C" void *quorbel_lazy_resolve(QuorbelLazyLibrary *library, std::size_t index)
{
    std::lock_guard lock(loaderMutex());
    const QString error = openLocked(*library);
    if (!error.isEmpty())
        giveUp(error);
    void *function = ::dlsym(library->handle, library->names[index]);
    if (!function)
        giveUp(QStringLiteral("%1 缺少函数 %2").arg(QString::fromLocal8Bit(fileNameOf(*library)),
                                                  QString::fromLatin1(library->names[index])));
    // Only this entry is filled; the library's other functions are looked up at their own first
    // calls.
    __atomic_store_n(&library->entries[index], function, __ATOMIC_RELEASE);
    return function;
}

namespace LazyLibraries {

std::vector<QuorbelLazyLibrary *> libraries(Engine engine)
{
#ifdef QUORBEL_LAZY_LIBS
// Turns an id x from an engine's list into &quorbel_lazy_x, with the comma that separates the
// initializers.
#define QUORBEL_LAZY_ENTRY(id) &quorbel_lazy_##id,
    switch (engine) {
    case Engine::Video:
        return {QUORBEL_LAZY_ENGINE_VIDEO};
    case Engine::Sound:
        return {QUORBEL_LAZY_ENGINE_SOUND};
    }
#undef QUORBEL_LAZY_ENTRY
#endif
    Q_UNUSED(engine);
    return {};
}

QStringList libraryNames(Engine engine)
{
    QStringList names;
    for (const QuorbelLazyLibrary *library : libraries(engine))
        names.append(QString::fromLatin1(library->soname));
    return names;
}

bool load(Engine engine, QString *error)
{
    // Stops at the first failure and leaves the libraries opened before it open. An empty list
    // counts as success and does not touch error.
    for (QuorbelLazyLibrary *library : libraries(engine))
        if (!open(*library, error))
            return false;
    return true;
}

bool open(QuorbelLazyLibrary &library, QString *error)
{
    std::lock_guard lock(loaderMutex());
    const QString message = openLocked(library);
    if (error)
        *error = message;
    return message.isEmpty();
}

bool isOpen(const QuorbelLazyLibrary &library)
{
    std::lock_guard lock(loaderMutex());
    return library.handle != nullptr;
}

void forget(QuorbelLazyLibrary &library)
{
    std::lock_guard lock(loaderMutex());
    // Puts the starting addresses back, so later calls are resolved again instead of jumping to
    // the old functions.
    for (std::size_t i = 0; i < library.count; ++i)
        __atomic_store_n(&library.entries[i], library.initialEntries[i], __ATOMIC_RELEASE);
    // The library stays mapped: threads it started may still run in it.
    library.handle = nullptr;
}

void setFileName(QuorbelLazyLibrary &library, const char *fileName)
{
    std::lock_guard lock(loaderMutex());
    // Only the pointer is kept, so the text must outlive its use here. Null goes back to soname,
    // and a library already open is not reopened.
    library.fileName = fileName;
}

} // namespace LazyLibraries
