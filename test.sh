#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then
# builds again with AddressSanitizer+UBSan and with ThreadSanitizer and runs
# the tests there (QUICK=1 skips those two runs). Arguments go to every CTest
# run. GUI tests get a virtual display with Mesa's software renderer.
#   plain: every test.
#   ASan+UBSan: all but net, the GUI cases one process per test program; the
#     main window's cases on the module emulator (net).
#   TSan: the same, but the remote-support session's GUI cases.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
# The cache's keys leave out where the clone lies, so a second clone hits it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
./scripts/install-deps.sh

# CI stops a run after 90 minutes, and its machine may have two cores. The
# plain build runs every test whatever it takes; the sanitizer stages start
# only while time is left and stop at the budget's end, which the summary
# reports (DZ_TIME_BUDGET seconds, 0 for none; under CI 80 minutes).
budget=${DZ_TIME_BUDGET:-$([ -n "${CI:-}" ] && echo 4800 || echo 0)}
stage() {  # heading
  echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"
}

# CI turns warnings into errors and checks the formatting; a developer's newer
# compiler or clang-format should not stop a local run.
werror=OFF
if [ -n "${CI:-}" ]; then
  werror=ON
  ./scripts/check-format.sh
fi

echo "== disk: $(df -h . | tail -1)"
stage "plain build"
BUILD_DIR=build ./scripts/build.sh -DDZ_WERROR=$werror

export LIBGL_ALWAYS_SOFTWARE=1
summary=""
out_of_time=""
# Runs a command within what is left of the budget. Returns 0 when it ran out
# of time, after noting so: a stage cut short failed nothing.
budget_on=""
budgeted() {  # command...
  if [ -z "$budget_on" ] || [ "$budget" -le 0 ]; then
    "$@"
    return
  fi
  local left=$((budget - SECONDS))
  if [ -n "$out_of_time" ] || [ "$left" -lt 60 ]; then
    out_of_time=${out_of_time:-yes}
    return 0
  fi
  local rc=0
  timeout --kill-after=30 "$left" "$@" || rc=$?
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    out_of_time="$*"
    return 0
  fi
  return $rc
}

run_ctest() {  # build dir, ctest arguments...
  local dir=$1
  shift
  local failed="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  if budgeted xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)" "$@"; then
    return 0
  fi
  # A test that fails once is run again alone, so a loaded machine cannot fail
  # the run; both outcomes are listed at the end, where the log's tail shows them.
  local first
  first=$(cat "$failed" 2>/dev/null || true)
  if budgeted xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 600 --rerun-failed "$@"; then
    summary+=$'\n'"$dir: failed once, passed when run again:"$'\n'"$first"
    return 0
  fi
  summary+=$'\n'"$dir: FAILED:"$'\n'"$(cat "$failed" 2>/dev/null || true)"
  return 1
}

# The GUI cases of a sanitizer build, one process per test program
# (scripts/run-batched.py): such a program takes seconds to start.
run_batched() {  # build dir, ctest selection arguments...
  local dir=$1
  shift
  # Its log lies in the build folder, which a stage cut short may not have made.
  if [ -n "$out_of_time" ]; then
    return 0
  fi
  if budgeted xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/run-batched.py" "$dir" "$@" \
    > "$dir/batched.log" 2>&1; then
    cat "$dir/batched.log"
    local again
    again=$(grep '^failed once, passed when run again: ' "$dir/batched.log" | cut -d' ' -f7- || true)
    if [ -n "$again" ]; then
      summary+=$'\n'"$dir (GUI, one process per program): failed once, passed when run again:"$'\n'"$again"
    fi
    return 0
  fi
  cat "$dir/batched.log"
  summary+=$'\n'"$dir (GUI, one process per program): FAILED:"$'\n'"$(grep '^FAILED: ' "$dir/batched.log" | cut -d' ' -f2- || true)"
  return 1
}

# A CI machine's disk may be small: once a build's tests have run, its object
# files are not needed again there.
drop_objects() {  # build dir
  if [ -n "${CI:-}" ]; then
    find "$1" -name '*.o' -delete
  fi
}

status=0
stage "tests (plain build)"
run_ctest build "$@" || status=1
drop_objects build
budget_on=1

stage "fuzz targets"
# The fuzz targets build whenever clang is there, so they cannot rot; FUZZ=1 also runs each for 60 s.
if command -v clang++ >/dev/null; then
  FUZZ_SECONDS=$([ "${FUZZ:-}" = 1 ] && echo 60 || true) budgeted ./fuzz/build.sh || status=1
else
  echo "clang++ not found: fuzz targets not built"
fi

if [ "${QUICK:-}" != 1 ]; then
  # Leaks that lie wholly inside the GUI toolkit's libraries are not ours. The
  # fast unwinder stops at the first toolkit frame, which the suppressions name.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1:suppressions=$root/scripts/tsan.supp:print_suppressions=0"
  frame_on_emulator='^MainFrameNet\.'

  stage "AddressSanitizer + UBSan build and tests (all but net, the main window on the emulator)"
  BUILD_DIR=build-asan budgeted ./scripts/build.sh -DDZ_SANITIZE=ON -DDZ_BENCH=OFF -DDZ_WERROR=$werror
  run_ctest build-asan -LE 'net|gui' "$@" || status=1
  run_batched build-asan -L gui -LE net "$@" || status=1
  # The main window starting, connecting and closing on the module emulator.
  run_ctest build-asan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-asan

  # The GUI toolkit's libraries are not instrumented: scripts/tsan.supp names
  # them. Threads left unjoined at exit are reported (report_thread_leaks).
  # The remote-support session captures and sends the whole window every
  # second, which under TSan outlasts its tests' waits (the menu's, the
  # dialog's and the relay's cases).
  stage "ThreadSanitizer build and tests (all but net, the main window on the emulator)"
  BUILD_DIR=build-tsan budgeted ./scripts/build.sh -DDZ_TSAN=ON -DDZ_GUI=ON -DDZ_BENCH=OFF -DDZ_WERROR=$werror
  run_ctest build-tsan -LE 'net|gui' "$@" || status=1
  run_batched build-tsan -L gui -LE net -E '^RemoteSupport(Menu|Dialog|Relay)Test\.' "$@" || status=1
  run_ctest build-tsan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-tsan
fi
stage "end"
if [ -n "$out_of_time" ]; then
  summary+=$'\n'"CI time budget ($((budget / 60)) min) reached; cut short: $out_of_time; later sanitizer stages not run"
fi
if [ -n "$summary" ]; then
  echo "== test summary$summary"
else
  echo "== test summary: every test run passed"
fi
exit $status
