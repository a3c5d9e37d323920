#!/usr/bin/env bash
# The editor's cost as a user meets it: the LV2 UI in jalv.gtk3 on a private JACK server (dummy
# driver, 48 kHz, 256-sample periods) under a private X server, the whole jalv process measured
# from /proc. In one run: our UI on every screen page at 100 % and 200 %, idle and playing, beside
# the UIs of Debian's ZamCompX2 (zam-plugins) and, when installed, x42's darc and LSP's compressor;
# then the first open from an empty knob cache. A benchmark, never a test: it prints figures and
# asserts nothing. While our pages are measured, a ZamCompX2 UI runs beside them in a jalv of its
# own and is measured over the same windows: the ratios to it are taken window by window.
#
#   ui-cost.sh BUILD_DIR [SECONDS] [ROUNDS]
#
# SECONDS (default 10) is each measuring window; ROUNDS (default 3) repeats every case, interleaved,
# and the table shows medians with the spread. Then several instances, each a jalv process with the
# editor open on the METER page (the counts in KL24_UI_COST_INSTANCES, default "1 2 3"; the figure is
# one process's mean, which should not grow with the count), and the plug-in with its editor closed
# (jalv's console host), beside ZamCompX2's. KL24_UI_COST_PARTS picks parts (default "first pages
# many closed"; the peers are always measured), KL24_UI_COST_SCALES the window sizes of the pages
# (default "1 2", for 100 % and 200 %). KL24_UI_COST_PERF=FOLDER also profiles every
# measuring window with perf (see profile below), at KL24_UI_COST_PERF_HZ samples a second (default
# 499). Writes BUILD_DIR/bench/ui-cost/ui-cost.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../tests/realhost/lib.sh
source "$here/../../tests/realhost/lib.sh"

