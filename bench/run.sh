#!/usr/bin/env bash
# Runs every benchmark program of a build (default build/; give another build
# folder as the first argument). BIG=1 adds the 10-million-line load.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
programs=()
for f in "$build"/bench/*; do
  [ -f "$f" ] && [ -x "$f" ] && programs+=("$f")
done
[ ${#programs[@]} -gt 0 ] || { echo "no benchmark programs in $build/bench (build first)" >&2; exit 1; }
status=0
for program in "${programs[@]}"; do
  echo "=== $(basename "$program")"
  args=()
  case "$(basename "$program")" in
    interpreter_pipeline_bench)
      args=(--params "$root/tests/motion/data/ncsim-params" --ncsim "$build/tools/ncsim/ncsim")
      [ "${BIG:-}" = 1 ] && args+=(--big)
      ;;
  esac
  runner=()
  case "$(basename "$program")" in
    widgets_*|app_*|mainwindow_*|toolpath_*|config_*)
      # Draws real windows: give it a display of its own unless one is there.
      [ -n "${DISPLAY:-}" ] || runner=(env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24")
      ;;
  esac
  "${runner[@]}" "$program" "${args[@]}" || status=1
done
exit $status
