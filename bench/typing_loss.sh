#!/usr/bin/env bash
# Typing a filter over a full store while traffic arrives. vexlon runs its
# interface in a 200x50 tmux window on a --listen port; a million subscriber
# packets (fourteen attributes each, two of them vendor-specific) fill its
# store; then, for each rate and each of two filters (a `contains` and a
# regular expression), the load driver sends rate x seconds datagrams while the
# filter is typed key by key and erased key by key, after a first run of the
# same traffic with nobody typing (the baseline). Per run it prints what was
# sent, what vexlon counted (its status line), what the kernel dropped on the
# socket, the loss, and how long keystrokes took to show.
#
#   bench/typing_loss.sh <build-dir> [seconds] [rates...]
#
# Environment (defaults in brackets):
#   FILL [1000000]           packets stored before the first run (below
#                            some 300,000 the subscribers the filters narrow
#                            to may be missing, and their keystrokes time out)
#   FILL_RATE [100000]       datagrams/s while filling
#   KEY_INTERVAL [0.2]       seconds from one keystroke to the next (five keys
#                            a second: 66 keys take 13 s of the default 15 s of
#                            traffic), unless the screen has not caught up yet
#                            (then at once after it)
#   KEY_TIMEOUT [10]         seconds to wait for one keystroke's screen
#   CONTAINS_FILTER, REGEX_FILTER   the texts typed (33 characters each)
#   RUNS [idle contains contains-blind regex]   the runs at each rate: idle
#                            sends the traffic with nobody typing (the
#                            baseline); a -blind run types without watching
#                            the screen: no latencies, but no screen captures
#                            competing with vexlon for the CPU either
#   POLL_GAP [0.005]         seconds between two screen captures, at least
#                            (a tenth of the time waited so far, if more)
#   MAX_LOAD                 wait (up to WAIT_MAX [300] s) before each run
#                            until the 1-minute load average is below it
#   LOG_DIR                  keep one line per keystroke there (TSV)
#   NICE                     run everything (vexlon, tmux, the driver, this
#                            script) at this nice value, e.g. -10 (root only):
#                            other work on the machine then disturbs less
#
# A keystroke's latency is the time from `tmux send-keys` to the first screen
# capture that shows both the typed text (with the cursor after it) and a list
# that fits the filter: every visible USER value matches it and, when the list
# must grow, at least one no longer matches the previous filter. It does not
# matter whether the list is rebuilt while the key is handled or later: the
# screen is polled until it is right. Keystrokes that leave the list as it was
# (a half-typed, invalid text; a text matching the same packets) are timed to
# the echo alone. The figures are reported; nothing is asserted.
set -euo pipefail
if [[ -n "${NICE:-}" && -z "${TYPING_LOSS_NICED:-}" ]]; then
  TYPING_LOSS_NICED=1 exec nice -n "$NICE" bash "$0" "$@"
