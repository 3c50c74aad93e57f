#!/usr/bin/env bash
# Runs a command with its output held back: nothing is shown when it
# succeeds, everything it printed when it fails. The status is the command's.
log="$(mktemp)"
"$@" >"$log" 2>&1
status=$?
[ $status -eq 0 ] || cat "$log" >&2
rm -f "$log"
exit $status
