#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/. With FUZZ_SECONDS=n,
# runs each target for n seconds on its corpus; a finding fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
[ -n "${FUZZ_SECONDS:-}" ] || exit 0
for target in reader interpreter expression parafile logicarray dxf diniso ncp holejob smartwop hpgl gerber image_header picture stl modbusreply hotkeys relay_frame session_reply update_listing hid_reports; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings"
  # Lines long enough to nest brackets and conditions far beyond the interpreter's bound.
  case $target in
    interpreter|expression) max_len=262144 ;;
    *) max_len=4096 ;;
  esac
  echo "fuzzing $target for ${FUZZ_SECONDS} s"
  (cd "$build/findings" && "$build/fuzz_$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
      -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target")
done
