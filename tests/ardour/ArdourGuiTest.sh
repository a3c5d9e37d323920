#!/usr/bin/env bash
# KL-24 in Ardour 7's GUI (Debian's ardour, "None (Dummy)" engine), driven through the X server like
# a user: a session made headless first with ardour7-lua (session.lua's build step: the stereo track
# "Main" with the plug-in, its Threshold lane in Touch mode, 30 s of audio from session.py), Ardour's
# GUI started on it without its first-run and audio-setup dialogs, the plug-in's editor opened from
# the mixer strip, and the checks of ardour_gui.py run in one Ardour.
# Usage: ArdourGuiTest.sh BUILD_DIR FORMAT [CHECKS]
#   FORMAT lv2 or vst3, or peers: the same figures for ZamCompX2 and x42 darc (printed, not judged)
#   CHECKS comma-separated, all by default:
#     picture     the editor in Ardour's window against kl24-snapshot's METER page (RMSE at most 0.02)
#     drag        a drag on THRESHOLD in the editor moves Ardour's Threshold control (the saved session)
#     automation  dragging THRESHOLD while playing writes the Touch lane (many points, many values)
#     space       after a click in the editor, Space starts Ardour's transport
#     resize      the window follows the editor's own 200 % and back to 100 %
#     reopen      closing and reopening the editor while playing, six times, keeps a complete picture
#     cpu         Ardour's CPU playing with the editor closed after having been open, within 1 point of
#                 it with the editor never opened (not in the default list: run on its own)
#     inline      an inline display in the mixer strip that changes while playing (the LV2 only)
#     quit        Ctrl+Q with the editor open: Ardour exits with status 0 and no crash message
# Ardour runs on $DISPLAY, or on a private Xvfb when there is none. Exit code 77 (skipped) without
# Ardour (tests/ardour/setup.sh), its X tools or an X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)" format="$2"
all="picture,drag,automation,space,resize,reopen,cpu,inline,quit"
# The CPU check has a test of its own (tests/ardour/CMakeLists.txt): a fresh Ardour and home, and a
# session whose Threshold lane holds no points that the drag and automation checks wrote, which
# Ardour would play back into the plug-in while it measures.
all="${all/,cpu/}"
[ "$format" = vst3 ] && all="${all/,inline/}"
checks="${3:-$all}"

for tool in ardour ardour7-lua xdotool xwininfo import compare convert python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "ardour-gui: $tool is not installed (tests/ardour/setup.sh, scripts/setup.sh)"; exit 77; }
done
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || { echo "ardour-gui: no X server (DISPLAY unset, no xvfb-run)"; exit 77; }
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "ardour-gui: the X server $DISPLAY does not answer"; exit 77; }

artefacts="$build/KL24_artefacts/$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
snapshot="$build/tools/snapshot/kl24-snapshot"
say() { echo "ardour-gui: $*"; }
fail() { echo "ardour-gui: FAIL: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kl24-ardour-gui.XXXXXX")"
out="$build/ardour-gui/$format"
rm -rf "$out"
mkdir -p "$out"
trap 'rm -rf "$work"' EXIT

# A private home, as ArdourTest.sh makes it, with Ardour's configuration: the first-run wizard done
# (.a7), the Dummy backend offered and its last state (48 kHz, 1024 samples) started by itself.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" VST3_PATH="$work/home/.vst3" ARDOUR_TRY_AUTOSTART_ENGINE=1
export LV2_PATH="$artefacts/LV2:/usr/lib/lv2"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7" "$XDG_DATA_HOME"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
if [ "$format" = vst3 ]; then
  ln -s "$artefacts/VST3/KL-24 Studio Compressor.vst3" "$HOME/.vst3/"
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/KL-24 Studio Compressor.vst3" \
    || fail "ardour-vst3-scanner could not index the VST3"
fi
python3 "$here/session.py" signal "$work/audio" in 30 input

# session DIR [VAR=VALUE...]: session.lua's build step into DIR, tried again when Ardour crashes (its
# teardown now and then corrupts its heap, see ArdourTest.sh), then the audio on Main. The session's
# engine hints (the Lua tool's device names) go: Ardour's GUI would ask about the changed device.
session() {
  local dir="$1" attempt status log
  shift
  for attempt in 1 2 3 4; do
    log="$out/build-$(basename "$dir")-$attempt.log"
    rm -rf "$dir"
    status=0
    env KL24_STEP=build KL24_FORMAT="${format/peers/lv2}" KL24_SESSION="$dir" "$@" \
      timeout 60 ardour7-lua "$here/session.lua" >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] && grep -q '^kl24: done' "$log"; then
      python3 "$here/session.py" region "$dir/kl24.ardour" Main "$work/audio/in-L.wav" "$work/audio/in-R.wav"
      sed -i '/<EngineHints /d' "$dir/kl24.ardour"
      return 0
    fi
    grep -q '^kl24: FAIL' "$log" && { cat "$log" >&2; fail "Ardour's build step failed (above)"; }
    say "Ardour's Lua tool crashed building the session, attempt $attempt (exit status $status); Ardour's fault, not the plug-in's"
  done
  cat "$log" >&2
  fail "Ardour's build step did not finish"
}

started=$(date +%s)
if [ "$format" = peers ]; then
  status=0
  for pair in "ZamCompX2|urn:zamaudio:ZamCompX2|ZamCompX2.lv2" "x42 darc|http://gareus.org/oss/lv2/darc#stereo|darc.lv2"; do
    name="${pair%%|*}" uri="$(cut -d'|' -f2 <<<"$pair")" bundle="${pair##*|}"
    [ -d "/usr/lib/lv2/$bundle" ] || { say "$name is not installed (zam-plugins, x42-plugins)"; continue; }
    session "$work/${name// /-}" KL24_LV2_URI="$uri"
    mkdir -p "$out/${name// /-}"
    python3 "$here/ardour_gui.py" peer "$work/${name// /-}" "$out/${name// /-}" "$name" || status=1
  done
  say "$(($(date +%s) - started)) s for the peers"
  exit "$status"
fi

[ -x "$snapshot" ] || fail "kl24-snapshot is not built: $snapshot"
rm -f "$XDG_CONFIG_HOME/Tolvane Audio/KL-24/KL-24.settings"
session "$work/session" KL24_TOUCH=1
status=0
python3 "$here/ardour_gui.py" kl24 "$work/session" "$out" "$format" "$snapshot" "$checks" || status=$?
say "$(($(date +%s) - started)) s for the $format checks; pictures and Ardour's log in $out"
exit "$status"
