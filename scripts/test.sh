#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds with warnings as errors and runs every test under Xvfb;
# with clang, also builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, and runs each fuzz target for 30 s
# of CPU time. Any failure, sanitizer report or fuzzer crash fails the run.
#   LUMARIS_FUZZ_SECONDS  seconds of CPU time per fuzz target (default 30)
#   LUMARIS_SOAK_SECONDS  length of the soak test (default in the test)
#
# The test stages leave the CPUs mostly idle (the tests wait on sockets,
# timers and the display), so the work that needs only CPU time runs beside
# them at idle priority (SCHED_IDLE: it gets a CPU only when no test wants
# it): the gcc build beside the sanitizer tests, the fuzzing beside the gcc
# tests. The soak, minutes of streaming at a small share of a core, runs
# beside everything after the clang build. The order, with clang:
#   install; clang build; sanitizer tests + soak + gcc build; the rest of
#   the gcc build (+ soak); gcc tests + fuzzing (+ the end of the soak).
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
# lateness or pace run with no other test beside them but the soak.
test_jobs="${LUMARIS_TEST_JOBS:-$(($(nproc) + 1))}"
# run_suite BUILD_DIR [ctest options...]
run_suite() {
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure --parallel "$test_jobs" "$@") || status=1
}

# at_idle_priority: puts the (sub)shell it runs in, and all it starts from
# then on, at idle priority (nice 19 where the system refuses SCHED_IDLE).
at_idle_priority() {
  chrt --idle -p 0 "$BASHPID" 2>/dev/null || renice -n 19 -p "$BASHPID" >/dev/null
}

finish() {
  stage "done, $([[ $status -eq 0 ]] && echo passed || echo FAILED)"
  exit "$status"
}

stage "install"
LUMARIS_INSTALL_ONLY=1 "$root/scripts/setup.sh" || exit 1

# Both builds compile each library's files in batches (a unity build: most
# files parse the same Qt and plot-library headers), with warnings as errors.
build="$root/build/test"
# Every benchmark is built here: a missing Google Benchmark is an error.
# Line tables only (backtraces keep their lines): full debug information
# costs about 15 % more compiling and slower links.
gcc_build=("$root/scripts/setup.sh" "$build" -DLUMARIS_WERROR=ON -DLUMARIS_BENCH_REQUIRED=ON
  -DLUMARIS_UNITY=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DLUMARIS_TEST_OWN_DISPLAY=ON)

# The sanitizers' settings, for the tests and the fuzz targets alike: every
# report is an error that ends the process; leaks in the system's own
# libraries (fonts, OpenGL driver) are not ours to fix. (No
# strict_string_checks: it reports the system's own legal strndup() calls on
# unterminated buffers, in the X keyboard library.)
# No intercept_tls_get_addr: with it, this runtime (clang 14) now and then
# records a library's dynamic thread-local block with bounds of garbage (its
# own log: "DTLS 15 at 0x165bb-0x8000176bd"), and the leak check at exit dies
# reading them ("Tracer caught signal 11", "LeakSanitizer has encountered a
# fatal error"), after every test passed: 5 and 6 of 150 runs of
# test_parameters_and_files, which loads the image plugins; none of 180
# without it. Without it the whole suite passes with no leak report, and a
# plain leak is still reported.
sanitizer_env() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
}

if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: the sanitizer build and the fuzz targets are skipped"
  stage "build (gcc, warnings as errors)"
  "${gcc_build[@]}" || exit 1
  stage "tests"
  run_suite "$build"
  finish
fi

stage "build (clang, address and undefined-behaviour sanitizers, fuzz targets)"
san="$root/build/sanitize"
# -O1 and line tables only: what the reports need, in far less build time.
# The test files at -O0: optimising and instrumenting their long functions
# was most of their compile time.
LUMARIS_TARGETS="${LUMARIS_SANITIZE_TARGETS:-all}" "$root/scripts/setup.sh" "$san" \
  -DCMAKE_CXX_COMPILER=clang++ -DLUMARIS_WERROR=ON -DLUMARIS_BENCH=OFF -DLUMARIS_UNITY=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DLUMARIS_TEST_OPTIONS=-O0 \
  -DLUMARIS_SANITIZE=ON -DLUMARIS_FUZZ=ON -DLUMARIS_TEST_OWN_DISPLAY=ON || exit 1

# run_san_suite [ctest options...]: the sanitizer build's tests, in their
# environment.
run_san_suite() {
  (
    sanitizer_env
    # Mesa's software driver is unloaded at exit before LeakSanitizer looks,
    # which would turn the blocks it still holds into leaks of an unknown
    # module; loaded from the start, it stays until the end.
    driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)"
    LD_PRELOAD="$driver" run_suite "$san" "$@"
    exit "$status"
  )
}

