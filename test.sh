#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then
# builds again with AddressSanitizer+UBSan and with ThreadSanitizer and runs
# the tests there (QUICK=1 skips those two runs). The later builds run in the
# background, at a lower priority, while the tests of the build before them
# run. Arguments go to every CTest run. GUI tests run side by side, each on a
# virtual display of its own (scripts/with-displays.py), with Mesa's software
# renderer.
#   plain: every test; then the package is built from it, installed and
#     started once (scripts/package.sh, scripts/check-package.sh).
#   ASan+UBSan: all but net, one process per test program (or per shard of a
#     long one); the main window's cases on the module emulator (net), the only
#     net program these builds make.
#   TSan: the same, but the remote-support session's GUI cases.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
# The cache's keys leave out where the clone lies, so a second clone hits it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Debug information names the build folder; without this the cache would key on it.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Three builds of the tree outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
./scripts/install-deps.sh --tests

# One virtual display per core for the GUI cases, for the whole run.
if [ -z "${DZ_DISPLAYS:-}" ]; then
  exec ./scripts/with-displays.py "$(nproc)" "$0" "$@"
fi

# CI stops a run after 90 minutes. The budget is a guard only: a stage it cuts
# short fails the run, and the last line names it (DZ_TIME_BUDGET seconds, 0
# for none; under CI 85 minutes).
budget=${DZ_TIME_BUDGET:-$([ -n "${CI:-}" ] && echo 5100 || echo 0)}
current_stage=""
timeline=""
stage() {  # heading
  current_stage=$1
  echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  timeline+=$'\n'"  $((SECONDS / 60)) min $((SECONDS % 60)) s: $1"
}

# CI turns warnings into errors and checks the formatting; a developer's newer
# compiler or clang-format should not stop a local run.
werror=OFF
if [ -n "${CI:-}" ]; then
  werror=ON
  ./scripts/check-format.sh
fi

echo "== $(nproc) cores; disk: $(df -h . | tail -1)"
stage "plain build"
# ./run.sh may have made build/ without the tests.
BUILD_DIR=build ./scripts/build.sh -DDZ_TESTS=ON -DDZ_BENCH=ON -DDZ_WERROR=$werror -DDZ_NET_TESTS=ALL

export LIBGL_ALWAYS_SOFTWARE=1
# Several GUI cases draw at once: Mesa's renderer need not take every core each.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
summary=""
out_of_time=""
# A test that passes only when run again is listed at the end and fails the
# run (here and in scripts/run-batched.py); DZ_RERUN_FAILS=0 only lists it.
export DZ_RERUN_FAILS=${DZ_RERUN_FAILS:-1}
# Runs a command within what is left of the budget; past it, notes the stage
# as cut short and fails.
budgeted() {  # command...
  if [ "$budget" -le 0 ]; then
    "$@"
    return
  fi
  local left=$((budget - SECONDS))
  if [ -n "$out_of_time" ] || [ "$left" -lt 60 ]; then
    out_of_time=${out_of_time:-"$current_stage (not started)"}
    return 1
  fi
  local rc=0
  timeout --kill-after=30 "$left" "$@" || rc=$?
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    out_of_time="$current_stage"
  fi
  return $rc
}

# CTest's option that names the displays file.
displays_option=--resource-spec-file
run_ctest() {  # build dir, ctest arguments...
  local dir=$1
  shift
  local failed="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  if budgeted ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)" \
    "$displays_option" "$DZ_RESOURCE_FILE" "$@"; then
    return 0
  fi
  # A failed test runs once more alone, to tell a lasting failure from one that
  # depends on the machine's load; the end of the log lists both kinds. A test
  # that passes only when run again fails the run too, unless DZ_RERUN_FAILS=0.
  local first
  first=$(cat "$failed" 2>/dev/null || true)
  if [ -n "$out_of_time" ] || [ -z "$first" ]; then
    summary+=$'\n'"$dir: FAILED:"$'\n'"${first:-(no test list: see above)}"
    return 1
  fi
  if budgeted ctest --test-dir "$dir" --output-on-failure --timeout 600 \
    "$displays_option" "$DZ_RESOURCE_FILE" --rerun-failed "$@"; then
    summary+=$'\n'"$dir: failed, passed only when run again alone:"$'\n'"$first"
    [ "$DZ_RERUN_FAILS" != 0 ] && return 1
    return 0
  fi
  summary+=$'\n'"$dir: FAILED:"$'\n'"$(cat "$failed" 2>/dev/null || true)"
  return 1
}

