#!/bin/sh
# install_and_start.sh CMAKE BUILD_DIR
# Installs the build into a temporary prefix, starts the installed player with a new HOME
# from a folder outside the source and build trees, and checks that it comes up and seeds
# its data folder from the installed seed files.
set -eu
cmake="$1"
build="$2"
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install"; }

# What a desktop installation must hold.
for f in bin/quorbel bin/quorbel-app share/applications/quorbel.desktop \
         share/icons/hicolor/scalable/apps/quorbel.svg share/icons/hicolor/48x48/apps/quorbel.png \
         share/icons/hicolor/256x256/apps/quorbel.png share/quorbel/seed/CanOPenFileType.txt \
         lib/quorbel/quorbel_flash.so lib/quorbel/libquorbel_search_browser.so; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The Flash window's Ruffle, where the installed program looks for it.
if [ -f "$build/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js" ]; then
    [ -f "$prefix/share/quorbel/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js" ] || fail "not installed: Ruffle"
fi
entry="$prefix/share/applications/quorbel.desktop"
grep -qx 'Exec=quorbel %u' "$entry" || fail "desktop entry Exec"
grep -qx 'Categories=AudioVideo;Player;' "$entry" || fail "desktop entry Categories"
grep -q '^Name\[zh_CN\]=' "$entry" || fail "desktop entry has no Chinese name"
# The desktop offers the player in "Open with" for the types it plays and the schemes it handles.
for type in audio/mpeg video/mp4 application/vnd.rn-realmedia x-scheme-handler/mms x-scheme-handler/rtsp; do
    grep '^MimeType=' "$entry" | tr ';=' '\n\n' | grep -qx "$type" || fail "desktop entry does not offer $type"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop entry invalid"; fi

# The seed the installed program copies is the installed one, not a copy compiled in.
printf 'zzqmark|WindowsMedia\n' >>"$prefix/share/quorbel/seed/CanOPenFileType.txt"

home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
cd "$work"
# The player says "shown" and ends once its window is up and its load sequence has run.
status=0
env -u QUORBEL_HOME HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/run" QUORBEL_EXIT_WHEN_SHOWN=1 \
    timeout 120 "$prefix/bin/quorbel" >"$work/out.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/out.log" >&2; fail "exit status $status"; }
grep -qx shown "$work/out.log" || { cat "$work/out.log" >&2; fail "the installed player did not come up"; }

data="$home/.local/share/Orvenda"
[ -f "$data/music.dat" ] || fail "no database in the new data folder"
grep -q zzqmark "$data/CanOPenFileType.txt" || fail "the data folder was not seeded from the installed seed files"
echo "installed player started and seeded its data folder"
