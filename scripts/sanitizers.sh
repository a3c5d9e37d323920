#!/usr/bin/env bash
# The unit tests under AddressSanitizer with UndefinedBehaviorSanitizer (leak detection on), and
# under ThreadSanitizer, each in a build directory of its own: the engine's tests (the telemetry
# queue shared by two threads among them), the plug-in core's tests (automation, edits, state and
# presets from the message thread while the audio thread runs), the seeded state fuzzing, the knob
# renderer and the editor with its lifetime stress (audio on a thread of its own while the editor
# reads the processor); under AddressSanitizer also the single-threaded rest of the editor side
# (widgets, panel, views, meters, preset pages). JUCE is compiled with the sanitizer too; only the
# test programs are built (target kl24_tests), and none of them loads a plug-in, so JUCE's plug-in
# hosting is left out. (The build-system check that the engine stays free
# of JUCE runs in the main build; here it would build inside a test.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

run_headless() {
  # The editor's tests open windows and menus; give them a display when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

# -O1 with line tables: readable reports at a fraction of a full debug build's compile time.
flags="-O1 -g1 -DNDEBUG"
for sanitizer in address,undefined thread; do
  dir="build-${sanitizer//,/-}"
  started=$SECONDS
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL24_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DKL24_SANITIZE="$sanitizer" -DKL24_PLUGIN_HOSTING=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target kl24_tests
  built=$SECONDS
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_headless ctest --test-dir "$dir" --output-on-failure -j "$jobs" --exclude-regex "^EngineRejectsJuceIncludes$"
  echo "sanitizers.sh: $sanitizer built in $((built - started)) s, tested in $((SECONDS - built)) s"
done
