#!/usr/bin/env bash
# Builds the manifest parser's libFuzzer target with clang (ASan and UBSan) and runs it for a bounded time.
# Usage: run-fuzz.sh SOURCE_DIR WORK_DIR SECONDS. Exits 77 (skipped) when clang or libFuzzer is missing.
set -euo pipefail
src=$1 work=$2 seconds=${3:-20}
clangxx=$(command -v clang++ || true)
[ -n "$clangxx" ] || { echo "clang++ not found: fuzzing skipped"; exit 77; }
mkdir -p "$work/corpus"
bin=$work/parse_manifest_fuzz
if ! "$clangxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "$src/tests/acquisition/fuzz/ParseManifestFuzz.cpp" "$src/acquisition/ManifestParser.cpp" \
    -o "$bin" 2>"$work/build.log"; then
  if grep -q -e "libclang_rt.fuzzer" -e "cannot find" "$work/build.log"; then
    echo "libFuzzer runtime not available: fuzzing skipped"; exit 77
  fi
  cat "$work/build.log"; exit 1
fi
# Seeds: the shapes a manifest takes.
printf '[s]\r\nurl=https://h/a.run,https://h/b.run\r\noff=https://h/full.zip' > "$work/corpus/seed1"
printf 'url=A,B off=C' > "$work/corpus/seed2"
printf 'url=,A' > "$work/corpus/seed3"
printf 'url=A\noff=C' > "$work/corpus/seed4"
exec "$bin" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 "$work/corpus"
