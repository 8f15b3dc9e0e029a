#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The performance table of docs/performance.md: builds the benchmarks into build/bench (or
# $LUMARIS_BENCH_BUILD), then runs every end-to-end case and the component
# figures that go with it under one Xvfb with Mesa's software renderer.
# Takes about five minutes. Extra arguments are passed to every end-to-end
# case (for example --setup cursor).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARIS_BENCH_BUILD:-$root/build/bench}"
if [[ -z "${LUMARIS_BENCH_INSIDE_X:-}" ]]; then
  LUMARIS_TARGETS="bench_e2e lumaris_demo_server bench_plot2d bench_scene3d bench_history bench_recording" \
    "$root/scripts/setup.sh" "$build" >/dev/null
  export LIBGL_ALWAYS_SOFTWARE=1 LUMARIS_BENCH_INSIDE_X=1 LUMARIS_BENCH_BUILD="$build"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

# No settings file: every case starts from the start values.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
e2e="$build/bench/bench_e2e"

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ)"
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs)," \
  "$(free -g | awk '/Mem:/ {print $2}') GB; $(uname -r)"
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# field NAME LINE: the value of NAME=... in a RESULT line.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

echo "| case | rows/s (asked) | backlog at end | viewer ms/row | X server ms/row | machine ms/row | viewer % of a core | repaints/s | lateness median / max ms |"
echo "|---|---|---|---|---|---|---|---|---|"
run_case() {  # label, bench_e2e arguments...
  local label="$1"
  shift
  local line
  line="$("$e2e" "$@" 2>/dev/null | grep '^RESULT' || true)"
  if [[ -z "$line" ]]; then
    echo "| $label | failed | | | | | | | |"
    return
  fi
  printf '| %s | %s (%s) | %s | %s | %s | %s | %.0f | %s | %s / %s |\n' "$label" \
    "$(field rows_per_s "$line")" "$(field asked_per_s "$line")" "$(field backlog_end "$line")" \
    "$(field viewer_ms_per_row "$line")" "$(field x_ms_per_row "$line")" \
    "$(field machine_ms_per_row "$line")" "$(awk "BEGIN {print 100 * $(field viewer_cores "$line")}")" \
    "$(field repaints_per_s "$line")" "$(field late_median_ms "$line")" "$(field late_max_ms "$line")"
}
run_case "2D, N 1024, D 600, 100/s" --page 2d --bins 1024 --depth 600 --fps 100 "$@"
run_case "2D, N 4096, D 2000, 100/s" --page 2d --bins 4096 --depth 2000 --fps 100 "$@"
run_case "2D, N 1024, D 600, 500/s" --page 2d --bins 1024 --depth 600 --fps 500 "$@"
run_case "2D, N 1024, D 600, 100/s, 3D page shown before" --page 2d --bins 1024 --depth 600 \
  --fps 100 --setup visit3d "$@"
run_case "2D, N 4096, D 2000, 100/s, trace shown" --page 2d --bins 4096 --depth 2000 --fps 100 \
  --setup trace "$@"
run_case "2D, N 4096, D 2000, 100/s, recording" --page 2d --bins 4096 --depth 2000 --fps 100 \
  --setup record "$@"
run_case "3D, N 1024, D 600, 100/s" --page 3d --bins 1024 --depth 600 --fps 100 "$@"
run_case "3D, N 4096, D 2000, 100/s" --page 3d --bins 4096 --depth 2000 --fps 100 "$@"
echo

starts=()
for i in 1 2 3 4 5; do starts+=("$("$e2e" --startup 2>/dev/null | grep '^RESULT')"); done
median() { sort -n | sed -n 3p; }
echo "Start-up to the shown window, start values, median of 5:" \
  "$(for l in "${starts[@]}"; do field startup_ms "$l"; done | median) ms;" \
  "resident memory $(for l in "${starts[@]}"; do field rss_mb "$l"; done | median) MB"
echo

echo "Component benchmarks (CPU time, median of 3):"
filter='--benchmark_repetitions=3 --benchmark_report_aggregates_only=true'
"$build/bench/bench_plot2d" --benchmark_filter='level_change|data_levels' $filter 2>/dev/null |
  grep -E '_median' || true
"$build/bench/bench_scene3d" --benchmark_filter='frame_cpu/.*/1000/760' $filter 2>/dev/null |
  grep -E '_median' || true
"$build/bench/bench_history" $filter 2>/dev/null | grep -E '_median' || true
"$build/bench/bench_recording" $filter 2>/dev/null | grep -E '_median' || true
echo
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
