#!/usr/bin/env bash
# The Debian package passes lintian with no error and no warning, and shows no informational,
# pedantic or experimental tag but the allowed ones below; its binaries are stripped, with their
# symbols in the -dbgsym package under the build ids the binaries name, and built with the stack
# protector; every library they link or open is a dependency or a recommendation; and it carries
# the manual pages, the changelog and the manual, registered with doc-base.
# Usage: LintianTest.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
build="$1"
command -v lintian >/dev/null 2>&1 || { fail "lintian is not installed (scripts/setup.sh --tests installs it)"; finish; }

# The tags that stay, one a line: the tag, what it may name (an extended regular expression on the
# rest of lintian's line) and why it cannot go, separated by ~.
allowed_tags() {
  cat <<'EOF'
spelling-error-in-binary~^(explicity|faciliate|fuction|implemenation|reciever|suported) [a-z]+ \[usr/bin/kl24-render\]$~the LV2 standard's own descriptions (its Turtle files), which JUCE's LV2 hosting compiles into kl24-render
spelling-error-in-binary~^(mor more|nam name) \[~HarfBuzz's table of three-letter language codes in JUCE's font code, not words
spelling-error-in-binary~^ofo of \[~bytes of the embedded Geist Mono font file, not text
extra-license-file~^\[usr/lib/(lv2/KL-24 Studio Compressor\.lv2|vst3/KL-24 Studio Compressor\.vst3/Contents/Resources)/LICENSE\]$~each plug-in bundle carries its licence texts, so that a bundle copied elsewhere keeps them
package-contains-documentation-outside-usr-share-doc~^\[usr/lib/(lv2/KL-24 Studio Compressor\.lv2|vst3/KL-24 Studio Compressor\.vst3/Contents/Resources)/(LICENSE|Geist-OFL\.txt)\]$~the same licence texts in the bundles; the fonts' licence asks for its text to travel with the fonts, which every binary embeds
extra-license-file~^\[usr/share/doc/kl24-studio-compressor/LICENSE\]$~copyright points to the licence texts beside it, and the AGPL is not among Debian 12's common licences
EOF
}

# Libraries the binaries name but never load, one a line: the soname and why, separated by ~.
unloaded_libraries() {
  cat <<'EOF'
libXss.so.1~JUCE opens it only to keep the screen saver off, which nothing here asks for
EOF
}

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt" >&2; fail "cpack -G DEB failed"; finish; }
deb="$(ls "$work"/out/kl24-studio-compressor_*.deb)"
ddeb="$(ls "$work"/out/kl24-studio-compressor-dbgsym_*.ddeb 2>/dev/null || true)"

# Every tag of warning level or above fails, and so does every other tag that is not allowed above.
# All of them are shown for the log.
if ! lintian --fail-on error,warning -I --pedantic --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1; then
  fail "lintian finds errors or warnings in $(basename "$deb"):"
  cat "$work/lintian.txt" >&2
fi
grep -E '^[A-Z]: ' "$work/lintian.txt" || true
allowed_tags > "$work/allowed.txt"
while IFS= read -r line; do
  found="$(sed -E 's/^[A-Z]: [^ :]+( [a-z]+)?: //' <<< "$line")"
  tag="${found%% *}" rest=""
  [ "$tag" = "$found" ] || rest="${found#* }"
  allowed=0
  while IFS='~' read -r allowed_tag what _; do
    if [ "$allowed_tag" = "$tag" ] && [[ "$rest" =~ $what ]]; then allowed=1; break; fi
  done < "$work/allowed.txt"
  [ "$allowed" -eq 1 ] || fail "lintian -I --pedantic: $line"
done < <(grep -E '^[EWIPX]: ' "$work/lintian.txt")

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
# The manual's doc-base entry names the installed manual (lintian checks its fields and files).
doc_base="$root/usr/share/doc-base/kl24-studio-compressor-manual"
if [ -s "$doc_base" ]; then
  grep -qx "Index: /usr/share/doc/kl24-studio-compressor/manual/index.html" "$doc_base" \
    || fail "the doc-base entry does not name the manual's index.html"
else
  fail "the package registers no manual with doc-base"
fi

# The package's Depends and Recommends, one package name a line.
relations="$(dpkg-deb -f "$deb" Depends Recommends | sed -E 's/^[A-Za-z-]+: //' | tr ',|' '\n\n' \
  | sed -E 's/\(.*\)//; s/:any//; s/^ +//; s/ +$//' | sed '/^$/d' | LC_ALL=C sort -u)"
unloaded_libraries > "$work/unloaded.txt"
: > "$work/libraries.txt"

[ -n "$ddeb" ] || fail "cpack made no -dbgsym package"
symbols="$work/symbols"
[ -z "$ddeb" ] || dpkg -x "$ddeb" "$symbols"
while IFS= read -r -d '' binary; do
  name="${binary#"$root/"}"
  file -b "$binary" | grep -q "ELF" || continue
  file -b "$binary" | grep -q ", stripped" || fail "$name is not stripped"
  # (grep reads all of readelf's output: an early exit would fail the pipe.)
  readelf --dyn-syms -W "$binary" | grep -c " UND __stack_chk_fail" > /dev/null || fail "$name is not built with the stack protector"
  # The libraries it links, and those it opens by name (JUCE's X11, JACK).
  readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >> "$work/libraries.txt"
  strings -a "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9.]+$' >> "$work/libraries.txt" || true
  [ -n "$ddeb" ] || continue
  id="$(readelf -n "$binary" | sed -n 's/^ *Build ID: *//p')"
  [ -n "$id" ] || { fail "$name has no build id"; continue; }
  [ -s "$symbols/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] \
    || fail "the -dbgsym package has no symbols for $name (build id $id)"
done < <(find "$root/usr/bin" "$root/usr/lib" -type f -print0)

# Each library comes from a package the package depends on or recommends.
for library in $(LC_ALL=C sort -u "$work/libraries.txt"); do
  grep -q "^${library//./\\.}~" "$work/unloaded.txt" && continue
  providers="$(dpkg-query -S "*/$library" 2>/dev/null | sed -E 's|: /.*||' | tr ',' '\n' | sed -E 's/^ +//; s/:.*//' | LC_ALL=C sort -u)"
  [ -n "$providers" ] || { fail "no installed package provides $library, which the binaries load"; continue; }
  grep -qxF -f <(echo "$providers") <<< "$relations" \
    || fail "$library (from $(echo $providers)) is neither a dependency nor a recommendation of the package"
done
finish
