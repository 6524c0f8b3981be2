# Helpers for end-to-end scenarios written in Python: the real program, driven as a user drives it
# (xdotool for keys and clicks, xclip for the X clipboard) and read back through the clipboard, the
# files it writes and the accessibility tree (captions, enabled states, message texts).
#
# A scenario runs through ./launch, which provides the X server, the window manager and the private
# copy of the program in $TRINDLE. Importing this module starts a private D-Bus session and the
# accessibility bus, so that the program publishes its tree to this scenario alone.
import atexit
import os
import signal
import subprocess
import sys
import time

EXE = os.environ["TRINDLE"]
DIR = os.environ["TRINDLE_DIR"]

MAIN_MIN_WIDTH = 700  # the main window's client area is 739 px wide; message boxes are narrower


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    if os.environ.get("TRINDLE_FAIL_SHOT"):  # a picture of the screen at the failure, for a look
        subprocess.run(["import", "-window", "root", os.environ["TRINDLE_FAIL_SHOT"]])
    sys.exit(1)


def wait_for(predicate, timeout=10.0, step=0.05):
    """Polls predicate until it returns something true; returns that, or None after timeout. Many
    predicates ask the program itself (its accessibility tree): every 50 ms leaves it the time to
    handle what it was sent, also on two cores."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # the tree changes under our feet while windows come and go
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


def _start_accessibility_bus():
    out = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True, check=True).stdout
    for part in out.split(";"):
        part = part.strip()
        if "=" in part and not part.startswith("export"):
            key, value = part.split("=", 1)
            os.environ[key] = value.strip("'")
    bus_pid = int(os.environ["DBUS_SESSION_BUS_PID"])
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop():
        launcher.terminate()
        try:
            os.kill(bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    atexit.register(stop)
    # The program asks the session bus for the accessibility bus at its start: wait until the
    # launcher has taken its name there (asked of the bus itself: a call to the name would start
    # another launcher).
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"]
    if not wait_for(lambda: b"boolean true" in subprocess.run(ask, capture_output=True).stdout, 20):
        fail("the accessibility bus did not start")
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"


_start_accessibility_bus()
import pyatspi  # noqa: E402  (reads the bus address from the environment set above)


# ---- X: windows, keys, clicks, the clipboard -------------------------------------------------------

def xdotool(*args, timeout=10):
    """Runs xdotool; a call that waits longer than timeout (--sync on a window that never gets
    the focus) gives up with no output."""
    try:
        return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                              timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        return ""


def top_windows(pid):
    """The top-level windows of process pid that the window manager manages, oldest first."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    ids = [str(int(w, 16)) for w in out.replace(",", " ").split() if w.startswith("0x")]
    return [w for w in ids if xdotool("getwindowpid", w).strip() == str(pid)]


def windows_of(pid, name="Trindle"):
    ids = xdotool("search", "--onlyvisible", "--pid", pid, "--name", "^%s$" % name).split()
    return ids


def geometry(wid):
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", wid).splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            values[k] = int(v)
    return values


def focus(wid, timeout=10, must=True):
    """Gives window wid the focus and waits until the X server has it there. The focus-in event
    then reaches the program ahead of any key pressed after it, so no further wait is needed.
    Returns whether the window got the focus; when must, fails the scenario when it did not."""
    wid = str(wid)
    on = lambda: xdotool("getwindowfocus").strip() == wid  # noqa: E731

    def has():
        # The window manager may hand the focus on once more (to a transient dialog of the window,
        # say): the focus counts as given once it has stayed for a moment.
        if not on():
            return False
        time.sleep(0.15)
        return on()
    xdotool("windowactivate", "--sync", wid, timeout=timeout)
    if wait_for(has, timeout / 2):
        return True
    xdotool("windowfocus", "--sync", wid, timeout=timeout)
    if wait_for(has, timeout / 2):
        return True
    if must:
        fail("window %s did not get the focus" % wid)
    return False


