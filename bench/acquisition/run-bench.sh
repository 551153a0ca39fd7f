#!/usr/bin/env bash
# Download benchmark: nginx serves a 1 GiB and a 150 MiB file over HTTPS on 127.0.0.1; each is fetched by
# `restorix-tool download`, by curl (one connection) and by aria2c (as many connections as our plan has
# segments). Prints wall time, CPU seconds per GiB and peak memory of each, with the ratio to the best peer,
# then our merge of 1 GiB of parts against cat of the same parts.
# Usage: bench/acquisition/run-bench.sh [WORK_DIR]   (needs about 4 GiB free in WORK_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-${TMPDIR:-/tmp}/rsx-acq-bench}
build=${RSX_BUILD_DIR:-$root/build}

# Our own packages (server, peers, GNU time), only those missing.
missing=()
for p in $(sed 's/#.*//' "$root/bench/acquisition/packages.txt"); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# RSX_BENCH_SKIP_BUILD=1 uses the programs already built in $build.
if [ "${RSX_BENCH_SKIP_BUILD:-0}" != 1 ]; then
  "$root/scripts/install-deps"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target restorix-tool bench_acquisition_merge >/dev/null
fi
tool=$build/bin/restorix-tool

state=$work/servers
rm -rf "$work"
mkdir -p "$work"
"$root/tests/acquisition/servers/start-servers.sh" "$state"
trap '"$root/tests/acquisition/servers/stop-servers.sh" "$state"; rm -rf "$work"' EXIT
. "$state/servers.env"
ca=$state/certs/ca.pem
host=127.0.0.1:$NGINX_PORT
head -c $((1024 * 1024 * 1024)) /dev/urandom > "$state/www/bench-1g.bin"
head -c $((150 * 1024 * 1024)) /dev/urandom > "$state/www/bench-150m.bin"
mkdir -p "$state/www/download/rsx8" "$work/skin" "$work/home" "$work/out"
printf '[Config]\r\n[Download]\r\nserver_host=%s\r\nca_bundle=%s\r\n' "$host" "$ca" > "$work/skin/Config.ini"

# "wall user+sys maxrss_kib" of a command.
measure() { /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/cmd.err" ||
  { echo "failed: $*" >&2; cat "$work/cmd.err" >&2; return 1; }
  awk '{printf "%s %.2f %d\n", $1, $2 + $3, $4}' "$work/time.txt"; }

segments() { # our plan: one segment up to 100 MiB, else one per logical processor
  if [ "$1" -gt 104857600 ]; then nproc; else echo 1; fi
}

printf '%-10s %-10s %9s %12s %10s %9s %12s\n' file program wall_s cpu_s/GiB peak_MiB vs_best bytes_ok
for name in bench-1g.bin bench-150m.bin; do
  size=$(stat -c %s "$state/www/$name")
  url=https://$host/$name
  want=$(sha256sum < "$state/www/$name" | cut -d' ' -f1)
  for arch in x86 x64; do
    printf '[setup]\r\nurl=%s\r\n' "$url" > "$state/www/download/rsx8/rsx_setup_trial_$arch.ini"
  done
  n=$(segments "$size")
  declare -A wall cpu mem ok
  for program in restorix curl aria2c; do
    rm -rf "$work/home/Downloads" "$work/out"/*
    sync; echo 1 > /proc/sys/vm/drop_caches 2>/dev/null || true
    case $program in
      restorix) r=$(HOME=$work/home measure "$tool" download "$work/skin"); got=$work/home/Downloads/$name ;;
      curl)     r=$(measure curl -sS --fail --cacert "$ca" -o "$work/out/$name" "$url"); got=$work/out/$name ;;
      aria2c)   r=$(measure aria2c -q --ca-certificate="$ca" -x "$n" -s "$n" -k 1M --min-split-size=1M \
                   --file-allocation=none --allow-overwrite=true -d "$work/out" -o "$name" "$url"); got=$work/out/$name ;;
    esac
    read -r w c m <<< "$r"
    wall[$program]=$w; cpu[$program]=$c; mem[$program]=$m
    ok[$program]=$([ "$(sha256sum < "$got" | cut -d' ' -f1)" = "$want" ] && echo yes || echo NO)
  done
  best=$(printf '%s\n%s\n' "${wall[curl]}" "${wall[aria2c]}" | sort -g | head -1)
  for program in restorix curl aria2c; do
    awk -v f="$name" -v p="$program" -v w="${wall[$program]}" -v c="${cpu[$program]}" -v m="${mem[$program]}" \
        -v s="$size" -v b="$best" -v ok="${ok[$program]}" \
        'BEGIN { printf "%-10s %-10s %9.2f %12.2f %10.1f %8.2fx %12s\n", f, p, w, c / (s / 1073741824), m / 1024, w / b, ok }'
  done
  awk -v a="${cpu[restorix]}" -v b="${cpu[curl]}" 'BEGIN { printf "  CPU per GiB against curl: %.2fx\n", a / b }'
  rm -f "$work/home/Downloads/$name"
done

echo
echo "merge of 1 GiB of parts ($(nproc) parts) against cat:"
RSX_BENCH_MERGE_MIB=1024 RSX_BENCH_DIR=$work "$build/bin/bench_acquisition_merge" 2>/dev/null | grep -E "BM_|Benchmark"
