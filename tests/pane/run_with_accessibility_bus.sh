#!/bin/sh
# Runs a widget test under a virtual X server with a D-Bus session and an accessibility bus of its
# own, so that Qt's AT-SPI bridge is active and the widget's reports reach it. Exits 77 (skipped)
# where any of them is missing.
set -eu
[ $# -ge 1 ] || { echo "usage: run_with_accessibility_bus.sh TEST [ARGS...]" >&2; exit 2; }
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! command -v dbus-run-session >/dev/null || ! command -v xvfb-run >/dev/null; then
    echo "run_with_accessibility_bus: no accessibility bus, D-Bus or Xvfb; skipped"
    exit 77
fi
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 TRINDLE_ACCESSIBILITY_BUS=1
exec xvfb-run -a dbus-run-session -- sh -c '
    "$0" --launch-immediately >/dev/null 2>&1 &
    bus=$!
    # The bridge is active only once the bus has its name and gives its address: wait for both
    # (asking for the name earlier would start a second launcher).
    up() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" &&
            dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
                2>/dev/null | grep -q "string \"[a-z]"
    }
    tries=0
    until up; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "run_with_accessibility_bus: the accessibility bus did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$bus" 2>/dev/null || true
    exit "$status"' "$launcher" "$@"