stage "tests under the sanitizers, the soak and the gcc build (at idle priority) beside them"
# The soak streams for minutes at a small share of a core: it goes on beside
# the rest of the sanitizer tests, the gcc build and the gcc tests.
soak_log="$san/soak.log"
(run_san_suite -R '^test_soak$' >"$soak_log" 2>&1; echo $? >"$soak_log.status") &
soak_job=$!
mkdir -p "$build"
gcc_log="$build/build.log"
gcc_started=$SECONDS
(
  at_idle_priority
  "${gcc_build[@]}" >"$gcc_log" 2>&1
  echo $? >"$gcc_log.status"
) &
gcc_job=$!
# The flooding server's resident-memory bound is checked in the gcc build.
run_san_suite -LE 'flood|soak' || status=1

stage "the rest of the gcc build (warnings as errors)"
wait "$gcc_job"
cat "$gcc_log"
gcc_status="$(cat "$gcc_log.status" 2>/dev/null || echo 1)"
echo "(the gcc build took $((SECONDS - gcc_started)) s from its start)"
if [[ $gcc_status != 0 ]]; then
  wait "$soak_job"
  exit 1
fi

stage "tests (gcc), fuzzing beside them at idle priority, $fuzz_seconds s of CPU per target"
# fuzz_one NAME: runs one target on its seeds until it has had
# $fuzz_seconds of CPU time, what it had when it ran on a core of its own for
# that long (beside the tests it gets less than a core, so it runs longer);
# its verdict goes to NAME.result.
clock_ticks="$(getconf CLK_TCK)"
fuzz_one() {
  local name="$1" seeds="$root/fuzz/corpus/$1/"
  local work="$san/fuzz/work/$name" log="$san/fuzz/$1.log" began=$SECONDS
  mkdir -p "$work" "$san/fuzz/crashes"
  # New inputs go to the work folder; the committed seeds stay as they are.
  "$san/fuzz/fuzz_$name" -max_total_time="$((fuzz_seconds * 20))" -timeout="$input_timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$san/fuzz/crashes/$name-" \
    "$work" "$seeds" >"$log" 2>&1 &
  local pid=$! ticks
  while ticks="$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null)"; do
    if ((ticks >= fuzz_seconds * clock_ticks)); then
      kill -INT "$pid"
      break
    fi
    sleep 1
  done
  wait "$pid"
  local code=$?
  # 72: libFuzzer's exit code when it is interrupted, here once its time is up.
  if ((code == 0 || code == 72)) && grep -q '^stat::number_of_executed_units' "$log"; then
    echo "fuzz_$name: $(awk '/^stat::number_of_executed_units/ {print $2}' "$log") runs" \
      "in $((SECONDS - began)) s, no failure" >"$san/fuzz/$name.result"
  else
    echo "fuzz_$name FAILED; the input is in $san/fuzz/crashes:" >"$san/fuzz/$name.result"
    tail -n 40 "$log" >>"$san/fuzz/$name.result"
  fi
}
names=()
for seeds in "$root"/fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
# The targets are independent: all at once, so that they take whatever CPU
# the tests leave, each until it has had its time. Sharing the cores, a target
# runs at about cores / targets of a core, so the time an input may take is
# as many times the 10 s it had on a core of its own.
share=$(((${#names[@]} + $(nproc) - 1) / $(nproc)))
input_timeout=$((10 * share))
fuzz_all() {
  local name
  for name in "${names[@]}"; do
    rm -f "$san/fuzz/$name.result"
    fuzz_one "$name" &
  done
  wait
}
fuzz_started=$SECONDS
(
  sanitizer_env
  at_idle_priority
  fuzz_all
  echo "(fuzzing took $((SECONDS - fuzz_started)) s from its start)" >"$san/fuzz/took"
) &
fuzz_job=$!
# The soak ran under the sanitizers.
run_suite "$build" -LE soak
wait "$fuzz_job"
stage "the soak under the sanitizers"
wait "$soak_job"
cat "$soak_log"
[[ $(cat "$soak_log.status" 2>/dev/null) == 0 ]] || status=1

stage "fuzzing results"
cat "$san/fuzz/took" 2>/dev/null
for name in "${names[@]}"; do
  cat "$san/fuzz/$name.result" 2>/dev/null || echo "fuzz_$name: no result"
  grep -q "no failure" "$san/fuzz/$name.result" 2>/dev/null || status=1
done

finish
