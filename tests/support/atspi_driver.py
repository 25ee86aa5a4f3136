"""Drives the real DriveDesk window over the accessibility bus, as a screen reader would.

A WindowSession starts a private X server (Xvfb on a free display), the accessibility bus launcher
on the session bus (run the scenario under `dbus-run-session`), and DriveDesk from a private copy of
its build folder (so language switches and saved files never touch the build). Controls are found
by their accessible description, which is their control name. Every wait polls with a deadline.

    with WindowSession(app_path) as session:
        session.press("ConnectDevice")
        session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "disconnect enabled")

Used by the window scenarios under tests/; run one with
    dbus-run-session -- /usr/bin/python3 scenario.py --app build/bin/drivedesk
"""

import argparse
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Generous: a wait returns as soon as its effect shows, and a loaded machine may be slow to show it.
DEFAULT_TIMEOUT = 30.0
POLL_INTERVAL = 0.05
LANGUAGE_INDEX = {"en": 1, "cn": 2}


class WindowTestError(AssertionError):
    pass


def scenario_arguments(description=""):
    """The arguments every window scenario takes: the application and an optional screenshot folder."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--app", required=True, help="path of the built drivedesk executable")
    parser.add_argument("--screenshots", default="", help="folder for screenshots (none when empty)")
    return parser.parse_args()


def poll(condition, what, timeout=DEFAULT_TIMEOUT):
    """Calls condition until it returns a true value; returns that value or fails naming what."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under us while the window works
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise WindowTestError(f"timed out after {timeout:.1f} s waiting for {what}{detail}")
        time.sleep(POLL_INTERVAL)


def _start_process(args, env=None, **kwargs):
    # Own process group, so that cleanup can end the process and its children by id.
    return subprocess.Popen(args, env=env, start_new_session=True, **kwargs)


def _stop_process(process, grace=3.0):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=grace)


