#!/usr/bin/env bash
# UDP ingest benchmark: for each offered rate, send an exact number of datagrams
# to (a) a receiver that only counts (the kernel's limit) and (b) vexlon in
# headless JSON mode writing to /dev/null, and report whether each got them all.
#
#   bench/udp_ingest.sh <build-dir> [packets-per-step] [rates...]
set -euo pipefail
build=${1:?build dir}
packets=${2:-500000}
# With the build directory alone, `shift 2` would fail and shift nothing.
shift
[[ $# -gt 0 ]] && shift
rates=("$@")
[[ ${#rates[@]} -gt 0 ]] || rates=(100000 200000 300000 400000 500000 600000 800000)
driver=$build/bench/udp_load_driver
null=$build/bench/null_receiver_driver
vexlon=$build/src/vexlon
port=$((20000 + RANDOM % 20000))

printf '%-10s %-22s %-22s\n' rate null-receiver vexlon
best_null=0
best_vexlon=0
for rate in "${rates[@]}"; do
  out=$(mktemp)
  "$null" "$port" >"$out" &
  npid=$!
  sleep 0.3
  "$driver" "$port" "$packets" "$rate" >/dev/null
  wait "$npid"
  got_null=$(awk '/received/ {print $2}' "$out")

  err=$(mktemp)
  HOME=/nonexistent "$vexlon" --listen "127.0.0.1:$port" --headless --format json >/dev/null 2>"$err" &
  vpid=$!
  for _ in $(seq 50); do grep -q "capturing from" "$err" && break; sleep 0.1; done
  "$driver" "$port" "$packets" "$rate" >/dev/null
  sleep 1
  kill -TERM "$vpid"
  wait "$vpid" || true
  got_vexlon=$(sed -n 's/^Captured: \([0-9]*\) packets.*/\1/p' "$err")
  rm -f "$out" "$err"

  printf '%-10s %-22s %-22s\n' "$rate" "$got_null/$packets" "$got_vexlon/$packets"
  [[ "$got_null" == "$packets" ]] && best_null=$rate
  [[ "$got_vexlon" == "$packets" ]] && best_vexlon=$rate
done
echo "highest lossless rate: null receiver $best_null pps, vexlon $best_vexlon pps"
if [[ $best_null -gt 0 ]]; then
  awk -v v="$best_vexlon" -v n="$best_null" 'BEGIN { printf "ratio: %.2f\n", v / n }'
fi
