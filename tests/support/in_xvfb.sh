#!/usr/bin/env bash
# Runs a command on a private Xvfb display.  The server picks a free display number itself
# (-displayfd), so entries started at the same moment never race for one number, as two
# `xvfb-run -a` do.  Usage: in_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -uo pipefail
screen=$1
shift
log=$(mktemp)
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp 2>"$log"; }
server=$XVFB_PID
display=
read -r -t 60 -u "${XVFB[0]}" display || true
if ! [[ "$display" =~ ^[0-9]+$ ]]; then
  echo "in_xvfb.sh: Xvfb did not start" >&2
  cat "$log" >&2
  kill "$server" 2>/dev/null
  rm -f "$log"
  exit 1
fi
DISPLAY=":$display" "$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -f "$log"
exit $rc
