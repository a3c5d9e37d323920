#!/usr/bin/env bash
# The main job: set up, build the plug-ins and tools, and render a generated signal.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
# Objects compiled in another checkout of the project are reused.
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

echo
echo "Built plug-ins:"
ls -d build/KL24_artefacts/Release/VST3/*.vst3 build/KL24_artefacts/Release/LV2/*.lv2 build/KL24_artefacts/Release/Standalone/*
echo
./build/tools/render/kl24-render "$@"
