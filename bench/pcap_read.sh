#!/usr/bin/env bash
# Capture file read benchmark: generates a pcap of RADIUS traffic (see
# pcap_gen_driver.cpp) and reads it side by side with vexlon (headless text to
# /dev/null, pinned to one core), radsniff and tshark, each peer skipped with a
# note when it is not installed. Prints packets per second and the ratios.
#
#   bench/pcap_read.sh <build-dir> [packets]
set -euo pipefail
build=${1:?build dir}
packets=${2:-200000}
vexlon=$build/src/vexlon
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/radius-mix.pcap
"$build/bench/pcap_gen_driver" "$file" "$packets" >&2

# Seconds a command takes, to the millisecond. radsniff ends with status 1
# after reading a file whose times lie in the past (its request timers cannot
# be set), having read it all: a peer's status is reported, not fatal.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/err" || echo "note: $1 ended with status $? ($(tail -n 1 "$work/err"))" >&2
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }'
}
rate() { awk -v n="$packets" -v t="$1" 'BEGIN { printf "%.0f", n / t }'; }

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
# Warm the page cache so every reader starts alike.
cat "$file" >/dev/null

# vexlon's run is short, so one busy moment on a shared machine moves it a lot:
# it is read three times and the middle time counts.
runs=()
for _ in 1 2 3; do
  runs+=("$(elapsed env HOME=/nonexistent "${pin[@]}" "$vexlon" --read "$file" --headless)")
  read_count=$(sed -n 's/.*Captured: \([0-9]*\) packets.*/\1/p' "$work/err")
  [[ "$read_count" == "$packets" ]] || { echo "vexlon read $read_count of $packets packets" >&2; exit 1; }
done
t_vexlon=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)
p_vexlon=$(rate "$t_vexlon")
printf '%-34s %8ss %12s pps   (runs: %s)\n' "vexlon --read --headless (1 core)" "$t_vexlon" "$p_vexlon" "${runs[*]}"

t_both=$(elapsed env HOME=/nonexistent "$vexlon" --read "$file" --headless)
printf '%-34s %8ss %12s pps\n' "vexlon --read --headless (2 cores)" "$t_both" "$(rate "$t_both")"

if command -v radsniff >/dev/null; then
  t_radsniff=$(elapsed radsniff -I "$file" -x)
  p_radsniff=$(rate "$t_radsniff")
  printf '%-34s %8ss %12s pps   vexlon/radsniff %.1fx\n' "radsniff -I file -x" "$t_radsniff" "$p_radsniff" \
    "$(awk -v a="$p_vexlon" -v b="$p_radsniff" 'BEGIN { print a / b }')"
else
  echo "radsniff not installed (package freeradius-utils): skipped"
fi
if command -v tshark >/dev/null; then
  t_tshark=$(elapsed tshark -r "$file" -V)
  p_tshark=$(rate "$t_tshark")
  printf '%-34s %8ss %12s pps   vexlon/tshark %.1fx\n' "tshark -r file -V" "$t_tshark" "$p_tshark" \
    "$(awk -v a="$p_vexlon" -v b="$p_tshark" 'BEGIN { print a / b }')"
else
  echo "tshark not installed (package tshark): skipped"
fi
