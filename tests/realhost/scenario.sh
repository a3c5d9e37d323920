#!/usr/bin/env bash
# The editor in real windows and real hosts with audio running: the Standalone on JACK, the LV2 UI
# in jalv.gtk3 and the VST3 and LV2 editors in kl24-realhost, all driven with real mouse and
# keyboard events on a private X server. Pictures and logs go to BUILD_DIR/realhost/PHASE/.
# Usage: scenario.sh BUILD_DIR standalone|jalv|host
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 2 ] || { echo "usage: scenario.sh BUILD_DIR standalone|jalv|host" >&2; exit 2; }
rh_require_tools
rh_under_xvfb "$@"
rh_init "$1" "$2"
phase="$2"

state_value() { # NAME: a value of the state the Standalone saved
  awk -F= -v k="$1" '$1 == k { print $2 }' "$RH_OUT/state.txt"
}

# The presets page before and after saving, then the save form: icon, a name, Return.
save_preset() {
  rh_click "${icon_presets[@]}"
  rh_shot "$RH_OUT/presets-before-save.png" "${screen_data[@]}"
  rh_click "${icon_presets[@]}"
  rh_click "${icon_save[@]}"
  rh_shot "$RH_OUT/save-form.png"
  rh_type "Real Host Glue"
  rh_key Return
  sleep 0.5
  [ -f "$preset_folder/Real Host Glue.kl24preset" ] \
    || rh_fail "no preset file Real Host Glue.kl24preset in the user preset folder: $(find "$HOME/.config" -type f | tr '\n' ' ')"
  # Saving returns to the presets page, with the new preset chosen.
  rh_shot "$RH_OUT/presets-after-save.png" "${screen_data[@]}"
  [ "$(rh_differing_pixels "$RH_OUT/presets-before-save.png" "$RH_OUT/presets-after-save.png")" -gt 0 ] \
    || rh_fail "the presets page did not change when the preset was saved"
}

# After a restart the presets page lists what it listed right after saving.
preset_listed_after_restart() {
  rh_click "${icon_presets[@]}"
  rh_shot "$RH_OUT/presets-after-restart.png" "${screen_data[@]}"
  # Anti-aliased text edges may differ by a shade; the listing itself may not.
  local rmse
  rmse="$(rh_rmse "$RH_OUT/presets-after-save.png" "$RH_OUT/presets-after-restart.png")"
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.01) }' \
    || rh_fail "after a restart the presets page differs from the one after saving (RMSE $rmse)"
}