def keys(wid, *names):
    """Gives window wid the focus and presses the keys, one after another. The program reads them in
    order with every later key and click; what a scenario reads some other way (a file, the
    accessibility tree) it waits for. A window under a modal one passes the focus on to that one,
    and the keys go there, as a user's would."""
    if not focus(wid, 6, must=False):
        print("note: window %s did not get the focus (it is on %s); the keys %s go there" %
              (wid, xdotool("getwindowfocus").strip(), " ".join(names)), file=sys.stderr)
    xdotool("key", "--clearmodifiers", "--delay", 60, *names)


def set_clipboard(data, target=None):
    """Puts bytes on the X clipboard (UTF-8 text unless a target such as image/png is named)."""
    cmd = ["xclip", "-selection", "clipboard", "-i"]
    if target:
        cmd += ["-t", target]
    subprocess.run(cmd, input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    back = ["xclip", "-selection", "clipboard", "-o", "-t", target or "UTF8_STRING"]
    if not wait_for(lambda: subprocess.run(back, capture_output=True, timeout=10).stdout == data, 10):
        fail("the clipboard did not take %r" % data[:40])


def clipboard():
    r = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                       capture_output=True, timeout=10)
    return r.stdout if r.returncode == 0 else None


def clipboard_after(old=b"<other>", timeout=5):
    """What the clipboard holds once it no longer holds old (a copy has put something there), or
    old after timeout."""
    got = wait_for(lambda: (lambda c: c if c != old else None)(clipboard()), timeout)
    return old if got is None else got


# ---- The accessibility tree ------------------------------------------------------------------------

def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def texts_in(node):
    """The names of the labels under node, in tree order (a message box's text is one of them)."""
    return [n.name for n in walk(node) if n.getRoleName() == "label" and n.name]


# ---- The program -----------------------------------------------------------------------------------

