#!/usr/bin/env bash
# Latency benchmark: the whole download behind a loopback proxy that delays both directions (and caps each
# connection's rate on the large row), against curl and aria2c; see latency_bench.py for what is measured.
# Usage: bench/acquisition/run-latency-bench.sh [--skip-build] [latency_bench.py options]
#   --rows LIST        small (two 2 MiB files), twenty (twenty 1 MiB files), large (300 MiB at 100 Mbit/s per
#                      connection); default all three
#   --delays LIST      one-way delays in ms (default 0,25,50,100)
#   --rounds N         counted rounds (default 5), --warmup N uncounted rounds first (default 1)
#   --http2            nginx offers HTTP/2 as well
#   --compare-tool P   another build of restorix-tool (e.g. the one before a change) as a further peer
#   --raw FILE         every round's figures as JSON lines
# Quick look: run-latency-bench.sh --rows small --delays 0,50 --rounds 1 --warmup 0
set -euo pipefail
unset SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RSX_BUILD_DIR:-$root/build}
skip_build=0
if [ "${1:-}" = --skip-build ]; then skip_build=1; shift; fi
"$root/scripts/install-deps" "$root/bench/acquisition/packages.txt"
if [ "$skip_build" != 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target restorix-tool >/dev/null
fi
exec python3 "$root/bench/acquisition/latency_bench.py" --tool "$build/bin/restorix-tool" "$@"