phase_standalone() {
  write_standalone_audio_settings
  rh_start_jack

  # First start, empty knob cache.
  start_standalone 1 1
  rh_say "first painted frame after ${FIRST_FRAME} s (empty knob cache)"
  [ "$WW" -ge $EW ] && [ "$WH" -ge $EH ] || rh_fail "window ${WW}x${WH} is smaller than the editor"
  local frame_w=$((WW - EW)) frame_h=$((WH - EH))
  rh_say "window ${WW}x${WH}: the editor at 1160x329 plus the application's frame ${frame_w}x${frame_h}"
  sleep 2
  rh_shot "$RH_OUT/meter-page.png"
  # The same page drawn headless by kl24-snapshot, with the meters at rest in both.
  "$RH_BUILD/tools/snapshot/kl24-snapshot" --page meter --scale 100 --seconds 0 "$RH_OUT/snapshot" >/dev/null \
    || rh_fail "kl24-snapshot could not draw the METER page"
  local rmse
  rmse="$(rh_rmse "$RH_OUT/meter-page.png" "$RH_OUT/snapshot/meter-100.png")"
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.02) }' \
    || rh_fail "the window's METER page differs from kl24-snapshot's picture by RMSE $rmse (limit 0.02)"
  rh_say "window against kl24-snapshot: RMSE $rmse"

  moves_and_rests "$sa_client:in_1" "$sa_client:in_2"
  rh_play "$sa_client:in_1" "$sa_client:in_2"

  # Pages: the DYNAMICS mark, then the arrows.
  rh_shot "$RH_OUT/marks-meter.png" "${mark_strip[@]}"
  rh_click "${mark_dynamics[@]}"
  rh_shot "$RH_OUT/marks-dynamics.png" "${mark_strip[@]}"
  rh_shot "$RH_OUT/dynamics-page.png"
  [ "$(rh_differing_pixels "$RH_OUT/marks-meter.png" "$RH_OUT/marks-dynamics.png")" -gt 0 ] \
    || rh_fail "clicking the DYNAMICS mark did not change the page"
  rh_click "${arrow_next[@]}"
  rh_shot "$RH_OUT/marks-next.png" "${mark_strip[@]}"
  [ "$(rh_differing_pixels "$RH_OUT/marks-dynamics.png" "$RH_OUT/marks-next.png")" -gt 0 ] \
    || rh_fail "the next-page arrow did not step the page"
  rh_click "${arrow_previous[@]}"
  rh_shot "$RH_OUT/marks-previous.png" "${mark_strip[@]}"
  [ "$(rh_differing_pixels "$RH_OUT/marks-dynamics.png" "$RH_OUT/marks-previous.png")" -eq 0 ] \
    || rh_fail "the previous-page arrow did not return to DYNAMICS"

  # Threshold down by dragging; ratio typed in after a right-click.
  rh_drag "${knob_threshold[@]}" 0 80
  rh_right_click "${knob_ratio[@]}"
  rh_key ctrl+a
  rh_type "8"
  rh_key Return
  rh_shot "$RH_OUT/after-edits.png"

  # A/B: to B, turn makeup up, back to A: the makeup knob looks as before.
  rh_shot "$RH_OUT/makeup-a.png" 204 232 82 69
  rh_click "${button_ab[@]}"
  rh_drag "${knob_makeup[@]}" 0 -60
  rh_shot "$RH_OUT/makeup-b.png" 204 232 82 69
  [ "$(rh_differing_pixels "$RH_OUT/makeup-a.png" "$RH_OUT/makeup-b.png")" -gt 0 ] \
    || rh_fail "dragging the makeup knob on slot B did not turn it"
  rh_click "${button_ab[@]}"
  sleep 0.3
  rh_shot "$RH_OUT/makeup-a-again.png" 204 232 82 69
  [ "$(rh_differing_pixels "$RH_OUT/makeup-a.png" "$RH_OUT/makeup-a-again.png")" -eq 0 ] \
    || rh_fail "switching back to A did not bring the first sound back"

  # 150 % from the bare panel's menu.
  rh_menu_item "${bare_panel[@]}" 4
  sleep 1
  rh_window_geometry "$WID"
  [ $((WW - frame_w)) -eq 1740 ] && [ $((WH - frame_h)) -eq 494 ] \
    || rh_fail "after choosing 150 % the window is ${WW}x${WH}, expected 1740x494 plus the frame ${frame_w}x${frame_h}"
  grep -q 'name="windowSize" val="1.5"' "$kl24_settings" \
    || rh_fail "the settings file does not hold windowSize 1.5: $(cat "$kl24_settings" 2>/dev/null)"
  ES=1.5
  EX=$((WX + (WW - 1740) / 2)); EY=$((WY + WH - 494 - (WW - 1740) / 2))
  rh_shot "$RH_OUT/meter-page-150.png"

  save_preset

  quit_standalone
  "$RH_BUILD/tests/realhost/kl24-standalone-state" "$sa_settings" >"$RH_OUT/state.txt" \
    || rh_fail "the saved state could not be read back"
  awk -v t="$(state_value threshold)" 'BEGIN { exit !(t < -1) }' \
    || rh_fail "the saved threshold is $(state_value threshold) dB, expected lowered by the drag"
  awk -v r="$(state_value ratio)" 'BEGIN { exit !(r > 7.99 && r < 8.01) }' \
    || rh_fail "the saved ratio is $(state_value ratio), expected 8"
  [ "$(state_value abSlot)" = 0 ] || rh_fail "the saved A/B slot is $(state_value abSlot), expected A"
  [ "$(state_value makeup)" = 0 ] || rh_fail "the saved makeup is $(state_value makeup) dB: slot B's change stayed on A"
  rh_say "state read back: threshold $(state_value threshold) dB, ratio $(state_value ratio):1, makeup 0 dB, slot A"

  # Second start: 150 % from the settings file, the new preset listed, knob cache warm.
  start_standalone 2 1.5
  rh_say "first painted frame after ${FIRST_FRAME} s (warm knob cache)"
  [ $((WW - frame_w)) -eq 1740 ] && [ $((WH - frame_h)) -eq 494 ] \
    || rh_fail "the second start opened at ${WW}x${WH}, expected 1740x494 plus the frame"
  preset_listed_after_restart
  quit_standalone
  rh_say "standalone scenario passed"
}

