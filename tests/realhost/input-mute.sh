#!/usr/bin/env bash
# The application's input is live on its first start on JACK and on separate devices, and muted
# (with the readout saying where to unmute it) where input and output are one sound card; a
# choice the user made in the audio settings stands. ALSA devices are null devices named in a
# private ~/.asoundrc as sound cards are; the settings file is read back after each run.
# Usage: input-mute.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 1 ] || { echo "usage: input-mute.sh BUILD_DIR" >&2; exit 2; }
rh_require_tools
rh_under_xvfb "$@"
rh_init "$1" input-mute

card="KL24 Test Card, Analog"
microphone="KL24 Test Microphone, USB Audio"
cat >"$HOME/.asoundrc" <<EOF
pcm.kl24card { type null; hint { show on; description "$card" } }
pcm.kl24microphone { type null; hint { show on; description "$microphone" } }
EOF

# settings TYPE INPUT OUTPUT [LINE]: the application's audio settings, with an extra line.
settings() {
  mkdir -p "$(dirname "$sa_settings")"
  cat >"$sa_settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="$1" audioInputDeviceName="$2" audioOutputDeviceName="$3"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  ${4:-}
</PROPERTIES>
EOF
}

saved_mute() {
  sed -n 's/.*name="shouldMuteInput" val="\([^"]*\)".*/\1/p' "$sa_settings"
}

# start NAME: starts the application on the settings written, keeps a picture of the readout and
# the window's height in WH.
start() {
  rh_spawn "$RH_OUT/$1.log" env JACK_NO_START_SERVER=1 "$RH_STANDALONE"
  SA_PID=$RH_LAST
  WID="$(rh_find_window "^KL-24 Studio Compressor\$")"
  ES=1
  local i
  for i in $(seq 300); do
    rh_window_geometry "$WID"
    [ "$WW" -ge "$EW" ] && [ "$WH" -ge "$EH" ] && break
    sleep 0.02
  done
  # The window settles once the input's mute is chosen (a muted input shows a bar above the editor).
  sleep 2
  rh_window_geometry "$WID"
  EX=$((WX + (WW - EW) / 2))
  EY=$((WY + WH - EH - (WW - EW) / 2))
  rh_shot "$RH_OUT/$1-readout.png" 421 171 170 20
}

# expect NAME MUTE: quits through the close button and checks the saved choice. The title bar's
# height is that of the first run, whose input is live: a muted input adds a bar below it.
expect() {
  xdotool windowmove --sync "$WID" 0 0 2>/dev/null || xdotool windowmove "$WID" 0 0
  sleep 0.3
  rh_window_geometry "$WID"
  title="${title:-$((WH - EH))}"
  rh_pointer_to $((WX + WW - title / 2 - 2)) $((WY + title / 2))
  xdotool click 1
  local i
  for i in $(seq 100); do
    kill -0 "$SA_PID" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$SA_PID" 2>/dev/null || { import -window root "$RH_OUT/$1-not-quit.png"; rh_fail "$1: the application did not quit from its close button (title $title, window $WX $WY $WW $WH)"; }
  [ "$(saved_mute)" = "$2" ] || rh_fail "$1: the input's mute was saved as '$(saved_mute)', expected $2"
  rh_say "$1: input mute $2"
}

# First start on JACK, as the old settings of an earlier version left it (muted): the signal
# reaches the meters.
rh_start_jack
settings JACK system system '<VALUE name="shouldMuteInput" val="1"/>'
start jack
rh_wait_port "$sa_client:in_1"
rh_shot "$RH_OUT/jack-meter-rest.png" "${meters_in[@]}"
rh_play "$sa_client:in_1" "$sa_client:in_2"
sleep 1.5
rh_shot "$RH_OUT/jack-meter-playing.png" "${meters_in[@]}"
[ "$(rh_differing_pixels "$RH_OUT/jack-meter-rest.png" "$RH_OUT/jack-meter-playing.png")" -gt 0 ] \
  || rh_fail "jack: the input meter did not move while JACK played into the application"
expect jack 0

# One sound card for input and output: muted, and the readout tells where to unmute.
settings ALSA "$card" "$card"
start one-card
expect one-card 1
[ "$(rh_differing_pixels "$RH_OUT/jack-readout.png" "$RH_OUT/one-card-readout.png")" -gt 0 ] \
  || rh_fail "one-card: the readout shows the same as with the input live"

# The user unmuted it in the audio settings: the next start keeps that, and the readout its value.
sed -i 's/name="shouldMuteInput" val="1"/name="shouldMuteInput" val="0"/' "$sa_settings"
start one-card-unmuted-by-user
expect one-card-unmuted-by-user 0
[ "$(rh_differing_pixels "$RH_OUT/jack-readout.png" "$RH_OUT/one-card-unmuted-by-user-readout.png")" -eq 0 ] \
  || rh_fail "one-card-unmuted-by-user: the readout differs from the one with the input live"

# A microphone of its own and the card's output: live.
settings ALSA "$microphone" "$card" '<VALUE name="shouldMuteInput" val="1"/>'
start two-devices
expect two-devices 0
rh_say "input mute passed"
