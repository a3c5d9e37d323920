#!/usr/bin/env bash
# The engine's tests under AddressSanitizer with UndefinedBehaviorSanitizer, and under
# ThreadSanitizer, each in a build directory of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

for sanitizer in address,undefined thread; do
  dir="build-${sanitizer//,/-}"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL24_ENGINE_ONLY=ON \
    -DKL24_BUILD_BENCHMARKS=OFF -DKL24_SANITIZE="$sanitizer" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # TSan's shadow memory needs the address space laid out without ASLR quirks on newer kernels.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