class WindowSession:
    def __init__(self, app_path, args=(), language="en", env=None, screen="1400x900x24",
                 ready_control="ConnectDevice", private_copy=True, window_manager=False):
        self.app_path = os.path.abspath(app_path)
        self.ready_control = ready_control
        self.private_copy = private_copy
        self.args = list(args)
        self.language = language
        self.extra_env = dict(env or {})
        self.screen = screen
        # Keys a desktop takes (Alt+F4 closing the focused window) need a window manager on the display.
        self.window_manager = window_manager
        self.openbox = None
        self.workdir = None
        self.display = None
        self.xvfb = None
        self.bus_launcher = None
        self.app = None
        self.app_accessible = None
        self.app_log = None

    # ----- life cycle -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        self.workdir = tempfile.mkdtemp(prefix="drivedesk-window-")
        self._start_xvfb()
        if self.window_manager:
            self._start_window_manager()
        self._start_bus_launcher()
        try:
            self._start_app()
        except WindowTestError as error:
            # A display that refused one connection gets a second chance for the application alone.
            # The X server and the bus stay: this process's accessibility library is bound to the bus
            # it first reached and cannot move to a new one.
            if "could not connect to display" not in str(error):
                raise
            _stop_process(self.app)
            self.app_log.close()
            os.rename(os.path.join(self.workdir, "app.log"), os.path.join(self.workdir, "app-first-try.log"))
            shutil.rmtree(os.path.join(self.workdir, "bin"), ignore_errors=True)
            self._start_app()

    def close(self):
        _stop_process(self.app)
        _stop_process(self.bus_launcher)
        _stop_process(self.openbox)
        _stop_process(self.xvfb)
        if self.app_log:
            self.app_log.close()
        if self.workdir and os.environ.get("DRIVEDESK_KEEP_WINDOW_TEST") is None:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = _start_process(
            # -noreset: by default the server resets when its last client leaves, and the short X
            # clients of the bus launcher and of the accessibility library leave at start-up; a
            # connection made during that reset is refused ("could not connect to display").
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise WindowTestError("Xvfb did not report its display")
                chunk = pipe.read(1)
                if not chunk:
                    raise WindowTestError("Xvfb ended before reporting its display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def _start_window_manager(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["HOME"] = self.workdir
        self.openbox = _start_process(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)

        def managing():
            # A running window manager owns the screen's WM_S0 selection; xprop -root lists its check window.
            out = subprocess.run(["xprop", "-display", self.display, "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 capture_output=True, text=True, timeout=5)
            return "window id" in out.stdout
        poll(managing, "openbox to manage the display")

    def hold_keys(self, keysym_names, then):
        """Presses the keys in order (e.g. Alt_L, F4), releases them in reverse: a shortcut the desktop sees."""
        codes = [_EVDEV_KEYCODES[name] for name in keysym_names]
        for code in codes:
            Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
        for code in reversed(codes):
            Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)
        return then() if then else None

    def _start_bus_launcher(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise WindowTestError("no session bus: run the scenario under dbus-run-session")
        self.bus_launcher = _start_process(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
            env=self._base_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def bus_owned():
            out = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                capture_output=True, text=True, timeout=5)
            return "true" in out.stdout
        poll(bus_owned, "the accessibility bus")

    def _base_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(self.workdir, "config")
        env["HOME"] = self.workdir
        return env

    def _private_build_copy(self):
        """drivedesk beside its own DataBase copy and the build's skins: runs never change the build."""
        source = os.path.dirname(self.app_path)
        target = os.path.join(self.workdir, "bin")
        os.makedirs(target)
        app = os.path.join(target, os.path.basename(self.app_path))
        try:
            os.link(self.app_path, app)
        except OSError:
            shutil.copy2(self.app_path, app)
        shutil.copytree(os.path.join(source, "DataBase"), os.path.join(target, "DataBase"))
        os.symlink(os.path.join(source, "skin"), os.path.join(target, "skin"))
        self._select_language(os.path.join(target, "DataBase", "Resource.db"))
        return app

    def _select_language(self, database):
        index = LANGUAGE_INDEX[self.language]
        with sqlite3.connect(database) as db:
            db.execute("update Language set Selected = (LanguageIndex = ?)", (index,))

    def _start_app(self):
        app = self._private_build_copy() if self.private_copy else self.app_path
        env = self._base_env()
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "QT_ACCESSIBILITY": "1", "NO_AT_BRIDGE": "0"})
        env.update(self.extra_env)
        # This process talks to the same bus and display as the application.
        os.environ["DISPLAY"] = self.display
        self.app_log = open(os.path.join(self.workdir, "app.log"), "w")
        self.app = _start_process([app] + self.args, env=env, stdout=self.app_log,
                                  stderr=subprocess.STDOUT, cwd=self.workdir)
        try:
            found = poll(lambda: self.app.poll() is not None or self._find_application(),
                         "DriveDesk on the accessibility bus", 60)
        except WindowTestError as error:
            raise WindowTestError(f"{error}; its output: {self.log()}") from None
        if self.app.poll() is not None:
            raise WindowTestError(f"drivedesk ended with code {self.app.returncode}: {self.log()}")
        self.app_accessible = found
        poll(lambda: self.find_all(self.ready_control, timeout=0) or self.app.poll() is not None,
             f'the control "{self.ready_control}"', 60)
        if self.app.poll() is not None:
            raise WindowTestError(f"drivedesk ended with code {self.app.returncode}: {self.log()}")

    def _find_application(self):
        if self.app.poll() is not None:
            raise WindowTestError(f"drivedesk ended with code {self.app.returncode}: {self.log()}")
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            if child is not None and child.get_process_id() == self.app.pid:
                return child
        return None

    def log(self):
        path = os.path.join(self.workdir, "app.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()[-4000:]

    @property
    def resource_folder(self):
        """The private build copy's folder (DataBase, skin); files written beside the program land here."""
        return os.path.join(self.workdir, "bin")

    # ----- finding ----------------------------------------------------------------------------

    def _walk(self, node, depth=0):
        if node is None or depth > 60:
            return
        yield node
        try:
            count = node.get_child_count()
        except Exception:
            return
        for i in range(count):
            try:
                child = node.get_child_at_index(i)
            except Exception:
                continue
            yield from self._walk(child, depth + 1)

    def find_all(self, description, timeout=DEFAULT_TIMEOUT, showing_only=False):
        """Every accessible whose description is the control name (polls until one exists)."""
        def search():
            Atspi.Accessible.clear_cache(self.app_accessible)
            found = []
            for node in self._walk(self.app_accessible):
                try:
                    if node.get_description() != description:
                        continue
                    if showing_only and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                        continue
                    found.append(node)
                except Exception:
                    continue
            return found
        if timeout == 0:
            return search()
        return poll(search, f'a control described "{description}"', timeout)

    def find(self, description, timeout=DEFAULT_TIMEOUT):
        """The accessible of a control by its name; a showing one is preferred."""
        found = self.find_all(description, timeout)
        for node in found:
            if node.get_state_set().contains(Atspi.StateType.SHOWING):
                return node
        return found[0]

    def top_level_windows(self):
        Atspi.Accessible.clear_cache(self.app_accessible)
        return [self.app_accessible.get_child_at_index(i)
                for i in range(self.app_accessible.get_child_count())]

    # ----- reading ----------------------------------------------------------------------------

    def role(self, description):
        return self.find(description).get_role_name()

    def name(self, description):
        node = self.find(description)
        Atspi.Accessible.clear_cache(node)
        return node.get_name()

    def states(self, description):
        node = self.find(description)
        Atspi.Accessible.clear_cache(node)
        state_set = node.get_state_set()
        return {Atspi.StateType(s).value_nick for s in state_set.get_states()}

    def has_state(self, description, state):
        return state in self.states(description)

    def is_enabled(self, description):
        return self.has_state(description, "enabled")

    def extents(self, description):
        """Screen rectangle (x, y, width, height) of the control."""
        node = self.find(description)
        Atspi.Accessible.clear_cache(node)
        rect = node.get_extents(Atspi.CoordType.SCREEN)
        return rect.x, rect.y, rect.width, rect.height

    def actions(self, description):
        node = self.find(description)
        action = node.get_action_iface()
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]

    def value(self, description):
        node = self.find(description)
        value = node.get_value_iface()
        if value is None:
            raise WindowTestError(f'"{description}" offers no value interface')
        return value.get_current_value()

    def text(self, description):
        node = self.find(description)
        text = node.get_text_iface()
        if text is None:
            raise WindowTestError(f'"{description}" offers no text interface')
        return text.get_text(0, text.get_character_count())

    # ----- acting -----------------------------------------------------------------------------

    def do_action(self, description, action_name):
        node = self.find(description)
        action = node.get_action_iface()
        names = [] if action is None else [action.get_action_name(i) for i in range(action.get_n_actions())]
        if action_name not in names:
            raise WindowTestError(f'"{description}" offers no action "{action_name}" (has {names})')
        action.do_action(names.index(action_name))

    def press(self, description):
        self.do_action(description, "Press")

    def toggle(self, description):
        self.do_action(description, "Toggle")

    def set_text(self, description, value):
        node = self.find(description)
        editable = node.get_editable_text_iface()
        if editable is None:
            raise WindowTestError(f'"{description}" offers no editable text interface')
        editable.set_text_contents(value)

    def insert_text(self, description, position, value):
        node = self.find(description)
        editable = node.get_editable_text_iface()
        if editable is None:
            raise WindowTestError(f'"{description}" offers no editable text interface')
        editable.insert_text(position, value, len(value.encode("utf-8")))

    def wait_until(self, condition, what, timeout=DEFAULT_TIMEOUT):
        return poll(condition, what, timeout)

    def key(self, keysym_name):
        """Sends one key press and release to the focused window (X key symbol name, e.g. "Tab")."""
        keysym = _KEYSYMS[keysym_name]
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)

    def pixel(self, x, y):
        """Colour of one screen pixel as "#RRGGBB"."""
        out = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", f"1x1+{x}+{y}",
                              "-depth", "8", "txt:-"], capture_output=True, text=True, check=True, timeout=30)
        for word in out.stdout.split():
            if word.startswith("#") and len(word) >= 7:
                return word[:7].upper()
        raise WindowTestError(f"no colour in {out.stdout!r}")

    def save_through_dialog(self, path, description="ExportFileDialog"):
        """Types the path into the save dialog the window opened and presses Save."""
        dialog = self.find(description, timeout=15)
        name_box = None
        save = None
        for node in self._walk(dialog):
            role = node.get_role_name()
            if role == "text" and node.get_editable_text_iface() is not None and name_box is None:
                name_box = node
            if role == "push button" and node.get_name() in ("Save", "&Save"):
                save = node
        if name_box is None or save is None:
            raise WindowTestError("the save dialog's name box and Save button")
        name_box.get_editable_text_iface().set_text_contents(path)
        save.get_action_iface().do_action(0)

    def screenshot(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=30)


_KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "space": 0x20, "Down": 0xFF54,
            "Up": 0xFF52, "Left": 0xFF51, "Right": 0xFF53, "F5": 0xFFC2, "Home": 0xFF50, "End": 0xFF57,
            "Page_Down": 0xFF56, "Page_Up": 0xFF55}


# Key codes of Xvfb's default keyboard map (the evdev rules) for the keys shortcuts are held with.
_EVDEV_KEYCODES = {"Alt_L": 64, "Control_L": 37, "Shift_L": 50, "F4": 70, "Escape": 9}


def run_scenario(body, description="", **session_options):
    """Runs body(session, options) in one window session; prints the failure and exits 1 on error."""
    options = scenario_arguments(description)
    try:
        with WindowSession(options.app, **session_options) as session:
            body(session, options)
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    print("passed")