class Program:
    def __init__(self, env=None, args=(), wrap=()):
        self.log = open(os.path.join(DIR, "log"), "ab")
        full = dict(os.environ)
        full.update(env or {})
        self.proc = subprocess.Popen([*wrap, EXE, *args], stdout=self.log, stderr=subprocess.STDOUT, env=full)
        self.pid = self.proc.pid
        self.last_click = {}
        atexit.register(self.kill)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGCONT)
            self.proc.kill()
            self.proc.wait()

    # Windows, through X.
    def main_window(self):
        for w in windows_of(self.pid):
            if geometry(w).get("WIDTH", 0) >= MAIN_MIN_WIDTH:
                return w
        return None

    def boxes(self):
        return [w for w in windows_of(self.pid) if geometry(w).get("WIDTH", 0) < MAIN_MIN_WIDTH]

    def wait_main(self, timeout=20):
        w = wait_for(self.main_window, timeout)
        if not w:
            fail("the main window did not appear")
        # Ready for a user: the window has the focus and its menus are in the accessibility tree.
        focus(w)
        if not wait_for(lambda: self.find("menu item", "ファイル(N)"), timeout):
            fail("the main window's menus did not reach the accessibility tree")
        self.wid = w
        return w

    # The tree.
    def app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == self.pid:
                return a
        return None

    def find(self, role, name):
        app = self.app()
        if app is None:
            return None
        for n in walk(app):
            if n.getRoleName() == role and n.name == name:
                return n
        return None

    def button(self, caption):
        n = wait_for(lambda: self.find("push button", caption), 5)
        if n is None:
            fail("no button %r" % caption)
        return n

    def file_menu_enabled(self):
        n = wait_for(lambda: self.find("menu item", "ファイル(N)"), 5)
        if n is None:
            fail("no File menu in the tree")
        return enabled(n)

    def message(self):
        """The text of the message box shown, or None: a dialog window other than the main frame
        whose labels hold the message."""
        app = self.app()
        if app is None:
            return None
        for i in range(app.childCount):
            top = app.getChildAtIndex(i)
            if top is None or not showing(top) or top.getRoleName() not in ("dialog", "alert"):
                continue
            labels = texts_in(top)
            if labels and top.name == "Trindle":
                return labels[-1] if len(labels) == 1 else max(labels, key=len)
        return None

    def active_box(self):
        """The message box that the window manager made the active window, once it has: a box over
        a dialog may sit beside an earlier window of the same title and size."""
        active = xdotool("getactivewindow").strip()
        return active if active in self.boxes() else None

    def expect_message(self, text, answer="Return", timeout=10):
        """Waits for a message box with exactly text and closes it with the key answer."""
        got = wait_for(self.message, timeout)
        if got != text:
            fail("expected the message %r, saw %r" % (text, got))
        box = wait_for(self.active_box, 5) or (self.boxes() or [None])[-1]
        if not box:
            fail("the message %r has no window" % text)
        keys(box, answer)
        if not wait_for(lambda: box not in self.boxes(), 5):
            fail("the message box %r did not close" % text)

    def answers(self):
        """Whether the user-interface thread answers an accessibility call: it does so only between
        events, after the keys and clicks that reached the program before the call."""
        try:
            app = self.app()
            return app is not None and app.childCount >= 0
        except Exception:
            return False

    def sync(self):
        """Waits until the program has handled the keys and clicks sent so far. They reach it before
        any later accessibility call (the X server had them first), and the user-interface thread
        answers that call only between events; a second call makes sure that the first was not
        taken ahead of events still on their way in."""
        for _ in range(2):
            time.sleep(0.03)
            if not wait_for(self.answers, 20):
                fail("the window did not answer")

    def expect_no_message(self, wait=0.3):
        """Checks that no message box is shown after the last key or click: a box opens while its key
        is handled, so once the window has answered after that key, one would be in the tree. The
        short wait lets the key's events reach the program first."""
        time.sleep(wait)
        self.sync()
        got = self.message()
        if got is not None:
            fail("unexpected message %r" % got)

    # Input.
    def keys(self, *names):
        keys(self.wid, *names)

    def press(self, caption):
        """Clicks a button through its accessible action, as a pointer click would."""
        b = self.button(caption)
        b.queryAction().doAction(0)
        time.sleep(0.3)  # the accessible press returns before the button has run its click

    def click_in(self, x, y, button=1):
        """Clicks at x, y px of the main window's own area (which starts with the menu bar). The
        position is given relative to the window: under a window manager getwindowgeometry counts
        the frame's offset twice."""
        # Two clicks of one button closer together than the double-click interval (Qt's 400 ms) are
        # a double click, which selects a word: a scenario's separate clicks are kept further apart.
        wait = self.last_click.get(button, -1.0) + 0.45 - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        xdotool("mousemove", "--window", self.wid, x, y, "click", button)
        self.last_click[button] = time.monotonic()

    def click_upper(self, button=1):
        self.click_in(100, 100, button)

    def click_lower(self, button=1):
        self.click_in(290, 330, button)

    # The panes' bytes, as the copy buttons put them on the clipboard.
    # Each first waits for what was sent before: a paste still to come must not read "<other>".
    def lower_bytes(self):
        self.sync()
        set_clipboard(b"<other>")
        self.keys("alt+o")
        return wait_for(lambda: (lambda c: c if c != b"<other>" else None)(clipboard()), 5)

    def upper_bytes(self):
        self.sync()
        set_clipboard(b"<other>")
        self.press("コピー上(N)")
        return wait_for(lambda: (lambda c: c if c != b"<other>" else None)(clipboard()), 5)

    def paste_upper(self, data):
        set_clipboard(data)
        self.click_upper()
        self.keys("ctrl+v")
        self.sync()

    def quit(self, timeout=10):
        self.keys("alt+q")
        self.expect_end(timeout)

    def expect_end(self, timeout=10, status=0):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("the program did not end")
        if status is not None and code != status:
            fail("the program ended with status %d" % code)

    def alive(self):
        return self.proc.poll() is None


