#!/usr/bin/env bash
# Soak run: vexlon --listen ... --headless under hostile mixed traffic for a long
# time, sampling its resident memory. A tenth of the datagrams are malformed and
# a few are 4096-byte datagrams of empty attributes (some 68 KB each once
# decoded), so the packet store reaches its byte budget within minutes; from
# then on the resident size must stay flat, within the budget plus a fixed
# overhead, and every datagram the kernel delivered must be counted.
#
#   bench/soak.sh <build-dir> [seconds] [rate] [malformed-per-mille] [amplifying-per-mille]
#
# Prints the RSS samples (seconds, MiB) and a summary with the loss figures.
set -euo pipefail
build=${1:?build dir}
seconds=${2:-600}
rate=${3:-50000}
malformed=${4:-100}
amplifying=${5:-2}
interval=${SOAK_SAMPLE_SECONDS:-10}
driver=$build/bench/udp_load_driver
vexlon=$build/src/vexlon
port=$((20000 + RANDOM % 20000))
packets=$((seconds * rate))

# Datagrams the kernel dropped for vexlon's socket (its receive buffer was full).
socket_drops() {
  awk -v port="$(printf ':%04X' "$port")" 'index($2, port) == length($2) - 4 { print $NF }' /proc/net/udp /proc/net/udp6 |
    head -n 1
}

err=$(mktemp)
trap 'rm -f "$err"' EXIT
HOME=/nonexistent "$vexlon" --listen "127.0.0.1:$port" --headless --format json >/dev/null 2>"$err" &
vpid=$!
for _ in $(seq 100); do grep -q "capturing from" "$err" && break; sleep 0.1; done

"$driver" "$port" "$packets" "$rate" "$malformed" "$amplifying" >"$err.driver" &
dpid=$!
start=$(date +%s)
echo "seconds rss_mib"
while kill -0 "$dpid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$vpid/status")
  echo "$(( $(date +%s) - start )) $(( rss / 1024 ))"
  sleep "$interval"
done
wait "$dpid"
sleep 2  # let the receiver drain the socket
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$vpid/status")
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$vpid/status")
echo "$(( $(date +%s) - start )) $(( rss / 1024 ))"
kernel_drops=$(socket_drops)
kill -TERM "$vpid"
wait "$vpid" || true

sent=$(awk '/^sent/ {print $2}' "$err.driver")
bad=$(awk '/^malformed/ {print $2}' "$err.driver")
amp=$(awk '/^malformed/ {print $4}' "$err.driver")
captured=$(sed -n 's/^Captured: \([0-9]*\) packets.*/\1/p' "$err")
rm -f "$err.driver"
echo "sent $sent (malformed $bad, amplifying $amp) in ${seconds}s at $rate pps"
echo "peak RSS $((peak / 1024)) MiB, final RSS $((rss / 1024)) MiB"
echo "dropped by the kernel at vexlon's socket $kernel_drops"
echo "captured $captured; expected $((sent - bad - kernel_drops)) (sent - malformed - kernel drops)"
grep -E "^(Error|.*WARN|.*ERROR)" "$err" || true
