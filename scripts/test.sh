#!/usr/bin/env bash
# Builds everything and runs every test suite, then the sanitizer builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh --tests
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

run_headless() {
  # Some checks draw with JUCE; give them a display when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
# Ardour for the Ardour checks, on the test side only.
bash tests/ardour/setup.sh
run_headless ctest --test-dir build --output-on-failure -j "$jobs"

bash scripts/sanitizers.sh
