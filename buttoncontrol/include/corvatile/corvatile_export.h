#pragma once

// Symbols of libcorvatile are hidden unless marked; this marks the public ones.
#if defined(__GNUC__) || defined(__clang__)
#define CORVATILE_EXPORT __attribute__((visibility("default")))
#else
#define CORVATILE_EXPORT
#endif
