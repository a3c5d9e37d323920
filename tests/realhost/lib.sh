# shellcheck shell=bash
# Shared by the real-host scripts: a private X server and JACK server, the processes they start,
# and mouse, keyboard and picture helpers that address the editor in its own logical pixels.

rh_fail() { echo "realhost: FAIL: $*" >&2; exit 1; }
rh_say() { echo "realhost: $*"; }

# Every tool the scripts use, with the Debian package that has it. A missing one fails the run.
rh_require_tools() {
  local missing=() pair
  for pair in xvfb-run:xvfb Xvfb:xvfb xauth:xauth jackd:jackd2 jack_wait:jackd2 jack_lsp:jackd2 \
              jack_connect:jackd2 jack_disconnect:jackd2 jack_simple_client:jackd2 jack_metro:jackd2 \
              xdotool:xdotool import:imagemagick compare:imagemagick convert:imagemagick \
              xwininfo:x11-utils jalv.gtk3:jalv; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair%%:*} (Debian package ${pair##*:})")
  done
  [ ${#missing[@]} -eq 0 ] || rh_fail "missing tool: ${missing[*]}; scripts/setup.sh installs it"
}

# Runs the calling script again on a private X server large enough for the editor at 200 %.
rh_under_xvfb() {
  if [ -z "${KL24_REALHOST_XVFB:-}" ]; then
    export KL24_REALHOST_XVFB=1
    exec xvfb-run -a -s "-screen 0 2560x1440x24" bash "$0" "$@"
  fi
}

RH_PIDS=()
# rh_spawn LOG COMMAND...: starts a process in the background and remembers it; RH_LAST is its id.
rh_spawn() {
  local log="$1"
  shift
  "$@" >"$log" 2>&1 &
  RH_LAST=$!
  RH_PIDS+=("$RH_LAST")
}

# Stops what this run started, newest first (plug-in hosts before the JACK server), then
# removes the private home.
rh_cleanup() {
  local i j
  for ((i = ${#RH_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${RH_PIDS[i]}" 2>/dev/null || continue
    for j in $(seq 30); do
      kill -0 "${RH_PIDS[i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "${RH_PIDS[i]}" 2>/dev/null || true
    wait "${RH_PIDS[i]}" 2>/dev/null || true
  done
  [ -n "${RH_TMP:-}" ] && rm -rf "$RH_TMP"
  return 0
}

# rh_init BUILD_DIR NAME: the output folder BUILD_DIR/realhost/NAME and a private temporary home.
rh_init() {
  RH_BUILD="$(cd "$1" && pwd)"
  RH_OUT="$RH_BUILD/realhost/$2"
  rm -rf "$RH_OUT"
  mkdir -p "$RH_OUT"
  RH_TMP="$(mktemp -d /tmp/kl24-realhost.XXXXXX)"
  export HOME="$RH_TMP/home"
  mkdir -p "$HOME"
  trap rh_cleanup EXIT
  # The application's own settings (audio device, saved plug-in state), the plug-in's settings
  # file (window size) and the user preset folder, all inside the private home.
  sa_settings="$HOME/.config/KL-24 Studio Compressor.settings"
  kl24_settings="$HOME/.config/Tolvane Audio/KL-24/KL-24.settings"
  preset_folder="$HOME/.config/Tolvane Audio/KL-24/Presets"
  RH_ARTEFACTS="$RH_BUILD/KL24_artefacts/Release"
  RH_STANDALONE="$RH_ARTEFACTS/Standalone/KL-24 Studio Compressor"
  [ -x "$RH_STANDALONE" ] || rh_fail "the Standalone is not built: $RH_STANDALONE"
}

# A JACK server of this run's own (dummy driver, 48 kHz, 256-sample periods) and its two signal
# clients, left unconnected.
rh_start_jack() {
  export JACK_DEFAULT_SERVER="kl24-realhost-$$"
  export JACK_NO_AUDIO_RESERVATION=1
  rh_spawn "$RH_OUT/jackd.log" jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256
  jack_wait -w -t 10 >/dev/null 2>&1 || rh_fail "jackd did not start; see $RH_OUT/jackd.log"
  rh_spawn "$RH_OUT/simple-client.log" jack_simple_client
  rh_spawn "$RH_OUT/metro.log" jack_metro -b 120
  rh_wait_port "jack_simple_client:output1"
  rh_wait_port "metro:120_bpm"
  # The example client wires itself to the server's outputs; only the plug-in should hear it.
  jack_disconnect jack_simple_client:output1 system:playback_1 2>/dev/null || true
  jack_disconnect jack_simple_client:output2 system:playback_2 2>/dev/null || true
}

rh_wait_port() {
  local i
  for i in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qxF "$1" && return 0
    sleep 0.1
  done
  rh_fail "JACK port $1 did not appear"
}

# rh_play CLIENT_PREFIX: feeds the sine of jack_simple_client into the ports CLIENT_PREFIX:in_1/2
# (or any two input ports given as PORT1 PORT2).
rh_play() {
  jack_connect jack_simple_client:output1 "$1" || rh_fail "jack_connect to $1 failed"
  jack_connect jack_simple_client:output2 "$2" || rh_fail "jack_connect to $2 failed"
}
rh_stop_playing() {
  jack_disconnect jack_simple_client:output1 "$1" || rh_fail "jack_disconnect from $1 failed"
  jack_disconnect jack_simple_client:output2 "$2" || rh_fail "jack_disconnect from $2 failed"
}

# --- windows ---------------------------------------------------------------------------------

# rh_find_window NAME_REGEX [SECONDS]: the id of the first visible window with that name.
rh_find_window() {
  local wid
  wid="$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
  [ -n "$wid" ] || rh_fail "no window named '$1' appeared"
  echo "$wid"
}

# rh_window_geometry WID: sets WX WY WW WH (absolute position and size).
rh_window_geometry() {
  local info
  info="$(xwininfo -id "$1")" || rh_fail "window $1 is gone"
  WX=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  WY=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  WW=$(awk '/Width:/ {print $NF}' <<<"$info")
  WH=$(awk '/Height:/ {print $NF}' <<<"$info")
}

# rh_find_child_of_size WID W H: the absolute origin (EX EY) of the window below WID (or WID
# itself) that is exactly W × H, as a host's embedded plug-in window is.
rh_find_child_of_size() {
  local line
  line="$(xwininfo -tree -root 2>/dev/null | grep -E " ${2}x${3}\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+" | head -n 1)" || true
  [ -n "$line" ] || return 1
  EX=$(sed -E 's/.* [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1/' <<<"$line")
  EY=$(sed -E 's/.* [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\2/' <<<"$line")
}

# The editor's origin on the screen (EX EY) and its scale (ES) must be set before these.
rh_at() { # logical x y -> screen x y
  awk -v x="$1" -v y="$2" -v ex="$EX" -v ey="$EY" -v s="$ES" 'BEGIN { printf "%d %d", ex + x * s + 0.5, ey + y * s + 0.5 }'
}
# xdotool's --sync waits for the pointer to arrive, and when it is there already no motion comes
# and xdotool gives up only after about 15 s: move with --sync only when the pointer goes somewhere.
rh_pointer_to() { # screen x y
  local here
  here="$(xdotool getmouselocation 2>/dev/null | sed -E 's/^x:(-?[0-9]+) y:(-?[0-9]+).*/\1 \2/')" || true
  [ "$here" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}
rh_move() { # shellcheck disable=SC2046
  rh_pointer_to $(rh_at "$1" "$2")
}
rh_click() { rh_move "$1" "$2"; sleep 0.1; xdotool click 1; sleep 0.3; }
# Moves the pointer off the editor so that no hover state or tooltip shows in a picture.
rh_park() { rh_pointer_to 0 0; sleep 0.3; }
rh_right_click() { rh_move "$1" "$2"; sleep 0.1; xdotool click 3; sleep 0.4; }
# rh_drag X Y DX DY: a slow press, move and release, in logical pixels.
rh_drag() {
  local i steps=12
  rh_move "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  for i in $(seq $steps); do
    rh_move "$(awk -v a="$1" -v d="$3" -v i="$i" -v n=$steps 'BEGIN { print a + d * i / n }')" \
            "$(awk -v a="$2" -v d="$4" -v i="$i" -v n=$steps 'BEGIN { print a + d * i / n }')"
    sleep 0.03
  done
  xdotool mouseup 1
  sleep 0.3
}
# rh_menu_item X Y N: right-clicks there, waits for the popup menu and chooses its Nth item with
# the keyboard (the header is skipped).
rh_menu_item() {
  rh_right_click "$1" "$2"
  timeout 10 xdotool search --sync --onlyvisible --name '^menu$' >/dev/null 2>&1 \
    || rh_fail "no popup menu opened on a right-click at $1,$2"
  sleep 0.2
  local i keys=()
  for i in $(seq "$3"); do keys+=(Down); done
  rh_key "${keys[@]}" Return
  for i in $(seq 50); do
    xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  rh_fail "the popup menu did not close after choosing item $3"
}
rh_key() { xdotool key --delay 60 "$@"; sleep 0.3; }
rh_type() { xdotool type --delay 60 "$1"; sleep 0.2; }

# --- pictures --------------------------------------------------------------------------------

# rh_shot FILE [X Y W H]: the editor (or a logical rectangle of it) from the screen, as PNG.
rh_shot() {
  rh_park
  local x="${2:-0}" y="${3:-0}" w="${4:-$EW}" h="${5:-$EH}" geometry
  geometry="$(awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v ex="$EX" -v ey="$EY" -v s="$ES" \
    'BEGIN { printf "%dx%d+%d+%d", w * s + 0.5, h * s + 0.5, ex + x * s + 0.5, ey + y * s + 0.5 }')"
  import -silent -window root -crop "$geometry" +repage "$1" || rh_fail "import could not grab $geometry"
}

# rh_differing_pixels A B: how many pixels of two pictures of the same size differ.
rh_differing_pixels() {
  { compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{ print int($1) }'
}

# rh_rmse A B: root-mean-square difference of two pictures, 0 (same) to 1.
rh_rmse() {
  { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'
}

# --- the editor's layout and the Standalone ---------------------------------------------------

# Logical editor size and the places the scenario uses, in the editor's own pixels.
EW=1160
EH=329
mark_strip=(541 21 72 10)          # the four page marks
meters_in=(986 218 49 84)          # input peak meter
meters_out=(1093 218 50 84)        # output peak meter
screen_data=(421 33 312 131)       # page content of the LCD
knob_threshold=(75 115)
knob_ratio=(192 115)
knob_makeup=(245 266)
mark_dynamics=(568 26)
arrow_previous=(409 108)
arrow_next=(747 108)
icon_save=(677 181)
icon_presets=(700 181)
button_ab=(605 181)
bare_panel=(900 8)

# The Standalone's JACK client name.
sa_client="KL-24 Studio Compressor"

# The application's audio settings: JACK at 48 kHz, inputs not muted (the signal comes from JACK).
write_standalone_audio_settings() {
  mkdir -p "$(dirname "$sa_settings")"
  cat >"$sa_settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
}

# start_standalone RUN SCALE: starts the application, finds its window and the editor in it.
# Sets SA_PID, WID, EX EY ES and FIRST_FRAME (seconds from start to a painted panel).
start_standalone() {
  local run="$1" started i
  ES="$2"
  started="$(date +%s.%N)"
  rh_spawn "$RH_OUT/standalone-$run.log" "$RH_STANDALONE"
  SA_PID=$RH_LAST
  WID="$(rh_find_window "^KL-24 Studio Compressor\$")"
  # The window is mapped small first and then takes the editor's size.
  local pw ph
  pw=$(awk -v s="$ES" -v w=$EW 'BEGIN { printf "%d", w * s + 0.5 }')
  ph=$(awk -v s="$ES" -v h=$EH 'BEGIN { printf "%d", h * s + 0.5 }')
  for i in $(seq 300); do
    rh_window_geometry "$WID"
    [ "$WW" -ge "$pw" ] && [ "$WH" -ge "$ph" ] && break
    sleep 0.02
  done
  # The editor fills the window below the application's title bar, centred between its borders.
  EX=$((WX + (WW - pw) / 2))
  EY=$((WY + WH - ph - (WW - pw) / 2))
  FIRST_FRAME=""
  for i in $(seq 400); do
    # The window alone is grabbed much faster than the screen, so the time resolves well.
    rm -f "$RH_OUT/.first.png"
    import -silent -window "$WID" -crop "300x19+$((EX - WX))+$((EY - WY))" +repage "$RH_OUT/.first.png" 2>/dev/null || true
    if [ -f "$RH_OUT/.first.png" ] && awk -v d="$(convert "$RH_OUT/.first.png" -format '%[fx:standard_deviation]' info:)" 'BEGIN { exit !(d > 0.01) }'; then
      FIRST_FRAME="$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')"
      break
    fi
    sleep 0.02
  done
  [ -n "$FIRST_FRAME" ] || rh_fail "the Standalone's editor never painted its panel"
  jack_wait -w -t 5 >/dev/null 2>&1 || true
  rh_wait_port "$sa_client:in_1"
  sleep 1
}

# Quits through the application's own close button, as a user does, and waits for it to end.
quit_standalone() {
  # A window grown to 200 % may reach past the screen's right edge, close button and all.
  xdotool windowmove --sync "$WID" 0 0 2>/dev/null || xdotool windowmove "$WID" 0 0
  sleep 0.3
  rh_window_geometry "$WID"
  local title=$((WH - $(awk -v s="$ES" -v h=$EH 'BEGIN { printf "%d", h * s + 0.5 }')))
  rh_pointer_to $((WX + WW - title / 2 - 2)) $((WY + title / 2))
  xdotool click 1
  local i
  for i in $(seq 100); do
    kill -0 "$SA_PID" 2>/dev/null || return 0
    sleep 0.1
  done
  rh_fail "the Standalone did not quit from its close button"
}

