#!/usr/bin/python3
"""The running app as a screen reader sees it, over AT-SPI.

Run inside a private session bus on an X display (Qt serves AT-SPI only on a windowing
platform, not offscreen), e.g.:
    xvfb-run -a dbus-run-session -- /usr/bin/python3 screen_reader_atspi.py APP STANDIN
Starts the accessibility bus, the stand-in services and the app with accessibility always on,
then, through AT-SPI only: activates "Get started", signs up, reads each main screen's title as
a heading, finds the search field, types a query and plays a song by activating its row, reads
the catalogue outage message as text, and opens now playing over the tabs: nothing it covers
is reported showing.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

import pyatspi

APP, STANDIN = sys.argv[1], sys.argv[2]
TIMEOUT = 20


def fail(message):
    print("FAIL:", message, flush=True)
    # What the screen reader sees at that point, to tell why.
    for node in nodes(app_root()):
        try:
            if node.name:
                print("  %s %r %s" % (node.getRoleName(), node.name, "" if enabled(node) else "(disabled)"))
            if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
                print("    text: %r" % node.queryText().getText(0, -1))
        except Exception:
            pass
    sys.exit(1)


def nodes(root, depth=0):
    if root is None or depth > 60:
        return
    yield root
    for i in range(root.childCount):
        yield from nodes(root.getChildAtIndex(i), depth + 1)


def app_root():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == "Sorvane":
            return child
    return None


def wait_for(what, predicate, timeout=TIMEOUT):
    """The first node of the app that matches, polling until `timeout`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        root = app_root()
        if root is not None:
            for node in nodes(root):
                try:
                    if predicate(node):
                        return node
                except Exception:  # a node that went away while read
                    pass
        time.sleep(0.25)
    fail("not found: " + what)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def named(name, role):
    return lambda n: n.name == name and n.getRole() == role and enabled(n)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def heading(title=None):
    return lambda n: n.getRole() == pyatspi.ROLE_HEADING and showing(n) and (title is None or n.name == title)


def static_text(text):
    return lambda n: n.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC) and showing(n) and n.name == text


def standin_faults(endpoints, query):
    """Switches the stand-in's faults through its control address."""
    with open(endpoints) as f:
        urls = [v for v in json.load(f).values() if isinstance(v, str) and v.startswith("http://127.0.0.1:")]
    base = "/".join(urls[0].split("/")[:3])
    urllib.request.urlopen(urllib.request.Request(base + "/standin/faults?" + query, method="POST"), timeout=10).read()


def press(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in ("Press", "press", "Toggle", "toggle"):
        if wanted in names:
            actions.doAction(names.index(wanted))
            return
    fail("no press action on %r: %s" % (node.name, names))


def type_into(node, text):
    if not node.queryComponent().grabFocus():
        fail("could not focus %r" % node.name)
    wait_for("focus in " + node.name, lambda n: n == node and n.getState().contains(pyatspi.STATE_FOCUSED))
    # Keys go where an X server with no window manager sends them: to the window under the
    # pointer, so the pointer rests over the app (it clicks nothing).
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, pyatspi.MOUSE_ABS)
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.3)