# A sanitizer build's cases, one process per test program or shard
# (scripts/run-batched.py): every start of such a program costs time.
run_batched() {  # build dir, run-batched arguments...
  local dir=$1
  shift
  local log="$dir/batched.log"
  if [ ! -d "$dir" ]; then
    return 1
  fi
  if budgeted "$root/scripts/run-batched.py" "$dir" "$@" > "$log" 2>&1; then
    cat "$log"
    local again
    again=$(grep '^failed once, passed when run again: ' "$log" | cut -d' ' -f7- || true)
    if [ -n "$again" ]; then
      summary+=$'\n'"$dir ($*, one process per program): failed, passed only when run again alone:"$'\n'"$again"
    fi
    return 0
  fi
  cat "$log"
  summary+=$'\n'"$dir ($*, one process per program): FAILED:"$'\n'"$(grep -E '^(FAILED|failed once)' "$log" || true)"
  return 1
}

# A CI machine's disk may be small: once a build's tests have run, its object
# files are not needed again there.
drop_objects() {  # build dir
  if [ -n "${CI:-}" ] && [ -d "$1" ]; then
    find "$1" -name '*.o' -delete
  fi
}

status=0
# The builds after the plain one run in the background, one after another and
# at a lower priority, while the tests of the build before them run: a test
# stage leaves cores idle (waits on displays, on the emulator, the longest
# programs' tails), and the builds fill them. Each build's log is printed when
# its tests begin.
lane_logs="$root/build-logs"
rm -rf "$lane_logs"
mkdir -p "$lane_logs"
frame_on_emulator='^MainFrameNet\.'
# Of the net-labelled programs the sanitizer builds make only the one they
# run: the main window on the module emulator.
sanitizer_options=(-DDZ_BENCH=OFF -DDZ_WERROR=$werror -DDZ_NET_TESTS=mainwindow_net_gui_test)
lane_step() {  # name, command...
  local name=$1
  shift
  local began=$SECONDS rc=0
  budgeted "$@" > "$lane_logs/$name.log" 2>&1 || rc=$?
  echo "$rc $began $SECONDS ${out_of_time:+cut}" > "$lane_logs/$name.done"
}
(
  renice -n 10 -p "$BASHPID" > /dev/null || true
  # The fuzz targets build whenever clang is there, so they cannot rot; FUZZ=1
  # also runs each for 60 s.
  if command -v clang++ > /dev/null; then
    lane_step fuzz env FUZZ_SECONDS="$([ "${FUZZ:-}" = 1 ] && echo 60 || true)" ./fuzz/build.sh
  else
    echo "clang++ not found: fuzz targets not built" > "$lane_logs/fuzz.log"
    echo "0 $SECONDS $SECONDS" > "$lane_logs/fuzz.done"
  fi
  if [ "${QUICK:-}" != 1 ]; then
    lane_step asan env BUILD_DIR=build-asan ./scripts/build.sh -DDZ_SANITIZE=ON "${sanitizer_options[@]}"
    lane_step tsan env BUILD_DIR=build-tsan ./scripts/build.sh -DDZ_TSAN=ON -DDZ_GUI=ON "${sanitizer_options[@]}"
  fi
) &
lane_pid=$!
trap 'kill -- -$lane_pid 2> /dev/null || kill $lane_pid 2> /dev/null || true' EXIT
# Waits for a build of the background lane, prints its log and returns its
# exit code; a build that the budget cut short ends the run's stages.
await_build() {  # name, heading
  stage "$2"
  local done_file="$lane_logs/$1.done"
  while [ ! -f "$done_file" ] && kill -0 "$lane_pid" 2> /dev/null; do
    sleep 2
  done
  cat "$lane_logs/$1.log" 2> /dev/null || true
  if [ ! -f "$done_file" ]; then
    echo "the build lane ended before building $1"
    return 1
  fi
  local rc began ended cut
  read -r rc began ended cut < "$done_file"
  timeline+=$'\n'"  $((began / 60)) min $((began % 60)) s to $((ended / 60)) min $((ended % 60)) s: $2 (in the background)"
  if [ -n "$cut" ]; then
    out_of_time=${out_of_time:-"$2"}
  fi
  return "$rc"
}

