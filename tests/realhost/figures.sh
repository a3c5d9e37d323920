#!/usr/bin/env bash
# Figures of the Standalone on JACK under a private X server, reported and never asserted:
# time from process start to the first painted editor frame (empty and warm knob cache) and the
# process's CPU over 10 s at 100 % and 200 %, idle and playing, on the METER and DYNAMICS pages.
# Usage: figures.sh BUILD_DIR [SECONDS]. Writes BUILD_DIR/realhost/figures/figures.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -ge 1 ] || { echo "usage: figures.sh BUILD_DIR [SECONDS]" >&2; exit 2; }
rh_require_tools
rh_under_xvfb "$@"
rh_init "$1" figures
seconds="${2:-10}"
report="$RH_OUT/figures.txt"
mark_meter=(550 26)

# cpu_percent PID SECONDS: user and system time of the process over that long, in % of one core.
cpu_percent() {
  local ticks_per_second before after
  ticks_per_second="$(getconf CLK_TCK)"
  # utime and stime are the 14th and 15th fields; the name before them may hold spaces.
  before="$(sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }')"
  sleep "$2"
  after="$(sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }')"
  awk -v a="$before" -v b="$after" -v t="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'
}

write_standalone_audio_settings
rh_start_jack

start_standalone cold 1
echo "first painted frame, empty knob cache: ${FIRST_FRAME} s" | tee "$report"
quit_standalone
start_standalone warm 1
echo "first painted frame, warm knob cache:  ${FIRST_FRAME} s" | tee -a "$report"
# settle PID: waits (at most 300 s) until a second of the process's CPU stays below 20 % twice in
# a row, so that background work such as rendering knob bodies for a new pixel scale is over.
# Prints how long that took.
settle() {
  local started calm=0 i
  started="$(date +%s.%N)"
  for i in $(seq 300); do
    if awk -v c="$(cpu_percent "$1" 1)" 'BEGIN { exit !(c < 20) }'; then
      calm=$((calm + 1))
      [ $calm -ge 2 ] && break
    else
      calm=0
    fi
  done
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a - 2 }'
}

echo "background work after the warm start: $(settle "$SA_PID") s" | tee -a "$report"

measure() { # LABEL
  local idle playing
  rh_click "${mark_meter[@]}"
  sleep 2
  idle="$(cpu_percent "$SA_PID" "$seconds")"
  rh_play "$sa_client:in_1" "$sa_client:in_2"
  sleep 1
  playing="$(cpu_percent "$SA_PID" "$seconds")"
  rh_shot "$RH_OUT/meter-$1.png"
  rh_stop_playing "$sa_client:in_1" "$sa_client:in_2"
  echo "$1 METER:    idle ${idle} %, playing ${playing} % of one core" | tee -a "$report"
  rh_click "${mark_dynamics[@]}"
  sleep 2
  idle="$(cpu_percent "$SA_PID" "$seconds")"
  rh_play "$sa_client:in_1" "$sa_client:in_2"
  sleep 1
  playing="$(cpu_percent "$SA_PID" "$seconds")"
  rh_shot "$RH_OUT/dynamics-$1.png"
  rh_stop_playing "$sa_client:in_1" "$sa_client:in_2"
  echo "$1 DYNAMICS: idle ${idle} %, playing ${playing} % of one core" | tee -a "$report"
}

measure 100%

# 200 % from the bare panel's window-size menu (its fifth item), on the METER page.
rh_click "${mark_meter[@]}"
rh_menu_item "${bare_panel[@]}" 5
sleep 1
rh_window_geometry "$WID"
[ "$WW" -ge 2320 ] && [ "$WH" -ge 658 ] || rh_fail "the window is ${WW}x${WH} after choosing 200 %"
echo "background work after switching to 200 % (knob bodies at the new pixel scale): $(settle "$SA_PID") s" | tee -a "$report"
ES=2
EX=$((WX + (WW - 2320) / 2))
EY=$((WY + WH - 658 - (WW - 2320) / 2))
measure 200%
quit_standalone
echo "(over ${seconds} s each, JACK dummy driver at 48 kHz with 256-sample periods, $(nproc) cores shared with the rest of the machine)" | tee -a "$report"
