#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds with warnings as errors and runs every test under Xvfb;
# then, with clang, builds the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, and runs each fuzz target for a
# bounded time. Any failure, sanitizer report or fuzzer crash fails the run.
#   LUMARIS_FUZZ_SECONDS  seconds per fuzz target (default 30)
#   LUMARIS_SOAK_SECONDS  length of the soak test (default in the test)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_seconds="${LUMARIS_FUZZ_SECONDS:-30}"
status=0
started=$SECONDS

stage() { echo "=== $* ($((SECONDS - started)) s)"; }

# Mesa's software renderer gives the 3D view a real OpenGL context under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
# Each test starts an Xvfb of its own (LUMARIS_TEST_OWN_DISPLAY), so tests run
# side by side; most of them wait on sockets, timers and the display, so one
# more at a time than there are cores keeps the cores busy. Tests that measure
# lateness or pace run alone (RUN_SERIAL).
test_jobs="${LUMARIS_TEST_JOBS:-$(($(nproc) + 1))}"
# run_suite BUILD_DIR [ctest options...]
run_suite() {
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure --parallel "$test_jobs" "$@") || status=1
}

stage "install"
LUMARIS_INSTALL_ONLY=1 "$root/scripts/setup.sh" || exit 1
stage "build (gcc, warnings as errors)"
build="$root/build/test"
# Every benchmark is built here: a missing Google Benchmark is an error.
# Line tables only (backtraces keep their lines): full debug information
# costs about 15 % more compiling and slower links.
"$root/scripts/setup.sh" "$build" -DLUMARIS_WERROR=ON -DLUMARIS_BENCH_REQUIRED=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DLUMARIS_TEST_OWN_DISPLAY=ON || exit 1
have_clang=0
command -v clang++ >/dev/null && have_clang=1
stage "tests"
# The soak runs once, under the sanitizers when there are any.
if ((have_clang)); then run_suite "$build" -LE soak; else run_suite "$build"; fi

if ((have_clang)); then
  stage "build (clang, address and undefined-behaviour sanitizers, fuzz targets)"
  san="$root/build/sanitize"
  # -O1 and line tables only: what the reports need, in far less build time.
  LUMARIS_TARGETS="${LUMARIS_SANITIZE_TARGETS:-all}" "$root/scripts/setup.sh" "$san" \
    -DCMAKE_CXX_COMPILER=clang++ -DLUMARIS_WERROR=ON -DLUMARIS_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DLUMARIS_SANITIZE=ON -DLUMARIS_FUZZ=ON -DLUMARIS_TEST_OWN_DISPLAY=ON || exit 1

  # Every report is an error that ends the process; leaks in the system's own
  # libraries (fonts, OpenGL driver) are not ours to fix.
  # (No strict_string_checks: it reports the system's own legal strndup()
  # calls on unterminated buffers, in the X keyboard library.)
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

  stage "tests under the sanitizers"
  # Mesa's software driver is unloaded at exit before LeakSanitizer looks,
  # which would turn the blocks it still holds into leaks of an unknown
  # module; loaded from the start, it stays until the end.
  driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)"
  # The flooding server's resident-memory bound is checked in the build above.
  LD_PRELOAD="$driver" run_suite "$san" -LE flood

  stage "fuzzing, $fuzz_seconds s per target, $(nproc) at a time"
  # fuzz_one NAME: runs one target on its seeds; its verdict goes to NAME.result.
  fuzz_one() {
    local name="$1" seeds="$root/fuzz/corpus/$1/"
    local work="$san/fuzz/work/$name"
    mkdir -p "$work" "$san/fuzz/crashes"
    # New inputs go to the work folder; the committed seeds stay as they are.
    if "$san/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$san/fuzz/crashes/$name-" "$work" "$seeds" \
      >"$san/fuzz/$name.log" 2>&1; then
      echo "fuzz_$name: $(grep -E '^stat::number_of_executed_units' "$san/fuzz/$name.log" |
        awk '{print $2}') runs, no failure" >"$san/fuzz/$name.result"
    else
      echo "fuzz_$name FAILED; the input is in $san/fuzz/crashes:" >"$san/fuzz/$name.result"
      tail -n 40 "$san/fuzz/$name.log" >>"$san/fuzz/$name.result"
    fi
  }
  names=()
  for seeds in "$root"/fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
  # The targets are independent and each uses one core: as many at a time as
  # there are cores, each still for its full time.
  for ((i = 0; i < ${#names[@]}; i += $(nproc))); do
    for name in "${names[@]:i:$(nproc)}"; do
      rm -f "$san/fuzz/$name.result"
      fuzz_one "$name" &
    done
    wait
  done
  for name in "${names[@]}"; do
    cat "$san/fuzz/$name.result" 2>/dev/null || echo "fuzz_$name: no result"
    grep -q "no failure" "$san/fuzz/$name.result" 2>/dev/null || status=1
  done
else
  echo "clang++ not found: the sanitizer build and the fuzz targets are skipped"
fi

stage "done, $([[ $status -eq 0 ]] && echo passed || echo FAILED)"
exit "$status"
