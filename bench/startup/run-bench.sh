#!/usr/bin/env bash
# Start-up benchmark: the setup window's first painted frame (time from the start, resident memory and CPU then)
# against a bare SDL window with the same hints, under a private Xvfb, and `restorix-tool --help` against
# `curl --version`, each in rotated order over several rounds (median, min-max, ratios pair by pair).
# Usage: bench/startup/run-bench.sh [--rounds N] [--start-rounds N] [--before DIR] [--skip-build]
#   --rounds N         rounds of the first-paint comparison (default 7; one uncounted warm-up round first)
#   --start-rounds N   rounds of the start-up comparison (default 15)
#   --before DIR       also measure an earlier build's restorix-setup (with skin_anima beside it) and restorix-tool
#                      from DIR in the same rounds
#   --skip-build       use the programs already built in ${RSX_BUILD_DIR:-build}
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RSX_BUILD_DIR:-$root/build}
args=() skip_build=0
while [ $# -gt 0 ]; do
  case $1 in
    --rounds|--start-rounds|--before) args+=("$1" "$2"); shift 2 ;;
    --skip-build) skip_build=1; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps" "$root/bench/startup/packages.txt"
if [ "$skip_build" != 1 ]; then
  # Configured again: the probe joins the build only once its packages are there.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target restorix-setup restorix-tool rsx_first_paint_probe rsx_bare_sdl_window >/dev/null
fi
exec python3 "$root/bench/startup/startup_bench.py" --bin "$build/bin" "${args[@]}"
