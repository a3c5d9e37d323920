#!/usr/bin/env bash
# Builds the Debian package of the plug-ins, the application and kl24-render into build/:
# kl24-studio-compressor_<version>_<architecture>.deb. Install it with `sudo apt install ./build/<file>.deb`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${KL24_BUILD_DIR:-build}"
export CCACHE_BASEDIR="$(dirname "$root")" CCACHE_NOHASHDIR=1
jobs="${KL24_JOBS:-$(nproc)}"

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target KL24_VST3 KL24_LV2 KL24_Standalone kl24-render
(cd "$build" && cpack -G DEB)
echo "Package: $(ls -t "$build"/kl24-studio-compressor_*.deb | head -n 1)"
