"""The real window with the keyboard alone, against the simulated demo inverters: Tab to the link's
Connect, open station 1's menu on its icon with Shift+F10 and show its parameters, walk the list with
the arrows, tick a row with Space and read it with F5, edit its value with Enter, Tab to the row's
Write button and press it; the drive then holds the typed value. Each dialog the window opens is
named for a screen reader; the question "Close the program now?" is answered with Enter."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import Atspi, WindowSession, WindowTestError, scenario_arguments  # noqa: E402
from gi.repository import GLib  # noqa: E402
import parameter_area_simulator_scenario as bench  # noqa: E402

CODE = "F00.05"
ROW_INDEX = 5  # F00.00 is the list's first row
TYPED = ("45.00", 4500)
MODIFIER_MASKS = {"Shift": 1 << int(Atspi.ModifierType.SHIFT), "Alt": 1 << int(Atspi.ModifierType.ALT)}
KEYS = {"F10": 0xFFC7, "Tab": 0xFF09, "Return": 0xFF0D,
        "Escape": 0xFF1B, "space": 0x20, "Down": 0xFF54, "F5": 0xFFC2, "BackSpace": 0xFF08}


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def key(name, modifier=None):
    """One key press and release, with the modifier ("Shift", "Alt") held when one is given."""
    if modifier is not None:
        Atspi.generate_keyboard_event(MODIFIER_MASKS[modifier], None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(KEYS[name], None, Atspi.KeySynthType.SYM)
    if modifier is not None:
        Atspi.generate_keyboard_event(MODIFIER_MASKS[modifier], None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def type_text(text):
    for ch in text:
        Atspi.generate_keyboard_event(ord(ch), None, Atspi.KeySynthType.SYM)


def focused(session, description):
    return "focused" in session.states(description)


def has_state(node, state):
    Atspi.Accessible.clear_cache(node)
    return node.get_state_set().contains(state)


class FocusTracker:
    """Follows the focus through the bus's focus events: which control took it last, and how often it
    moved. The events arrive while the main context runs (pump)."""

    def __init__(self):
        self.holder = None
        self.moves = 0
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:state-changed:focused")

    def _on_event(self, event):
        if event.detail1 != 1:
            return
        try:
            self.holder = event.source.get_description() or ""
        except Exception:
            self.holder = ""
        self.moves += 1

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass


def tab_to(session, tracker, description, limit=80, backward=False):
    """Presses Tab (Shift+Tab backward), one stop at a time, each press waiting for the focus to move,
    until the control has the focus."""
    for _ in range(limit):
        tracker.pump()
        if tracker.holder == description:
            return
        moves = tracker.moves
        key("Tab", modifier="Shift" if backward else None)
        session.wait_until(lambda: tracker.pump() or tracker.moves > moves,
                           f"Tab to move the focus from {tracker.holder!r} towards {description}")
    raise WindowTestError(f"Tab never reached {description}")


def dialog_names(session):
    """Role and name of every dialog window the application shows."""
    found = []
    for window in session.top_level_windows():
        Atspi.Accessible.clear_cache(window)
        if window.get_role_name() == "dialog":
            found.append(window.get_name())
    return found


def open_dialog_and_name(session, button, what):
    """Opens a dialog with its button, reads the dialog's name and closes it with Escape."""
    session.press(button)
    session.wait_until(lambda: dialog_names(session), f"the {what} dialog")
    names = dialog_names(session)
    key("Escape")
    session.wait_until(lambda: not dialog_names(session), f"the {what} dialog closed")
    return names[0]


