#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG sizes of the icon from packaging/lumaris.svg; run after
# changing the SVG and commit the PNGs. Needs rsvg-convert (librsvg2-bin),
# which the build itself does not.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/packaging/lumaris.svg" \
    -o "$root/packaging/icons/lumaris-$size.png"
done
