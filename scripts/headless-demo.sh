# The headless demo's stages, sourced by scripts/run (which sets root, build, skin, say, cleanups).
# Each stage waits for a window by its title, takes its picture into $shots and clicks where a person would.
# The program runs as a private user below $build/headless, so its Downloads folder, its registry store and
# the installed product stay inside the build folder.

shots=$build/screenshots
hl=$build/headless
program_pid=""
shot_number=0

headless_fail() {
  say "headless: $*"
  [ -f "$hl/program.log" ] && sed 's/^/  program: /' "$hl/program.log" >&2
  exit 1
}

# Prints the id of the visible window titled exactly $1, waiting up to $2 seconds (default 30).
wait_window() {
  local title=$1 seconds=${2:-30} id deadline
  deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_gone() {
  local title=$1 deadline=$((SECONDS + ${2:-30}))
  while [ $SECONDS -lt $deadline ]; do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
    sleep 0.1
  done
  return 1
}

click() { xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1; }

# Saves the picture of window $1 as $shots/demo-NN-$2.png once it shows more than a plain fill.
shoot() {
  local window=$1 name=$2 png
  shot_number=$((shot_number + 1))
  png=$(printf '%s/demo-%02d-%s.png' "$shots" "$shot_number" "$name")
  for _ in $(seq 1 50); do
    if xwd -silent -id "$window" -out "$hl/shot.xwd" 2>/dev/null &&
       "$py" "$root/scripts/xwd-to-png.py" "$hl/shot.xwd" "$png"; then
      rm -f "$hl/shot.xwd"
      say "screenshot $png"
      return 0
    fi
    sleep 0.2
  done
  headless_fail "the window for $name stays blank"
}

headless_prepare() {
  local tool
  for tool in Xvfb openbox xdotool xwd xprop; do
    command -v "$tool" >/dev/null || headless_fail "$tool is missing (scripts/install-deps installs it)"
  done
  py=/usr/bin/python3
  [ -x "$py" ] || py=$(command -v python3)
  rm -rf "$hl"
  mkdir -p "$hl"/{home/.config,etc-xdg,run,tmp,programs} "$shots"
  chmod 700 "$hl/run"
  rm -f "$shots"/demo-*.png
  export HOME=$hl/home XDG_CONFIG_HOME=$hl/home/.config XDG_CONFIG_DIRS=$hl/etc-xdg XDG_RUNTIME_DIR=$hl/run
  export TMPDIR=$hl/tmp
  unset WAYLAND_DISPLAY

  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$hl/display" 2>"$hl/xvfb.log" &
  local xvfb=$!
  cleanups+=("kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null")
  local deadline=$((SECONDS + 20))
  until [ -s "$hl/display" ]; do
    [ $SECONDS -lt $deadline ] && kill -0 "$xvfb" 2>/dev/null || headless_fail "Xvfb did not start"
    sleep 0.05
  done
  export DISPLAY=:$(tr -d '\n' <"$hl/display")
  openbox --sm-disable >"$hl/openbox.log" 2>&1 &
  local wm=$!
  cleanups+=("kill $wm 2>/dev/null; wait $wm 2>/dev/null")
  deadline=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    [ $SECONDS -lt $deadline ] || headless_fail "openbox did not take over the screen"
    sleep 0.05
  done
  say "X server $DISPLAY with openbox"
}

# The setup window: its first page, the custom page with an install folder inside the build folder, the
# caution about the drive, and "Yes", after which the setup window ends.
headless_stage_setup_window() {
  RESTORIX_SKIN_DIR=$skin SDL_VIDEODRIVER=x11 LANG=en_US.UTF-8 LC_ALL= RSX_SAMPLE_PRODUCT_SECONDS=5 \
    "$build/bin/restorix-setup" >"$hl/program.log" 2>&1 &
  program_pid=$!
  cleanups+=("kill $program_pid 2>/dev/null; wait $program_pid 2>/dev/null")
  local main warn
  main=$(wait_window "Online installation") || headless_fail "the setup window did not open"
  say "setup window open after $(elapsed)"
  shoot "$main" setup-window
  click "$main" 540 493  # "Custom Installation"
  sleep 0.3
  shoot "$main" setup-window-custom
  # The folder field: end of the text, erase it, type a folder inside the build folder.
  # Keys go to the focused window as real input (events sent to a window id are ignored by SDL).
  click "$main" 380 548
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key End
  xdotool key --repeat 260 --delay 2 BackSpace
  xdotool type --delay 5 "$hl/programs/Brindlex Restorix"
  sleep 0.3
  shoot "$main" setup-window-folder
  click "$main" 325 316  # "Install Now"
  warn=$(wait_window "CWarnDialog") || headless_fail "the caution about the drive did not open"
  shoot "$warn" caution-dialog
  click "$warn" 209 209  # "Yes"
  wait_gone "CWarnDialog" || headless_fail "the caution stays open"
  wait_gone "Online installation" || headless_fail "the setup window stays open after \"Yes\""
  say "setup window done after $(elapsed)"
}

# The download window: the manifest, the downloads, the installers, the complete page and "Start Now".
# True when the pixel (x, y) of window $1 is a saturated blue.
page_is_blue() {
  local rgb
  xwd -silent -id "$1" -out "$hl/probe.xwd" 2>/dev/null || return 1
  rgb=$("$py" "$root/scripts/xwd-to-png.py" --pixel "$hl/probe.xwd" "$2" "$3") || return 1
  set -- $rgb
  [ "$1" -lt 120 ] && [ "$3" -gt 150 ]
}

headless_stage_download_window() {
  local download product deadline record="$hl/programs/Brindlex Restorix/install-record.txt"
  download=$(wait_window "Online Download" 10) || headless_fail "the download window did not open after \"Yes\""
  say "download window open after $(elapsed)"
  sleep 1
  shoot "$download" download-window
  # The installation-complete page fills the top of the window with the brand's blue.
  deadline=$((SECONDS + 120))
  until page_is_blue "$download" 560 60; do
    kill -0 "$program_pid" 2>/dev/null || headless_fail "the program ended before the product was installed"
    [ $SECONDS -lt $deadline ] || headless_fail "the installation-complete page did not come within two minutes"
    sleep 0.3
  done
  [ -f "$record" ] || headless_fail "the complete page shows but the product is not installed"
  say "product installed after $(elapsed)"
  shoot "$download" installation-complete
  click "$download" 325 406  # "Start Now"
  product=$(wait_window "Brindlex Restorix" 20) || headless_fail "\"Start Now\" did not start the product"
  say "product started after $(elapsed)"
  shoot "$product" product
  wait "$program_pid" || headless_fail "the setup program failed after \"Start Now\""
}
