#!/usr/bin/env bash
# Installs Debian's ardour for the Ardour checks (tests/ardour), when it is missing. Test side
# only: nothing the build needs comes from it.
set -euo pipefail
command -v ardour7-lua >/dev/null 2>&1 && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "setup: installing ardour for the Ardour checks"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >/dev/null
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ardour >/dev/null
command -v ardour7-lua >/dev/null 2>&1 || { echo "setup: ardour is installed, but without ardour7-lua" >&2; exit 1; }