def body(session, sim):
    tracker = FocusTracker()
    tracker.holder = None  # nothing known until the first move
    bench.stage("Connect with the keyboard")
    tab_to(session, tracker, "ConnectDevice")
    key("Return")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the line open")

    bench.stage("Station 1's menu with Shift+F10")
    tab_to(session, tracker, "NetBus/1")
    x, y, width, height = session.extents("NetBus/1")
    centre = (x + width // 2, y + height // 2)
    key("F10", modifier="Shift")
    # The menu opens with its corner at the icon's centre: its left border runs down from there.
    session.wait_until(lambda: any(session.pixel(centre[0] + dx, centre[1] + 10) == bench.MENU_BORDER_COLOUR
                                   for dx in (-1, 0, 1)), "the device menu at the icon")
    key("Return")  # its first item: show the station's parameters
    tab_to(session, tracker, "paramterArea", backward=True)
    key("space")
    session.wait_until(lambda: session.find_all(bench.cell("F00.00"), showing_only=True), "station 1's rows")

    bench.stage("Tick and read one row")
    tab_to(session, tracker, "ParameterList")
    for _ in range(ROW_INDEX + 1):
        key("Down")
    key("space")
    row_check = bench.row_child(session, CODE, 0)
    session.wait_until(lambda: has_state(row_check, Atspi.StateType.CHECKED), f"{CODE} ticked")
    key("F5")
    expected = sim.expected_station1[CODE][1]
    session.wait_until(lambda: bench.shown(session, CODE) == expected, f"{CODE} read as {expected}")
    bench.wait_idle(session, "the read to end")

    bench.stage("Edit and write the row")
    tab_to(session, tracker, "ParameterList")
    key("Return")
    session.wait_until(lambda: focused(session, bench.cell(CODE)), f"{CODE}'s value cell to take the cursor")
    type_text(TYPED[0])
    key("Tab")  # the row's Read button
    key("Tab")  # its Write button
    write = bench.row_child(session, CODE, 5)
    session.wait_until(lambda: has_state(write, Atspi.StateType.FOCUSED), "the row's Write button focused")
    expect(write.get_name() == f"Write {CODE}", f"the Write button reads {write.get_name()!r}")
    key("Return")
    session.wait_until(lambda: bench.shown(session, CODE) == TYPED[0], f"{CODE} written and shown")
    bench.wait_idle(session, "the write to end")

    bench.stage("Dialogs are named")
    tab_to(session, tracker, "DisConnectDevice")
    key("Return")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the line closed")
    names = [open_dialog_and_name(session, "485NetCard", "link settings"),
             open_dialog_and_name(session, "NewProject", "new project")]
    expect(names == ["Link Settings", "New project"], f"dialog names {names}")

    bench.stage("Enter answers the close-program question")
    # The system menu from its button; its first item switches the language and asks first. The box
    # takes the focus on its OK button, so Enter answers yes.
    # A menu is a popup the bus does not list: wait for it to be drawn below its button.
    x, y, width, height = session.extents("sysmenubtn")
    below = (x + 8, y + height + 12)
    uncovered = session.pixel(*below)
    session.press("sysmenubtn")
    session.wait_until(lambda: session.pixel(*below) != uncovered, "the system menu")
    key("Return")
    session.wait_until(lambda: dialog_names(session) == ["Message"], "the close-program question")
    key("Return")
    session.wait_until(lambda: session.app.poll() is not None, "the window to end on Enter")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    sim = bench.Simulator(bin_dir)
    try:
        sim.cli(1, "write", CODE, "30.00")
        sim.expected_station1 = sim.values(1)
        with tempfile.TemporaryDirectory(prefix="drivedesk-scenario-") as folder:
            project = os.path.join(folder, "two-inverters.RZMProj")
            with open(project, "w", encoding="utf-8", newline="\r\n") as f:
                f.write(bench.PROJECT)
            with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": sim.port}) as session:
                try:
                    body(session, sim)
                except WindowTestError:
                    if options.screenshots:
                        session.screenshot(os.path.join(options.screenshots, "keyboard-failure.png"))
                    print(session.log(), file=sys.stderr)
                    raise
        held = sim.values(1)[CODE][0]
        expect(held == TYPED[1], f"station 1 {CODE} holds {held}, typed {TYPED[0]}")
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        sim.close()
    print("passed")


if __name__ == "__main__":
    main()
