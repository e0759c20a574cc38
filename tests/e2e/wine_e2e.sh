#!/usr/bin/env bash
# kestrion.exe end to end under Wine, as a user would run it: its window on
# a private Xvfb display, its serial driver on COM5, which is kestrion-board's
# pseudo-terminal. xdotool clicks and types at the controls' client positions:
# open the port, type a parameter set, Set regulator, Load regulator, Get H(t)
# with 50 samples, Export trace, Save plot through its dialog, Save report…
# in the Runs window, close the window. The Step response panel must tell each step and show the
# measurement's numbers.
#
# Fails when a frame the board receives differs from expected-wire.txt, when
# Ht.txt differs by one byte from the same measurement exported by
# kestrion-cli (or breaks the file format), when a label paints a background
# other than its group box's, when the runs or the session are not kept
# where Windows programs keep them, or when the program does not end with
# exit code 0.
#
# usage: wine_e2e.sh KESTRION_EXE KESTRION_BOARD KESTRION_CLI ARTIFACT_DIR POSITIONS
# POSITIONS is the controls' client positions generated from the layout
# tables (control_positions.sh, target e2e_control_positions).
#
# KESTRION_EXE may be the installer (kestrion-VERSION-setup.exe): it is then
# installed silently into the fresh prefix, the window started is the one
# its Start-menu shortcut leads to, the installed kestrion-cli.exe measures
# on SIM and lists the ports, and the silent uninstall must leave neither
# the folder nor the shortcuts.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 KESTRION_EXE KESTRION_BOARD KESTRION_CLI ARTIFACT_DIR POSITIONS" >&2
  exit 2
fi
exe=$(realpath "$1")
board=$(realpath "$2")
cli=$(realpath "$3")
mkdir -p "$4"
artifacts=$(realpath "$4")
declare -A control_at=()
declare -a on_surface=()
# shellcheck source=/dev/null
source "$5"
here=$(cd "$(dirname "$0")" && pwd)
title="Regulator settings Kestrion"

for tool in Xvfb xdotool import convert wine wineserver wineboot x86_64-w64-mingw32-gcc-posix od ps; do
  command -v "$tool" >/dev/null || {
    echo "wine-e2e: $tool is missing (tools/install-deps installs it)" >&2
    exit 1
  }
done

tmp=$(mktemp -d)
xvfb_pid="" board_pid="" ref_board_pid="" exe_pid=""
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs, and no menu entries for the desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

