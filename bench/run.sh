#!/usr/bin/env bash
# Runs every benchmark program of a build (default build/; give another build
# folder as the first argument). BIG=1 adds the 10-million-line load. Each
# figure comes with the spread of its runs (RUNS, 5 by default): Google
# Benchmark's repetitions, the pipeline bench's own runs, or bench/spread.py
# over whole runs of the program; the header says on how many cores and at
# what load. REFERENCE='COMMAND {}' runs another interpreter in turn with ncsim
# on the pipeline bench's programs ({} is the program's path); the one timed in
# the project's figures comes with scripts/install-deps.sh --reference.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
programs=()
for f in "$build"/bench/*; do
  [ -f "$f" ] && [ -x "$f" ] && programs+=("$f")
done
[ ${#programs[@]} -gt 0 ] || { echo "no benchmark programs in $build/bench (build first)" >&2; exit 1; }
runs="${RUNS:-5}"
echo "== $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) at the start, $(date -u '+%Y-%m-%d %H:%M UTC')"
status=0
for program in "${programs[@]}"; do
  echo "=== $(basename "$program")"
  args=()
  again=()
  # Programs that report their spread themselves run once, the others $runs times.
  repeat=("$root/bench/spread.py" "$runs")
  if ldd "$program" 2>/dev/null | grep -q libbenchmark; then
    args=(--benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true)
    repeat=()
  fi
  case "$(basename "$program")" in
    interpreter_pipeline_bench)
      args=(--params "$root/tests/motion/data/ncsim-params" --ncsim "$build/tools/ncsim/ncsim" --runs "$runs")
      [ "${BIG:-}" = 1 ] && args+=(--big)
      [ -n "${REFERENCE:-}" ] && args+=(--reference "$REFERENCE")
      repeat=()
      ;;
    mainwindow_load_bench)
      # Its own runs: a million lines (with the tick figures), then ten million.
      args=(--runs "$runs")
      again=(--runs "$runs" --lines 10000000 --ticks 0)
      repeat=()
      ;;
    bench_realmachine_emulator|bench_realmachine_stop)
      # Percentiles over their own runs; one pass takes minutes.
      repeat=()
      ;;
  esac
  runner=()
  case "$(basename "$program")" in
    widgets_*|app_*|mainwindow_*|toolpath_*|config_*)
      # Draws real windows: give it a display of its own unless one is there.
      [ -n "${DISPLAY:-}" ] || runner=(env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24")
      ;;
  esac
  "${runner[@]}" "${repeat[@]}" "$program" "${args[@]}" || status=1
  [ ${#again[@]} -eq 0 ] || "${runner[@]}" "$program" "${again[@]}" || status=1
done
exit $status
