#!/usr/bin/env python3
"""Opens the built home page in headless Chromium and checks what a visitor meets.

Usage: check_homepage.py HOMEPAGE_DIR MAIN_WINDOW_LAYOUT_H [SCREENSHOT_PNG]

- the page renders: it has a title, a heading and text;
- every image loads (complete, with a natural size), and so does every style sheet;
- nothing is fetched from outside the page's own folder, and nothing fails to load;
- every link leads somewhere: an anchor to an element of the page, a file link to a file that
  exists; there are no links off the machine;
- the command table lists the seventeen buttons with their captions, access keys and usual keys,
  and the File menu table its menu and items, exactly as the main window's layout tables have them.

Chromium is driven through its DevTools protocol over a pipe (--remote-debugging-pipe), so no
port is opened and nothing beyond Python's standard library is needed.
"""

import base64
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


class DevTools:
    """The DevTools protocol over Chromium's pipe: NUL-terminated JSON messages on fds 3 and 4."""

    def __init__(self, chromium, user_data_dir):
        # Chromium reads from fd 3 and writes to fd 4. The pipe ends are moved above 9 first, so
        # that the shell's redirections below never overwrite one with the other.
        def high(fd):
            moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
            os.close(fd)
            return moved

        to_chromium_r, to_chromium_w = map(high, os.pipe())
        from_chromium_r, from_chromium_w = map(high, os.pipe())
        self._to_chromium, self._from_chromium = to_chromium_w, from_chromium_r
        flags = [
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--remote-debugging-pipe",
            f"--user-data-dir={user_data_dir}",
            "--window-size=1000,800",
        ]
        # Chromium refuses to start as root without it; everybody else keeps the sandbox.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")

        self.process = subprocess.Popen(
            ["bash", "-c", f'exec "$0" "$@" 3<&{to_chromium_r} 4>&{from_chromium_w}', chromium, *flags, "about:blank"],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            pass_fds=(to_chromium_r, from_chromium_w),
        )
        os.close(to_chromium_r)
        os.close(from_chromium_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                fail("Chromium did not answer in time")
            chunk = os.read(self._from_chromium, 65536)
            if not chunk:
                fail("Chromium closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        request = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        os.write(self._to_chromium, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == self._next_id:
                if "error" in message:
                    fail(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        for event in self.events:
            if event.get("method") == method:
                return event
        while True:
            message = self._read_message(deadline)
            self.events.append(message)
            if message.get("method") == method:
                return message

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except SystemExit:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# Everything the page refers to, read from the rendered document.
INSPECT = r"""
(() => {
  const text = el => el.textContent.replace(/\s+/g, ' ').trim();
  const table = id => {
    const t = document.getElementById(id);
    return t ? [...t.tBodies[0].rows].map(r => [...r.cells].slice(0, 2).map(text)) : null;
  };
  return {
    title: document.title,
    h1: document.querySelector('h1') ? text(document.querySelector('h1')) : '',
    bodyText: document.body.innerText.length,
    images: [...document.images].map(i => ({
      src: i.currentSrc || i.src, complete: i.complete, width: i.naturalWidth, alt: i.alt
    })),
    sheets: [...document.querySelectorAll('link[rel=stylesheet]')].map(l => ({
      href: l.href, loaded: !!l.sheet
    })),
    links: [...document.querySelectorAll('a[href], link[href]')].map(a => a.href),
    ids: [...document.querySelectorAll('[id]')].map(e => e.id),
    english: [...document.querySelectorAll('[lang=en]')].map(text).join(' ').length,
    commands: table('command-table'),
    fileMenu: table('file-menu-table'),
    bodyColour: getComputedStyle(document.body).backgroundColor,
  };
})()
"""


def expected_tables(layout_header):
    """The captions and access keys of the buttons and the File menu, from the layout table."""
    source = Path(layout_header).read_text(encoding="utf-8")

    def shown(caption):
        return caption.replace("&", "")

    def key(caption):
        match = re.search(r"&(.)", caption)
        return match.group(1) if match else None

    # Each row names its control and holds its caption, an access key marked with "&"; the rows
    # stand in the order of the column of buttons. The usual keys (Ctrl+F and the like) follow the
    # access key in the same cell.
    buttons = re.findall(r'u"(Command\d+)"[^}]*?u"([^"]*&[^"]*)"', source)
    file_menu = re.search(r'u"mnuFile"[^}]*?u"([^"]*&[^"]*)"', source)
    names = ("mnuOpen", "mnu1Name", "mnu2Name")
    items = [re.search(rf'u"{name}"[^}}]*?u"([^"]*&[^"]*)"', source) for name in names]
    usual = dict(re.findall(r'\{u"(\w+)", u"(Ctrl\+\w)"\}', source))
    if len(buttons) != 17 or not file_menu or not all(items) or len(usual) != 4:
        fail(f"could not read the captions of the main window in {layout_header}")

    def keys(name, access):
        return f"{access} {usual[name]}" if name in usual else access

    commands = [[shown(c), keys(name, f"Alt+{key(c)}")] for name, c in buttons]
    menu = [[shown(file_menu.group(1)), f"Alt+{key(file_menu.group(1))}"]]
    menu += [[shown(item.group(1)), keys(name, key(item.group(1)))] for name, item in zip(names, items)]
    return commands, menu


def main():
    if len(sys.argv) not in (3, 4):
        fail(__doc__.strip().splitlines()[2])
    folder = Path(sys.argv[1]).resolve()
    page = folder / "index.html"
    if not page.is_file():
        fail(f"no home page at {page}")
    commands, file_menu = expected_tables(sys.argv[2])
    chromium = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        fail("chromium is not installed (scripts/setup installs it)")

    with tempfile.TemporaryDirectory() as profile:
        devtools = DevTools(chromium, profile)
        try:
            target = devtools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = devtools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page", "Network", "Runtime", "Log"):
                devtools.call(f"{domain}.enable", session=session)
            devtools.call("Page.navigate", {"url": page.as_uri()}, session=session)
            devtools.wait_for_event("Page.loadEventFired")
            report = devtools.call(
                "Runtime.evaluate", {"expression": INSPECT, "returnByValue": True}, session=session
            )["result"]["value"]
            shot = None
            if len(sys.argv) == 4:
                shot = devtools.call(
                    "Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True}, session=session
                )["data"]
        finally:
            devtools.close()
    if shot:
        Path(sys.argv[3]).write_bytes(base64.b64decode(shot))

    problems = []
    if not report["title"] or not report["h1"] or report["bodyText"] < 500:
        problems.append("the page did not render a title, a heading and its text")
    if report["english"] < 200:
        problems.append("the page has no English summary")
    if not report["images"]:
        problems.append("the page shows no image")
    for image in report["images"]:
        if not image["complete"] or image["width"] == 0:
            problems.append(f"image not loaded: {image['src']}")
        if not image["alt"]:
            problems.append(f"image without a text alternative: {image['src']}")
    for sheet in report["sheets"]:
        if not sheet["loaded"]:
            problems.append(f"style sheet not loaded: {sheet['href']}")

    # What the browser fetched: only files inside the page's folder, none of them failing.
    for event in devtools.events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Network.requestWillBeSent":
            url = params["request"]["url"]
            if url.startswith("data:"):
                continue
            parsed = urllib.parse.urlparse(url)
            path = Path(urllib.parse.unquote(parsed.path)).resolve()
            if parsed.scheme != "file" or not path.is_relative_to(folder):
                problems.append(f"fetched from outside the page's folder: {url}")
        elif method == "Network.loadingFailed":
            problems.append(f"failed to load: {params.get('errorText')} ({params.get('type')})")
        elif method == "Runtime.exceptionThrown":
            problems.append(f"script error: {params['exceptionDetails'].get('text')}")
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            problems.append(f"console error: {params['entry'].get('text')}")

    ids = set(report["ids"])
    for href in report["links"]:
        parsed = urllib.parse.urlparse(href)
        if parsed.scheme != "file":
            problems.append(f"link off the machine: {href}")
            continue
        target = Path(urllib.parse.unquote(parsed.path)).resolve()
        if not target.is_relative_to(folder) or not target.exists():
            problems.append(f"broken link: {href}")
        elif parsed.fragment and target == page and parsed.fragment not in ids:
            problems.append(f"link to a missing anchor: #{parsed.fragment}")

    if report["commands"] != commands:
        problems.append(f"the command table differs from the main window:\n  page:   {report['commands']}\n  window: {commands}")
    if report["fileMenu"] != file_menu:
        problems.append(f"the File menu table differs from the main window:\n  page:   {report['fileMenu']}\n  window: {file_menu}")

    if problems:
        for problem in problems:
            print(f"FAIL: {problem}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS: {page.name} rendered; {len(report['images'])} images, {len(report['links'])} links, "
          f"{len(commands)} commands and the File menu checked")


if __name__ == "__main__":
    main()
