#!/usr/bin/env bash
# Checks what libcorvatile shows a host: its dynamic symbols are the API alone (the four
# entry points, Plimsor's public members, the Corvatile namespace), and loading it runs
# no constructor of its own. With the Designer plugin as second argument, checks that it
# shows Qt's plugin functions and nothing else.
set -euo pipefail
lib=$1
plugin=${2:-}
# Names without their version (the library's symbols are all in version CORVATILE_16).
symbols=$(nm -D --defined-only -C "$lib" | cut -d' ' -f3- | sed 's/@@CORVATILE_16$//')
status=0
while IFS= read -r s; do
    case "$s" in
        DllCanUnloadNow|DllGetClassObject|DllRegisterServer|DllUnregisterServer) ;;
        CORVATILE_16) ;;
        "vtable for Plimsor"|"typeinfo for Plimsor"|"typeinfo name for Plimsor") ;;
        "vtable for Corvatile::"*|"typeinfo for Corvatile::"*|"typeinfo name for Corvatile::"*) ;;
        Corvatile::*) ;;
        Plimsor::insideTwips*|Plimsor::followPointer*|Plimsor::stopWatching*|Plimsor::pointerLeft*|\
        Plimsor::pointerArrived*|Plimsor::canReact*|Plimsor::reactAgain*|Plimsor::stopWatchingUntil*|Plimsor::pointerOver*|\
        Plimsor::applyMousePointer*|Plimsor::drawCaption*|Plimsor::PropertyChanged*|Plimsor::qt_static_metacall*)
            echo "private member exported: $s"; status=1 ;;
        Plimsor::*) ;;
        *) echo "not part of the API: $s"; status=1 ;;
    esac
done <<< "$symbols"
for wanted in DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer \
              'Plimsor::Plimsor(QWidget\*)' 'Plimsor::staticMetaObject' 'Plimsor::click()' \
              'Plimsor::putValue(bool)' 'vtable for Plimsor' 'Corvatile::typeLibrary()' \
              'Corvatile::setMessageHandler' 'Corvatile::MemoryPropertyBag::toBytes() const'; do
    grep -q "^$wanted" <<< "$symbols" || { echo "missing from the API: $wanted"; status=1; }
done
# Constructors run at load: each translation unit with one has a _GLOBAL__sub_I_ function.
if nm -C "$lib" | grep -q '_GLOBAL__sub_I_'; then
    echo "static constructors:"; nm -C "$lib" | grep '_GLOBAL__sub_I_'; status=1
fi
if [ -n "$plugin" ]; then
    plugin_symbols=$(nm -D --defined-only -C "$plugin" | cut -d' ' -f3-)
    while IFS= read -r s; do
        case "$s" in
            qt_plugin_*) ;;
            *) echo "the Designer plugin exports: $s"; status=1 ;;
        esac
    done <<< "$plugin_symbols"
    for wanted in qt_plugin_instance qt_plugin_query_metadata_v2; do
        grep -qx "$wanted" <<< "$plugin_symbols" || { echo "the Designer plugin lacks $wanted"; status=1; }
    done
fi
[ $status -eq 0 ] && echo "$(wc -l <<< "$symbols") exported symbols, all of the API; no static constructors"
exit $status
