#!/usr/bin/env bash
# Live traffic into the full-screen interface: vexlon runs in a 200x50 tmux
# window while a driver sends datagrams to its --listen port at a fixed rate.
# Reports, per rate, how many the interface counted (its status line), the
# process's average CPU use, and how long a key press took to show.
#
#   bench/tui_ingest.sh <build-dir> [seconds] [rates...]
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-30}
# With the build directory alone, `shift 2` would fail and shift nothing.
shift
[[ $# -gt 0 ]] && shift
rates=("$@")
[[ ${#rates[@]} -gt 0 ]] || rates=(20000 150000)
driver=$build/bench/udp_load_driver
vexlon=$build/src/vexlon
work=$(mktemp -d)
sock=$work/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
captured() { tmux -S "$sock" capture-pane -p | sed -n 's/.*Captured: \([0-9]*\).*/\1/p' | head -1; }

printf '%-8s %-12s %-22s %-10s %-12s\n' rate seconds captured/sent cpu key-echo
for rate in "${rates[@]}"; do
  port=$((20000 + RANDOM % 20000))
  total=$((rate * seconds))
  tmux -S "$sock" -f /dev/null new-session -d -x 200 -y 50 \
    "HOME=$work TERM=xterm-256color $vexlon --listen 127.0.0.1:$port; sleep 60"
  for _ in $(seq 50); do [[ -n "$(captured)" ]] && break; sleep 0.1; done
  pid=$(pgrep -n -f "vexlon --listen 127.0.0.1:$port")
  start_ticks=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  "$driver" "$port" "$total" "$rate" >/dev/null &
  dpid=$!
  # Halfway through, a key press: how long until the screen shows it.
  sleep $((seconds / 2))
  t0=$(date +%s%N)
  tmux -S "$sock" send-keys F1
  until tmux -S "$sock" capture-pane -p | grep -q "Keyboard Shortcuts"; do sleep 0.005; done
  t1=$(date +%s%N)
  tmux -S "$sock" send-keys F1
  wait "$dpid"
  end=$(date +%s.%N)
  sleep 1.2  # the next refresh shows the final count
  end_ticks=$(cpu_ticks "$pid")
  got=$(captured)
  cpu=$(awk -v t=$((end_ticks - start_ticks)) -v hz="$ticks" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", t / hz / (e - s) }')
  printf '%-8s %-12s %-22s %-10s %-12s\n' "$rate" "$seconds" "$got/$total" "$cpu" "$(( (t1 - t0) / 1000000 ))ms"
  tmux -S "$sock" send-keys F10
  sleep 0.5
  tmux -S "$sock" kill-server 2>/dev/null || true
done
