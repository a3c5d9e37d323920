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
# The package holds the plug-ins, the programs, the manual and the manual pages: what the main
# job builds.
cmake --build "$build" -j "$jobs" --target kl24_demo
# The package ships binaries built with Debian's hardening flags (cmake/Hardening.cmake): never from
# a build that turned them off, a sanitizer build or an unoptimised one.
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ -z "$(setting KL24_HARDENING_FLAGS)" ] || [ "$(setting CMAKE_BUILD_TYPE)" = Debug ]; then
  echo "package: $build is not a hardened release build (KL24_HARDENING=ON, no KL24_SANITIZE, not Debug, dpkg-buildflags installed);" \
       "configure it so, or set KL24_BUILD_DIR to another folder." >&2
  exit 1
fi
(cd "$build" && cpack -G DEB)
echo "Package: $(ls -t "$build"/kl24-studio-compressor_*.deb | head -n 1)"
echo "Symbols: $(ls -t "$build"/kl24-studio-compressor-dbgsym_*.ddeb | head -n 1)"