# --- jalv.gtk3 -------------------------------------------------------------------------------

# moves_and_rests IN1 IN2: signal on, the meters and the needle move; signal off, they come to rest.
moves_and_rests() {
  rh_play "$1" "$2"
  sleep 1.5
  rh_shot "$RH_OUT/playing-1.png"; sleep 0.3; rh_shot "$RH_OUT/playing-2.png"
  local moving
  moving="$(rh_differing_pixels "$RH_OUT/playing-1.png" "$RH_OUT/playing-2.png")"
  [ "$moving" -gt 0 ] || rh_fail "nothing on the editor moved while the signal played"
  rh_stop_playing "$1" "$2"
  # The LEDs fall at the meters' release rate: from the test tone to the lowest LED takes a few
  # seconds. Everything must be at rest within 10 s.
  local resting waited
  for waited in $(seq 2 2 10); do
    sleep 1.5
    rh_shot "$RH_OUT/stopped-1.png"; sleep 0.5; rh_shot "$RH_OUT/stopped-2.png"
    resting="$(rh_differing_pixels "$RH_OUT/stopped-1.png" "$RH_OUT/stopped-2.png")"
    [ "$resting" -ne 0 ] || break
  done
  [ "$resting" -eq 0 ] || rh_fail "$resting pixels still moved 10 s after the signal stopped"
  rh_say "playing: $moving pixels changed in 0.3 s; stopped: still after about $waited s"
}

phase_jalv() {
  rh_start_jack
  local uri="https://tolvane.audio/plugins/kl24-studio-compressor"
  LV2_PATH="$RH_ARTEFACTS/LV2" rh_spawn "$RH_OUT/jalv.log" jalv.gtk3 -n kl24-jalv "$uri"
  local jalv_pid=$RH_LAST i
  rh_find_window "KL-24" 30 >/dev/null
  ES=1
  for i in $(seq 100); do
    rh_find_child_of_size 0 $EW $EH && break
    sleep 0.1
  done
  [ -n "${EX:-}" ] || rh_fail "jalv shows no plug-in UI of 1160x329"
  rh_wait_port "kl24-jalv:audio_in_1"
  # jalv dispatches the UI's events and timers from its idle callback alone.
  moves_and_rests kl24-jalv:audio_in_1 kl24-jalv:audio_in_2
  rh_play kl24-jalv:audio_in_1 kl24-jalv:audio_in_2
  sleep 1
  rh_shot "$RH_OUT/jalv-open.png"
  rh_shot "$RH_OUT/marks-before.png" "${mark_strip[@]}"
  rh_click "${mark_dynamics[@]}"
  rh_shot "$RH_OUT/marks-after.png" "${mark_strip[@]}"
  [ "$(rh_differing_pixels "$RH_OUT/marks-before.png" "$RH_OUT/marks-after.png")" -gt 0 ] \
    || rh_fail "clicking the DYNAMICS mark in jalv did not change the page"
  rh_shot "$RH_OUT/threshold-before.png" 30 71 90 89
  rh_drag "${knob_threshold[@]}" 0 80
  rh_shot "$RH_OUT/threshold-after.png" 30 71 90 89
  [ "$(rh_differing_pixels "$RH_OUT/threshold-before.png" "$RH_OUT/threshold-after.png")" -gt 0 ] \
    || rh_fail "dragging the threshold knob in jalv did not turn it"
  rh_shot "$RH_OUT/jalv-edited.png"
  kill -INT "$jalv_pid"
  for i in $(seq 100); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$jalv_pid" 2>/dev/null || rh_fail "jalv did not close"
  rh_say "jalv scenario passed"
}

