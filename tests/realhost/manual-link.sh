#!/usr/bin/env bash
# The application's MANUAL link opens the manual that lies beside it, however it was started:
# by bare name from the PATH in another folder, with the desktop entry's command line, by its
# full path in the build tree, through a link on the PATH; and the plug-ins in a host. A stand-in xdg-open, first on the
# PATH, records what the link asked it to open; the link is clicked with the real mouse on a
# private X server.
# Usage: manual-link.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 2 ] || { echo "usage: manual-link.sh BUILD_DIR SOURCE_DIR" >&2; exit 2; }
for tool in xvfb-run xdotool xwininfo import; do
  command -v "$tool" >/dev/null 2>&1 || rh_fail "missing tool: $tool; scripts/setup.sh installs it"
done
rh_under_xvfb "$@"
rh_init "$1" manual-link
source_dir="$(cd "$2" && pwd)"

build_manual="$RH_BUILD/manual/index.html"
[ -f "$build_manual" ] || rh_fail "the build's manual is not built: $build_manual (target kl24_manual)"
web_manual="https://tolvane.audio/plugins/kl-24/manual"
desktop_entry="$source_dir/resources/linux/kl24-studio-compressor.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop_entry")"
[ -n "$exec_line" ] || rh_fail "no Exec line in $desktop_entry"

# The stand-in for the desktop's opener.
opened="$RH_TMP/opened"
mkdir -p "$RH_TMP/opener"
cat >"$RH_TMP/opener/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
EOF
chmod +x "$RH_TMP/opener/xdg-open"

# An installed tree as the package lays it out, and one that lost its documentation; both are
# copies, as an installation is, so the program really lies there.
installed="$RH_TMP/usr"
mkdir -p "$installed/bin" "$installed/share/doc/kl24-studio-compressor"
cp "$RH_STANDALONE" "$installed/bin/kl24-studio-compressor"
cp -r "$RH_BUILD/manual" "$installed/share/doc/kl24-studio-compressor/manual"
bare="$RH_TMP/bare"
mkdir -p "$bare/bin"
cp "$RH_STANDALONE" "$bare/bin/kl24-studio-compressor"
# The VST3 bundle installed beside it and linked into the user's plug-in folder, as hosts find it.
mkdir -p "$installed/lib/vst3" "$HOME/.vst3"
cp -r "$RH_ARTEFACTS/VST3/KL-24 Studio Compressor.vst3" "$installed/lib/vst3/"
ln -s "$installed/lib/vst3/KL-24 Studio Compressor.vst3" "$HOME/.vst3/KL-24 Studio Compressor.vst3"
# A folder on the PATH with a link to the program in the build tree.
mkdir -p "$RH_TMP/links"
ln -s "$RH_STANDALONE" "$RH_TMP/links/kl24-studio-compressor"
elsewhere="$HOME/somewhere"
mkdir -p "$elsewhere"

# The application's audio: no device to open, so no audio system is started for it.
mkdir -p "$(dirname "$sa_settings")"
cat >"$sa_settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
EOF

about_icon=(723 181)
manual_link=(434 153)

# click_manual NAME EXPECTED PID: with the editor found (EX EY ES), clicks the about icon and then
# MANUAL, stops the process PID and checks what the opener was asked to open.
click_manual() {
  local name="$1" expected="$2" pid="$3" i
  sleep 1.5
  rh_click "${about_icon[@]}"
  rh_shot "$RH_OUT/$name-about.png" "${screen_data[@]}"
  rh_click "${manual_link[@]}"
  for i in $(seq 100); do
    [ -s "$opened" ] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$opened" ] || rh_fail "$name: clicking MANUAL opened nothing; see $RH_OUT/$name.log"
  [ "$(cat "$opened")" = "$expected" ] \
    || rh_fail "$name: MANUAL opened '$(cat "$opened")', expected '$expected'"
  rh_say "$name: MANUAL opened $expected"
}

# opens_manual NAME EXPECTED FOLDER PATH_FIRST COMMAND...: starts the application with COMMAND in
# FOLDER, PATH_FIRST and the stand-in opener ahead of the PATH, and clicks MANUAL.
opens_manual() {
  local name="$1" expected="$2" folder="$3" path_first="$4" i pid
  shift 4
  rm -f "$opened"
  (cd "$folder" && PATH="$RH_TMP/opener:$path_first:$PATH" JACK_NO_START_SERVER=1 exec "$@") \
    >"$RH_OUT/$name.log" 2>&1 &
  pid=$!
  RH_PIDS+=("$pid")
  WID="$(rh_find_window "^KL-24 Studio Compressor\$")"
  ES=1
  for i in $(seq 300); do
    rh_window_geometry "$WID"
    [ "$WW" -ge "$EW" ] && [ "$WH" -ge "$EH" ] && break
    sleep 0.02
  done
  EX=$((WX + (WW - EW) / 2))
  EY=$((WY + WH - EH - (WW - EW) / 2))
  click_manual "$name" "$expected" "$pid"
}

# plugin_opens_manual NAME EXPECTED HOST_OPTION...: the same for a plug-in shown by kl24-realhost,
# started by its full path from another folder.
plugin_opens_manual() {
  local name="$1" expected="$2" i pid
  shift 2
  rm -f "$opened" "$RH_OUT/$name.ready"
  (cd "$elsewhere" && PATH="$RH_TMP/opener:$PATH" exec "$RH_BUILD/tests/realhost/kl24-realhost" --audio thread \
     --ready-file "$RH_OUT/$name.ready" "$@") >"$RH_OUT/$name.log" 2>&1 &
  pid=$!
  RH_PIDS+=("$pid")
  for i in $(seq 300); do [ -s "$RH_OUT/$name.ready" ] && break; sleep 0.1; done
  [ -s "$RH_OUT/$name.ready" ] || rh_fail "$name: kl24-realhost never showed the editor; see $RH_OUT/$name.log"
  ES=1
  EX=""
  for i in $(seq 100); do
    rh_find_child_of_size 0 "$EW" "$EH" && break
    sleep 0.1
  done
  [ -n "$EX" ] || rh_fail "$name: the editor is not a ${EW}x${EH} window in kl24-realhost"
  click_manual "$name" "$expected" "$pid"
}

opens_manual bare-name-installed "file://$installed/share/doc/kl24-studio-compressor/manual/index.html" \
  "$elsewhere" "$installed/bin" kl24-studio-compressor
# A launcher runs the entry's command line through the PATH, from the home folder.
opens_manual desktop-entry "file://$installed/share/doc/kl24-studio-compressor/manual/index.html" \
  "$HOME" "$installed/bin" sh -c "$exec_line"
opens_manual build-tree "file://$build_manual" "/" "$RH_TMP/opener" "$RH_STANDALONE"
opens_manual bare-name-link-to-build-tree "file://$build_manual" "$elsewhere" "$RH_TMP/links" kl24-studio-compressor
opens_manual bare-name-without-manual "$web_manual" "$elsewhere" "$bare/bin" kl24-studio-compressor

# The plug-ins find their manual from the library the host loaded, wherever the host lies.
plugin_opens_manual lv2-build-tree "file://$build_manual" --format lv2
plugin_opens_manual vst3-build-tree "file://$build_manual" --format vst3
plugin_opens_manual vst3-installed-through-link "file://$installed/share/doc/kl24-studio-compressor/manual/index.html" \
  --bundle "$HOME/.vst3/KL-24 Studio Compressor.vst3"
rh_say "manual link passed"
