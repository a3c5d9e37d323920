#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks and prepares the pinned JUCE tree and fonts
# in a cache outside the repository. Safe to run again: finished steps are skipped.
# Usage: setup.sh [--tests]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${KL24_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kl24}"
mkdir -p "$cache"

juce_version="8.0.6+ds-2"
juce_orig_sha="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"
geist_version="1.7.2"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

fail() { echo "setup: $*" >&2; exit 1; }

packages=(g++ clang cmake ninja-build pkg-config dpkg-dev ccache
  libasound2-dev libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxrender-dev libxcomposite-dev libpng-dev libjpeg-dev
  zlib1g-dev libflac-dev libvorbis-dev libogg-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth lilv-utils liblilv-dev lv2-dev debian-archive-keyring
  locales libclang-rt-14-dev xz-utils
  libjack-jackd2-dev jackd2 xdotool imagemagick jalv x11-utils desktop-file-utils x42-plugins
  python3 python3-markdown help2man libsndfile1-dev)
# With --tests (scripts/test.sh), also what only the tests and benchmarks use.
[ "${1:-}" != "--tests" ] || packages+=(lintian zam-plugins sox)
# Node.js may come from elsewhere with its own npm; only ask Debian for it when absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null \
    || fail "could not reach Debian's package archive with apt-get update to install ${missing[*]}."
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || fail "apt-get install of ${missing[*]} from Debian's package archive failed."
fi

# A comma-decimal locale for the value-text tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  if [ -f /etc/locale.gen ] && ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo "de_DE.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null 2>&1 || "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi

# JUCE from Debian's source archive, through a private apt configuration so the
# system's sources are never touched.
juce_tree="$cache/juce-8.0.6"
# The project's own patches, applied in the order their series file lists them (later ones build
# on earlier ones); the tree is made again whenever one of them or the order changes.
patch_dir="$root/scripts/juce-patches"
mapfile -t patches < <(grep -v -e '^#' -e '^[[:space:]]*$' "$patch_dir/series")
for p in "$patch_dir"/*.patch; do
  printf '%s\n' "${patches[@]}" | grep -qxF "$(basename "$p")" || fail "$(basename "$p") is not listed in $patch_dir/series."
done
patch_stamp="$( (cat "$patch_dir/series"; for p in "${patches[@]}"; do cat "$patch_dir/$p"; done) | sha256sum | cut -d' ' -f1)"
if [ "$(cat "$juce_tree/.kl24-ready" 2>/dev/null)" != "$patch_stamp" ]; then
  apt_dir="$cache/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
    > "$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq >/dev/null \
    || fail "could not read trixie's source index from Debian's archive (apt-get update with a private deb-src list)."
  (cd "$cache/src" && apt-get "${apt_opts[@]}" source --download-only "juce=$juce_version" >/dev/null 2>&1) \
    || (cd "$cache/src" && apt-get "${apt_opts[@]}" source --download-only juce >/dev/null 2>&1) \
    || fail "could not download the juce source package $juce_version from Debian's archive."
  orig="$(ls "$cache"/src/juce_8.0.6*.orig.tar.* 2>/dev/null | head -n 1)"
  [ -n "$orig" ] || fail "the juce 8.0.6 source package from Debian's archive has no orig tarball."
  echo "$juce_orig_sha  $orig" | sha256sum -c --quiet - \
    || fail "the checksum of $(basename "$orig") does not match the pinned JUCE 8.0.6 tarball."
  dsc="$(ls "$cache"/src/juce_8.0.6*.dsc | sort -V | tail -n 1)"
  # Verify the other two files against the checksums the .dsc lists.
  (cd "$cache/src" && awk '/^Checksums-Sha256:/{f=1;next} /^[A-Z]/{f=0} f&&NF==3{print $1"  "$3}' "$dsc" | sha256sum -c --quiet -) \
    || fail "a file of the juce source package does not match the checksums of $(basename "$dsc")."
  rm -rf "$juce_tree"
  dpkg-source --no-check -x "$dsc" "$juce_tree" >/dev/null \
    || fail "dpkg-source could not unpack $(basename "$dsc")."
  for p in "${patches[@]}"; do
    patch -d "$juce_tree" -p1 -s --binary < "$patch_dir/$p" || fail "could not apply $p to the JUCE tree."
  done
  echo "$patch_stamp" > "$juce_tree/.kl24-ready"
fi

# Geist fonts from the npm registry.
fonts="$cache/geist-$geist_version"
if [ ! -f "$fonts/.kl24-ready" ]; then
  mkdir -p "$fonts"
  (cd "$fonts" && npm pack "geist@$geist_version" --silent >/dev/null 2>&1) \
    || fail "could not fetch the npm package geist@$geist_version from the npm registry."
  tar -xzf "$fonts/geist-$geist_version.tgz" -C "$fonts"
  touch "$fonts/.kl24-ready"
fi

echo "setup: JUCE at $juce_tree, fonts at $fonts"
