#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on an X display of its own: a fresh Xvfb that picks a free
# display number itself (-displayfd), so tests can run side by side without
# sharing windows, focus or the screen's pixels, and without racing for a
# number as two xvfb-run -a started together can.
# Usage: with_display.sh [--screen WxHxD] command [arguments...]
set -uo pipefail
screen="1280x1024x24"
if [[ ${1:-} == --screen ]]; then
  screen="$2"
  shift 2
fi
number_file="$(mktemp)"
trap 'rm -f "$number_file"' EXIT
env -u LD_PRELOAD Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number_file" 2>/dev/null &
xvfb=$!
# The server writes its number once it accepts clients.
for _ in $(seq 1 200); do
  [[ -s $number_file ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s $number_file ]]; then
  echo "with_display.sh: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
DISPLAY=":$(head -n 1 "$number_file")" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
