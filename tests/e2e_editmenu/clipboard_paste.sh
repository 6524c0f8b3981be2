#!/usr/bin/env bash
# Pastes into the lower pane from the real X clipboard:
#  1. a clipboard holding only a picture: Ctrl+V over a selected "a" pastes nothing and keeps it;
#  2. a text with a lone CR and a CR LF, pasted through the context menu: the bytes arrive unchanged.
# The pane's text is read back through the copy-lower button (Alt+O) and xclip.
# Usage: clipboard_paste.sh PATH/TO/trindle
set -euo pipefail
exe=$1

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A private X server; it writes its display number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# The program in a folder of its own, with a counter that opens no announcement, and a private
# runtime directory, so this run meets no other instance.
cp "$exe" "$work/trindle"
printf '4\r\n' >"$work/Trindletemp.txt"
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
export LC_ALL=C.UTF-8
"$work/trindle" >"$work/trindle.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Trindle$' | head -n 1) || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool windowfocus --sync "$wid"
# The lower pane: 8..577 × 200..409 px in the client area, which starts below the menu bar.
pane_x=$((X + 290))
pane_y=$((Y + 330))

settle() { sleep "${1:-0.4}"; }
clipboard_hex() { xclip -selection clipboard -o 2>/dev/null | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }
copy_lower() {
    printf 'other' | xclip -selection clipboard -i
    settle
    xdotool key --window "$wid" alt+o
    settle
}

xdotool mousemove "$pane_x" "$pane_y" click 1
settle
xdotool type --delay 50 a
xdotool key shift+Left
settle

# 1. Only a picture on the clipboard.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' | xclip -selection clipboard -t image/png -i
settle
xdotool key ctrl+v
settle
copy_lower
got=$(clipboard_hex)
[ "$got" = "61" ] || fail "picture-only Ctrl+V: the lower pane holds [$got], expected [61]"

# 2. Text with a lone CR and a CR LF, through the context menu of the emptied lower pane, where only
#    paste is enabled: the first item that Down reaches.
xdotool key --window "$wid" alt+m
settle
printf 'x\ry\r\nz' | xclip -selection clipboard -i
settle
xdotool mousemove "$pane_x" "$pane_y" click 3
settle 0.8
xdotool key Down Return
settle
copy_lower
got=$(clipboard_hex)
want="78 0d 79 0d 0a 7a"
[ "$got" = "$want" ] || fail "context-menu paste: the lower pane holds [$got], expected [$want]"

echo "PASS: picture-only Ctrl+V pasted nothing; the context menu pasted the bytes unchanged"