fi
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-15}
shift
[[ $# -gt 0 ]] && shift
rates=("$@")
[[ ${#rates[@]} -gt 0 ]] || rates=(50000 150000 200000)
fill=${FILL:-1000000}
fill_rate=${FILL_RATE:-100000}
key_interval=${KEY_INTERVAL:-0.2}
key_interval_us=$(awk -v s="$key_interval" 'BEGIN { printf "%d", s * 1e6 }')
key_timeout=${KEY_TIMEOUT:-10}
contains_filter=${CONTAINS_FILTER:-'User-Name contains user-12345.isp'}
regex_filter=${REGEX_FILTER:-'User-Name =~ /user-1[2-5]34[0-9]/'}
read -r -a runs <<<"${RUNS:-idle contains contains-blind regex}"
poll_gap_us=$(awk -v s="${POLL_GAP:-0.005}" 'BEGIN { printf "%d", s * 1e6 }')
driver=$build/bench/udp_load_driver
vexlon=$build/src/vexlon
work=$(mktemp -d)
sock=$work/tmux.sock
port=$((20000 + RANDOM % 20000))
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
exec {sleep_fd}<> <(:)
snooze() { read -r -t "$1" -u "$sleep_fd" || true; }
now_us() { echo "${EPOCHREALTIME/./}"; }
load1() { cut -d' ' -f1 /proc/loadavg; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# --- the screen -------------------------------------------------------------

pane() { tmux -S "$sock" capture-pane -p \; display -p 'CURSOR #{cursor_x} #{cursor_y}'; }
status_field() { pane | sed -n "s/.*$1: \([0-9]*\).*/\1/p" | head -1; }
# The status line refreshes twice a second: a count is final once three
# readings 0.6 s apart agree.
stable_field() {
  local last="" same=0 v
  while ((same < 3)); do
    v=$(status_field "$1")
    if [[ -n "$v" && "$v" == "$last" ]]; then same=$((same + 1)); else same=1; fi
    last=$v
    snooze 0.6
  done
  echo "$last"
}

# Whether a USER value fits a predicate: all, none, contains (letter case
# ignored, as the filter does), regex, eq.
fits() {
  case $1 in
    all) return 0 ;;
    contains) [[ "${3,,}" == *"${2,,}"* ]] ;;
    regex) [[ $3 =~ $2 ]] ;;
    eq) [[ $3 == "$2" ]] ;;
    *) return 1 ;;
  esac
}

# One capture of the pane (a single tmux call, no other process): succeeds when
# the filter input shows `text` with the cursor after it and, unless kind is
# empty, the list fits the predicate kind/arg: no row for "none", else at
# least one row and every USER value fitting; with fail_old 1, some row must
# also not fit the previous predicate okind/oarg.
screen_is() {  # text kind arg okind oarg fail_old
  local text=$1 kind=$2 arg=$3 okind=$4 oarg=$5 fail_old=$6
  local -a lines fields
  local line shown table=0 rows=0 failed_old=0 cursor
  mapfile -t lines < <(tmux -S "$sock" capture-pane -p -E 40 \; display -p 'CURSOR #{cursor_x} #{cursor_y}')
  cursor=${lines[-1]}
  [[ "$cursor" == "CURSOR $((9 + ${#text})) 0" ]] || return 1
  shown=${lines[0]# Filter:}
  shown=${shown# }
  shown=${shown%"${shown##*[! ]}"}
  [[ "$shown" == "${text%"${text##*[! ]}"}" ]] || return 1
  [[ -z "$kind" ]] && return 0
  for line in "${lines[@]:1}"; do
    if ((!table)); then
      [[ "$line" =~ ^TIME\ +TYPE\ +USER ]] && table=1
      continue
    fi
    [[ "$line" == "┌"* ]] && break
    read -r -a fields <<<"$line"
    ((${#fields[@]} >= 3)) || continue
    rows=$((rows + 1))
    fits "$kind" "$arg" "${fields[2]}" || return 1
    if ((fail_old)) && ! fits "$okind" "$oarg" "${fields[2]}"; then failed_old=1; fi
  done
  if [[ "$kind" == none ]]; then ((rows == 0)); else ((rows > 0 && (!fail_old || failed_old))); fi
}

# --- what each typed text should list ----------------------------------------

names=$work/names
"$driver" --names >"$names"
name_count=$(wc -l <"$names")
# Sets kind/arg/sig for a text: kind "invalid" (the last valid filter stays),
# a predicate on the USER column, or "unchecked" (a valid filter this script
# cannot evaluate: timed to its echo). sig names the set of subscribers it
# matches, so two texts matching the same packets are known as such.
classify() {
  local t=$1 err matched
  kind="" arg="" sig=""
  t=${t#"${t%%[! ]*}"}
  t=${t%"${t##*[! ]}"}
  if [[ -z "$t" ]]; then kind=all; sig=all; return; fi
  err=$(HOME=/nonexistent "$vexlon" --listen 127.0.0.1:0 --headless -f "$1" --duration 1ms 2>&1 >/dev/null || true)
  if grep -q "invalid filter" <<<"$err"; then kind=invalid; return; fi
  if [[ "$t" =~ ^[A-Za-z0-9_.-]+$ ]]; then
    if [[ "$t" == User-Name ]]; then kind=all; sig=all; return; fi
    if grep -q "dictionary does not know" <<<"$err"; then kind=none; sig=none; return; fi
    kind=unchecked; sig="?$t"; return
  fi
  if [[ "$t" =~ ^User-Name\ +contains\ +\"([^\"\\]*)\"$ || "$t" =~ ^User-Name\ +contains\ +([A-Za-z0-9_.-]+)$ ]]; then
    kind=contains; arg=${BASH_REMATCH[1]}
    matched=$(grep -iF -- "$arg" "$names" || true)
  elif [[ "$t" =~ ^User-Name\ +=~\ +/([^/\\]*)/$ ]]; then
    kind=regex; arg=${BASH_REMATCH[1]}
    matched=$(grep -E -- "$arg" "$names" || true)
  elif [[ "$t" =~ ^User-Name\ +==\ +\"([^\"\\]*)\"$ || "$t" =~ ^User-Name\ +==\ +([A-Za-z0-9_.-]+)$ ]]; then
    kind=eq; arg=${BASH_REMATCH[1]}
    matched=$(grep -xF -- "$arg" "$names" || true)
  else
    kind=unchecked; sig="?$t"; return
  fi
  local count
  count=$(grep -c . <<<"$matched" || true)
  if [[ -z "$matched" ]]; then
    kind=none; sig=none
  elif [[ "$count" == "$name_count" ]]; then
    kind=all; sig=all
  else
    sig=$(md5sum <<<"$matched" | cut -d' ' -f1)
  fi
}

# The keystrokes of one run: every character of the filter, then as many
# BackSpaces. Per keystroke: the key, the text after it, and what it lists.
plan() {  # filter plan-file
  local f=$1 out=$2 i key text pk=all pa="" ps=all
  : >"$out"
  for ((i = 1; i <= ${#f} * 2; i++)); do
    if ((i <= ${#f})); then
      key=${f:i-1:1}
      text=${f:0:i}
    else
      key=BSpace
      text=${f:0:2*${#f}-i}
    fi
    classify "$text"
    local change=0
    if [[ "$kind" == invalid ]]; then
      kind=$pk arg=$pa sig=$ps
    elif [[ "$sig" != "$ps" ]]; then
      change=1
    fi
    [[ "$kind" == unchecked ]] && change=0
    printf '%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\n' "$key" "$text" "$change" "$kind" "$arg" "$pk" "$pa" >>"$out"
    pk=$kind pa=$arg ps=$sig
  done
}

# Types the plan; one line per keystroke into $1: key, class, latency (ms).
# Blind (third argument 1): the keys go at their times without looking at the
# screen, which is only waited for after the last one; no latencies, and no
# screen captures taking the CPU while the traffic flows.
type_plan() {
  local out=$1 plan_file=$2 blind=${3:-0}
  local start i=0 key text change kind arg okind oarg class t0 t_ok ok fail_old due now polls=0 poll_us=0 p0 gap
  local previous=""
  : >"$out"
  start=$(now_us)
  while IFS=$'\x1f' read -r -u 3 key text change kind arg okind oarg; do
    due=$((start + i * key_interval_us))
    now=$(now_us)
    ((now < due)) && snooze "$(printf '%d.%06d' $(((due - now) / 1000000)) $(((due - now) % 1000000)))"
    class="echo"
    ((change)) && class=list
    [[ "$kind" == unchecked ]] && class=unchecked
    fail_old=0
    if ((change)); then
      # When the screen already fits the new filter, the new list must show a
      # packet the old filter did not list, or nothing would tell them apart.
      ((blind)) || ! screen_is "$previous" "$kind" "$arg" "" "" 0 || fail_old=1
    else
      kind="" arg=""
    fi
    t0=$(now_us)
    if [[ "$key" == BSpace ]]; then
      tmux -S "$sock" send-keys BSpace
    else
      tmux -S "$sock" send-keys -l -- "$key"
    fi
    previous=$text
    i=$((i + 1))
    ((blind)) && continue
    t_ok=""
    while :; do
      p0=$(now_us)
      if screen_is "$text" "$kind" "$arg" "$okind" "$oarg" "$fail_old"; then ok=1; else ok=0; fi
      now=$(now_us)
      polls=$((polls + 1))
      poll_us=$((poll_us + now - p0))
      if ((ok)); then t_ok=$now; break; fi
      ((now - t0 > key_timeout * 1000000)) && break
      # Captures cost the CPU vexlon needs: the longer the wait, the fewer of
      # them, keeping the error within a tenth of the latency.
      gap=$(((now - t0) / 10))
      ((gap > poll_gap_us)) || gap=$poll_gap_us
      snooze "$(printf '%d.%06d' $((gap / 1000000)) $((gap % 1000000)))"
    done
    if [[ -n "$t_ok" ]]; then
      printf '%s\t%s\t%d\t%s\n' "$key" "$class" $(((t_ok - t0) / 1000)) "$text" >>"$out"
    else
      printf '%s\t%s\ttimeout\t%s\n' "$key" "$class" "$text" >>"$out"
    fi
  done 3<"$plan_file"
  if ((blind)); then
    for _ in $(seq 600); do screen_is "$previous" "" "" "" "" 0 && break; snooze 0.05; done
  fi
  echo "$(($(now_us) - start)) $polls $poll_us" >"$out.meta"
}

# median/max of the latencies of one class ("" for every keystroke).
latency_stats() {
  awk -F'\t' -v class="$2" '
    (class == "" || $2 == class) { if ($3 == "timeout") t++; else v[n++] = $3 }
    END {
      if (n == 0) { printf "-"; exit }
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
      m = (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
      printf "%d/%d n=%d%s", m, v[n - 1], n, t ? " t/o=" t : ""
    }' "$1"
}

# --- the socket -------------------------------------------------------------

port_hex=$(printf '%04X' "$port")
sock_drops() { awk -v a="0100007F:$port_hex" '$2 == a { print $13 }' /proc/net/udp; }
rcvbuf_errors() { awk '/^Udp: / && $2 ~ /^[0-9]+$/ { print $6 }' /proc/net/snmp; }
rcvbuf_size() { ss -uamn "sport = :$port" | sed -n 's/.*skmem:(r[0-9]*,rb\([0-9]*\),.*/\1/p' | head -1; }

wait_for_load() {
  [[ -n "${MAX_LOAD:-}" ]] || return 0
  local waited=0
  while awk -v l="$(load1)" -v m="$MAX_LOAD" 'BEGIN { exit !(l >= m) }' && ((waited < ${WAIT_MAX:-300})); do
    snooze 10
    waited=$((waited + 10))
  done
  ((waited > 0)) && echo "  (waited ${waited}s for the load average to fall below $MAX_LOAD: $(loadavg))"
  return 0
}

# --- run --------------------------------------------------------------------

# What every keystroke of each filter should show, worked out before any
# traffic flows (it starts vexlon once per text).
declare -A texts=([contains]=$contains_filter [regex]=$regex_filter)
for name in "${runs[@]}"; do
  name=${name%-blind}
  [[ "$name" == idle || -f "$work/plan-$name" ]] || plan "${texts[$name]}" "$work/plan-$name"
done

# A million of these packets take some 800 MB of the store's budget: 2 GiB
# leaves room whatever the allocator rounds.
cat >"$work/config.yaml" <<'EOF'
buffer:
  max_bytes: 2147483648
EOF
echo "machine: $(nproc) cores; $(uptime | sed 's/.*load/load/'); running at nice $(nice)"
echo "net.core.rmem_default=$(sysctl -n net.core.rmem_default) net.core.rmem_max=$(sysctl -n net.core.rmem_max)" \
  "(vexlon asks for SO_RCVBUF 8 MiB; the kernel caps the request at rmem_max and doubles it)"

tmux -S "$sock" -f /dev/null new-session -d -x 200 -y 50 \
  "HOME=$work TERM=xterm-256color $vexlon --config $work/config.yaml --listen 127.0.0.1:$port; sleep 600"
for _ in $(seq 100); do [[ -n "$(status_field Captured)" ]] && break; snooze 0.1; done
[[ -n "$(status_field Captured)" ]] || { tmux -S "$sock" capture-pane -p >&2; exit 1; }
vpid=$(pgrep -n -f "vexlon --config $work/config.yaml --listen 127.0.0.1:$port")
echo "socket 127.0.0.1:$port: receive buffer $(rcvbuf_size) bytes (ss skmem rb)"

# Fill the store; what the kernel drops while filling is sent again.
fill_start=$(now_us)
fill_drops0=$(sock_drops)
have=0
for _ in 1 2 3 4 5; do
  "$driver" --mix subscribers "$port" $((fill - have)) "$fill_rate" >/dev/null
  have=$(stable_field Captured)
  ((have >= fill)) && break
done
rss=$(awk '/VmRSS/ {printf "%d MB", $2 / 1024}' "/proc/$vpid/status")
# The store's size, read as the number matching a filter every packet passes.
tmux -S "$sock" send-keys / \; send-keys -l User-Name
snooze 1.5
stored=$(stable_field Matched)
for _ in $(seq 9); do tmux -S "$sock" send-keys BSpace; done
for _ in $(seq 400); do screen_is "" "" "" "" "" 0 && break; snooze 0.05; done
printf 'filled: %s datagrams counted in %.1f s (%s dropped by the kernel), %s stored, vexlon RSS %s\n' \
  "$have" "$(awk -v u=$(($(now_us) - fill_start)) 'BEGIN { print u / 1e6 }')" \
  "$(($(sock_drops) - fill_drops0))" "$stored" "$rss"
echo

row() {
  printf '%-7s %-14s %-8s %-8s %-8s %-9s %-7s %-11s %-17s %-17s %-6s %s\n' "$@"
}
row rate run sent counted drops rcvbuferr loss traffic/type "list keys ms" "all keys ms" poll load
for rate in "${rates[@]}"; do
  for name in "${runs[@]}"; do
    wait_for_load
    load_before=$(load1)
    cap0=$(stable_field Captured)
    drops0=$(sock_drops)
    errs0=$(rcvbuf_errors)
    "$driver" --mix subscribers "$port" $((rate * seconds)) "$rate" >"$work/driver.out" &
    dpid=$!
    log=$work/keys-$rate-$name.tsv
    if [[ "$name" != idle ]]; then
      snooze 0.3
      type_plan "$log" "$work/plan-${name%-blind}" "$([[ "$name" == *-blind ]] && echo 1 || echo 0)"
    fi
    wait "$dpid"
    sent=$(awk '/^sent/ {print $2}' "$work/driver.out")
    traffic_s=$(awk '/^sent/ {print $5}' "$work/driver.out")
    cap1=$(stable_field Captured)
    drops1=$(sock_drops)
    errs1=$(rcvbuf_errors)
    load_after=$(load1)
    counted=$((cap1 - cap0))
    loss=$(awk -v s="$sent" -v c="$counted" 'BEGIN { printf "%.2f%%", (s - c) * 100 / s }')
    if [[ "$name" == idle ]]; then
      row "$rate" "$name" "$sent" "$counted" "$((drops1 - drops0))" "$((errs1 - errs0))" "$loss" \
        "$(printf '%.1fs/-' "$traffic_s")" - - - "$load_before/$load_after"
      continue
    fi
    read -r typing_us polls poll_us <"$log.meta"
    poll=$(awk -v p="$polls" -v u="$poll_us" 'BEGIN { if (p > 0) printf "%.0fms", u / p / 1000; else printf "-" }')
    row "$rate" "$name" "$sent" "$counted" "$((drops1 - drops0))" "$((errs1 - errs0))" "$loss" \
      "$(awk -v a="$traffic_s" -v b="$typing_us" 'BEGIN { printf "%.1fs/%.1fs", a, b / 1e6 }')" \
      "$(latency_stats "$log" list)" "$(latency_stats "$log" "")" \
      "$poll" "$load_before/$load_after"
    if [[ -n "${LOG_DIR:-}" ]]; then
      mkdir -p "$LOG_DIR"
      cp "$log" "$LOG_DIR/"
    fi
  done
done
echo
echo "filters typed: contains = '$contains_filter', regex = '$regex_filter' (${#contains_filter} and ${#regex_filter} characters)"
echo "drops: the socket's drops (/proc/net/udp); rcvbuferr: Udp RcvbufErrors (/proc/net/snmp), the whole machine's."
echo "traffic/type: how long the driver sent, how long the typing took; loss: (sent - counted) / sent."
echo "list keys: median/max latency of the keystrokes that change which packets are listed; all keys: of every"
echo "keystroke, timed to its echo and, when it changes the list, to the new list; t/o: keystrokes whose screen"
echo "did not come within KEY_TIMEOUT; poll: mean time of one screen capture (the resolution is that plus"
echo "the pause between captures: POLL_GAP, or a tenth of the time waited when longer); load: 1-minute load"
echo "average before/after the run."
echo "machine at the end: $(uptime | sed 's/.*load/load/')"
