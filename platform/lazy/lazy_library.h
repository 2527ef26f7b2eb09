#pragma once
// Playback libraries (libmpv, FFmpeg, SDL2) are not mapped by the loader at start-up: the
// program links generated stubs that open the real library on the first call. Code that
// starts an engine asks for its libraries first and reports the failure itself:
//     QString error;
//     if (!LazyLibraries::load(LazyLibraries::Engine::Video, &error))
//         return fail(error);             // "无法载入播放库 libmpv.so.2（…）"
//     mpv_create();                        // the stub now jumps straight to libmpv
// A call into a library that cannot be opened ends the program with that message on stderr.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// One library's stubs, laid out by platform/lazy/make_stubs.cmake.
struct QuorbelLazyLibrary {
    const char *soname;
    const char *const *names;
    void **entries; // where each stub jumps
    void *const *initialEntries;
    std::size_t count;
    void *handle;
    const char *fileName; // opened instead of soname when set (tests)
};

namespace LazyLibraries {

enum class Engine { Video, Sound };

// Opens every library of the engine; false with a message naming the one that failed.
bool load(Engine engine, QString *error = nullptr);
// The SONAMEs of the engine's libraries; empty when the build links them directly.
QStringList libraryNames(Engine engine);
std::vector<QuorbelLazyLibrary *> libraries(Engine engine);

// One library: open it (once), or forget it so that the next call opens it again.
bool open(QuorbelLazyLibrary &library, QString *error = nullptr);
bool isOpen(const QuorbelLazyLibrary &library);
void forget(QuorbelLazyLibrary &library);
void setFileName(QuorbelLazyLibrary &library, const char *fileName);

} // namespace LazyLibraries
