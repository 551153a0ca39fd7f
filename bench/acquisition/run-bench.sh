#!/usr/bin/env bash
# Download benchmark: nginx (one worker) serves files over HTTPS on 127.0.0.1; each is fetched by
# `restorix-tool download`, by curl (one connection), by N curls on byte ranges joined by cat, and by
# aria2c -xN, in rotated order over several rounds, into a tmpfs and onto the disk. Prints wall time, CPU
# seconds per GiB and peak memory of each (median, min-max), the ratios pair by pair within a round, then
# our merge of 1 GiB of parts against cat of the same parts on both places. Every output is checked by cmp.
# Usage: bench/acquisition/run-bench.sh [options]
#   --rounds N          counted rounds per size and place (default 5; one uncounted warm-up round first)
#   --sizes LIST        file sizes in MiB, comma-separated (default 150,1024)
#   --on LIST           places: tmpfs, disk or both (default tmpfs,disk)
#   --connections N     connections of the range peers (default 4)
#   --merge-rounds N    rounds of the merge benchmark (default 5; 0 skips it)
#   --merge-mib N       size of the merge benchmark (default 1024)
#   --tmpfs-dir DIR     a folder on a tmpfs (default /dev/shm/rsx-acq-bench)
#   --disk-dir DIR      a folder on the disk; also holds the server (default ${TMPDIR:-/tmp}/rsx-acq-bench)
#   --raw FILE          also write every round's figures as JSON lines to FILE
#   --compare-tool PATH another build of restorix-tool (e.g. the one before a change), measured as a further peer
#   --skip-build        use the programs already built in ${RSX_BUILD_DIR:-build}
# Quick look: run-bench.sh --rounds 1 --sizes 150 --on tmpfs --merge-rounds 1 --merge-mib 256
set -euo pipefail
# Every peer trusts the same things: the test CA plus the system's anchors where a program looks them up itself.
# A bundle named in the environment would be read whole by some peers and ignored by others, as a user's machine
# normally names none.
unset SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RSX_BUILD_DIR:-$root/build}
rounds=5 sizes=150,1024 on=tmpfs,disk connections=4 merge_rounds=5 merge_mib=1024 raw="" skip_build=0 compare_tool=
tmpfs_dir=/dev/shm/rsx-acq-bench
disk_dir=${TMPDIR:-/tmp}/rsx-acq-bench
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --on) on=$2; shift 2 ;;
    --connections) connections=$2; shift 2 ;;
    --merge-rounds) merge_rounds=$2; shift 2 ;;
    --merge-mib) merge_mib=$2; shift 2 ;;
    --tmpfs-dir) tmpfs_dir=$2; shift 2 ;;
    --disk-dir) disk_dir=$2; shift 2 ;;
    --raw) raw=$(realpath -m "$2"); shift 2 ;;
    --compare-tool) compare_tool=$(realpath "$2"); shift 2 ;;
    --skip-build) skip_build=1; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done

fs_of() { findmnt -no FSTYPE -T "$1" | head -1; }

"$root/scripts/install-deps" "$root/bench/acquisition/packages.txt"
if [ "$skip_build" != 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target restorix-tool bench_acquisition_merge >/dev/null
fi
tool=$build/bin/restorix-tool

state=$disk_dir/servers
mkdir -p "$disk_dir"
if [[ ,$on, == *,tmpfs,* ]]; then
  mkdir -p "$tmpfs_dir"
  [ "$(fs_of "$tmpfs_dir")" = tmpfs ] || { echo "$tmpfs_dir is not on a tmpfs" >&2; exit 2; }
fi
"$root/tests/acquisition/servers/start-servers.sh" "$state"
trap '"$root/tests/acquisition/servers/stop-servers.sh" "$state"; rm -rf "$disk_dir" "$tmpfs_dir"' EXIT
. "$state/servers.env"
ca=$state/certs/ca.pem
host=127.0.0.1:$NGINX_PORT
mkdir -p "$state/www/download/rsx8" "$disk_dir/skin"
printf '[Config]\r\n[Download]\r\nserver_host=%s\r\nca_bundle=%s\r\n' "$host" "$ca" > "$disk_dir/skin/Config.ini"
[ -z "$raw" ] || : > "$raw"
count_libraries=1  # once, with the first size and place

echo "machine: $(nproc) processors; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "places: tmpfs $tmpfs_dir ($(fs_of "$tmpfs_dir" 2>/dev/null || echo unused)), disk $disk_dir ($(fs_of "$disk_dir"))"
for mib in ${sizes//,/ }; do
  name=bench-${mib}m.bin
  served=$state/www/$name
  head -c $((mib * 1024 * 1024)) /dev/urandom > "$served"
  for arch in x86 x64; do
    printf '[setup]\r\nurl=https://%s/%s\r\n' "$host" "$name" > "$state/www/download/rsx8/rsx_setup_trial_$arch.ini"
  done
  for place in ${on//,/ }; do
    case $place in
      tmpfs) dir=$tmpfs_dir/work ;;
      disk) dir=$disk_dir/work ;;
      *) echo "unknown place $place" >&2; exit 2 ;;
    esac
    python3 "$root/bench/acquisition/download_bench.py" --tool "$tool" --skin "$disk_dir/skin" --host "$host" \
      --ca "$ca" --served "$served" --dir "$dir" --label "$place ($(fs_of "$(dirname "$dir")"))" \
      --rounds "$rounds" --connections "$connections" ${raw:+--raw "$raw"} ${compare_tool:+--compare-tool "$compare_tool"} ${count_libraries:+--count-libraries}
    count_libraries=""
    rm -rf "$dir"
  done
  rm -f "$served"
done

if [ "$merge_rounds" -gt 0 ]; then
  for place in ${on//,/ }; do
    case $place in tmpfs) dir=$tmpfs_dir ;; disk) dir=$disk_dir ;; esac
    echo
    "$build/bin/bench_acquisition_merge" --dir "$dir" --mib "$merge_mib" --rounds "$merge_rounds"
  done
fi
echo
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
