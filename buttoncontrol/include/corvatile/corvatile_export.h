#pragma once

// Symbols of libcorvatile are hidden unless marked; this marks the public ones, and
// CORVATILE_NO_EXPORT keeps a member of an exported class out of the library's interface.
#if defined(__GNUC__) || defined(__clang__)
#define CORVATILE_EXPORT __attribute__((visibility("default")))
#define CORVATILE_NO_EXPORT __attribute__((visibility("hidden")))
#else
#define CORVATILE_EXPORT
#define CORVATILE_NO_EXPORT
#endif
