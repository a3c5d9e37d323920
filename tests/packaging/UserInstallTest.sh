#!/usr/bin/env bash
# scripts/install.sh --user into a scratch home: files under ~/.local, links in ~/.vst3 and ~/.lv2
# (the VST3 factory presets in ~/.vst3/presets) that hosts follow, and --uninstall leaves nothing of it behind.
# Usage: UserInstallTest.sh BUILD_DIR SOURCE_DIR LV2_URI
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
build="$1" source="$2" lv2_uri="$3"
home="$work/home"
mkdir -p "$home/.vst3/Other.vst3"
echo "another plug-in of the user's" > "$home/.vst3/Other.vst3/keep.txt"
run_install() { HOME="$home" KL24_BUILD_DIR="$build" bash "$source/scripts/install.sh" "$@"; }

run_install --user > "$work/install.txt" || { cat "$work/install.txt" >&2; fail "install.sh --user failed"; finish; }
if ! diff -u <({ expected_files "$source" "$build" | sed 's|^|.local/|'; echo ".local/share/doc/kl24-studio-compressor/install_manifest.txt"; } | LC_ALL=C sort) \
             <(listing "$home" | grep '^\.local/') > "$work/diff"; then
  fail "install.sh --user put other files into ~/.local (- expected, + installed):"
  cat "$work/diff" >&2
fi
[ "$(readlink -f "$home/.vst3/KL-24 Studio Compressor.vst3")" = "$home/.local/lib/vst3/KL-24 Studio Compressor.vst3" ] \
  || fail "~/.vst3 does not link to the installed VST3"
[ "$(readlink -f "$home/.lv2/KL-24 Studio Compressor.lv2")" = "$home/.local/lib/lv2/KL-24 Studio Compressor.lv2" ] \
  || fail "~/.lv2 does not link to the installed LV2"
presets="Tolvane Audio/KL-24 Studio Compressor"
[ "$(readlink -f "$home/.vst3/presets/$presets")" = "$home/.local/share/vst3/presets/$presets" ] \
  || fail "~/.vst3/presets does not link to the installed factory presets"
[ -f "$home/.vst3/presets/$presets/Drums - Bus Glue.vstpreset" ] || fail "no factory preset through ~/.vst3/presets"
[ "$(LV2_PATH="$home/.lv2" lv2ls)" = "$lv2_uri" ] || fail "lv2ls does not find the plug-in through ~/.lv2"

run_install --user > "$work/again.txt" || fail "installing a second time over the first failed"
run_install --user --uninstall > "$work/uninstall.txt" || { cat "$work/uninstall.txt" >&2; fail "install.sh --user --uninstall failed"; }
left="$(listing "$home")"
[ "$left" = ".vst3/Other.vst3/keep.txt" ] || fail "uninstalling left files behind or removed the user's: $left"
[ -z "$(find "$home/.local" -name '*KL-24*' -o -name 'kl24*' 2>/dev/null)" ] || fail "uninstalling left folders behind"
run_install --user --uninstall > /dev/null 2>&1 && fail "a second uninstall claims to have removed something"
finish
