#!/usr/bin/env bash
# Installs the built plug-ins, application and render tool, or removes them again.
#   scripts/install.sh --user              into ~/.local, with links in ~/.vst3, ~/.vst3/presets and ~/.lv2
#   scripts/install.sh [--prefix DIR]      system-wide, into /usr/local unless DIR is given
#   scripts/install.sh --uninstall [...]   removes what the same install put there
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KL24_BUILD_DIR:-$root/build}"
package=kl24-studio-compressor
bundle="KL-24 Studio Compressor"
# The VST3 factory presets' folder below <prefix>/share/vst3/presets and ~/.vst3/presets.
presets="Tolvane Audio/KL-24 Studio Compressor"

fail() { echo "install: $*" >&2; exit 1; }

user=0 uninstall=0 prefix=/usr/local
while [ $# -gt 0 ]; do
  case "$1" in
    --user) user=1; prefix="$HOME/.local" ;;
    --prefix) [ $# -ge 2 ] || fail "--prefix needs a folder."; prefix="$2"; shift ;;
    --uninstall) uninstall=1 ;;
    -h|--help) sed -n '2,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) fail "unknown option $1 (see --help)." ;;
  esac
  shift
done
prefix="$(realpath -m "$prefix")"

# What an install put there, so that uninstalling removes exactly that.
manifest="$prefix/share/doc/$package/install_manifest.txt"
# sudo only for a prefix this user cannot write to.
existing="$prefix"
while ! [ -e "$existing" ]; do existing="$(dirname "$existing")"; done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ] && ! [ -w "$existing" ]; then
  sudo_cmd=(sudo)
fi

if [ "$uninstall" -eq 1 ]; then
  [ -f "$manifest" ] || fail "nothing of $package is installed in $prefix (no $manifest)."
  # The manifest's last line has no newline.
  while IFS= read -r file || [ -n "$file" ]; do
    "${sudo_cmd[@]}" rm -f -- "$file"
  done < "$manifest"
  "${sudo_cmd[@]}" rm -f -- "$manifest"
  # The bundles' and the documentation's folders, now empty; never a shared folder such as lib/lv2.
  for dir in "$prefix/lib/vst3/$bundle.vst3" "$prefix/lib/lv2/$bundle.lv2" "$prefix/share/doc/$package" \
             "$prefix/share/vst3/presets/$presets"; do
    if [ -d "$dir" ]; then "${sudo_cmd[@]}" find "$dir" -depth -type d -empty -delete; fi
  done
  # The vendor's presets folder and the shared ones above it, once nothing else is in them.
  for dir in "$prefix/share/vst3/presets/${presets%%/*}" "$prefix/share/vst3/presets" "$prefix/share/vst3"; do
    if [ -d "$dir" ]; then "${sudo_cmd[@]}" rmdir --ignore-fail-on-non-empty -- "$dir"; fi
  done
  if [ "$user" -eq 1 ]; then
    for link in "$HOME/.vst3/$bundle.vst3" "$HOME/.lv2/$bundle.lv2" "$HOME/.vst3/presets/$presets"; do
      if [ -L "$link" ] && [[ "$(readlink "$link")" == "$prefix/"* ]]; then
        rm -f -- "$link"
      fi
    done
    for dir in "$HOME/.vst3/presets/${presets%%/*}" "$HOME/.vst3/presets"; do
      if [ -d "$dir" ]; then rmdir --ignore-fail-on-non-empty -- "$dir"; fi
    done
  fi
  echo "Removed $package from $prefix."
  exit 0
fi

[ -f "$build/CMakeCache.txt" ] || fail "no build in $build: run scripts/build.sh first."
cmake --build "$build" --target kl24_demo >/dev/null \
  || fail "the build in $build failed; run scripts/build.sh to see why."
"${sudo_cmd[@]}" cmake --install "$build" --prefix "$prefix" >/dev/null
"${sudo_cmd[@]}" install -m 644 "$build/install_manifest.txt" "$manifest"
echo "Installed $package into $prefix:"
echo "  $prefix/lib/vst3/$bundle.vst3"
echo "  $prefix/lib/lv2/$bundle.lv2 (with its factory presets)"
echo "  $prefix/share/vst3/presets/$presets (the VST3 factory presets)"
echo "  $prefix/bin/$package, $prefix/bin/kl24-render"
echo "  $prefix/share/doc/$package/manual/index.html, the manual"

if [ "$user" -eq 1 ]; then
  # Hosts look for user plug-ins in ~/.vst3 and ~/.lv2, not under ~/.local.
  # and for VST3 presets in ~/.vst3/presets/<vendor>/<plug-in>.
  mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.vst3/presets/${presets%%/*}"
  ln -sfn "$prefix/lib/vst3/$bundle.vst3" "$HOME/.vst3/$bundle.vst3"
  ln -sfn "$prefix/lib/lv2/$bundle.lv2" "$HOME/.lv2/$bundle.lv2"
  ln -sfn "$prefix/share/vst3/presets/$presets" "$HOME/.vst3/presets/$presets"
  echo "  linked from ~/.vst3, ~/.vst3/presets and ~/.lv2"
  case ":$PATH:" in *":$prefix/bin:"*) ;; *) echo "  (add $prefix/bin to PATH to start them by name)" ;; esac
fi
options=""
if [ "$user" -eq 1 ]; then options=" --user"; elif [ "$prefix" != /usr/local ]; then options=" --prefix $prefix"; fi
echo "Remove it again with: scripts/install.sh$options --uninstall"
