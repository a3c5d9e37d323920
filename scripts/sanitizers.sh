#!/usr/bin/env bash
# The unit tests under AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer,
# each in a build directory of its own: the engine's tests (the telemetry queue shared by two
# threads among them), the plug-in core's tests (automation, edits, state and presets from the
# message thread while the audio thread runs) and the seeded state fuzzing. JUCE is compiled with
# the sanitizer too; only these tests are built. (The build-system check that the engine stays
# free of JUCE runs in the main build; here it would build inside a test.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

# -O1 with line tables: readable reports at a fraction of a full debug build's compile time.
flags="-O1 -g1 -DNDEBUG"
for sanitizer in address,undefined thread; do
  dir="build-${sanitizer//,/-}"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL24_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DKL24_SANITIZE="$sanitizer" >/dev/null
  cmake --build "$dir" -j "$jobs" --target kl24_engine_tests kl24_core_tests kl24_state_fuzz
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --exclude-regex "^EngineRejectsJuceIncludes$"
done
