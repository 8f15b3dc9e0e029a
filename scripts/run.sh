#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds, starts the demo spectrum server on loopback and the viewer.
# With no display it runs under Xvfb, presses Connect and saves a screenshot
# of the live waterfall to build/run/lumaris.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/run"
LUMARIS_TARGETS="lumaris lumaris_demo_server lumaris_snapshot" "$root/scripts/setup.sh" "$build" -DLUMARIS_BENCH=OFF

# One frame per second matches the viewer's start period; the headless run
# sets a 15 ms period so the screenshot fills quickly.
fps=1
[[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && fps=70
"$build/tools/lumaris_demo_server" --address 127.0.0.1 --port 8888 --fps "$fps" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5

cd "$build"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  "$build/app/lumaris"
else
  echo "No display: running under Xvfb and saving a screenshot of the live waterfall."
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/lumaris_snapshot" --host 127.0.0.1 --port 8888 --period 15 --seconds 8 --output "$build/lumaris.png"
  echo "Screenshot: $build/lumaris.png"
fi
