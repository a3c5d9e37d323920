#!/usr/bin/env bash
# The main job: set up, build the plug-ins, the application, the tools the demonstration uses,
# the manual and the manual pages (the target kl24_demo; the tests and benchmarks are left to
# scripts/test.sh), and show the compressor at work on a generated loop: build/demo/ gets the
# renders, the gain-reduction plot and an editor picture.
# Extra arguments go to both renders of kl24-render (e.g. --seconds 4 or --set threshold=-30).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
# Objects compiled in another checkout of the project are reused.
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target kl24_demo

echo
echo "Built plug-ins:"
ls -d build/KL24_artefacts/Release/VST3/*.vst3 build/KL24_artefacts/Release/LV2/*.lv2 build/KL24_artefacts/Release/Standalone/*
echo "Manual: build/manual/index.html; manual pages: build/man/"
echo

bash scripts/demo.sh "$@"
