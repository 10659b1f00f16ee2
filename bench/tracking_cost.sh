#!/usr/bin/env bash
# What pairing requests with their answers costs a headless run, against the
# same run before vexlon paired them: the capture file of the pcap read
# benchmark (pcap_gen_driver: a RADIUS mix with vendor attributes, every
# request answered) read by two vexlon executables side by side, the one built
# from the last commit without pairing and this one, to text and to JSON.
#
#   bench/tracking_cost.sh <build-dir> <vexlon-before> [packets] [rounds]
#
# build-dir: a Release build of this tree with -DVEXLON_BENCH=ON (its vexlon
# and pcap_gen_driver are used).
#
# The executable before is built once from that commit:
#   git worktree add --detach /tmp/before 392e7e5^
#   cmake -S /tmp/before -B /tmp/before/build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLON_TESTS=OFF
#   ninja -C /tmp/before/build vexlon
# and both are built the same way (a Release build of this tree for the other).
#
# Each round runs both in alternating order and takes the processor time
# (user and system) each spent; the medians per packet and the median of the
# rounds' own ratios are printed. The machine may be shared: processor time
# moves less than wall time with the load, and alternating keeps drifts out of
# the ratio. The in-process benchmark transaction_bench BmHeadlessOverhead
# measures the same build with pairing on and off.
set -euo pipefail
build=${1:?build dir}
before=${2:?vexlon built before pairing}
packets=${3:-200000}
rounds=${4:-11}
now=$build/src/vexlon
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/radius-mix.pcap
"$build/bench/pcap_gen_driver" "$file" "$packets" >&2
cat "$file" >/dev/null

# Processor seconds (user + system) of one headless read.
cpu() {
  local t
  t=$({ TIMEFORMAT='%U %S'; time env HOME=/nonexistent "$@" --read "$file" >/dev/null 2>"$work/err"; } 2>&1)
  grep -q "Captured: $packets packets" "$work/err" || { echo "$1 did not read every packet" >&2; exit 1; }
  awk -v u="${t% *}" -v s="${t#* }" 'BEGIN { printf "%.3f", u + s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for format in text json; do
  : >"$work/before" && : >"$work/now" && : >"$work/ratio"
  for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
      b=$(cpu "$before" --headless --format "$format")
      n=$(cpu "$now" --headless --format "$format")
    else
      n=$(cpu "$now" --headless --format "$format")
      b=$(cpu "$before" --headless --format "$format")
    fi
    echo "$b" >>"$work/before" && echo "$n" >>"$work/now"
    awk -v b="$b" -v n="$n" 'BEGIN { print 100 * (n - b) / b }' >>"$work/ratio"
  done
  awk -v f="$format" -v p="$packets" -v b="$(median <"$work/before")" -v n="$(median <"$work/now")" \
    -v r="$(median <"$work/ratio")" -v lo="$(sort -g "$work/ratio" | head -n 1)" \
    -v hi="$(sort -g "$work/ratio" | tail -n 1)" \
    'BEGIN { printf "%-5s before pairing %7.0f ns/packet, now %7.0f ns/packet: %+.1f %% (rounds %+.1f to %+.1f %%)\n",
             f, b * 1e9 / p, n * 1e9 / p, r, lo, hi }'
done
