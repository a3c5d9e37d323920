# Shared by the packaging checks: a temporary folder removed on exit, and a failure helper.
set -euo pipefail
work="$(mktemp -d "${TMPDIR:-/tmp}/kl24-packaging.XXXXXX")"
trap 'rm -rf "$work"' EXIT
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; echo "all checks passed"; }

# The files a prefix should hold, from expected-files.txt (plus the LICENSE when the source has one).
expected_files() {
  local source="$1"
  {
    sed "s/@ARCH@/$(uname -m)/" "$here/expected-files.txt"
    [ ! -f "$source/LICENSE" ] || echo "share/doc/kl24-studio-compressor/LICENSE"
  } | LC_ALL=C sort
}

# Every file and link under a folder, relative to it.
listing() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }
