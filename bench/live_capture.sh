#!/usr/bin/env bash
# Live capture benchmark: vexlon captures on the loopback interface (headless
# text to /dev/null) while the load driver sends an exact number of RADIUS
# datagrams at each rate to a port where a receiver only counts them. Reports
# what vexlon decoded and what libpcap says the kernel dropped. Needs
# CAP_NET_RAW (root).
#
#   bench/live_capture.sh <build-dir> [packets-per-step] [rates...]
set -euo pipefail
build=${1:?build dir}
packets=${2:-500000}
# With the build directory alone, `shift 2` would fail and shift nothing.
shift
[[ $# -gt 0 ]] && shift
rates=("$@")
[[ ${#rates[@]} -gt 0 ]] || rates=(50000 100000 150000 200000 300000)
driver=$build/bench/udp_load_driver
null=$build/bench/null_receiver_driver
vexlon=$build/src/vexlon
port=$((20000 + RANDOM % 20000))

printf '%-10s %-18s %-14s %-14s\n' rate decoded kernel-drops interface-drops
for rate in "${rates[@]}"; do
  err=$(mktemp)
  HOME=/nonexistent "$vexlon" -i lo --pcap-filter "$port" --headless >/dev/null 2>"$err" &
  vpid=$!
  for _ in $(seq 50); do grep -q "Interface capture started" "$err" && break; sleep 0.1; done
  grep -q "Interface capture started" "$err" || { cat "$err" >&2; exit 1; }
  "$null" "$port" >/dev/null &
  npid=$!
  sleep 0.3
  "$driver" "$port" "$packets" "$rate" >/dev/null
  sleep 1
  kill -TERM "$vpid"
  wait "$vpid" || true
  wait "$npid" 2>/dev/null || true
  line=$(grep "Interface capture stopped" "$err" || true)
  radius=$(sed -n 's/.* radius=\([0-9]*\).*/\1/p' <<<"$line")
  drops=$(sed -n 's/.* dropped_by_kernel=\([0-9]*\).*/\1/p' <<<"$line")
  ifdrops=$(sed -n 's/.* dropped_by_interface=\([0-9]*\).*/\1/p' <<<"$line")
  printf '%-10s %-18s %-14s %-14s\n' "$rate" "$radius/$packets" "$drops" "$ifdrops"
  rm -f "$err"
done
