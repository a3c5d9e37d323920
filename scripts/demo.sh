#!/usr/bin/env bash
# Renders the generated drum-and-bass loop with the default settings and with a factory preset that
# compresses audibly, into build/demo/, and prints what changed. Extra arguments go to kl24-render.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KL24_BUILD_DIR:-$root/build}"
demo="$build/demo"
render="$build/tools/render/kl24-render"
snapshot="$build/tools/snapshot/kl24-snapshot"
preset="Drums/Bus Glue"

[ -x "$render" ] || { echo "demo: $render is not built; run scripts/build.sh." >&2; exit 1; }
rm -rf "$demo"
mkdir -p "$demo"
relative() { local p="$1"; echo "${p#"$root/"}"; }

"$render" -o "$demo/default.wav" --gr-plot "$demo/default-gain-reduction.png" "$@" > "$demo/default.txt"
"$render" --preset "$preset" -o "$demo/bus-glue.wav" --gr-plot "$demo/bus-glue-gain-reduction.png" "$@" > "$demo/bus-glue.txt"

# The editor's METER page with the preset, once the snapshot tool is part of the build.
picture="skipped (kl24-snapshot is not built)"
if [ -x "$snapshot" ]; then
  headless=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    headless=(xvfb-run -a -s "-screen 0 1920x1080x24")
  fi
  if "${headless[@]}" "$snapshot" --preset "$preset" --page meter --scale 100 "$demo/editor" > "$demo/editor.txt" 2>&1 \
     && [ -f "$demo/editor/meter-100.png" ]; then
    mv "$demo/editor/meter-100.png" "$demo/editor.png"
    rm -rf "$demo/editor" "$demo/editor.txt"
    picture="editor.png"
  else
    picture="skipped (kl24-snapshot failed; see $(relative "$demo/editor.txt"))"
  fi
fi

# "input    peak  -1.56 dBFS   rms -14.73 dBFS" -> "-1.56 / -14.73"; "gain reduction   max  4.90 dB   mean  3.27 dB" -> "4.90 / 3.27"
levels() { awk -v what="$2" '$1 == what { print $3 " / " $6 }' "$1"; }
reduction() { awk '$1 == "gain" { print $4 " / " $7 }' "$1"; }

echo "Demonstration: $(head -n 1 "$demo/default.txt")"
printf '  %-26s %-24s %-24s %s\n' "" "input peak / rms dBFS" "output peak / rms dBFS" "gain reduction max / mean dB"
printf '  %-26s %-24s %-24s %s\n' "default settings" "$(levels "$demo/default.txt" input)" \
  "$(levels "$demo/default.txt" output)" "$(reduction "$demo/default.txt")"
printf '  %-26s %-24s %-24s %s\n' "preset \"$preset\"" "$(levels "$demo/bus-glue.txt" input)" \
  "$(levels "$demo/bus-glue.txt" output)" "$(reduction "$demo/bus-glue.txt")"
echo "  $(tail -n 2 "$demo/bus-glue.txt" | head -n 1)"
echo "Files in $(relative "$demo")/:"
echo "  default.wav, bus-glue.wav                      the loop rendered (32-bit float WAV)"
echo "  bus-glue-gain-reduction.png                    gain reduction and levels over time with the preset"
echo "  default-gain-reduction.png                     the same at the default settings"
echo "  default.txt, bus-glue.txt                      kl24-render's full reports"
echo "  editor picture (METER page, 100 %): $picture"