[ $# -ge 1 ] || { echo "usage: ui-cost.sh BUILD_DIR [SECONDS] [ROUNDS]" >&2; exit 2; }
rh_require_tools
rh_under_xvfb "$@"

RH_BUILD="$(cd "$1" && pwd)"
seconds="${2:-10}"
rounds="${3:-3}"
many="${KL24_UI_COST_INSTANCES-1 2 3}"
parts="${KL24_UI_COST_PARTS:-first pages many closed}"
scales="${KL24_UI_COST_SCALES:-1 2}"
RH_OUT="$RH_BUILD/bench/ui-cost"
rm -rf "$RH_OUT"
mkdir -p "$RH_OUT"
RH_TMP="$(mktemp -d /tmp/kl24-ui-cost.XXXXXX)"
export HOME="$RH_TMP/home"
unset XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
trap rh_cleanup EXIT
kl24_settings="$HOME/.config/Tolvane Audio/KL-24/KL-24.settings"
knob_cache="$HOME/.cache/Tolvane Audio/Knob Cache"
lv2_dir="$RH_BUILD/KL24_artefacts/Release/LV2"
[ -d "$lv2_dir" ] || rh_fail "the LV2 plug-in is not built: $lv2_dir"
export LV2_PATH="$lv2_dir:/usr/lib/lv2"
report="$RH_OUT/ui-cost.txt"

kl24_uri="https://tolvane.audio/plugins/kl24-studio-compressor"
zam_uri="urn:zamaudio:ZamCompX2"
darc_uri="http://gareus.org/oss/lv2/darc#stereo"
lsp_uri="http://lsp-plug.in/plugins/lv2/compressor_stereo"
pages=(meter dynamics sidechain character)

ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# run_ns PID: the time the process's threads have run, in nanoseconds, from the scheduler's own
# accounting (the clock ticks of /proc/PID/stat are 10 ms apiece, coarse for a window of a few
# seconds at 2 %). A thread that ends within a window takes its time with it; jalv's threads live
# as long as the process.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
# cpu_percent PID SECONDS: the run time of the whole process over that long, in % of one core.
cpu_percent() {
  local before after
  before="$(run_ns "$1")"
  sleep "$2"
  after="$(run_ns "$1")"
  awk -v a="$before" -v b="$after" -v s="$2" 'BEGIN { printf "%.2f", 100 * (b - a) / 1e9 / s }'
}

# cpu_percent_pair PID1 PID2 SECONDS: both processes over the same window ("P1 P2").
cpu_percent_pair() {
  local a1 b1 a2 b2
  a1="$(run_ns "$1")"; b1="$(run_ns "$2")"
  sleep "$3"
  a2="$(run_ns "$1")"; b2="$(run_ns "$2")"
  awk -v a1="$a1" -v a2="$a2" -v b1="$b1" -v b2="$b2" -v s="$3" \
    'BEGIN { printf "%.2f %.2f", 100 * (a2 - a1) / 1e9 / s, 100 * (b2 - b1) / 1e9 / s }'
}

# audio_inputs CLIENT: the client's first two audio input ports.
audio_inputs() {
  jack_lsp -p -t 2>/dev/null | awk -v c="$1:" '
    index($0, c) == 1 { port = $0; next }
    /properties:/ { input = ($0 ~ /input/) ; next }
    /audio/ && port != "" { if (input) print port; port = "" }' | head -n 2
}

# open_ui NAME URI: starts jalv.gtk3 with the plug-in's own UI; sets UI_PID and IN1 IN2.
open_ui() {
  local i
  rh_spawn "$RH_OUT/jalv-$1.log" jalv.gtk3 -n "$1" "$2"
  UI_PID=$RH_LAST
  for i in $(seq 150); do
    mapfile -t ins < <(audio_inputs "$1")
    [ ${#ins[@]} -eq 2 ] && break
    sleep 0.1
  done
  [ ${#ins[@]} -eq 2 ] || rh_fail "jalv shows no audio inputs for $2"
  IN1="${ins[0]}" IN2="${ins[1]}"
}

close_ui() {
  local i
  kill -INT "$UI_PID" 2>/dev/null || true
  for i in $(seq 50); do
    kill -0 "$UI_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$UI_PID" 2>/dev/null || true
  wait "$UI_PID" 2>/dev/null || true
}

# find_editor SCALE: the origin (EX EY) of our editor inside jalv's window at that scale.
find_editor() {
  local i
  ES="$1"
  EX=""
  for i in $(seq 150); do
    rh_find_child_of_size 0 "$(awk -v s="$ES" -v w=$EW 'BEGIN { printf "%d", w * s + 0.5 }')" \
                            "$(awk -v s="$ES" -v h=$EH 'BEGIN { printf "%d", h * s + 0.5 }')" && break
    sleep 0.1
  done
  [ -n "$EX" ] || rh_fail "jalv shows no KL-24 editor at ${ES}x"
}

set_scale() {
  rm -f "$kl24_settings"
  if [ "$1" != 1 ]; then
    mkdir -p "$(dirname "$kl24_settings")"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowSize" val="%s"/>\n</PROPERTIES>\n' "$1" >"$kl24_settings"
  fi
}

# The pointer far from every window, so that no editor takes it for hovering: some embeddings report
# the editor at the screen's origin, where rh_park leaves the pointer.
park_away() { xdotool mousemove 2550 1430; sleep 0.3; }

# record CASE STATE PERCENT: one figure.
record() { echo "$1 $2 $3" >>"$RH_OUT/samples.txt"; }

# profile CASE STATE: with KL24_UI_COST_PERF set, samples the process with perf over the next
# measuring window into that folder, one file per case, state and round, and the ZamCompX2 beside it
# into one more ending in -beside (read them with `perf report -i FILE --no-children --sort dso,sym`;
# `--sort pid,dso` splits the process into its threads: the GTK main thread with the UI, and JACK's
# process thread with the plug-in's audio). The sampling costs a little CPU of its own, so compare
# profiles with profiles, not with the figures of a run without them.
profile() {
  [ -n "${KL24_UI_COST_PERF:-}" ] || return 0
  mkdir -p "$KL24_UI_COST_PERF"
  local file
  file="$KL24_UI_COST_PERF/$(tr ' %' '_p' <<<"$1")-$2-r$round"
  if [ -n "${BESIDE_PID:-}" ]; then
    perf record -q -g -F "${KL24_UI_COST_PERF_HZ:-499}" -o "$file-beside.data" -p "$BESIDE_PID" -- sleep "$seconds" >/dev/null 2>&1 &
    beside_perf=$!
  fi
  perf record -q -g -F "${KL24_UI_COST_PERF_HZ:-499}" -o "$file.data" -p "$UI_PID" -- sleep "$seconds" >/dev/null 2>&1 &
}

# measure_one CASE STATE: one window; with a ZamCompX2 beside (BESIDE_PID), both in the same window.
measure_one() {
  local both
  profile "$1" "$2"
  if [ -n "${BESIDE_PID:-}" ]; then
    read -r -a both <<<"$(cpu_percent_pair "$UI_PID" "$BESIDE_PID" "$seconds")"
    record "$1" "$2" "${both[0]}"
    record "ZamCompX2 beside $1" "$2" "${both[1]}"
  else
    record "$1" "$2" "$(cpu_percent "$UI_PID" "$seconds")"
  fi
  wait_profile
}

# measure_both CASE: idle, then playing the sine into the UI's plug-in (and into the one beside).
measure_both() {
  sleep 2
  measure_one "$1" idle
  rh_play "$IN1" "$IN2"
  [ -z "${BESIDE_PID:-}" ] || rh_play "$BESIDE_IN1" "$BESIDE_IN2"
  sleep 1
  measure_one "$1" playing
  rh_stop_playing "$IN1" "$IN2"
  [ -z "${BESIDE_PID:-}" ] || rh_stop_playing "$BESIDE_IN1" "$BESIDE_IN2"
}

# open_beside / close_beside: ZamCompX2's UI in a jalv of its own, below our editor, measured in the
# same windows as each of our pages: the machine's speed drifts by a fifth within minutes, and the
# two processes in one window see the same machine.
open_beside() {
  local ui_pid="$UI_PID" in1="$IN1" in2="$IN2" window
  open_ui zambeside "$zam_uri"
  BESIDE_PID="$UI_PID" BESIDE_IN1="$IN1" BESIDE_IN2="$IN2"
  UI_PID="$ui_pid" IN1="$in1" IN2="$in2"
  window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$BESIDE_PID" 2>/dev/null | head -n 1)" \
    || rh_fail "jalv shows no window for ZamCompX2"
  xdotool windowmove "$window" 0 1000
}
close_beside() {
  local ui_pid="$UI_PID"
  UI_PID="$BESIDE_PID"
  close_ui
  UI_PID="$ui_pid"
  BESIDE_PID=""
}

# The profile of a window ends with it; wait for perf to write its file.
wait_profile() {
  [ -n "${KL24_UI_COST_PERF:-}" ] || return 0
  wait "$!" 2>/dev/null || true
  [ -z "${beside_perf:-}" ] || wait "$beside_perf" 2>/dev/null || true
  beside_perf=""
}

ours() { # SCALE: every page in one editor
  local scale="$1" percent page i
  percent=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 100 }')
  set_scale "$scale"
  open_ui kl24 "$kl24_uri"
  find_editor "$scale"
  open_beside
  for i in "${!pages[@]}"; do
    page="${pages[i]}"
    rh_click $((550 + 18 * i)) 26
    rh_park
    [ "$round" = 1 ] && rh_shot "$RH_OUT/kl24-$page-$percent.png"
    park_away
    measure_both "KL-24 $(tr '[:lower:]' '[:upper:]' <<<"$page") ${percent}%"
  done
  close_beside
  close_ui
}

peer() { # NAME URI LABEL
  open_ui "$1" "$2"
  timeout 30 xdotool search --sync --onlyvisible --pid "$UI_PID" >/dev/null 2>&1 || rh_fail "jalv shows no window for $3"
  measure_both "$3"
  close_ui
}

# closed NAME URI LABEL: the plug-in in jalv's console host, which never opens its UI: what an
# instance costs with its editor closed.
closed() {
  local fifo="$RH_TMP/stdin-$1"
  rm -f "$fifo"
  mkfifo "$fifo"
  exec 7<>"$fifo" # the console host quits when its input ends
  jalv -n "$1" "$2" <"$fifo" >"$RH_OUT/jalv-$1.log" 2>&1 &
  UI_PID=$!
  RH_PIDS+=("$UI_PID")
  local i
  for i in $(seq 150); do
    mapfile -t ins < <(audio_inputs "$1")
    [ ${#ins[@]} -eq 2 ] && break
    sleep 0.1
  done
  [ ${#ins[@]} -eq 2 ] || rh_fail "jalv shows no audio inputs for $2"
  IN1="${ins[0]}" IN2="${ins[1]}"
  measure_both "$3"
  close_ui
  exec 7>&-
}

# instances COUNT: that many jalv processes with our editor open on the METER page at 100 %, side
# by side, measured together; the figure is the mean of one process.
instances() {
  local count="$1" i pids=() inputs=() window sum
  set_scale 1
  for i in $(seq "$count"); do
    rh_spawn "$RH_OUT/jalv-many-$i.log" jalv.gtk3 -n "kl24many$i" "$kl24_uri"
    pids+=("$RH_LAST")
  done
  for i in $(seq "$count"); do
    window="$(timeout 30 xdotool search --sync --onlyvisible --pid "${pids[i - 1]}" 2>/dev/null | head -n 1)" \
      || rh_fail "jalv shows no window for instance $i"
    xdotool windowmove "$window" 0 $(((i - 1) * 460))
    local tries
    for tries in $(seq 150); do
      mapfile -t ins < <(audio_inputs "kl24many$i")
      [ ${#ins[@]} -eq 2 ] && break
      sleep 0.1
    done
    [ ${#ins[@]} -eq 2 ] || rh_fail "instance $i shows no audio inputs"
    inputs+=("${ins[0]}" "${ins[1]}")
  done
  park_away
  local label="KL-24 METER 100% ×$count"
  for state in idle playing; do
    sleep 2
    if [ "$state" = playing ]; then
      for i in $(seq 0 2 $((${#inputs[@]} - 1))); do rh_play "${inputs[i]}" "${inputs[i + 1]}"; done
      sleep 1
    fi
    local before=() after=()
    for i in "${pids[@]}"; do before+=("$(run_ns "$i")"); done
    sleep "$seconds"
    for i in "${pids[@]}"; do after+=("$(run_ns "$i")"); done
    sum=0
    for i in "${!pids[@]}"; do sum=$((sum + after[i] - before[i])); done
    record "$label" "$state" "$(awk -v d="$sum" -v n="$count" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / n / 1e9 / s }')"
  done
  for i in $(seq 0 2 $((${#inputs[@]} - 1))); do rh_stop_playing "${inputs[i]}" "${inputs[i + 1]}"; done
  for i in "${pids[@]}"; do
    UI_PID="$i"
    close_ui
  done
}

peers=("zam|$zam_uri|ZamCompX2")
[ -d /usr/lib/lv2/darc.lv2 ] && peers+=("darc|$darc_uri|x42 darc")
ls -d /usr/lib/lv2/lsp-plugins*.lv2 >/dev/null 2>&1 && peers+=("lsp|$lsp_uri|LSP Compressor")
[ -d /usr/lib/lv2/ZamCompX2.lv2 ] || rh_fail "ZamCompX2 is not installed (Debian package zam-plugins)"

rh_start_jack
rh_say "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

snapshot_tool="$RH_BUILD/tools/snapshot/kl24-snapshot"
[ -x "$snapshot_tool" ] || rh_fail "kl24-snapshot is not built: $snapshot_tool"
full_cache="$RH_TMP/full-cache"

# Every knob body at 100 % and 200 %, made once at full speed and copied in wherever a run
# needs the cache a user has after the editor has been open for a while.
complete_cache() {
  if [ ! -d "$full_cache" ]; then
    rm -rf "$HOME/.cache"
    (cd "$RH_TMP" && "$snapshot_tool" --fill-knob-cache --page meter --scale 100 --scale 200 --seconds 0 fill >/dev/null) \
      || rh_fail "kl24-snapshot could not fill the knob cache"
    cp -r "$HOME/.cache" "$full_cache"
  fi
  rm -rf "$HOME/.cache"
  cp -r "$full_cache" "$HOME/.cache"
}

# time_to_complete: opens our UI and polls the screen until the editor equals complete.png;
# sets COMPLETE_AFTER (seconds from launch).
time_to_complete() {
  local started now shot i
  COMPLETE_AFTER="never within the wait"
  rh_park
  started="$(date +%s.%N)"
  open_ui kl24 "$kl24_uri"
  find_editor 1
  shot="$RH_OUT/.first.png"
  for i in $(seq 300); do
    import -silent -window root -crop "${EW}x${EH}+${EX}+${EY}" +repage "$shot" 2>/dev/null || true
    now="$(date +%s.%N)"
    if [ "$(rh_differing_pixels "$shot" "$RH_OUT/complete.png")" = 0 ]; then
      COMPLETE_AFTER="$(awk -v a="$started" -v b="$now" 'BEGIN { printf "%.2f", b - a }')"
      break
    fi
    sleep 0.05
  done
  close_ui
}

# The first open from an empty knob cache: the process's CPU in its first 10 s, and how long until
# the editor shows exactly what it shows with a complete cache; the same with a complete cache.
first_open() {
  local started
  set_scale 1
  rm -rf "$HOME/.cache"
  started="$(date +%s.%N)"
  open_ui kl24 "$kl24_uri"
  sleep "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { d = 10 - (b - a); print (d > 0 ? d : 0) }')"
  FIRST_CPU="$(awk -v t="$(ticks "$UI_PID")" -v h="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / h }')"
  close_ui

  complete_cache
  started="$(date +%s.%N)"
  open_ui kl24 "$kl24_uri"
  find_editor 1
  sleep "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { d = 10 - (b - a); print (d > 0 ? d : 0) }')"
  WARM_CPU="$(awk -v t="$(ticks "$UI_PID")" -v h="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / h }')"
  [ -f "$RH_OUT/complete.png" ] || rh_shot "$RH_OUT/complete.png"
  close_ui

  time_to_complete
  WARM_COMPLETE="$COMPLETE_AFTER"
  rm -rf "$HOME/.cache"
  time_to_complete
  FIRST_COMPLETE="$COMPLETE_AFTER"
  cp "$RH_OUT/.first.png" "$RH_OUT/first-open-last.png"
}

first_open_runs=()
warm_open_runs=()
first_complete_runs=()
warm_complete_runs=()
wanted() { [[ " $parts " == *" $1 "* ]]; }
for round in $(seq "$rounds"); do
  rh_say "round $round of $rounds"
  if wanted first; then
    first_open
    first_open_runs+=("$FIRST_CPU")
    warm_open_runs+=("$WARM_CPU")
    first_complete_runs+=("$FIRST_COMPLETE")
    warm_complete_runs+=("$WARM_COMPLETE")
    rh_say "  first open: ${FIRST_CPU} s CPU in 10 s (${WARM_CPU} s with a complete cache)," \
           "complete picture after ${FIRST_COMPLETE} s (${WARM_COMPLETE} s with a complete cache)"
  fi
  # The cache is complete from here on, as it is for every later open.
  complete_cache
  if wanted pages; then
    for scale in $scales; do
      ours "$scale"
    done
  fi
  for p in "${peers[@]}"; do
    IFS='|' read -r name uri label <<<"$p"
    peer "$name" "$uri" "$label"
  done
  if wanted many; then
    for count in $many; do
      instances "$count"
    done
  fi
  if wanted closed; then
    closed kl24closed "$kl24_uri" "KL-24 editor closed"
    closed zamclosed "$zam_uri" "ZamCompX2 UI closed"
  fi
done

# ratio_to_zam CASE STATE FIGURE ZAM: with a ZamCompX2 measured beside the case, the median of the
# windows' own ratios; otherwise the case's median over ZamCompX2's median from its own windows.
ratio_to_zam() {
  local ours beside
  ours="$(figure "$1" "$2")"
  beside="$(figure "ZamCompX2 beside $1" "$2")"
  if [ -n "$beside" ]; then
    paste <(echo "$ours") <(echo "$beside") | awk '{ printf "%.4f\n", $1 / $2 }' | median | awk '{ printf "%.2f", $1 }'
  else
    awk -v a="$3" -v b="$4" 'BEGIN { printf "%.2f", a / b }'
  fi
}
figure_all_beside() { awk -v s="$1" '$0 ~ /^ZamCompX2 beside / && $(NF - 1) == s { print $NF }' "$RH_OUT/samples.txt"; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s–%s", lo, hi }'; }
figure() { awk -v c="$1" -v s="$2" '{ n = $NF; st = $(NF - 1); $NF = ""; $(NF - 1) = ""; sub(/ +$/, ""); if ($0 == c && st == s) print n }' "$RH_OUT/samples.txt"; }

{
  echo "UI cost in jalv.gtk3 (whole process, % of one core; median of $rounds, range; ${seconds} s windows)"
  echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  printf '%-26s %8s %13s %6s %8s %13s %6s\n' "UI" "idle" "(range)" "×Zam" "playing" "(range)" "×Zam"
  zam_idle="$(figure ZamCompX2 idle | median)"
  zam_play="$(figure ZamCompX2 playing | median)"
  mapfile -t cases < <(awk '{ $NF = ""; $(NF - 1) = ""; sub(/ +$/, ""); print }' "$RH_OUT/samples.txt" | awk '!seen[$0]++' \
                         | grep -v '^ZamCompX2 beside ')
  for c in "${cases[@]}"; do
    idle="$(figure "$c" idle | median)"
    play="$(figure "$c" playing | median)"
    printf '%-26s %8s %13s %6s %8s %13s %6s\n' "$c" "$idle" "($(figure "$c" idle | range))" \
      "$(ratio_to_zam "$c" idle "$idle" "$zam_idle")" "$play" "($(figure "$c" playing | range))" \
      "$(ratio_to_zam "$c" playing "$play" "$zam_play")"
  done
  if grep -q '^ZamCompX2 beside ' "$RH_OUT/samples.txt"; then
    echo
    echo "×Zam of our pages: the median of each window's ratio to ZamCompX2 running beside it; the same"
    echo "ZamCompX2 beside them (idle, playing): $(figure_all_beside idle | median), $(figure_all_beside playing | median)."
  fi
  if wanted pages && [[ " $scales " == *" 1 "* && " $scales " == *" 2 "* ]]; then
    echo
    echo "200 % against 100 %:"
    for page in "${pages[@]}"; do
      up="$(tr '[:lower:]' '[:upper:]' <<<"$page")"
      for state in idle playing; do
        printf '  %-10s %-8s %s\n' "$up" "$state" \
          "$(awk -v a="$(figure "KL-24 $up 200%" $state | median)" -v b="$(figure "KL-24 $up 100%" $state | median)" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
      done
    done
  fi
  if wanted many && [ -n "$many" ]; then
    echo
    echo "Several instances, one process's cost against one instance alone (METER 100 %):"
    for count in $many; do
      for state in idle playing; do
        printf '  ×%-9s %-8s %s\n' "$count" "$state" \
          "$(awk -v a="$(figure "KL-24 METER 100% ×$count" $state | median)" -v b="$(figure "KL-24 METER 100% ×1" $state | median)" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
      done
    done
  fi
  if wanted first; then
    echo
    echo "First open from an empty knob cache (100 %): CPU of jalv in its first 10 s: $(printf '%s\n' "${first_open_runs[@]}" | median) s" \
         "(runs: ${first_open_runs[*]}); with a complete cache: $(printf '%s\n' "${warm_open_runs[@]}" | median) s (runs: ${warm_open_runs[*]})"
    echo "The editor equals its picture with a complete cache after (s from launch): ${first_complete_runs[*]}" \
         "(from a complete cache: ${warm_complete_runs[*]})"
  fi
} | tee "$report"
