# Helpers shared by the end-to-end scenarios. Source it after `set -euo pipefail`.
# The main window and the message boxes are all titled "Trindle"; the main window is told apart by
# its width (739 logical pixels of client area), the boxes are narrower.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to ten seconds for a command to succeed.
wait_for() {
    local i
    for i in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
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

# Presses keys in window $1 after giving it the focus.
keys_to() {
    local w=$1
    shift
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w"
    sleep 0.2
    xdotool key --clearmodifiers "$@"
}

# Clicks at $2, $3 px of window $1's own area (the main window's starts with the menu bar), with
# button $4 (default 1). getwindowgeometry is no help here: under a window manager it counts the
# frame's offset once more, and a click meant for a button lands 20 px too low.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

# Waits up to ten seconds for process $1 to end; fails the scenario when it does not, and when its
# exit status is not 0.
expect_end() {
    local pid=$1 i
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "process $pid did not end"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "process $pid ended with status $status"
}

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
