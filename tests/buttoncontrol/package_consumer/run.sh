#!/usr/bin/env bash
# Installs Corvatile from a build tree into a temporary prefix, then builds and runs
# programs against it as outside projects would: a linked one through CMake's
# find_package, one through pkg-config, and two hosts from the headers alone that load the
# library with dlopen (a test host and the README's example); all but the pkg-config one
# under AddressSanitizer. Neither the CMake project nor the pkg-config command names a
# C++ standard: the package must.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH QT_PLUGIN_PATH

cmake --install "$build/buttoncontrol" --prefix "$work/prefix" >/dev/null
pc=$(find "$work/prefix" -name corvatile.pc)
test -n "$pc"
test -n "$(find "$work/prefix" -name CorvatileConfig.cmake)"
test -f "$work/prefix/include/corvatile/plimsor.h"
lib=$(find "$work/prefix" -name 'libcorvatile.so.16')
test -n "$lib"
plugin=$(find "$work/prefix" -path '*plugins/designer/libcorvatile_designer.so')
test -n "$plugin"
# The installed plugin finds the library by a run path relative to itself.
readelf -d "$plugin" | grep -E 'R(UN)?PATH' | grep -qF '$ORIGIN/../../..'

mkdir "$work/src"
cp "$here/consumer.cmake" "$work/src/CMakeLists.txt"
cp "$here/main.cpp" "$here/dlopen_host.cpp" "$here/../../../buttoncontrol/examples/plimsor_host.cpp" "$work/src/"
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; return 1; }; }
quiet cmake -S "$work/src" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
quiet cmake --build "$work/cmake-build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=23
"$work/cmake-build/consumer"
"$work/cmake-build/dlopen_host" "$lib"
"$work/cmake-build/dlopen_host" --designer-plugin "$plugin"
# The example host runs its whole round: registers, creates two buttons, shows them, quits.
"$work/cmake-build/example_host" --library "$lib" --screenshot "$work/example.png"
test -s "$work/example.png"

export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir corvatile)
# shellcheck disable=SC2046
c++ $(pkg-config --cflags corvatile) "$here/main.cpp" -o "$work/pc-consumer" \
    $(pkg-config --libs corvatile) -Wl,-rpath,"$libdir"
"$work/pc-consumer"
echo "find_package, dlopen, example host and pkg-config consumers ran"
