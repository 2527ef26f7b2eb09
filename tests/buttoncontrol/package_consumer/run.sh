#!/usr/bin/env bash
# Installs Corvatile from a build tree into a temporary prefix, then builds and runs a small
# program against it twice: once with CMake's find_package, once with pkg-config.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

cmake --install "$build/buttoncontrol" --prefix "$work/prefix" >/dev/null
pc=$(find "$work/prefix" -name corvatile.pc)
test -n "$pc"
test -n "$(find "$work/prefix" -name CorvatileConfig.cmake)"
test -f "$work/prefix/include/corvatile/plimsor.h"
test -n "$(find "$work/prefix" -name 'libcorvatile.so.16')"
test -n "$(find "$work/prefix" -path '*plugins/designer/libcorvatile_designer.so')"

mkdir "$work/src"
cp "$here/consumer.cmake" "$work/src/CMakeLists.txt"
cp "$here/main.cpp" "$work/src/main.cpp"
cmake -S "$work/src" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"

export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir corvatile)
# shellcheck disable=SC2046
c++ -std=c++20 $(pkg-config --cflags corvatile) "$here/main.cpp" -o "$work/pc-consumer" \
    $(pkg-config --libs corvatile) -Wl,-rpath,"$libdir"
"$work/pc-consumer"
echo "find_package and pkg-config consumers ran"
