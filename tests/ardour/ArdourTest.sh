#!/usr/bin/env bash
# KL-24 in Ardour 7 (Debian's ardour, headless through ardour7-lua with the "None (Dummy)" backend).
# Each check builds a session with Ardour, puts the input audio on its track (written into the
# session file: Ardour 7.3's Lua cannot import audio), has Ardour export it, and compares the
# export with kl24-render on the same audio.
# Usage: ArdourTest.sh BUILD_DIR FORMAT CHECK     FORMAT lv2 or vst3; CHECK one of
#   settings    latency 32, the 23 parameters, the 26 factory presets listed; settings made through
#               Ardour export what kl24-render renders with them
#   bypass      the mixer strip's bypass (the processor deactivated) exports the input
#   reopen      saved, closed and reopened twice, the session exports the same audio each time
#   automation  threshold automation in Play mode moves the gain reduction
#   preset      a factory preset applied through Ardour exports what kl24-render --preset renders
#               (in ctest for the LV2 only: Ardour 7.3 deadlocks applying any VST3 preset file,
#               see CMakeLists.txt)
#   sidechain   a second track routed into the sidechain input (Ardour's sidechain routing, set up
#               through its Lua) keys the compression as kl24-render -s does; with the key silent
#               nothing is compressed
# Exit code 77 (skipped) when ardour7-lua is not installed (tests/ardour/setup.sh installs it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)" format="$2" check="$3"

command -v ardour7-lua >/dev/null 2>&1 || { echo "ardour7-lua is not installed (tests/ardour/setup.sh)"; exit 77; }
artefacts="$build/KL24_artefacts/$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
render="$build/tools/render/kl24-render"
presets="$artefacts/VST3 Presets/Tolvane Audio/KL-24 Studio Compressor"

fail() { echo "ardour: FAIL: $*" >&2; exit 1; }
say() { echo "ardour: $*"; }

# A private home: Ardour's configuration, caches and plug-in search paths hold only the build's
# bundles (VST3 through ~/.vst3, its presets through ~/.vst3/presets, LV2 through LV2_PATH).
work="$(mktemp -d "${TMPDIR:-/tmp}/kl24-ardour.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" LV2_PATH="$artefacts/LV2" VST3_PATH="$work/home/.vst3"
mkdir -p "$HOME/.vst3/presets/Tolvane Audio" "$XDG_CONFIG_HOME/ardour7/export"
ln -s "$artefacts/VST3/KL-24 Studio Compressor.vst3" "$HOME/.vst3/"
ln -s "$presets" "$HOME/.vst3/presets/Tolvane Audio/"
cp "$here/export.preset" "$XDG_CONFIG_HOME/ardour7/export/kl24-checks.preset"
if [ "$format" = vst3 ]; then
  # Ardour lists a VST3 only once its scanner has indexed it.
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/KL-24 Studio Compressor.vst3" \
    || fail "ardour-vst3-scanner could not index the VST3"
fi

# ardour STEP [VAR=VALUE...]: one run of Ardour's Lua session tool with session.lua. Ardour 7.3's
# exporter corrupts its own heap now and then; the damage shows later, mostly while the session is
# torn down after the file is written (in the export channels' destructors), sometimes while the
# session is saved. It happens just the same with no plug-in on the track (2 of 12 runs when this
# was written). Such a run is tried again, up to four times, and every crash is reported. When all
# four crash only after writing everything, the last run's files are used.
crashes=0
ardour() {
  local step="$1" attempt log status
  shift
  for attempt in 1 2 3 4; do
    log="$work/ardour-$step-$attempt.log"
    rm -rf "$work/export"
    if [ "$step" = build ]; then rm -rf "$work/session"; else cp -a "$work/session" "$work/session-before"; fi
    status=0
    env KL24_STEP="$step" KL24_FORMAT="$format" KL24_SESSION="$work/session" KL24_EXPORT="$work/export" "$@" \
      timeout 60 ardour7-lua "$here/session.lua" > "$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] && grep -q '^kl24: done' "$log"; then
      grep '^kl24:' "$log" | grep -v -e '^kl24: done' -e '^kl24: written' | sed 's/^kl24: /ardour: /' || true
      rm -rf "$work/session-before"
      return 0
    fi
    if grep -q '^kl24: FAIL' "$log"; then cat "$log" >&2; fail "Ardour's $step step failed (above)"; fi
    [ "$status" -ne 124 ] || { cat "$log" >&2; fail "Ardour's $step step hung for a minute"; }
    crashes=$((crashes + 1))
    local when="before it had written everything"
    grep -q '^kl24: written' "$log" && when="while tearing the session down, after writing everything"
    say "Ardour crashed in its $step step, attempt $attempt, $when (exit status $status: $(grep -m1 -E '^(corrupted|double free|free\(\)|malloc|munmap)' "$log" || echo "no message")); Ardour's fault, not the plug-in's"
    if [ "$attempt" -eq 4 ] && grep -q '^kl24: written' "$log"; then
      say "using the files of that last run"
      grep '^kl24:' "$log" | grep -v -e '^kl24: done' -e '^kl24: written' | sed 's/^kl24: /ardour: /' || true
      rm -rf "$work/session-before"
      return 0
    fi
    # The next attempt starts from the session as it was.
    if [ -d "$work/session-before" ]; then rm -rf "$work/session"; mv "$work/session-before" "$work/session"; fi
  done
  cat "$log" >&2
  fail "Ardour's $step step did not finish"
}

