#!/bin/sh
# install_and_start.sh CMAKE BUILD_DIR
# Installs the build into a temporary prefix, starts the installed player with a new HOME
# from a folder outside the source and build trees, and checks that it comes up and seeds
# its data folder from the installed seed files.
set -eu
cmake="$1"
build="$2"
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install"; }

# What a desktop installation must hold.
for f in bin/quorbel bin/quorbel-app share/applications/quorbel.desktop \
         share/icons/hicolor/scalable/apps/quorbel.svg share/icons/hicolor/48x48/apps/quorbel.png \
         share/icons/hicolor/256x256/apps/quorbel.png share/quorbel/seed/CanOPenFileType.txt; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
entry="$prefix/share/applications/quorbel.desktop"
grep -qx 'Exec=quorbel %u' "$entry" || fail "desktop entry Exec"
grep -qx 'Categories=AudioVideo;Player;' "$entry" || fail "desktop entry Categories"
grep -q '^Name\[zh_CN\]=' "$entry" || fail "desktop entry has no Chinese name"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop entry invalid"; fi

# The seed the installed program copies is the installed one, not a copy compiled in.
printf 'zzqmark|WindowsMedia\n' >>"$prefix/share/quorbel/seed/CanOPenFileType.txt"

home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
cd "$work"
env -u QUORBEL_HOME HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/run" \
    "$prefix/bin/quorbel" >"$work/out.log" 2>&1 &
pid=$!

data="$home/.local/share/Orvenda"
i=0
until [ -f "$data/music.dat" ] && grep -q zzqmark "$data/CanOPenFileType.txt" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 600 ]; then cat "$work/out.log" >&2; fail "the installed player did not set up its data folder"; fi
    kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "the installed player ended early"; }
    sleep 0.1
done

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/out.log" >&2; fail "exit status $status after SIGTERM"; }
echo "installed player started and seeded its data folder"