# ---- The file dialog -------------------------------------------------------------------------------

def visible_windows(program):
    return xdotool("search", "--onlyvisible", "--pid", program.pid, "--name", ".").split()


def file_dialog(program):
    """The window of the file dialog that is open (titled otherwise than Trindle)."""
    dialog = wait_for(lambda: [w for w in visible_windows(program)
                               if w != program.wid and geometry(w).get("WIDTH", 0) > 300 and
                               "Trindle" not in xdotool("getwindowname", w)] or None, 10)
    if not dialog:
        fail("no file dialog opened")
    return dialog[0]


def type_into_dialog(wid, path):
    """Types path into the name box of file dialog wid and presses Return."""
    focus(wid)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", 20, path)
    xdotool("key", "--clearmodifiers", "Return")


def choose_file(program, path):
    """Types path into the file dialog that is open and accepts it."""
    wid = file_dialog(program)
    type_into_dialog(wid, path)
    if not wait_for(lambda: wid not in visible_windows(program), 10):
        fail("the file dialog did not accept %s" % path)


def menu_open(program):
    """Whether a menu of the program (the File menu, a context menu) is open."""
    return any(n.getRoleName() == "popup menu" and showing(n) for n in walk(program.app()))


def context_menu(program, click, *keys):
    """Opens a context menu with click(3), presses keys in it and waits until it has closed and
    the program has handled what was chosen."""
    click(3)
    if not wait_for(lambda: menu_open(program), 10):
        fail("the context menu did not open")
    xdotool("key", *keys)
    if not wait_for(lambda: not menu_open(program), 10):
        fail("the context menu did not close")
    program.sync()


def file_menu(program, item_key):
    """Opens the File menu with a click on the menu bar, as a mouse user does, and chooses an item by
    its access key."""
    menu = wait_for(lambda: program.find("menu item", "ファイル(N)"), 5)
    if menu is None:
        fail("no File menu in the tree")
    e = menu.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    focus(program.wid)
    xdotool("mousemove", e.x + e.width // 2, e.y + e.height // 2, "click", 1)
    # The menu must be open before its access key is pressed: a key that comes first is the main
    # window's.
    if not wait_for(lambda: menu_open(program), 10):
        fail("the File menu did not open")
    xdotool("key", "--clearmodifiers", item_key)


def save_pane(program, which, path):
    """Saves the upper (1) or lower (2) pane through the File menu into path."""
    file_menu(program, "p" if which == 1 else "q")
    choose_file(program, path)


def open_file(program, path):
    file_menu(program, "o")
    choose_file(program, path)


# ---- A clipboard owner that never answers ------------------------------------------------------------

_HUNG_OWNER = r'''
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = ([ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 +
                                  [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2)
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
for name in sys.argv[1:]:
    x.XSetSelectionOwner(d, x.XInternAtom(d, name.encode(), 0), w, 0)
x.XFlush(d)
print("owner", flush=True)
while True:  # never reads an event, so no request for the selection is ever answered
    time.sleep(3600)
'''


def hung_clipboard_owner(*selections):
    """Starts a process that takes the selections (default CLIPBOARD and PRIMARY) and never answers a
    request for them; returns it once it owns them. Kill it to end the hang."""
    proc = subprocess.Popen([sys.executable, "-c", _HUNG_OWNER, *(selections or ("CLIPBOARD", "PRIMARY"))],
                            stdout=subprocess.PIPE, text=True)
    proc.stdout.readline()
    atexit.register(proc.kill)
    return proc


def responds_within(program, seconds):
    """Whether the program's user-interface thread answers an accessibility call within seconds
    (the call waits while the thread is stuck), and how long it took."""
    began = time.monotonic()
    answered = wait_for(lambda: program.find("menu item", "ファイル(N)") is not None, seconds + 30)
    took = time.monotonic() - began
    return bool(answered) and took <= seconds, took
