#!/usr/bin/env bash
# cmake --install into a temporary prefix puts exactly the expected files there, and they work from there.
# Usage: InstallTest.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
build="$1" source="$2"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
if ! diff -u <(expected_files "$source" "$build") <(listing "$prefix") > "$work/diff"; then
  fail "the installed files differ from the expected ones (- expected, + installed):"
  cat "$work/diff" >&2
fi

check_bundles "$prefix"
/usr/bin/python3 "$here/ManualLinks.py" "$prefix/share/doc/kl24-studio-compressor/manual" >&2 \
  || fail "the installed manual has pictures or links that lead nowhere"
for program in kl24-render kl24-studio-compressor; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
# The application answers --help and --version on a terminal without a display, as its manual page needs.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kl24-studio-compressor" --version)" = "kl24-studio-compressor $version" ] \
  || fail "kl24-studio-compressor --version does not print its version"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kl24-studio-compressor" --help | head -n 1 | grep -q "^Usage: kl24-studio-compressor" \
  || fail "kl24-studio-compressor --help does not print its usage"
"$prefix/bin/kl24-render" --seconds 1 --preset "Drums/Bus Glue" -o "$work/loop.wav" > "$work/render.txt" \
  || fail "the installed kl24-render does not render: $(cat "$work/render.txt")"

desktop="$prefix/share/applications/kl24-studio-compressor.desktop"
grep -qx "Exec=kl24-studio-compressor" "$desktop" || fail "the desktop entry does not start the installed program"
grep -qx "Icon=kl24-studio-compressor" "$desktop" || fail "the desktop entry does not name the installed icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
fi
for size in 48 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/kl24-studio-compressor.png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
finish