cleanup() {
  if [ -n "$exe_pid" ]; then kill "$exe_pid" 2>/dev/null || true; fi
  if [ -n "$board_pid" ]; then kill "$board_pid" 2>/dev/null || true; fi
  if [ -n "$ref_board_pid" ]; then kill "$ref_board_pid" 2>/dev/null || true; fi
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

received_hex() { od -An -v -tx1 "$tmp/rx.bin" | tr -d ' \n'; }

fail() {
  echo "wine-e2e: FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$artifacts/wine-e2e-failure.png" 2>/dev/null || true
  fi
  if [ -f "$tmp/rx.bin" ]; then
    echo "wine-e2e: the board received $(received_hex)" >&2
  fi
  for log in wineboot.log board.err exe.log probe.log; do
    if [ -s "$tmp/$log" ]; then
      echo "--- $log" >&2
      tail -n 20 "$tmp/$log" >&2
    fi
  done
  # What the test saw, kept past the temporary folder.
  mkdir -p "$artifacts/wine-e2e-failure"
  cp -f "$tmp"/*.log "$tmp"/rx.bin "$tmp"/reference-Ht.txt "$tmp"/work/Ht.txt \
    "$artifacts/wine-e2e-failure/" 2>/dev/null || true
  echo "wine-e2e: the screen and the files of the failed run: $artifacts/wine-e2e-failure*" >&2
  exit 1
}

# poll SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
poll() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# True while process $1 runs; a child that has ended but not been waited for
# no longer counts.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

# The display: Xvfb picks a free one and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
poll 30 "Xvfb" test -s "$tmp/display"
export DISPLAY=":$(cat "$tmp/display")"

# The board, logging what it receives, with its pty as COM5 for Wine.
"$board" --alias-dir "$tmp/alias" --log-rx "$tmp/rx.bin" >"$tmp/board.out" 2>"$tmp/board.err" &
board_pid=$!
poll 10 "kestrion-board" test -s "$tmp/board.out"
pty=$(cut -d' ' -f1 "$tmp/board.out")

# The reference export: the same set and measurement through kestrion-cli,
# the Linux build of the same core, against a board of its own.
"$board" --alias-dir "$tmp/alias" --time-scale 4 >"$tmp/ref-board.out" 2>"$tmp/ref-board.err" &
ref_board_pid=$!
poll 10 "the reference board" test -s "$tmp/ref-board.out"
"$cli" --device "$(cut -d' ' -f1 "$tmp/ref-board.out")" \
  set W=1.5 Tvz=0.05 type=PSD K=2,3 Ti=0.8 Td=0.1 N=8 Beta=1 Awindup=0.5 filter=2 \
  measure 50 --export "$tmp/reference-Ht.txt" >"$tmp/cli.log" 2>&1 ||
  fail "kestrion-cli could not make the reference export: $(cat "$tmp/cli.log")"
kill "$ref_board_pid"
wait "$ref_board_pid" || true
ref_board_pid=""

# A fresh prefix with one server for the whole test. Managed=N: Wine draws
# the frame itself, so the window keeps its full outer size.
mkdir -p "$WINEPREFIX"
wineserver -p >"$tmp/wineserver.log" 2>&1
timeout 300 wineboot -i >"$tmp/wineboot.log" 2>&1 || fail "wineboot could not make the prefix"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$tmp/wineboot.log" 2>&1 ||
  fail "could not set Managed=N"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"

# The target of a shell link (.lnk): its LinkInfo's local base path.
link_target() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 1:  # a target ID list first
    at += 2 + struct.unpack_from("<H", data, at)[0]
if not flags & 2:
    sys.exit("no link info")
base = at + struct.unpack_from("<I", data, at + 16)[0]
print(data[base:data.index(b"\0", base)].decode("latin-1"))
PY
}
start_menu=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs
installed=""
if [[ $exe == *-setup.exe ]]; then
  timeout 120 wine "$exe" /S >"$tmp/setup.log" 2>&1 || fail "the silent install failed"
  shortcut=$start_menu/Kestrion/Kestrion.lnk
  [ -f "$shortcut" ] || fail "the install made no Start-menu shortcut $shortcut"
  target=$(link_target "$shortcut") || fail "the shortcut has no target"
  [[ $target == *'\AppData\Local\Programs\Kestrion\kestrion.exe' ]] ||
    fail "the shortcut leads to $target, not to %LOCALAPPDATA%\\Programs\\Kestrion"
  installed=$(winepath -u "$(dirname "${target//\\//}")" 2>/dev/null)
  exe=$installed/kestrion.exe
  [ -f "$exe" ] && [ -f "$installed/kestrion-cli.exe" ] || fail "the install lacks its programs"
  echo "wine-e2e: installed into $installed"
fi

x86_64-w64-mingw32-gcc-posix -O2 -o "$tmp/win_probe.exe" "$here/win_probe.c" -luser32
probe() { wine "$tmp/win_probe.exe" "$@" 2>>"$tmp/probe.log" | tr -d '\r'; }

# The program, in a working folder of its own: Ht.txt lands there. Its output
# goes to a file, since Wine's helper processes would hold a pipe open.
mkdir "$tmp/work"
(cd "$tmp/work" && exec wine "$exe") >"$tmp/exe.log" 2>&1 &
exe_pid=$!

window_shown() {
  running "$exe_pid" || fail "kestrion.exe ended before its window appeared"
  xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1
}
poll 120 "the main window" window_shown
window=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1366 ] && [ "$HEIGHT" = 768 ] || fail "the window is ${WIDTH}x$HEIGHT, not 1366x768"
read -r ox oy client_w client_h < <(probe origin "$title") || fail "no client area found"
echo "wine-e2e: window up after ${SECONDS}s; client area ${client_w}x$client_h at $ox,$oy"

# The controls driven here, by identifier; their client positions (x y width
# height) are the layout tables', in control_at.
declare -A control=(
  [W]=222 [Tvz]=223 [PSD]=240 [K]=224 [Ti]=225 [Td]=226 [N]=227 [Beta]=228
  [Awindup]=230 [Filter]=250 [Port]=219 [OpenPort]=207 [Set]=200 [Load]=201
  [Samples]=220 [GetHt]=203 [Export]=205 [SavePlot]=408 [OnOff]=242 [Hyst]=231
  [Relay]=411
)
for name in "${!control[@]}"; do
  [ -n "${control_at[${control[$name]}]:-}" ] || fail "no position for $name in $5"
done
click() {
  local x y w h
  read -r x y w h <<<"${control_at[${control[$1]}]}"
  xdotool mousemove --sync $((ox + x + w / 2)) $((oy + y + h / 2)) click 1
  sleep 0.05
}
typeInto() {
  click "$1"
  xdotool type --delay 15 "$2"
}

# expect_text ID TEXT: waits until control ID shows TEXT.
expect_text() {
  local deadline=$((SECONDS + 15)) shown=""
  until shown=$(probe text "$title" "$1") && [ "$shown" = "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "control $1 shows \"$shown\", not \"$2\""
    sleep 0.1
  done
}

# The frames of the given steps of expected-wire.txt, as one hex string.
expected_hex() {
  awk -v steps=" $* " '!/^#/ && NF > 1 && index(steps, " " $1 " ") {
    for (i = 2; i <= NF; i++) printf "%s", tolower($i)
  }' "$here/expected-wire.txt"
}
received_at_least() { [ $(($(stat -c %s "$tmp/rx.bin") * 2)) -ge "$1" ]; }
# expect_wire STEP...: waits until the board has received as many bytes as
# the frames of these steps hold, and requires exactly those bytes.
expect_wire() {
  local want
  want=$(expected_hex "$@")
  [ -n "$want" ] || fail "no frames for $* in expected-wire.txt"
  poll 30 "the frames of '$*' on the wire" received_at_least ${#want}
  [ "$(received_hex)" = "$want" ] ||
    fail "after '$*' the board received
  $(received_hex)
expected
  $want"
}

# One background: every label, radio button and check box paints its box
# in the colour of the group box it sits in. The pixel near its lower right
# corner, where no text reaches, must be the pixel just left of it.
check_one_background() {
  local shot=$artifacts/wine-e2e-start.png format="" i x y w h caption
  import -window root "$shot"
  for i in "${!on_surface[@]}"; do
    read -r x y w h caption <<<"${on_surface[$i]}"
    format+="%[pixel:p{$((ox + x + w - 2)),$((oy + y + h - 2))}] "
    format+="%[pixel:p{$((ox + x - 3)),$((oy + y + h / 2))}]\n"
  done
  local pixels
  pixels=$(convert "$shot" -format "$format" info:) || fail "could not read the screenshot $shot"
  i=0
  while read -r inside beside; do
    read -r x y w h caption <<<"${on_surface[$i]}"
    [ "$inside" = "$beside" ] ||
      fail "the control \"$caption\" at $x,$y paints $inside, its group box $beside"
    i=$((i + 1))
  done <<<"$pixels"
  [ "$i" -eq "${#on_surface[@]}" ] && [ "$i" -gt 0 ] || fail "checked $i controls' backgrounds"
  echo "wine-e2e: $i labels, radio buttons and check boxes share their group box's background"
}

expect_text 403 "No port open"
check_one_background
typeInto Port COM5
click OpenPort
expect_text 403 "Open: COM5"

typeInto W 1.5
typeInto Tvz 0.05
click PSD
typeInto K 2,3
typeInto Ti 0.8
typeInto Td 0.1
typeInto N 8
typeInto Beta 1
typeInto Awindup 0.5
# The form takes every field; a PSD's image carries Ti in the hysteresis'
# place, so this one stays off the wire.
typeInto Hyst 0.25
# From no selection, the third Down picks entry 2, "Back differences".
click Filter
xdotool key --delay 50 Down Down Down
click Set
expect_wire set
# The form shows the values as sent.
expect_text 224 2.29688
expect_text 223 0.0507812
expect_text 225 0.796875
expect_text 226 0.09375
expect_text 250 "Back differences"

# Load regulator must bring the board's K back over an unsent edit.
click K
xdotool key End $(printf 'BackSpace %.0s' 1 2 3 4 5 6 7 8 9 10)
xdotool type 9
expect_text 224 9
click Load
expect_wire set load
expect_text 224 2.29688

typeInto Samples 50
click GetHt
expect_wire set load measure
# The panel: every sample in, and the numbers in seconds (Tvz as set).
expect_text 403 "Measurement: 50 of 50 samples"
metrics=$(probe text "$title" 401)
[[ $metrics =~ ^Rise\ [0-9]+\.[0-9]{2}\ s\ \ \ Overshoot\ [0-9]+\.[0-9]\ %\ \ \ Settling\ [0-9]+\.[0-9]{2}\ s\ \ \ Error\ -?[0-9]+\.[0-9]{2}\ V$ ]] ||
  fail "the panel's metrics line reads \"$metrics\""
detail=$(probe text "$title" 402)
[[ $detail =~ ^IAE\ [0-9]+\.[0-9]{3}\ V[^\ ]*s\ \ \ 50\ of\ 50\ samples$ ]] ||
  fail "the panel's detail line reads \"$detail\""
echo "wine-e2e: panel: $metrics / $detail"

# The host sends the reset on the end marker and posts the last buffer right
# after it, so an export may still find the store one post short: repeat it
# until the file is complete.
ht=$tmp/work/Ht.txt
for try in 1 2 3 4 5; do
  click Export
  poll 10 "Export trace to write Ht.txt" test -s "$ht"
  [ "$(wc -l <"$ht")" -lt 52 ] || break
  sleep 0.2
done
import -window root "$artifacts/wine-e2e.png"
exported=$(probe text "$title" 403)
[[ $exported == "Exported 50 samples to "*'\work\Ht.txt' ]] ||
  fail "the panel's status after the export reads \"$exported\""

# The cursor read-out: sample 10 of 50 lies at x 290 + 10 * 20 (20 pixels a
# sample), its step to the right of it.
xdotool mousemove --sync $((ox + 290 + 10 * 20 + 5)) $((oy + 300))
deadline=$((SECONDS + 10))
until cursor=$(probe text "$title" 402) && [[ $cursor == "Sample 10:   t "* ]]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the cursor read-out reads \"$cursor\""
  sleep 0.1
done
echo "wine-e2e: cursor: $cursor"

# The common Save dialog called $1 takes the name $2 as a user types it;
# $2.png then appears in the work folder, and is a PNG.
answer_save_dialog() {
  local dialog=$1 file="$tmp/work/$2.png"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$dialog\$" | head -n 1)"
  xdotool key ctrl+a
  xdotool type --delay 15 "$2"
  xdotool key Return
  poll 10 "$dialog to write $2.png" test -s "$file"
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$2.png is no PNG"
}

# Save plot asks for its own name in the common Save dialog, which opens in
# the export's folder with Ht.png proposed: the name typed there is written
# as a PNG through WIC and the export's file is left as it was; Escape
# writes nothing and leaves the status line as it was.
save_plot_through_its_dialog() {
  local dialog="Save plot" export_before status_before proposed saved
  export_before=$(md5sum <"$ht")
  dialog_shown() { xdotool search --onlyvisible --name "^$dialog\$" >/dev/null 2>&1; }
  dialog_gone() { ! dialog_shown; }
  click SavePlot
  poll 20 "the Save plot dialog" dialog_shown
  # 1148 is the dialog's file name box.
  proposed=$(probe text "$dialog" 1148)
  [ "$proposed" = Ht.png ] || fail "the Save plot dialog proposes \"$proposed\", not Ht.png"
  import -window root "$artifacts/wine-e2e-save-plot.png"
  answer_save_dialog "$dialog" step
  saved=$(probe text "$title" 403)
  [[ $saved == "Saved the plot to "*'\work\step.png' ]] ||
    fail "after Save plot the panel reads \"$saved\""
  [ "$(md5sum <"$ht")" = "$export_before" ] || fail "Save plot changed the export's Ht.txt"
  [ ! -e "$tmp/work/Ht.png" ] || fail "Save plot wrote Ht.png as well as the name typed"

  status_before=$saved
  click SavePlot
  poll 20 "the Save plot dialog" dialog_shown
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$dialog\$" | head -n 1)"
  xdotool key Escape
  poll 10 "the Save plot dialog to close on Escape" dialog_gone
  [ "$(probe text "$title" 403)" = "$status_before" ] || fail "cancelling Save plot changed the status"
  [ ! -e "$tmp/work/Ht.png" ] || fail "a cancelled Save plot wrote Ht.png"
  echo "wine-e2e: Save plot: $saved; Escape wrote nothing"
}
save_plot_through_its_dialog

# Save report… in the Runs window: the common Save dialog proposes
# report.png (no PDF on Windows); the name typed there gets the report page
# of the runs shown as a PNG through WIC, and the panel says so.
save_report_through_its_dialog() {
  local runs="Runs" dialog="Save report" proposed saved rx ry rw rh
  control[Runs]=407
  click Runs
  runs_shown() { xdotool search --onlyvisible --name "^$runs\$" >/dev/null 2>&1; }
  poll 20 "the Runs window" runs_shown
  read -r rx ry rw rh < <(probe origin "$runs") || fail "no client area of the Runs window"
  # Save report… is the third of the four buttons at the right of its
  # bottom row (96 wide, 8 apart, 26 high, 8 from the bottom).
  xdotool mousemove --sync $((rx + rw - 4 * 104 + 2 * 104 + 48)) $((ry + rh - 8 - 13)) click 1
  dialog_shown() { xdotool search --onlyvisible --name "^$dialog\$" >/dev/null 2>&1; }
  poll 20 "the Save report dialog" dialog_shown
  proposed=$(probe text "$dialog" 1148)
  [ "$proposed" = report.png ] || fail "the Save report dialog proposes \"$proposed\", not report.png"
  answer_save_dialog "$dialog" compare
  saved=$(probe text "$title" 403)
  [[ $saved == "Saved the report of 1 run to "*'\work\compare.png' ]] ||
    fail "after Save report the panel reads \"$saved\""
  cp "$tmp/work/compare.png" "$artifacts/wine-e2e-report.png"
  # Closing hides the Runs window, out of the way of the clicks that follow.
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$runs\$" | head -n 1)"
  xdotool key alt+F4
  poll 10 "the Runs window to close" eval '! runs_shown'
  echo "wine-e2e: Save report: $saved"
}
save_report_through_its_dialog

# Loop...: the window opens on the model of the run just taken and draws the
# loop (in the first curve's blue, which the main window does not use)
# beside the form; closing it hides it.
loop_window_step() {
  control[Loop]=412
  local status
  loop_shown() { xdotool search --onlyvisible --name '^Loop$' >/dev/null 2>&1; }
  loop_blue() { import -window root -depth 8 txt:- 2>/dev/null | grep -ci '#005AC8' || true; }
  local before
  before=$(loop_blue)
  click Loop
  poll 15 "the Loop window" loop_shown
  status=$(probe text "$title" 403)
  [[ $status != Loop:* ]] || fail "Loop... found no model: $status"
  loop_drawn() { [ "$(loop_blue)" -gt $((before + 1000)) ]; }
  poll 15 "the Loop window to draw the loop" loop_drawn
  import -window root "$artifacts/wine-e2e-loop.png"
  xdotool key alt+F4
  poll 15 "the Loop window to hide" eval '! loop_shown'
  echo "wine-e2e: Loop window drawn and hidden"
}
loop_window_step

# The format, checked on its own: CR LF line ends, the two header lines, then
# 50 lines of five "%f" numbers: sample 0 to 49, W as sent, U(regulator) 0.
awk -v n=52 '
  BEGIN { f = "-?[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9]"; line = "^" f "(\t" f ")(\t" f ")(\t" f ")(\t" f ")\r$" }
  NR == 1 && $0 != "#\tExported regulator runtime data\r" { print "line 1: " $0; bad = 1 }
  NR == 2 && $0 != "Sample number\tW (set value)\tU(dac)\tU(regulator)\tY\r" { print "line 2: " $0; bad = 1 }
  NR > 2 {
    split($0, v, "\t")
    if ($0 !~ line || v[1] != sprintf("%d.000000", NR - 3) || v[2] != "1.500000" || v[4] != "0.000000") {
      print "line " NR ": " $0; bad = 1
    }
  }
  END { if (NR != n) { print NR " lines, not " n; bad = 1 } exit bad }
' "$ht" >"$tmp/format.log" || fail "Ht.txt is not in the export format: $(head -n 5 "$tmp/format.log")"
[ "$(tail -c 2 "$ht" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "Ht.txt does not end in CR LF"
cmp "$ht" "$tmp/reference-Ht.txt" >"$tmp/cmp.log" ||
  fail "Ht.txt differs from kestrion-cli's export of the same measurement: $(cat "$tmp/cmp.log")"

# The measurements the window took; each is a run in its library.
window_runs=2

# Tune…: the dialog opens in a window of its own; Start with a budget of 2
# runs the identification and a confirmation through the window's own
# requests, a row each, and puts the set in force back on the board.
tune_dialog_step() {
  local tune="Tune" rows=0 x y w h tx ty shown deadline
  read -r x y w h <<<"${control_at[410]}"
  xdotool mousemove --sync $((ox + x + w / 2)) $((oy + y + h / 2)) click 1
  poll 15 "the Tune dialog" eval 'xdotool search --onlyvisible --name "^$tune\$" >/dev/null 2>&1'
  read -r tx ty _ _ < <(probe origin "$tune") || fail "no client area for the Tune dialog"
  tune_click() {
    read -r x y w h <<<"${control_at[$1]}"
    xdotool mousemove --sync $((tx + x + w / 2)) $((ty + y + h / 2)) click 1
    sleep 0.05
  }
  tune_click 503  # Experiments
  xdotool key End BackSpace BackSpace
  xdotool type 2
  tune_click 506  # Start
  deadline=$((SECONDS + 60))
  until shown=$(probe text "$tune" 509) && [[ $shown == "Ended: "* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the Tune dialog did not end; it reads \"$shown\""
    sleep 0.2
  done
  [[ $shown == *"The set in force is back on the board." ]] ||
    fail "the Tune dialog ended with \"$shown\""
  # Row 1 is cells 600 to 608, row 2 609 to 617: the experiment's kind in
  # the second column, its measured ITAE in the sixth.
  [ "$(probe text "$tune" 601)" = identification ] || fail "row 1 reads \"$(probe text "$tune" 601)\""
  [[ $(probe text "$tune" 610) == confirmation* ]] || fail "row 2 reads \"$(probe text "$tune" 610)\""
  [[ $(probe text "$tune" 614) =~ ^[0-9]+\.[0-9]{4}$ ]] ||
    fail "row 2's measured ITAE reads \"$(probe text "$tune" 614)\""
  rows=2
  window_runs=$((window_runs + rows))
  echo "wine-e2e: Tune: $(probe text "$tune" 610) / $shown"
  import -window root "$artifacts/wine-e2e-tune.png"
  # Closed, the dialog hides; the main window takes the keys again.
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$tune\$" | head -n 1)"
  xdotool key alt+F4
  poll 15 "the Tune dialog to close" eval '! xdotool search --onlyvisible --name "^$tune\$" >/dev/null 2>&1'
  xdotool windowfocus --sync "$window"
  expect_text 224 2.29688
  # The last write the board took is the set in force, as Set regulator sent it.
  [[ $(received_hex) == *"$(expected_hex set)" ]] ||
    fail "after Tune the board's last frames are not the set in force: $(received_hex | tail -c 120)"
}
tune_dialog_step

# ON-OFF holds the plant in a limit cycle: the panel reports the
# oscillation, not a settling time or an overshoot.
# retype ID TEXT: replaces what control ID holds.
retype() {
  click "$1"
  xdotool key End $(printf 'BackSpace %.0s' 1 2 3 4 5 6 7 8 9 10)
  xdotool type --delay 15 "$2"
}
click OnOff
retype Hyst 0.1
click Set
deadline=$((SECONDS + 15))
until set_status=$(probe text "$title" 403) && [[ $set_status == "Set regulator: the board took the set"* ]]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "after the ON-OFF set the panel reads \"$set_status\""
  sleep 0.1
done
retype Samples 100
click GetHt
expect_text 403 "Measurement: 100 of 100 samples"
metrics=$(probe text "$title" 401)
[[ $metrics =~ ^Oscillating:\ ±[0-9]+\.[0-9]{2}\ V,\ period\ [0-9]+\.[0-9]{2}\ s$ ]] ||
  fail "the panel's metrics line after the ON-OFF run reads \"$metrics\""
echo "wine-e2e: ON-OFF panel: $metrics"
import -window root "$artifacts/wine-e2e-onoff.png"

# Relay test: one press, the point and the period in the panel, and the set
# in force (the ON-OFF set above) read back from the board afterwards.
check_relay_test() {
  click Relay
  local deadline=$((SECONDS + 60)) relay_status=""
  until relay_status=$(probe text "$title" 403) && [[ $relay_status == "Relay test done"* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "after Relay test the panel reads \"$relay_status\""
    sleep 0.2
  done
  local point
  point=$(probe text "$title" 401)
  [[ $point =~ ^Relay:\ [0-9]+\.[0-9]{2}\ rad/s,\ gain\ [0-9]+\.[0-9]{4},\ phase\ -[0-9]+\.[0-9].*,\ period\ [0-9]+\.[0-9]{3}\ s$ ]] ||
    fail "the panel's line after Relay test reads \"$point\""
  [[ $(probe text "$title" 402) == "Suggestion: PSD K "* ]] ||
    fail "the panel's suggestion line reads \"$(probe text "$title" 402)\""
  import -window root "$artifacts/wine-e2e-relay.png"
  retype Hyst 9
  click Load
  expect_text 231 0.101562
  echo "wine-e2e: relay: $point; the set in force is back"
  window_runs=$((window_runs + 1))
}
check_relay_test
# The Runs window: Open run… reads back the export (times in the Tvz box's
# seconds) and a run file of the library through the common Open dialog.
open_run_section() {
  local runs_title=Runs rx ry rw rh before path library opened
  control[Runs]=407
  click Runs
  poll 15 "the Runs window" eval 'xdotool search --onlyvisible --name "^$runs_title\$" >/dev/null 2>&1'
  read -r rx ry rw rh < <(probe origin "$runs_title") || fail "the Runs window has no client area"
  # The window's own children: the list is 1, Open run 3, the Tvz box 5.
  before=$(probe items "$runs_title" 1) || fail "the Runs window has no list"
  [ "$before" -ge 2 ] || fail "the Runs window lists $before runs, not the measurements"
  [[ $(probe text "$runs_title" 5) == 0.050781* ]] || fail "the Tvz box does not hold the set's Tvz"
  open_in_runs() {
    xdotool mousemove --sync $((rx + 8 + 48)) $((ry + rh - 8 - 13)) click 1
    poll 15 "the Open run dialog" eval 'xdotool search --onlyvisible --name "^Open run\$" >/dev/null 2>&1'
    sleep 0.3
    xdotool type --delay 15 "$1"
    xdotool key Return
    poll 15 "the Open run dialog to close" eval '! xdotool search --onlyvisible --name "^Open run\$" >/dev/null 2>&1'
  }
  path=$(winepath -w "$ht" 2>/dev/null)
  open_in_runs "$path"
  expect_text 403 "Opened run $((before + 1)) from $path"
  library=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Kestrion/runs/*.kestrion-run.json | head -n 1) ||
    fail "the window kept no run in %LOCALAPPDATA%\\Kestrion\\runs"
  open_in_runs "$(winepath -w "$library" 2>/dev/null)"
  # A long path is cut to the status line's rows.
  local deadline=$((SECONDS + 15))
  until opened=$(probe text "$title" 403) && [[ $opened == "Opened run $((before + 2)) from "* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "after opening a run file the panel reads \"$opened\""
    sleep 0.1
  done
  opened=$(probe items "$runs_title" 1)
  [ "$opened" = $((before + 2)) ] ||
    fail "after Open run the Runs window lists $opened runs, not $((before + 2))"
  import -window root "$artifacts/wine-e2e-runs.png"
  echo "wine-e2e: Open run read the export and a run file; the Runs window lists $opened runs"
  # Closing the Runs window hides it; the main window gets the keys again.
  xdotool key alt+F4
  poll 15 "the Runs window to hide" eval '! xdotool search --onlyvisible --name "^$runs_title\$" >/dev/null 2>&1'
  xdotool windowactivate --sync "$window" 2>/dev/null || true
}
open_run_section

# Overlay runs: a measurement under the earlier runs, repainted in bands with
# the runs copied from the window's kept bitmap, shows on the screen the
# pixels Save plot draws line by line into its file; the runs' tints are there.
check_overlay_runs() {
  local shot=$tmp/overlay-screen.png saved=$tmp/work/overlay.png differ tints
  control[Overlay]=404
  click Overlay
  click GetHt
  expect_text 403 "Measurement: 100 of 100 samples"
  window_runs=$((window_runs + 1))
  sleep 1  # the paints after the last buffer
  import -window root "$shot"
  click SavePlot
  poll 20 "the Save plot dialog" eval 'xdotool search --onlyvisible --name "^Save plot\$" >/dev/null 2>&1'
  answer_save_dialog "Save plot" overlay
  # The plot's background rectangle, 280,80 to 1306,608 in the client area.
  convert "$shot" -crop "1026x528+$((ox + 280))+$((oy + 80))" +repage "$tmp/overlay-plot.png"
  differ=$(compare -metric AE "$tmp/overlay-plot.png" "$saved" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "with Overlay runs on, $differ pixels of the plot on the screen differ from Save plot's"
  # The eight tints of the earlier runs.
  tints=$(convert "$saved" -depth 8 txt:- |
    grep -ciE '#(6EA0FF|FFA032|BE6EEB|46C8C8|F06EAA|AAAA3C|A0785A|969696)' || true)
  [ "$tints" -gt 500 ] || fail "with Overlay runs on, the plot shows $tints pixels of the runs' tints"
  cp "$shot" "$artifacts/wine-e2e-overlay.png"
  click Overlay
  echo "wine-e2e: Overlay runs: the screen's plot is Save plot's, pixel for pixel ($tints in the runs' tints)"
}
check_overlay_runs

sent_before_close=$(received_hex)

xdotool key alt+F4
poll 30 "kestrion.exe to end after its window closed" eval '! running "$exe_pid"'
status=0
wait "$exe_pid" || status=$?
exe_pid=""
[ "$status" -eq 0 ] || fail "kestrion.exe ended with exit code $status"
# Closing sends nothing.
[ "$(received_hex)" = "$sent_before_close" ] || fail "closing the window sent more to the board"

# The run library: the window's measurements are run files in
# %LOCALAPPDATA%\Kestrion\runs, which kestrion-cli reads back.
check_run_library() {
  local runs=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Kestrion/runs
  [ -d "$runs" ] || fail "the window kept no run library in $runs"
  mkdir -p "$tmp/xdg/kestrion"
  ln -sfn "$runs" "$tmp/xdg/kestrion/runs"
  XDG_DATA_HOME=$tmp/xdg "$cli" --json runs >"$tmp/runs.json" 2>"$tmp/runs.log" ||
    fail "kestrion-cli could not list the window's runs: $(cat "$tmp/runs.log")"
  python3 - "$tmp/runs.json" "$window_runs" <<'PY' || fail "the window's runs read back as $(head -c 600 "$tmp/runs.json")"
import json, sys
runs = json.load(open(sys.argv[1]))["runs"]
assert len(runs) == int(sys.argv[2]), len(runs)
assert all(r["port"] == "COM5" for r in runs), runs
types = [r["settings"]["type"] for r in runs]
assert types.count("ON-OFF") >= 2 and "PSD" in types, types  # the ON-OFF run, the relay test
psd = [r["settings"] for r in runs if r["settings"]["type"] == "PSD"]
assert any(abs(p["K"] - 2.296875) < 1e-6 for p in psd), psd
PY
  echo "wine-e2e: the window's $window_runs runs are in %LOCALAPPDATA%\\Kestrion\\runs and read back"
}

# The session: closing kept the window's boxes in %APPDATA%\Kestrion\kestrion.ini,
# and the next window starts with them.
check_session_restored() {
  local ini=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Kestrion/kestrion.ini
  [ -f "$ini" ] || fail "closing the window kept no session in $ini"
  grep -q $'^port=COM5\r$' "$ini" || fail "the session holds no port COM5: $(head -c 300 "$ini")"
  ls "$(dirname "$ini")" | grep -vqx kestrion.ini && fail "the session's folder holds more than the store"
  (cd "$tmp/work" && exec wine "$exe") >"$tmp/exe2.log" 2>&1 &
  exe_pid=$!
  poll 120 "the second window" window_shown
  expect_text 219 COM5
  expect_text 220 100
  expect_text 224 2.29688
  expect_text 250 "Back differences"
  click Samples
  xdotool key alt+F4
  poll 30 "the second window to end" eval '! running "$exe_pid"'
  wait "$exe_pid" || fail "the second window ended with exit code $?"
  exe_pid=""
  echo "wine-e2e: the next window started with the session the first one left"
}

# A window closed in the middle of a relay test waits until the set in force
# (the ON-OFF set the first window left) is back on the board, then ends.
check_close_during_relay_test() {
  (cd "$tmp/work" && exec wine "$exe") >"$tmp/exe3.log" 2>&1 &
  exe_pid=$!
  poll 120 "the third window" window_shown
  expect_text 219 COM5
  click OpenPort
  expect_text 403 "Open: COM5"
  click Relay
  local deadline=$((SECONDS + 20)) relay_status=""
  until relay_status=$(probe text "$title" 403) && [[ $relay_status == "Measurement: "* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "during Relay test the panel reads \"$relay_status\""
    sleep 0.1
  done
  xdotool key alt+F4
  poll 30 "the third window to end after the write-back" eval '! running "$exe_pid"'
  wait "$exe_pid" || fail "the third window ended with exit code $?"
  exe_pid=""
  "$cli" --device "$pty" --json load >"$tmp/after-close.json" 2>"$tmp/after-close.log" ||
    fail "kestrion-cli could not read the board after the close: $(cat "$tmp/after-close.log")"
  python3 -c 'import json, sys; s = json.load(open(sys.argv[1]))
sys.exit(0 if s["type"] == "ON-OFF" and s["Hyst"] == 0.1015625 else 1)' "$tmp/after-close.json" ||
    fail "after a close during Relay test the board holds $(cat "$tmp/after-close.json")"
  echo "wine-e2e: a window closed during Relay test put the set in force back first"
}

check_run_library
check_session_restored
check_close_during_relay_test

if [ -n "$installed" ]; then
  # The installed kestrion-cli.exe, as from the Kestrion command prompt.
  (cd "$tmp/work" && wine "$installed/kestrion-cli.exe" --port SIM --json measure 50 \
    --export sim-Ht.txt) >"$tmp/cli-sim.json" 2>"$tmp/cli-sim.log" ||
    fail "the installed kestrion-cli.exe could not measure on SIM: $(cat "$tmp/cli-sim.log")"
  grep -q '"samples":50,"requested":50,"missing":\[\]' "$tmp/cli-sim.json" ||
    fail "kestrion-cli.exe measure 50 on SIM printed $(head -c 200 "$tmp/cli-sim.json")"
  wine "$installed/kestrion-cli.exe" ports --json >"$tmp/ports.json" 2>"$tmp/ports.log" ||
    fail "kestrion-cli.exe ports failed: $(cat "$tmp/ports.log")"
  python3 -c 'import json, sys; ports = json.load(open(sys.argv[1]))["ports"]
sys.exit(0 if any(p["name"] == "SIM" for p in ports) else 1)' "$tmp/ports.json" ||
    fail "ports --json does not list SIM: $(cat "$tmp/ports.json")"

  # The silent uninstall runs from a copy of itself and returns at once: the
  # folder and the shortcuts go a moment later.
  wine "$installed/Uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || fail "the silent uninstall failed"
  poll 60 "the uninstall to remove the folder" eval '[ ! -e "$installed" ]'
  [ ! -e "$start_menu/Kestrion" ] || fail "the Start-menu folder is still there after the uninstall"
  if wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrion' \
    >/dev/null 2>&1; then
    fail "Apps & features still lists Kestrion after the uninstall"
  fi
  echo "wine-e2e: the installer's programs ran, and the uninstall removed them"
fi

echo "wine-e2e: passed in ${SECONDS}s; screenshot $artifacts/wine-e2e.png"
