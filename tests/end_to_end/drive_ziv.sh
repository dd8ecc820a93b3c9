#!/usr/bin/env bash
# Drives the real program under the X server xvfb-run gave us, with real key events:
#   drive_ziv.sh ZIV HOME PHASE PACKAGE SHOT
# PHASE "type": a new document, three items typed with Return and Tab, saved to PACKAGE with the
# Save command, then Quit. "open": started with PACKAGE; a right click on the first item's text and
# New Child from its context menu, "four" typed; a right click below the rows and Swap Fields of
# All Items from the window's context menu, its sheet confirmed; saved, then Quit. "reopen":
# started with no argument, then Quit. "term": started with PACKAGE, New Child from the first item's
# context menu, "edited" typed into it and SIGTERM sent, as a session ending does. "recover": started with no argument, the
# backup the SIGTERM left reopened in PACKAGE's place and saved there, then Quit. SHOT receives a screenshot of the screen before quitting;
# the open phase also leaves SHOT's name with "_item_menu", "_window_menu" and "_sheet" before the
# extension.
# Exit codes: 0 done, 3 no window appeared, 4 ZiV did not end after Quit, 5 nothing was saved,
# 6 ZiV did not end after SIGTERM (7 it ended by the signal, without writing its backups).
set -uo pipefail
ziv=$1 home=$2 phase=$3 package=$4 shot=$5

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
unset QT_QPA_PLATFORM

arguments=()
[ "$phase" = open ] || [ "$phase" = term ] && arguments+=("$package")
"$ziv" "${arguments[@]}" &
pid=$!

# The document window: the program's widest shown window, wider than any panel (the progress
# panel of 360 points may be up before it; the search's order is the X server's, not ours).
window=
for _ in $(seq 1 100); do
  widest=400
  for candidate in $(xdotool search --onlyvisible --class ziv 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$candidate" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -gt "$widest" ] && window=$candidate && widest=$width
  done
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  exit 3
fi
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null

# Ctrl+S until the launch log shows the save; a key lost while a sheet's window went away and the
# focus came back is sent again.
save_and_wait() {
  local log saved
  log=$(ls -t "$home/.local/share/ZiV/Logs/"* 2>/dev/null | head -1)
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key ctrl+s
    saved=
    for _ in $(seq 1 15); do
      grep -q "saveDocument:" "$log" 2>/dev/null && saved=1 && break
      sleep 0.2
    done
    [ -n "$saved" ] && return 0
  done
}

if [ "$phase" = type ]; then
  # The new document's one item is the top row of the outline pane, under the menu bar and the
  # toolbar: a click on its text starts editing it.
  xdotool mousemove --window "$window" 150 66 click 1
  sleep 0.3
  xdotool type --delay 40 one; xdotool key Return; sleep 0.3
  xdotool type --delay 40 two; xdotool key Tab; sleep 0.3
  xdotool key Return; sleep 0.3
  xdotool type --delay 40 three; sleep 0.5
  xdotool key ctrl+s
  sleep 1.5
  # The save panel has the name field focused.
  xdotool key ctrl+a
  xdotool type --delay 10 "$package"
  xdotool key Return
  for _ in $(seq 1 50); do [ -e "$package" ] && break; sleep 0.2; done
  sleep 0.5
  if [ ! -e "$package" ]; then
    import -window root "$shot" 2>/dev/null
    kill "$pid" 2>/dev/null
    exit 5
  fi
fi

if [ "$phase" = open ]; then
  base=${shot%.png}
  # The first row's text "one", on the screen: the window has no frame without a window manager.
  xdotool mousemove 60 62; sleep 0.3; xdotool click 3
  sleep 0.8
  import -window root "${base}_item_menu.png" 2>/dev/null
  xdotool key h
  sleep 0.5
  xdotool type --delay 40 four; sleep 0.3
  # Below the rows: the window's own menu.
  xdotool mousemove 300 400; sleep 0.3; xdotool click 3
  sleep 0.8
  import -window root "${base}_window_menu.png" 2>/dev/null
  xdotool key w
  sleep 1
  import -window root "${base}_sheet.png" 2>/dev/null
  # Without a window manager the sheet gets the keys only when given the focus.
  sheet=$(xdotool search --name "^Swap Fields$" 2>/dev/null | head -1)
  [ -n "$sheet" ] && xdotool windowfocus --sync "$sheet" 2>/dev/null
  xdotool key Return
  sleep 0.8
  save_and_wait
  sleep 1
fi

if [ "$phase" = term ]; then
  # New Child from the first row's context menu, "edited" typed into it and left in the field
  # editor, so SIGTERM comes mid-edit.
  xdotool mousemove 60 62; sleep 0.3; xdotool click 3
  sleep 0.8
  xdotool key h
  sleep 0.5
  xdotool type --delay 40 edited
  sleep 0.8
  import -window root "$shot" 2>/dev/null
  kill -TERM "$pid"
  for _ in $(seq 1 75); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    exit 6
  fi
  wait "$pid"
  # 143 is the default action of the signal: nothing of ours ran.
  [ $? -eq 143 ] && exit 7
  exit 0
fi

if [ "$phase" = recover ]; then
  # The backup reopens edited, named after the package it stands for: Save writes it there.
  save_and_wait
  sleep 1
fi

import -window root "$shot" 2>/dev/null
# Without a window manager nobody gives the focus back when the save panel closes.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key ctrl+q
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.2
done
# What kept it running, for whoever reads the artifacts: the screen and the launch log.
import -window root "${shot%.png}_not_quit.png" 2>/dev/null
log=$(ls -t "$home/.local/share/ZiV/Logs/"* 2>/dev/null | head -1)
[ -n "$log" ] && cp "$log" "${shot%.png}_not_quit.log"
kill "$pid" 2>/dev/null
exit 4