# --- kl24-realhost: VST3 and LV2 editors in a JUCE host ----------------------------------------

phase_host() {
  rh_start_jack
  local host="$RH_BUILD/tests/realhost/kl24-realhost" format
  for format in vst3 lv2; do
    rm -f "$RH_OUT/quit" "$RH_OUT/ready"
    rh_spawn "$RH_OUT/host-$format.log" "$host" --format "$format" --audio jack \
      --ready-file "$RH_OUT/ready" --quit-file "$RH_OUT/quit"
    local host_pid=$RH_LAST i
    for i in $(seq 200); do [ -s "$RH_OUT/ready" ] && break; sleep 0.1; done
    [ -s "$RH_OUT/ready" ] || rh_fail "kl24-realhost ($format) never showed the editor; see host-$format.log"
    ES=1
    EX=""
    for i in $(seq 100); do
      rh_find_child_of_size 0 $EW $EH && break
      sleep 0.1
    done
    [ -n "$EX" ] || rh_fail "the $format editor is not a 1160x329 window in kl24-realhost"
    sleep 1
    rh_play "KL-24 Studio Compressor:in_1" "KL-24 Studio Compressor:in_2"
    rh_shot "$RH_OUT/$format-open.png"
    rh_shot "$RH_OUT/$format-marks-before.png" "${mark_strip[@]}"
    rh_click "${mark_dynamics[@]}"
    rh_shot "$RH_OUT/$format-marks-after.png" "${mark_strip[@]}"
    [ "$(rh_differing_pixels "$RH_OUT/$format-marks-before.png" "$RH_OUT/$format-marks-after.png")" -gt 0 ] \
      || rh_fail "clicking the DYNAMICS mark of the $format editor did not change the page"
    rh_drag "${knob_threshold[@]}" 0 80
    rh_shot "$RH_OUT/$format-edited.png"
    touch "$RH_OUT/quit"
    wait "$host_pid" || rh_fail "kl24-realhost ($format) failed; see host-$format.log"
    local threshold
    threshold="$(grep '^Threshold=' "$RH_OUT/host-$format.log" | cut -d= -f2)"
    awk -v t="${threshold%% *}" 'BEGIN { exit !(t < -1) }' \
      || rh_fail "the $format threshold is '$threshold' after the drag, expected lowered"
    rh_say "$format editor: page changed, threshold dragged to $threshold"

    # Close and reopen the editor 20 times while JACK runs audio through the plug-in.
    "$host" --format "$format" --audio jack --cycles 20 --open-ms 300 >"$RH_OUT/host-$format-cycles.log" 2>&1 \
      || rh_fail "closing and reopening the $format editor failed; see host-$format-cycles.log"
    rh_say "$format: $(grep '^editor reopened' "$RH_OUT/host-$format-cycles.log")"
  done
  rh_say "host scenario passed"
}

case "$phase" in
  standalone) phase_standalone ;;
  jalv) phase_jalv ;;
  host) phase_host ;;
  *) rh_fail "unknown phase $phase" ;;
esac
