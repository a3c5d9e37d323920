#!/usr/bin/env bash
# Draws the manual's pictures with the built tools: every page of the editor at 100 % with the
# preset "Drums/Bus Glue" after three seconds of the generated loop (kl24-snapshot), and the
# gain-reduction plot of the same loop and preset (kl24-render).
# Usage: pictures.sh KL24_SNAPSHOT KL24_RENDER OUTPUT_FOLDER
set -euo pipefail
snapshot="$1" render="$2" out="$3"
preset="Drums/Bus Glue"

# A home of its own, so that the builder's own presets and settings never appear in the pictures;
# the knob images are still taken from (and left in) the builder's cache.
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kl24-manual.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/pictures"

headless=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  headless=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
"${headless[@]}" "$snapshot" --preset "$preset" --scale 100 "$work/pictures" > "$work/snapshot.txt" 2>&1 \
  || { cat "$work/snapshot.txt" >&2; echo "pictures.sh: kl24-snapshot failed" >&2; exit 1; }
"$render" --preset "$preset" --gr-plot "$work/pictures/gain-reduction.png" > "$work/render.txt" 2>&1 \
  || { cat "$work/render.txt" >&2; echo "pictures.sh: kl24-render failed" >&2; exit 1; }

mkdir -p "$out"
cp "$work"/pictures/*.png "$out/"
