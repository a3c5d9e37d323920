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
  before="$(awk '{ print $14 + $15 }' "/proc/$1/stat")"
  sleep "$2"
  after="$(awk '{ print $14 + $15 }' "/proc/$1/stat")"
  awk -v a="$before" -v b="$after" -v t="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'
}

write_standalone_audio_settings
rh_start_jack

start_standalone cold 1
echo "first painted frame, empty knob cache: ${FIRST_FRAME} s" | tee "$report"
quit_standalone
start_standalone warm 1
echo "first painted frame, warm knob cache:  ${FIRST_FRAME} s" | tee -a "$report"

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

# 200 % from the bare panel's window-size menu (its fifth item).
rh_right_click "${bare_panel[@]}"
rh_key Down Down Down Down Down Return
sleep 1
rh_window_geometry "$WID"
ES=2
EX=$((WX + (WW - 2320) / 2))
EY=$((WY + WH - 658 - (WW - 2320) / 2))
measure 200%
quit_standalone
echo "(over ${seconds} s each, JACK dummy driver at 48 kHz with 256-sample periods, $(nproc) cores shared with the rest of the machine)" | tee -a "$report"
