# Helpers shared by the end-to-end scenarios. Source it after `set -euo pipefail`.
# The main window and the message boxes are all titled "Trindle"; the main window is told apart by
# its width (739 logical pixels of client area), the boxes are narrower.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to ten seconds for a command to succeed, trying again every 50 ms (each try runs a few
# processes: more often would take the program's share of a small machine).
wait_for() {
    local end=$((SECONDS + 11))
    while [ "$SECONDS" -lt "$end" ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# The visible windows titled exactly $1, one id a line.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

width_of() {
    local WIDTH
    eval "$(xdotool getwindowgeometry --shell "$1" | grep WIDTH)"
    echo "$WIDTH"
}

# The visible windows titled "Trindle" of one kind, one id a line: "main" (the main windows) or
# "box" (the message boxes, narrower).
trindle_windows() {
    local w kind
    for w in $(windows_named Trindle); do
        kind=box
        [ "$(width_of "$w")" -ge 700 ] && kind=main
        [ "$kind" = "$1" ] && echo "$w"
    done
    return 0
}
main_windows() { trindle_windows main; }
boxes() { trindle_windows box; }
count() { "$@" | grep -c . || true; }
has_main_window() { [ "$(count main_windows)" -ge 1 ]; }
has_no_main_window() { [ "$(count main_windows)" -eq 0 ]; }
has_box() { [ "$(count boxes)" -ge 1 ]; }
has_announcement() { [ "$(count windows_named '広告')" -ge 1 ]; }
has_no_announcement() { [ "$(count windows_named '広告')" -eq 0 ]; }

# Gives window $1 the focus and waits until the X server has it there; the focus-in event then
# reaches the program ahead of any key pressed after it.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    wait_for has_focus "$1" && return 0
    xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    wait_for has_focus "$1" || fail "window $1 did not get the focus"
}

# Presses keys in window $1 after giving it the focus.
keys_to() {
    local w=$1
    shift
    focus "$w"
    xdotool key --clearmodifiers "$@"
}

# The file dialog: a visible window titled otherwise than Trindle; its id.
file_dialog() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(xdotool getwindowname "$w")" != Trindle ] && { echo "$w"; return 0; }
    done
    return 1
}
has_dialog() { file_dialog >/dev/null; }

# Clicks at $2, $3 px of window $1's own area (the main window's starts with the menu bar), with
# button $4 (default 1). getwindowgeometry is no help here: under a window manager it counts the
# frame's offset once more, and a click meant for a button lands 20 px too low.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

# Waits up to ten seconds for process $1 to end; fails the scenario when it does not, and when its
# exit status is not 0.
expect_end() {
    local pid=$1 i
    for i in $(seq 330); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.03
    done
    kill -0 "$pid" 2>/dev/null && fail "process $pid did not end"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "process $pid ended with status $status"
}

# The X clipboard: whether it holds exactly the bytes of file $1 (as UTF-8 text), and whether the
# program holds it (it offers more targets than xclip, among them SAVE_TARGETS). A copy is seen
# once the program owns the clipboard that xclip held before.
clipboard_holds() { xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null | cmp -s - "$1"; }
clipboard_is_programs() { xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx SAVE_TARGETS; }
# Puts the bytes of file $1 (with target $2, default UTF-8 text) on the clipboard through xclip and
# waits until the clipboard offers them.
set_clipboard() {
    local target=${2:-UTF8_STRING}
    xclip -selection clipboard -t "$target" -i <"$1" 2>/dev/null
    offered() { xclip -selection clipboard -o -t "$target" 2>/dev/null | cmp -s - "$1"; }
    wait_for offered "$1" || fail "the clipboard did not take $1"
}

# Waits until the accessibility bus's launcher has taken its name on the session bus (asked of the
# bus itself: a call to the name before would start another launcher) and gives the bus's address.
has_accessibility_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true' &&
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
        grep -q 'string "[a-z]'
}
wait_for_accessibility_bus() { wait_for has_accessibility_bus || fail "the accessibility bus did not start"; }

data_file() { od -An -c "$TRINDLE_DIR/Trindletemp.txt" 2>/dev/null | tr -s ' ' || echo "<none>"; }
expect_data() {
    local want
    want=$(printf '%s\r\n' "$1" | od -An -c | tr -s ' ')
    [ "$(data_file)" = "$want" ] || fail "the data file holds [$(data_file)], expected [$1 CR LF]"
}

# Ends every program started by this scenario that is still running.
pids=()
start() { start_through; }
# As start, through a command that runs the program in turn (env with its assignments, unshare) and
# keeps its process id.
start_through() {
    "$@" "$TRINDLE" >>"$TRINDLE_DIR/log" 2>&1 &
    pids+=($!)
    last_pid=$!
}
cleanup_programs() {
    local p
    for p in "${pids[@]}"; do
        kill -CONT "$p" 2>/dev/null || true
        kill -KILL "$p" 2>/dev/null || true
    done
    return 0
}
trap cleanup_programs EXIT