stage "tests (plain build)"
run_ctest build "$@" || status=1

# The package from the plain build, installed (on CI onto this machine, else
# into a scratch folder) and started once on its shipped mill.
stage "package: build, install, start"
if budgeted env BUILD_DIR=build ./scripts/package.sh > build/package.log 2>&1; then
  if ! budgeted env DZ_PACKAGE_INSTALL="$([ -n "${CI:-}" ] && echo system || true)" \
    ./scripts/check-package.sh "$(tail -n 1 build/package.log)"; then
    summary+=$'\n'"package: the installed program FAILED its start (see above)"
    status=1
  fi
else
  cat build/package.log
  summary+=$'\n'"package: FAILED to build (see above)"
  status=1
fi
drop_objects build

await_build fuzz "fuzz targets" || status=1

if [ "${QUICK:-}" != 1 ]; then
  # Leaks that lie wholly inside the GUI toolkit's libraries are not ours. The
  # fast unwinder stops at the first toolkit frame, which the suppressions name.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  # The leak checker keeps its own record of dynamic TLS blocks; a GL driver
  # unloaded when a program closes its display leaves that record stale, and
  # the checker then crashes reading it (a third of runs on a loaded machine).
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1:suppressions=$root/scripts/tsan.supp:print_suppressions=0"

  await_build asan "AddressSanitizer + UBSan build" || status=1
  stage "AddressSanitizer + UBSan tests: all but GUI and net"
  run_batched build-asan -LE 'net|gui' "$@" || status=1
  stage "AddressSanitizer + UBSan tests: GUI but net"
  run_batched build-asan -L gui -LE net "$@" || status=1
  # The main window starting, connecting and closing on the module emulator.
  stage "AddressSanitizer + UBSan tests: the main window on the emulator"
  run_ctest build-asan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-asan

  # The GUI toolkit's libraries are not instrumented: scripts/tsan.supp names
  # them. Threads left unjoined at exit are reported (report_thread_leaks).
  # The remote-support session captures and sends the whole window every
  # second, which under TSan outlasts its tests' waits (the menu's, the
  # dialog's and the relay's cases).
  await_build tsan "ThreadSanitizer build" || status=1
  stage "ThreadSanitizer tests: all but GUI and net"
  run_batched build-tsan -LE 'net|gui' "$@" || status=1
  stage "ThreadSanitizer tests: GUI but net"
  run_batched build-tsan -L gui -LE net -E '^RemoteSupport(Menu|Dialog|Relay)Test\.' "$@" || status=1
  stage "ThreadSanitizer tests: the main window on the emulator"
  run_ctest build-tsan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-tsan
fi
stage "end"
echo "== stages began at:$timeline"
echo "== the run took $((SECONDS / 60)) min $((SECONDS % 60)) s on $(nproc) cores"
if [ -n "$summary" ]; then
  echo "== test summary$summary"
else
  echo "== test summary: every test run passed"
fi
if [ -n "$out_of_time" ]; then
  echo "FAILED: the time budget of $((budget / 60)) min ran out in the stage \"$out_of_time\"; later stages did not run"
  exit 1
fi
exit $status
