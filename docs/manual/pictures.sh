#!/usr/bin/env bash
# Draws the manual's pictures with the built tools: every page of the editor with the preset
# "Drums/Bus Glue" after three seconds of the generated loop (kl24-snapshot), and the
# gain-reduction plot of the same loop and preset (kl24-render).
# The pages are drawn at 200 % and keep the names of the page at 100 % (meter-100.png): the manual
# shows them at their 100 % size, so that they are sharp on high-density screens and in print, and
# readable when opened alone. Each such file says so in its pixel density (192 pixels per inch,
# twice the 96 of a picture at its own size), which build.py reads to size the picture.
# The loop is hot (its output through the preset is about -16 dBFS RMS): against the VU reference
# of -8 dBFS the needle reads in the middle of its scale instead of past +3 VU.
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
"${headless[@]}" "$snapshot" --preset "$preset" --vu-reference -8 --scale 200 "$work/pictures" > "$work/snapshot.txt" 2>&1 \
  || { cat "$work/snapshot.txt" >&2; echo "pictures.sh: kl24-snapshot failed" >&2; exit 1; }
"$render" --preset "$preset" --gr-plot "$work/pictures/gain-reduction.png" > "$work/render.txt" 2>&1 \
  || { cat "$work/render.txt" >&2; echo "pictures.sh: kl24-render failed" >&2; exit 1; }

for picture in "$work"/pictures/*-200.png; do
  mv "$picture" "${picture%-200.png}-100.png"
done
# The density as a pHYs chunk in front of the image data: 7559 pixels per metre is 192 per inch.
python3 - "$work"/pictures/*-100.png <<'EOF'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    body = b"pHYs" + struct.pack(">IIB", 7559, 7559, 1)
    chunk = struct.pack(">I", 9) + body + struct.pack(">I", zlib.crc32(body))
    at = data.index(b"IDAT") - 4
    if b"pHYs" not in data[:at]:
        open(path, "wb").write(data[:at] + chunk + data[at:])
EOF

mkdir -p "$out"
cp "$work"/pictures/*.png "$out/"
