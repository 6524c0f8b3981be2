#!/usr/bin/python3
# A clipboard owner that never answers: it takes the CLIPBOARD and PRIMARY selections of the X
# display and writes one line per request it receives ("request CLIPBOARD TARGETS") to the log file,
# and no reply ever. A program that asks it waits for its own clipboard timeout at every request.
# Usage: hung_clipboard_owner.py LOG-FILE   (prints "ready" once it owns both selections)
import sys

from Xlib import X, display

log = open(sys.argv[1], "w", buffering=1)
d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
selections = [d.intern_atom(name) for name in ("CLIPBOARD", "PRIMARY")]
for atom in selections:
    window.set_selection_owner(atom, X.CurrentTime)
d.sync()
if any(d.get_selection_owner(atom) != window for atom in selections):
    sys.exit("could not take the selections")
print("ready", flush=True)
while True:
    event = d.next_event()
    if event.type == X.SelectionRequest:
        log.write("request %s %s\n" % (d.get_atom_name(event.selection), d.get_atom_name(event.target)))
    elif event.type == X.SelectionClear:
        log.write("lost %s\n" % d.get_atom_name(event.atom))
