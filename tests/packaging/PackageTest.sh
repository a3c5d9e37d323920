#!/usr/bin/env bash
# The Debian package: built by cpack, listed by dpkg-deb, unpacked into a temporary root, and the
# plug-ins loaded from there by the lilv and JUCE host tests.
# Usage: PackageTest.sh BUILD_DIR SOURCE_DIR LV2_HOST_TESTS JUCE_HOST_TESTS LV2_URI LV2_PRESET_TESTS
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
build="$1" source="$2" lv2_host_tests="$3" juce_host_tests="$4" lv2_uri="$5" lv2_preset_tests="$6"

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt" >&2; fail "cpack -G DEB failed"; finish; }
deb="$(ls "$work"/out/*.deb)"
[ "$(basename "$deb")" = "kl24-studio-compressor_$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")_$(dpkg --print-architecture).deb" ] \
  || fail "unexpected package file name $(basename "$deb")"

for field in Package Version Maintainer Depends Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb -f "$deb" Package)" = kl24-studio-compressor ] || fail "the package is not named kl24-studio-compressor"
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "the dependencies were not computed from the binaries"

# The listing holds the installed files under /usr and the manual's doc-base entry, which only the
# package adds, nothing else.
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//; s|^\./usr/||' | LC_ALL=C sort > "$work/listed"
{ expected_files "$source" "$build"; echo "share/doc-base/kl24-studio-compressor-manual"; } | LC_ALL=C sort > "$work/expected"
if ! diff -u "$work/expected" "$work/listed" > "$work/diff"; then
  fail "dpkg-deb -c lists other files than expected (- expected, + in the package):"
  cat "$work/diff" >&2
fi

root="$work/root"
dpkg -x "$deb" "$root"
check_bundles "$root/usr"
lv2="$root/usr/lib/lv2"
vst3="$root/usr/lib/vst3/KL-24 Studio Compressor.vst3"

[ "$(LV2_PATH="$lv2" lv2ls)" = "$lv2_uri" ] || fail "lv2ls does not find the plug-in in the unpacked package"
LV2_PATH="$lv2" "$lv2_host_tests" --gtest_brief=1 > "$work/lv2.txt" 2>&1 \
  || { cat "$work/lv2.txt" >&2; fail "the lilv host tests fail on the unpacked LV2"; }
LV2_PATH="$lv2" "$lv2_preset_tests" --gtest_brief=1 > "$work/lv2-presets.txt" 2>&1 \
  || { cat "$work/lv2-presets.txt" >&2; fail "the lilv preset tests fail on the unpacked LV2"; }
LV2_PATH="$lv2" KL24_VST3_BUNDLE="$vst3" KL24_VST3_PRESETS="$root/usr/share/vst3/presets/Tolvane Audio/KL-24 Studio Compressor" \
  "$juce_host_tests" --gtest_brief=1 > "$work/juce.txt" 2>&1 \
  || { cat "$work/juce.txt" >&2; fail "the JUCE host tests fail on the unpacked VST3 and LV2"; }
"$root/usr/bin/kl24-render" --seconds 1 > /dev/null || fail "the unpacked kl24-render does not run"
finish
