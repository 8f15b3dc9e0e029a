#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Lumaris needs from Debian's packages and builds it.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake options...]
# LUMARIS_TARGETS, when set, names the targets to build (default: all).
set -euo pipefail

packages=(
  cmake g++ make ninja-build lld pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqcustomplot-dev
  qt6-image-formats-plugins libbenchmark-dev libfftw3-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core
  # The recording test reads the log back with a plain Python script.
  python3
  # The package checks of test_install: Debian's package checker and the
  # AppStream validator.
  lintian appstream
  # The sanitizer build and the fuzz targets: clang, its runtimes (ASan,
  # UBSan, libFuzzer) and the symbolizer for readable reports.
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# LUMARIS_INSTALL_ONLY=1: install and stop (the test script times the two apart).
[[ ${LUMARIS_INSTALL_ONLY:-0} == 1 ]] && exit 0

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
shift
# Ninja schedules the whole build as one graph (make goes target by target);
# a build folder made earlier keeps the generator it was made with.
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
targets=()
[[ -n "${LUMARIS_TARGETS:-}" ]] && targets=(--target ${LUMARIS_TARGETS})
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
