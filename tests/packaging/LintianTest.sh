#!/usr/bin/env bash
# The Debian package passes lintian with no error and no warning; its binaries are stripped, with
# their symbols in the -dbgsym package under the build ids the binaries name; and it carries the
# manual pages, the changelog and the manual.
# Usage: LintianTest.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
build="$1"
command -v lintian >/dev/null 2>&1 || { fail "lintian is not installed (scripts/setup.sh --tests installs it)"; finish; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt" >&2; fail "cpack -G DEB failed"; finish; }
deb="$(ls "$work"/out/kl24-studio-compressor_*.deb)"
ddeb="$(ls "$work"/out/kl24-studio-compressor-dbgsym_*.ddeb 2>/dev/null || true)"

# Every tag of warning level or above fails; the information tags are shown for the log.
if ! lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1; then
  fail "lintian finds errors or warnings in $(basename "$deb"):"
  cat "$work/lintian.txt" >&2
fi
grep -E '^I: ' "$work/lintian.txt" || true

root="$work/root"
dpkg -x "$deb" "$root"
for doc in usr/share/man/man1/kl24-render.1.gz usr/share/man/man1/kl24-studio-compressor.1.gz \
           usr/share/doc/kl24-studio-compressor/changelog.gz usr/share/doc/kl24-studio-compressor/manual/index.html; do
  [ -s "$root/$doc" ] || fail "the package has no $doc"
done
# Each page says what its program's --help says (both are made from the same text).
man -l "$root/usr/share/man/man1/kl24-render.1.gz" 2>/dev/null | grep -q -- "--gr-plot" \
  || fail "kl24-render(1) does not describe --gr-plot"
man -l "$root/usr/share/man/man1/kl24-studio-compressor.1.gz" 2>/dev/null | grep -q -- "--version" \
  || fail "kl24-studio-compressor(1) does not describe --version"

[ -n "$ddeb" ] || { fail "cpack made no -dbgsym package"; finish; }
symbols="$work/symbols"
dpkg -x "$ddeb" "$symbols"
while IFS= read -r -d '' binary; do
  name="${binary#"$root/"}"
  file -b "$binary" | grep -q "ELF" || continue
  file -b "$binary" | grep -q ", stripped" || fail "$name is not stripped"
  id="$(readelf -n "$binary" | sed -n 's/^ *Build ID: *//p')"
  [ -n "$id" ] || { fail "$name has no build id"; continue; }
  [ -s "$symbols/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] \
    || fail "the -dbgsym package has no symbols for $name (build id $id)"
done < <(find "$root/usr/bin" "$root/usr/lib" -type f -print0)
finish
