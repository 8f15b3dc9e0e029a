#!/usr/bin/env bash
# Installs, builds with warnings as errors and runs every test under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
"$root/scripts/setup.sh" "$build" -DLUMARIS_WERROR=ON
cd "$build"
# Mesa's software renderer gives the 3D view a real OpenGL context under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure
