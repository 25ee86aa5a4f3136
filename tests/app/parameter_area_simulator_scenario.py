"""The real window against the simulated demo inverters (stations 1 and 2 on a serial line at 19200 baud):
load station 1 from its icon's menu, write all before any read (nothing may reach the drive), read all
function codes (a value outside a select list shows as itself), write one, a typed text that is no
number, a value beyond the limits, a silent drive during a read-all, copy three codes to station 2,
export and import a parameter set. The simulator's registers are read with drivedesk-cli while the
window is disconnected from the line."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, poll, scenario_arguments  # noqa: E402

BAUD = "19200"
PROJECT = """<?xml version="1.0" encoding="UTF-8"?>
<Project LanguageType="English">
<CommunicationConfigure>
<SerialPort COM="1" BaudRate="19200" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300"
 FrameTimeout="50" ResendCount="1" />
</CommunicationConfigure>
<NetBus LanType="1">
<Inverter Type="DD300 Inverter" MacAddress="1" DeviceImage="Inverter.png" DataBase="DemoInverter.db" />
<Inverter Type="DD300 Inverter" MacAddress="2" DeviceImage="Inverter.png" DataBase="DemoInverter.db" />
</NetBus>
<ParameterArea />
<MonitorArea>
</MonitorArea>
</Project>
"""
# Values station 1 holds before the window reads it, all different from the database's initial ones.
PRESET = {"F00.00": "0", "F00.03": "2", "F00.05": "30.00"}
EDITED = ("F00.05", "45.00", 4500)  # written from the window
REFUSED = ("F00.11", "20.0")  # 200 is beyond the maximum of 160
NOT_A_NUMBER = ("F00.09", "abc")
# F00.06 (entries 0: Forward and 1: Reverse) holds 6 from the start, as if set on the drive's keypad.
OUTSIDE_LIST = ("F00.06", "6=6", "6 (not in list)")
NOT_WRITTEN = "were not written"
COPIED = ["F00.00", "F00.03", "F00.05"]
REFUSED_COLOUR = "#FF0000"
MENU_BORDER_COLOUR = "#8A97A6"


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Simulator:
    """drivedesk-sim serving two demo inverters on a pseudo-terminal; it runs until its input closes."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", "1,2", "--baud", BAUD, "--db",
             self.database, "--preset", OUTSIDE_LIST[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        kind, self.port = self.process.stdout.readline().split()
        expect(kind == "serial", f"simulator line {kind}")

    def cli(self, station, *args):
        result = subprocess.run(
            [os.path.join(self.bin_dir, "drivedesk-cli"), "--port", self.port, "--baud", BAUD, "--station",
             str(station), "--db", self.database] + list(args), capture_output=True, text=True, timeout=60)
        expect(result.returncode == 0, f"drivedesk-cli {' '.join(args)}: {result.stderr}")
        return result.stdout

    def values(self, station):
        """Raw value and display text of every function code of the station."""
        dump = json.loads(self.cli(station, "dump", "--format", "json"))
        return {code["code"]: (code["raw"], code["display"]) for code in dump["codes"]}

    def pause(self):
        os.kill(self.process.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.process.pid, signal.SIGCONT)

    def close(self):
        if self.process.poll() is None:
            self.resume()
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def cell(code, station=1):
    return f"ParameterList/{station}/{code}"


def row_of(session, code):
    """The accessible of the list row that holds a function code's value cell."""
    node = session.find(cell(code))
    while node is not None and node.get_role_name() != "list item":
        node = node.get_parent()
    expect(node is not None, f"the row of {code}")
    return node


def row_child(session, code, index):
    row = row_of(session, code)
    Atspi.Accessible.clear_cache(row)
    return row.get_child_at_index(index)


def act(node, action_name):
    action = node.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    expect(action_name in names, f"action {action_name} in {names}")
    action.do_action(names.index(action_name))


def text_of(node):
    """What a value cell shows: an edit box's text, a combo box's selected entry."""
    Atspi.Accessible.clear_cache(node)
    text = node.get_text_iface()
    if text is not None and node.get_role_name() != "combo box":
        return text.get_text(0, text.get_character_count())
    return node.get_name()


def shown(session, code):
    return text_of(session.find(cell(code)))


def showing_cells(session):
    """The value cells of station 1's rows on screen, by function code (one walk of the tree)."""
    Atspi.Accessible.clear_cache(session.app_accessible)
    prefix = cell("")
    cells = {}
    for node in session._walk(session.app_accessible):
        try:
            description = node.get_description() or ""
            if description.startswith(prefix) and node.get_state_set().contains(Atspi.StateType.SHOWING):
                cells.setdefault(description[len(prefix):], node)
        except Exception:
            continue
    return cells


def stage(name):
    print(f"{time.strftime('%H:%M:%S')} {name}", file=sys.stderr, flush=True)


def progress_done(session):
    node = session.find("ParamSettingProgress")
    Atspi.Accessible.clear_cache(node)
    value = node.get_value_iface()
    return value.get_maximum_value() > 0 and value.get_current_value() == value.get_maximum_value()


def row_colour(session, code):
    Atspi.generate_mouse_event(1, 1, "abs")  # no row is hot under the pointer
    row = row_of(session, code)
    Atspi.Accessible.clear_cache(row)
    rect = row.get_extents(Atspi.CoordType.SCREEN)
    return session.pixel(rect.x + 3, rect.y + 4)


def answer_file_dialog(session, path, button):
    """Types a path into the open file dialog's name box and presses its accept button."""
    def dialog_parts():
        for window in session.top_level_windows():
            edits, buttons = [], []
            for node in session._walk(window):
                role = node.get_role_name()
                if role == "text" and node.get_editable_text_iface() is not None:
                    edits.append(node)
                elif role == "push button" and node.get_name() == button:
                    buttons.append(node)
            if edits and buttons:
                return edits, buttons
        return None
    edits, buttons = poll(dialog_parts, f"a file dialog with {button}")
    name_box = next((e for e in edits if "name" in (e.get_name() or "").lower()), edits[-1])
    name_box.get_editable_text_iface().set_text_contents(path)
    act(buttons[0], "Press")


def wait_idle(session, what, timeout=60):
    session.wait_until(lambda: session.is_enabled("ReadAllParam"), what, timeout)


def answer_message(session, what, timeout=30):
    """Waits for a message box, presses its OK button and returns its text."""
    session.wait_until(lambda: session.find_all("Edit_HelpShow", timeout=0), what, timeout)
    message = session.text("Edit_HelpShow")
    session.press("MessageBoxOKBtn")
    session.wait_until(lambda: not session.find_all("Edit_HelpShow", timeout=0), f"{what} closed")
    return message


def row_name(session, code):
    """What a screen reader reads for a row: the reason it was not written, when it was not."""
    row = row_of(session, code)
    Atspi.Accessible.clear_cache(row)
    return row.get_name() or ""


def body(session, sim, folder):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the line open")

    stage("Station 1 into the parameter area")
    # Station 1 into the parameter area from its icon's menu.
    x, y, width, height = session.extents("NetBus/1")
    at = (x + width // 2, y + height // 2)
    Atspi.generate_mouse_event(at[0], at[1], "b3c")
    # A menu is a popup window, which the accessibility bus does not list: wait for its border at the
    # cursor, then the keyboard chooses its first item, which has the focus.
    session.wait_until(lambda: session.pixel(*at) == MENU_BORDER_COLOUR, "the device menu")
    session.key("Return")
    session.press("paramterArea")
    session.wait_until(lambda: session.find_all(cell("F00.00"), showing_only=True), "station 1's rows shown")

    stage("Write all before any read")
    # Nothing has been read, loaded or typed: nothing is sent, one message says so, the rows say why.
    expected = sim.expected_station1
    session.press("WriteAllParam")
    message = answer_message(session, "the not-written message")
    expect(NOT_WRITTEN in message, f"message {message!r}")
    wait_idle(session, "the buttons back after the write-all")
    for code in ("F00.00", OUTSIDE_LIST[0]):
        expect(not shown(session, code).startswith("0:"), f"{code} shows {shown(session, code)!r} before a read")
        expect("Not written" in row_name(session, code), f"{code} row reads {row_name(session, code)!r}")

    stage("Read all")
    # Read all: the rows on screen show what the drive holds; the bar is full and the buttons come back.
    session.press("ReadAllParam")
    wait_idle(session, "the read-all to end")
    session.wait_until(lambda: progress_done(session), "the progress bar at its maximum")
    visible = showing_cells(session)
    expect(len(visible) >= 6, f"rows on screen: {sorted(visible)}")
    for code, node in visible.items():
        # A value outside the select list shows as the number it is, marked; never as entry 0.
        want = OUTSIDE_LIST[2] if code == OUTSIDE_LIST[0] else expected[code][1]
        expect(text_of(node) == want, f"{code} shows {text_of(node)!r}, the drive holds {want!r}")
    for code in list(PRESET) + [OUTSIDE_LIST[0]]:
        expect(code in visible, f"{code} on screen")
    expect("Not written" not in row_name(session, "F00.00"), "the read took the not-written mark away")

    stage("The value outside the list written back")
    code = OUTSIDE_LIST[0]
    act(row_child(session, code, 5), "Press")
    session.wait_until(lambda: progress_done(session) and session.is_enabled("ReadAllParam"),
                       f"{code} written")
    # The drive's own limits refuse the value it holds; the row keeps showing it (the registers are
    # checked at the end: entry 0 would have been taken).
    expect(shown(session, code) == OUTSIDE_LIST[2], f"{code} shows {shown(session, code)!r} after its write")

    stage("One changed value")
    # One changed value written from its row.
    code, text, _ = EDITED
    session.set_text(cell(code), text)
    act(row_child(session, code, 5), "Press")
    session.wait_until(lambda: shown(session, code) == text, f"{code} answered")

    stage("A typed text that is no number")
    # Nothing is sent; the box and the row say why.
    code, text = NOT_A_NUMBER
    session.set_text(cell(code), text)
    act(row_child(session, code, 5), "Press")
    message = answer_message(session, f"the message for {code}")
    expect(NOT_WRITTEN in message, f"message {message!r}")
    expect(shown(session, code) == "Input Error!", f"{code} shows {shown(session, code)!r}")
    expect("Input Error!" in row_name(session, code), f"{code} row reads {row_name(session, code)!r}")
    wait_idle(session, f"the buttons back after {code}")

    stage("A value beyond")
    # A value beyond the limits is not sent: the box says why, the row turns red.
    code, text = REFUSED
    session.set_text(cell(code), text)
    act(row_child(session, code, 5), "Press")
    message = answer_message(session, f"the message for {code}")
    expect(NOT_WRITTEN in message, f"message {message!r}")
    expect(shown(session, code) == "Value too large!", f"{code} shows {shown(session, code)!r}")
    session.wait_until(lambda: row_colour(session, code) == REFUSED_COLOUR, f"{code} marked refused")
    wait_idle(session, f"the buttons back after {code}")

    stage("A drive that stops")
    # A drive that stops answering during a read-all: the operation ends by itself.
    sim.pause()
    try:
        session.press("ReadAllParam")
        session.wait_until(lambda: session.find_all("Edit_HelpShow", timeout=0), "the message", 30)
        message = session.text("Edit_HelpShow")
        expect("did not answer" in message, f"message {message!r}")
        session.press("MessageBoxOKBtn")
        wait_idle(session, "the buttons back after the silent read-all", 30)
    finally:
        sim.resume()
    expect(session.is_enabled("ReadSelectedParam"), "ReadSelectedParam enabled again")
    # The silent read left every row unread: none shows its earlier value as the drive's value now.
    expect(shown(session, COPIED[2]) == "", f"{COPIED[2]} shown unread after the silent read-all")
    session.press("ReadAllParam")
    session.wait_until(lambda: shown(session, COPIED[2]) != "", "the codes read again", 60)
    wait_idle(session, "the buttons back after reading the codes again", 60)

    stage("Three ticked codes")
    # Three ticked codes copied to station 2.
    for code in COPIED:
        act(row_child(session, code, 0), "Toggle")
    session.press("ParamCopyButton")
    session.set_text("StartAddressEdit", "2")
    session.set_text("EndAddressEdit", "2")
    session.press("AddressAddButton")
    session.press("Button_ParamCopy")
    session.wait_until(lambda: session.value("ParamCopyProgress") == len(COPIED), "the copy to finish", 30)
    session.press("close_praph_btn")
    session.wait_until(lambda: not session.find_all("Button_ParamCopy", timeout=0), "the copy dialog closed")

    stage("Export, change")
    # The silent read-all above left every row without a value of its own: read the list again, so that
    # the export has the drive's values to write.
    session.press("ReadAllParam")
    wait_idle(session, "the second read-all to end")
    session.wait_until(lambda: progress_done(session), "the progress bar at its maximum again")
    # Export, change a value in the list, import: the imported value shows again. The value outside the
    # list is no value the code can hold: it is left out, and the end message counts it.
    exported = os.path.join(folder, "station1")
    session.press("SaveParameters")
    answer_file_dialog(session, exported, "Save")
    message = answer_message(session, "the export's end message")
    expect("1 of" in message and "left out as unread" in message, f"message {message!r}")
    session.wait_until(lambda: os.path.exists(exported + ".parameters"), "the exported file")
    with open(exported + ".parameters", encoding="utf-8") as written:
        expect(f'Missing="{OUTSIDE_LIST[0]}"' in written.read(), f"{OUTSIDE_LIST[0]} named missing in the file")
    session.set_text(cell("F00.05"), "12.34")
    session.press("OpenDataBase")
    answer_file_dialog(session, exported + ".parameters", "Open")
    session.press("Confirm")
    session.wait_until(lambda: shown(session, "F00.05") == EDITED[1], "the imported value in the list")

    stage("The drive's registers")
    # The drive's registers, read while the window is off the line.
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the line closed")
    station1 = sim.values(1)
    expect(station1[EDITED[0]][0] == EDITED[2], f"station 1 {EDITED[0]} holds {station1[EDITED[0]]}")
    # Every other code holds what it held before the window started: the write-all before the read, the
    # text that is no number and the value beyond the limits sent nothing, the value outside the list
    # went back as it was.
    changed = {code: (expected[code], value) for code, value in station1.items()
               if code != EDITED[0] and value != expected[code]}
    expect(not changed, f"station 1 codes changed by the window: {changed}")
    expect(station1[OUTSIDE_LIST[0]][0] == 6, f"station 1 {OUTSIDE_LIST[0]} holds {station1[OUTSIDE_LIST[0]]}")
    station2 = sim.values(2)
    for code in COPIED:
        expect(station2[code][0] == station1[code][0],
               f"station 2 {code} holds {station2[code]}, station 1 {station1[code]}")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    sim = Simulator(bin_dir)
    try:
        for code, text in PRESET.items():
            sim.cli(1, "write", code, text)
        sim.expected_station1 = sim.values(1)
        with tempfile.TemporaryDirectory(prefix="drivedesk-scenario-") as folder:
            project = os.path.join(folder, "two-inverters.RZMProj")
            with open(project, "w", encoding="utf-8", newline="\r\n") as f:
                f.write(PROJECT)
            with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": sim.port}) as session:
                try:
                    body(session, sim, folder)
                except WindowTestError:
                    if options.screenshots:
                        session.screenshot(os.path.join(options.screenshots, "parameter-area-failure.png"))
                    print(session.log(), file=sys.stderr)
                    raise
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        sim.close()
    print("passed")


if __name__ == "__main__":
    main()