# build SETTINGS [VAR=VALUE...]: a new session with the input on Main (and audio/key on Key when
# KL24_KEY is given); SETTINGS as session.lua takes them.
build() {
  local settings="$1"
  shift
  ardour build KL24_SET="$settings" "$@"
  python3 "$here/session.py" region "$work/session/kl24.ardour" Main "$work/audio/in-L.wav" "$work/audio/in-R.wav"
  if [[ " $* " == *" KL24_KEY="* ]]; then
    python3 "$here/session.py" region "$work/session/kl24.ardour" Key "$work/audio/key-L.wav" "$work/audio/key-R.wav"
  fi
}

# compare EXPORT REFERENCE TOLERANCE: exports and renders are equal within TOLERANCE.
compare() { python3 "$here/session.py" compare "$1" "$2" "$3" | sed 's/^/ardour: /'; }

# Settings made through Ardour: VST3 controls hold normalised values, the LV2's are in the
# parameter's own units. Both are these kl24-render settings (the ranges are linear).
render_settings=(--set threshold=-15 --set drive=25 --set mix=75 --set contour=-50 --set adaptiveRecovery=1)
if [ "$format" = lv2 ]; then
  ardour_settings="threshold=-15 drive=25 mix=75 contour=-50 adaptiveRecovery=1"
else
  ardour_settings="threshold=0.75 drive=0.25 mix=0.75 contour=0.25 adaptiveRecovery=1"
fi

# Exports and kl24-render run the same code on the same float samples in blocks that the
# engine's result does not depend on, after Ardour's latency compensation: they are equal to the
# last bit, so the tolerance is 0 where nothing else is involved.
python3 "$here/session.py" signal "$work/audio" in 4 input
"$render" "$work/audio/in.wav" -o "$work/settings.wav" "${render_settings[@]}" > /dev/null

case "$check" in
  settings)
    labels=()
    if [ "$format" = lv2 ]; then
      while IFS= read -r line; do labels+=("${line#factory  }"); done < <("$render" --list-presets | grep '^factory  ')
    else
      while IFS= read -r file; do labels+=("$(basename "$file" .vstpreset)"); done < <(ls "$presets"/*.vstpreset)
    fi
    [ "${#labels[@]}" -eq 26 ] || fail "the build has ${#labels[@]} factory presets, not 26"
    build "$ardour_settings"
    ardour inspect KL24_PRESET_LABELS="$(IFS='|'; echo "${labels[*]}")" | tee "$work/inspect.txt"
    grep -qx "ardour: latency 32" "$work/inspect.txt" || fail "Ardour does not report 32 samples of latency"
    grep -qx "ardour: parameters 23" "$work/inspect.txt" || fail "Ardour does not show the 23 parameters"
    grep -qx "ardour: presets 26 of 26" "$work/inspect.txt" || fail "Ardour does not list the 26 factory presets"
    ardour export
    compare "$work/export/export.wav" "$work/settings.wav" 0
    ;;
  bypass)
    build "$ardour_settings"
    ardour export KL24_BYPASS=1
    compare "$work/export/export.wav" "$work/audio/in.wav" 0
    ;;
  reopen)
    build "$ardour_settings"
    for round in 1 2 3; do
      ardour export KL24_SAVE=1
      mv "$work/export/export.wav" "$work/export-$round.wav"
    done
    compare "$work/export-2.wav" "$work/export-1.wav" 0
    compare "$work/export-3.wav" "$work/export-1.wav" 0
    compare "$work/export-1.wav" "$work/settings.wav" 0
    ;;
  automation)
    # Threshold 0 dB for the first two seconds, -40 dB for the last two, written as automation in Play mode.
    build "" KL24_AUTOMATE=1
    ardour export
    python3 "$here/session.py" levels "$work/export/export.wav" "$work/audio/in.wav" 2 | sed 's/^/ardour: /'
    ;;
  preset)
    if [ "$format" = lv2 ]; then label="Drums/Bus Glue"; else label="Drums - Bus Glue"; fi
    "$render" "$work/audio/in.wav" -o "$work/preset.wav" --preset "Drums/Bus Glue" > /dev/null
    build ""
    ardour export KL24_PRESET="$label"
    compare "$work/export/export.wav" "$work/preset.wav" 0
    ;;
  sidechain)
    # Ardour aligns every track's output with the latest one, so the Key track, which has no
    # latency of its own, plays 32 samples later than Main and its signal reaches the sidechain
    # input 32 samples after the main signal: kl24-render gets the key delayed by as much.
    if [ "$format" = lv2 ]; then settings="sidechainSource=1 threshold=-30"; else settings="sidechainSource=1 threshold=0.5"; fi
    python3 "$here/session.py" signal "$work/audio" key 4 key
    python3 "$here/session.py" delay "$work/audio/key.wav" "$work/key-in-ardour.wav" 32
    "$render" "$work/audio/in.wav" -s "$work/key-in-ardour.wav" -o "$work/keyed.wav" --set sidechainSource=1 --set threshold=-30 > /dev/null
    build "$settings" KL24_KEY=1
    ardour export
    compare "$work/export/export.wav" "$work/keyed.wav" 0
    python3 "$here/session.py" gain "$work/export/export.wav" "$work/audio/in.wav" -3 | sed 's/^/ardour: keyed: /'

    # With the key silent the same settings compress nothing: the export is the input.
    python3 "$here/session.py" signal "$work/audio" key 4 silence
    build "$settings" KL24_KEY=1
    ardour export
    compare "$work/export/export.wav" "$work/audio/in.wav" 0
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
say "$crashes Ardour crash(es) in this check"
say "passed"
