#!/usr/bin/env bash
# Profiles the Standalone on JACK under a private X server: perf records the process for a while on
# one page, idle or with the signal playing, and prints where the time went. A developer's tool, not
# a test. Usage: profile.sh BUILD_DIR meter|dynamics|character idle|playing [SECONDS] [SCALE 1|2]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -ge 3 ] || { echo "usage: profile.sh BUILD_DIR meter|dynamics|character idle|playing [SECONDS] [SCALE]" >&2; exit 2; }
rh_require_tools
command -v perf >/dev/null || rh_fail "perf is not installed (Debian package linux-perf)"
rh_under_xvfb "$@"
rh_init "$1" profile
page="$2" state="$3" seconds="${4:-8}" scale="${5:-1}"

write_standalone_audio_settings
if [ "$scale" = 2 ]; then
  mkdir -p "$(dirname "$kl24_settings")"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowSize" val="2.0"/>\n</PROPERTIES>\n' >"$kl24_settings"
fi
rh_start_jack
start_standalone run "$scale"
case "$page" in
  meter) rh_click 550 26 ;;
  dynamics) rh_click 568 26 ;;
  character) rh_click 586 26 ;;
esac
rh_park
sleep 2
[ "$state" = playing ] && { rh_play "$sa_client:in_1" "$sa_client:in_2"; sleep 1; }
rh_shot "$RH_OUT/$page-$state.png"
ticks() { sed 's/.*) //' "/proc/$SA_PID/stat" | awk '{ print $12 + $13 }'; }
before="$(ticks)"
perf record ${KL24_PERF_OPTIONS:--F 499 -g} -o "$RH_OUT/perf.data" -p "$SA_PID" -- sleep "$seconds" >/dev/null 2>&1
echo "CPU of the Standalone on $page, $state, at ${scale}x: $(awk -v a="$before" -v b="$(ticks)" -v t="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }') % of one core (under perf)"
perf report -i "$RH_OUT/perf.data" --no-children --percent-limit 1.5 --stdio 2>/dev/null | grep -v "^$" | grep -E "^ +[0-9]" | head -40
[ "$state" = playing ] && rh_stop_playing "$sa_client:in_1" "$sa_client:in_2"
quit_standalone
