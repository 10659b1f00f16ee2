#!/usr/bin/env bash
# Scrapes under load: vexlon receives an exact number of datagrams through the
# UDP mirror at a fixed rate (headless, JSON to /dev/null) while a scraper
# reads /metrics every interval seconds (0: back to back, a curl process per
# scrape competing for the processor); reports whether every datagram was
# counted (the summary's Captured and the endpoint's vexlon_packets_total) and
# how long the scrapes took.
#
#   bench/metrics_scrape_load.sh <build-dir> [packets] [rate] [interval]
set -euo pipefail
build=${1:?build dir}
packets=${2:-600000}
rate=${3:-150000}
interval=${4:-0.1}
driver=$build/bench/udp_load_driver
vexlon=$build/src/vexlon
port=$((20000 + RANDOM % 20000))
metrics=$((port + 1))
command -v curl >/dev/null || { echo "curl is needed to scrape" >&2; exit 1; }

err=$(mktemp)
times=$(mktemp)
last=$(mktemp)
trap 'rm -f "$err" "$times" "$last"' EXIT
HOME=/nonexistent "$vexlon" --listen "127.0.0.1:$port" --metrics "127.0.0.1:$metrics" --headless --format json \
  >/dev/null 2>"$err" &
vpid=$!
for _ in $(seq 50); do grep -q "UDP mirror receiver started" "$err" && break; sleep 0.1; done

"$driver" "$port" "$packets" "$rate" >/dev/null &
dpid=$!
scrapes=0
while kill -0 "$dpid" 2>/dev/null; do
  curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$metrics/metrics" >>"$times"
  scrapes=$((scrapes + 1))
  [[ "$interval" == 0 ]] || sleep "$interval"
done
wait "$dpid"
# The consumer takes what is queued; the endpoint's count then stops moving.
counted=-1
for _ in $(seq 50); do
  curl -s "http://127.0.0.1:$metrics/metrics" >"$last"
  now=$(awk '/^vexlon_packets_total\{/ {s += $2} END {print s + 0}' "$last")
  [[ "$now" == "$counted" ]] && break
  counted=$now
  sleep 0.2
done
kill -TERM "$vpid"
wait "$vpid" || true
captured=$(sed -n 's/^Captured: \([0-9]*\) packets.*/\1/p' "$err")

echo "rate $rate pps, $packets datagrams, $scrapes scrapes during the load (every ${interval}s)"
echo "captured (summary): $captured/$packets"
echo "vexlon_packets_total: $counted/$packets"
sort -n "$times" | awk '{a[NR] = $1} END {
  if (NR == 0) exit
  p95 = int(NR * 0.95 + 0.5); if (p95 < 1) p95 = 1
  printf "scrape time: median %.1f ms, p95 %.1f ms, max %.1f ms\n", a[int((NR + 1) / 2)] * 1000, a[p95] * 1000, a[NR] * 1000
}'
echo "exposition: $(wc -c <"$last") bytes, $(grep -c '^vexlon_' "$last") vexlon samples"
if [[ "$captured" == "$packets" && "$counted" == "$packets" ]]; then echo "no loss"; else echo "LOSS"; exit 1; fi
