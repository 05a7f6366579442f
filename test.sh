#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then
# builds again with AddressSanitizer+UBSan and with ThreadSanitizer and runs
# the tests there (QUICK=1 skips those two runs). Arguments go to every CTest
# run. GUI tests get a virtual display with Mesa's software renderer.
#   plain: every test.
#   ASan+UBSan: all but net; the GUI tests but gl; the main window's cases on
#     the module emulator (net).
#   TSan: the headless tests but net; the main window's GUI tests but gl; its
#     cases on the module emulator (net).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
./scripts/install-deps.sh

# CI turns warnings into errors and checks the formatting; a developer's newer
# compiler or clang-format should not stop a local run.
werror=OFF
if [ -n "${CI:-}" ]; then
  werror=ON
  ./scripts/check-format.sh
fi

echo "== disk: $(df -h . | tail -1)"
BUILD_DIR=build ./scripts/build.sh -DDZ_WERROR=$werror
# The fuzz targets build whenever clang is there, so they cannot rot; FUZZ=1 also runs each for 60 s.
if command -v clang++ >/dev/null; then
  FUZZ_SECONDS=$([ "${FUZZ:-}" = 1 ] && echo 60 || true) ./fuzz/build.sh
else
  echo "clang++ not found: fuzz targets not built"
fi

export LIBGL_ALWAYS_SOFTWARE=1
summary=""
run_ctest() {  # build dir, ctest arguments...
  local dir=$1
  shift
  local failed="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  if (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"); then
    return 0
  fi
  # A test that fails once is run again alone, so a loaded machine cannot fail
  # the run; both outcomes are listed at the end, where the log's tail shows them.
  local first
  first=$(cat "$failed" 2>/dev/null || true)
  if (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 --rerun-failed "$@"); then
    summary+=$'\n'"$dir: failed once, passed when run again:"$'\n'"$first"
    return 0
  fi
  summary+=$'\n'"$dir: FAILED:"$'\n'"$(cat "$failed" 2>/dev/null || true)"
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
echo "== tests (plain build)"
run_ctest build "$@" || status=1
drop_objects build

if [ "${QUICK:-}" != 1 ]; then
  # Leaks that lie wholly inside the GUI toolkit's libraries are not ours.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1:suppressions=$root/scripts/tsan.supp:print_suppressions=0"
  frame_on_emulator='^MainFrameNet\.'

  echo "== AddressSanitizer + UBSan build and tests (all but net and gl, the main window on the emulator)"
  BUILD_DIR=build-asan ./scripts/build.sh -DDZ_SANITIZE=ON -DDZ_BENCH=OFF -DDZ_WERROR=$werror
  run_ctest build-asan -LE 'net|gui' "$@" || status=1
  # The toolkit's libraries have no frame pointers: only the slow unwinder
  # finds their frames, which the suppressions name. The OpenGL views (label
  # gl) are left to the plain run: Mesa's software renderer allocates so much
  # per frame that under the slow unwinder a frame takes minutes.
  ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" run_ctest build-asan -L gui -LE 'gl|net' "$@" || status=1
  # The main window starting, connecting and closing on the module emulator.
  ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" run_ctest build-asan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-asan

  # The GUI toolkit's libraries are not instrumented: scripts/tsan.supp names
  # them. Threads left unjoined at exit are reported (report_thread_leaks).
  # Of the GUI tests only the main window's run here: each case starts its
  # own process on the one display, and all of them one after another take
  # some 20 minutes. The remote-support session captures the whole window
  # every second, which under TSan outlasts its test's waits.
  echo "== ThreadSanitizer build and tests (headless but net, the main window's GUI tests)"
  BUILD_DIR=build-tsan ./scripts/build.sh -DDZ_TSAN=ON -DDZ_GUI=ON -DDZ_BENCH=OFF -DDZ_WERROR=$werror
  run_ctest build-tsan -LE 'net|gui' "$@" || status=1
  run_ctest build-tsan -L gui -L mainwindow -LE net -E '^RemoteSupportMenuTest\.' "$@" || status=1
  run_ctest build-tsan -L net -R "$frame_on_emulator" "$@" || status=1
  drop_objects build-tsan
fi
if [ -n "$summary" ]; then
  echo "== test summary$summary"
else
  echo "== test summary: every test run passed"
fi
exit $status