def main():
    home = tempfile.mkdtemp(prefix="sorvane-atspi-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/run",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QTWEBENGINE_DISABLE_SANDBOX="1")
    os.makedirs(home + "/run", mode=0o700)
    endpoints = home + "/endpoints.json"
    started = []
    try:
        started.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env))
        # The app looks for the accessibility bus once, at start: it must be up before.
        deadline = time.time() + TIMEOUT
        while subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                              "org.a11y.Bus.GetAddress"], env=env, capture_output=True).returncode != 0:
            if time.time() > deadline:
                fail("the accessibility bus did not start")
            time.sleep(0.2)
        # The app announces itself to the registry once, at start: have the bus start the
        # registry now (pyatspi's first call does), or the app may register with nobody.
        if pyatspi.Registry.getDesktop(0) is None:
            fail("the accessibility registry did not start")
        started.append(subprocess.Popen([STANDIN, "--quiet", "--endpoints-out", endpoints], env=env,
                                        stdout=subprocess.DEVNULL))
        deadline = time.time() + TIMEOUT
        while not os.path.exists(endpoints) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.3)
        started.append(subprocess.Popen([APP], env=dict(env, SORVANE_ENDPOINTS=endpoints),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        # The first run: "Get started" is a button a screen reader can find and press.
        # A loaded machine may take a while to start the app and its web engine.
        press(wait_for('"Get started"', named("Get started", pyatspi.ROLE_PUSH_BUTTON), timeout=90))
        wait_for("the next page, now enabled", named("Awesome", pyatspi.ROLE_PUSH_BUTTON))
        press(wait_for('"Skip"', named("Skip", pyatspi.ROLE_PUSH_BUTTON)))

        press(wait_for('"Sign up"', named("Sign up", pyatspi.ROLE_PUSH_BUTTON)))
        for field, role, text in (("Name", pyatspi.ROLE_TEXT, "Night Owl"), ("Email", pyatspi.ROLE_TEXT, "owl@example.com"),
                                  ("Password (8+ characters)", pyatspi.ROLE_PASSWORD_TEXT, "secret123"),
                                  ("Confirm password", pyatspi.ROLE_PASSWORD_TEXT, "secret123")):
            type_into(wait_for(field, named(field, role)), text)
        terms = wait_for("the terms box", lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX and "Terms" in n.name)
        press(terms)
        wait_for("the terms box ticked", lambda n: n == terms and n.getState().contains(pyatspi.STATE_CHECKED))
        press(wait_for('"Create account"', named("Create account", pyatspi.ROLE_PUSH_BUTTON)))
        press(wait_for('"Continue"', named("Continue", pyatspi.ROLE_PUSH_BUTTON)))

        # Each main screen, read from the top, starts with its title as a heading.
        for tab, title in (("Home", None), ("Library", "Library"), ("Radio", "Radio"), ("Profile", "Night Owl"),
                           ("Search", "Search")):
            page_tab = wait_for("the %s tab" % tab, named(tab, pyatspi.ROLE_PAGE_TAB))
            press(page_tab)
            wait_for("the %s tab selected" % tab, lambda n: n == page_tab and n.getState().contains(pyatspi.STATE_SELECTED))
            wait_for("the %s screen's title as a heading" % tab, heading(title))
        wait_for("a section heading of Search", heading("Browse all"))

        # The main view: the Search tab, its field by name, and a song row by its title.
        search_tab = page_tab
        type_into(wait_for("the search field", named("Artists, songs, albums", pyatspi.ROLE_TEXT)), "Cardboard")
        # A song row is named by its kind, title and artist, with its length as description.
        row = wait_for("the song row", lambda n: n.name.startswith("Song, Cardboard Moon, ")
                       and n.getRole() == pyatspi.ROLE_PUSH_BUTTON and enabled(n) and n.description != "")
        press(row)
        # Playing it brings up the mini player, a second button with the song's title.
        mini = wait_for("the mini player", lambda n: n.name == "Cardboard Moon" and n != row
                        and n.getRole() == pyatspi.ROLE_PUSH_BUTTON and enabled(n))

        # The catalogue down: the failure is read as an alert, its button as a button.
        standin_faults(endpoints, "catalogue=down")
        type_into(wait_for("the search field", named("Artists, songs, albums", pyatspi.ROLE_TEXT)), "s")
        wait_for("the outage message as an alert", lambda n: n.getRole() == pyatspi.ROLE_ALERT and showing(n)
                 and n.name == "Couldn't reach the catalogue")
        wait_for('"Try again"', named("Try again", pyatspi.ROLE_PUSH_BUTTON))
        standin_faults(endpoints, "all=none")

        # Now playing covers the tabs: nothing beneath is reported showing once it has settled.
        press(mini)
        wait_for("now playing", named("More", pyatspi.ROLE_PUSH_BUTTON))
        covered = None
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            covered = [n for n in nodes(app_root()) if n is not None and showing(n) and (
                n.getRole() == pyatspi.ROLE_PAGE_TAB or n.name in ("Artists, songs, albums", "Try again")
                or (n.getRole() == pyatspi.ROLE_HEADING and n.name == "Search"))]
            if not covered:
                break
            time.sleep(0.25)
        if covered:
            fail("covered by now playing but reported showing: %s" % [(n.getRoleName(), n.name) for n in covered])
        print("PASS", flush=True)
    finally:
        for process in reversed(started):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    main()
