# shellcheck shell=bash
# Shared by the packaging checks: a temporary folder removed on exit, and a failure helper.
set -euo pipefail
work="$(mktemp -d "${TMPDIR:-/tmp}/kl24-packaging.XXXXXX")"
trap 'rm -rf "$work"' EXIT
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; echo "all checks passed"; }

# The files a prefix should hold: expected-files.txt (plus the LICENSE when the source has one) and
# the built bundles and VST3 factory presets, whole. Usage: expected_files SOURCE_DIR BUILD_DIR
expected_files() {
  local source="$1" artefacts
  artefacts="$2/KL24_artefacts/$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$2/CMakeCache.txt")"
  {
    cat "$here/expected-files.txt"
    [ ! -f "$source/LICENSE" ] || echo "share/doc/kl24-studio-compressor/LICENSE"
    listing "$artefacts/VST3" | sed 's|^|lib/vst3/|'
    listing "$artefacts/LV2" | sed 's|^|lib/lv2/|'
    listing "$artefacts/VST3 Presets" | sed 's|^|share/vst3/presets/|'
  } | LC_ALL=C sort
}

# The files without which a bundle is no plug-in, and its factory presets, in a prefix.
# Usage: check_bundles PREFIX
check_bundles() {
  local vst3="$1/lib/vst3/KL-24 Studio Compressor.vst3" lv2="$1/lib/lv2/KL-24 Studio Compressor.lv2"
  local presets="$1/share/vst3/presets/Tolvane Audio/KL-24 Studio Compressor"
  for file in "$vst3/Contents/$(uname -m)-linux/KL-24 Studio Compressor.so" "$vst3/Contents/Resources/moduleinfo.json" \
              "$lv2/manifest.ttl" "$lv2/dsp.ttl" "$lv2/presets.ttl" "$lv2/libKL-24 Studio Compressor.so" \
              "$presets/Drums - Bus Glue.vstpreset" "$presets/Utility - Init.vstpreset"; do
    [ -s "$file" ] || fail "${file#"$1/"} is missing"
  done
}

# Every file and link under a folder, relative to it.
listing() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }
