"""The real window against simulated demo inverters whose line is spoiled on purpose: no value the link
could not attribute to its own request may reach a cell, the matrix or a drive.

  --case read-all-twice   Read All while the block at register 0x0000 is answered twice, 30 ms apart: every
                          cell on screen shows what the drive holds (drivedesk-cli dump afterwards) or is
                          marked unread; none shows another code's value.
  --case matrix-twice     The matrix page with two stations, the source answering that block twice: after
                          Read and Copy to row the destination holds only its own or the source's true values.
  --case monitor-twice    The monitor page while station 2 answers everything twice, 20 ms apart: each
                          monitor cell shows only its own register's value.
  --case no-block-reads   Read All against a drive that stays silent on block reads: every cell is filled
                          and the closing message names the "One request per code" setting.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, poll  # noqa: E402

BAUD = "19200"
DOUBLED_BLOCK = "0x0000=30"
SOURCE_CHANGE = ("F00.05", "30.00")  # station 1's own value, in the block answered twice
SETPOINT = (0x2001, 1234)  # a monitor register holding a value no other one holds
FREQUENCY = (0x1001, "Output frequency")
SAMPLES = 40
WORDS = {
    "en": {"unread": ("not read", "unread", "unreliable", "wrong answer"), "one-per-code": "One request per code"},
    "cn": {"unread": ("未读", "不可靠", "错误应答"), "one-per-code": "逐个功能码读取"},
}
CASES = {
    # stations, simulator switches, project stations in the monitor area
    "read-all-twice": ((1,), ["--answer-twice-register", DOUBLED_BLOCK], ()),
    "matrix-twice": ((1, 2), ["--fault-station", "1", "--answer-twice-register", DOUBLED_BLOCK], ()),
    "monitor-twice": ((1, 2), ["--preset", f"0x{SETPOINT[0]:04X}={SETPOINT[1]}", "--fault-station", "2",
                               "--answer-twice", "20"], (1, 2)),
    "no-block-reads": ((1,), ["--no-block-reads", "1"], ()),
}


def project(stations, monitored):
    inverters = "".join(f'<Inverter Type="DD300 Inverter" MacAddress="{s}" DeviceImage="Inverter.png" '
                        f'DataBase="DemoInverter.db" />\n' for s in stations)
    groups = "".join(f'<InventerMonitorGroup Address="{s}" />\n' for s in monitored)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<Project LanguageType="English">
<CommunicationConfigure>
<SerialPort COM="1" BaudRate="{BAUD}" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300"
 FrameTimeout="50" ResendCount="2" />
</CommunicationConfigure>
<NetBus LanType="1">
{inverters}</NetBus>
<ParameterArea />
<MonitorArea>
{groups}</MonitorArea>
</Project>
"""


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Simulator:
    """drivedesk-sim on a pseudo-terminal with the case's line faults; it runs until its input closes."""

    def __init__(self, bin_dir, stations, switches):
        self.bin_dir = bin_dir
        self.database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", ",".join(map(str, stations)),
             "--baud", BAUD, "--db", self.database] + switches,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        kind, self.port = self.process.stdout.readline().split()
        expect(kind == "serial", f"simulator line {kind}")

    def cli(self, station, *args):
        # Resends enough to get a clean answer through the faults the case puts on the line.
        result = subprocess.run(
            [os.path.join(self.bin_dir, "drivedesk-cli"), "--port", self.port, "--baud", BAUD, "--resend", "3",
             "--station", str(station), "--db", self.database] + list(args), capture_output=True, text=True,
            timeout=120)
        expect(result.returncode == 0, f"drivedesk-cli {' '.join(args)}: {result.returncode} {result.stderr}")
        return result.stdout

    def values(self, station):
        """Display text of every function code of the station."""
        dump = json.loads(self.cli(station, "dump", "--format", "json"))
        return {code["code"]: code["display"] for code in dump["codes"]}

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def text_of(node):
    Atspi.Accessible.clear_cache(node)
    text = node.get_text_iface()
    if text is not None and node.get_role_name() != "combo box":
        return text.get_text(0, text.get_character_count())
    return node.get_name() or ""


def row_name(node):
    while node is not None and node.get_role_name() != "list item":
        node = node.get_parent()
    if node is None:
        return ""
    Atspi.Accessible.clear_cache(node)
    return node.get_name() or ""


def showing(session, prefix):
    """Accessibles on screen whose description starts with prefix, by the rest of the description."""
    Atspi.Accessible.clear_cache(session.app_accessible)
    found = {}
    for node in session._walk(session.app_accessible):
        try:
            description = node.get_description() or ""
            if description.startswith(prefix) and node.get_state_set().contains(Atspi.StateType.SHOWING):
                found.setdefault(description[len(prefix):], node)
        except Exception:
            continue
    return found


def connect(session):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the line open", 30)


def disconnect(session):
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", 30)


def shoot(session, options, name):
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, f"{name}-{options.language}.png"))


def closing_message(session, timeout=180):
    """Waits for a message box, presses its OK button and returns its text."""
    session.wait_until(lambda: session.find_all("Edit_HelpShow", timeout=0), "a message box", timeout)
    message = session.text("Edit_HelpShow")
    session.press("MessageBoxOKBtn")
    session.wait_until(lambda: not session.find_all("Edit_HelpShow", timeout=0), "the message box closed")
    return message


def read_all_station1(session):
    """Station 1 into the parameter area from its icon's menu, then Read All to its end."""
    x, y, width, height = session.extents("NetBus/1")
    at = (x + width // 2, y + height // 2)
    Atspi.generate_mouse_event(at[0], at[1], "b3c")
    session.wait_until(lambda: session.pixel(*at) == "#8A97A6", "the device menu")  # its border
    session.key("Return")
    session.press("paramterArea")
    session.wait_until(lambda: showing(session, "ParameterList/1/"), "station 1's rows shown")
    session.press("ReadAllParam")


def wait_read_all_over(session):
    session.wait_until(lambda: session.is_enabled("ReadAllParam"), "the read-all to end", 240)


def comparable(text):
    """A select entry by its number alone ("1: V/F control" and "1: V/F控制" are the same entry, since
    drivedesk-cli names entries in English); any other value as shown."""
    number, colon, _ = text.partition(":")
    return number.strip() if colon and number.strip().lstrip("-").isdigit() else text.strip()


def check_cells(cells, drive, words, allow_unread):
    """Every cell shows the drive's value, or (when allowed) is blank or marked unread; never another's."""
    expect(len(cells) >= 6, f"rows on screen: {sorted(cells)}")
    others = {}
    for code, value in drive.items():
        others.setdefault(comparable(value), []).append(code)
    wrong = []
    for code, node in sorted(cells.items()):
        shown = text_of(node).strip()
        if comparable(shown) == comparable(drive[code]) or shown.startswith(drive[code] + " "):
            continue
        unread = not shown or any(word in row_name(node).lower() for word in words["unread"])
        if allow_unread and unread:
            continue
        wrong.append(f"{code} shows {shown!r}, the drive holds {drive[code]!r}"
                     f" (the value of {others.get(comparable(shown), ['no code'])})")
    expect(not wrong, "; ".join(wrong))


def read_all_twice(session, sim, options, words):
    connect(session)
    read_all_station1(session)
    wait_read_all_over(session)
    cells = showing(session, "ParameterList/1/")
    shoot(session, options, "line-faults-read-all-twice")
    texts = {code: node for code, node in cells.items()}
    disconnect(session)
    check_cells(texts, sim.values(1), words, allow_unread=True)


def matrix_twice(session, sim, options, words):
    destination = sim.values(2)
    source = sim.values(1)  # true values, read cleanly with resends
    connect(session)
    session.press("MatrixArea")
    session.wait_until(lambda: session.find_all("MatrixRead", timeout=0, showing_only=True), "the matrix page")
    session.press("MatrixRead")
    code, text = SOURCE_CHANGE

    def source_shows():
        node = showing(session, f"Matrix/{code}/").get("1")
        return node is not None and text in (node.get_name() or "")
    session.wait_until(lambda: session.is_enabled("MatrixRead") and source_shows(),
                       f"the read over and {code} of station 1 showing {text}", 240)
    session.press(f"Matrix/{code}/1")
    session.press("MatrixCopyToRow")
    session.wait_until(lambda: session.is_enabled("MatrixRead"), "the copy over", 120)
    shoot(session, options, "line-faults-matrix-copied")
    disconnect(session)
    after = sim.values(2)
    foreign = [f"{c} holds {after[c]!r}: neither its own {destination[c]!r} nor the source's {source[c]!r}"
               for c in after if after[c] not in (destination[c], source[c])]
    expect(not foreign, "; ".join(foreign))
    expect(after[code] in (text, destination[code]), f"{code} of station 2 holds {after[code]!r}")


def monitor_twice(session, sim, options, words):
    connect(session)
    session.press("MonitorArea")
    session.wait_until(lambda: "showing" in session.states("MonitorNet"), "the monitor page")
    rows = {}
    for station in (1, 2):
        frequency = f"MonitorNet/{station}/{FREQUENCY[0]:04X}/{FREQUENCY[1]}"
        session.toggle(frequency + "/poll")
        rows[station] = {"frequency": frequency + "/value"}

    def number(description):
        words_shown = text_of(session.find(description)).split()
        return words_shown[0] if words_shown else ""

    # The stopped drive's output frequency is 0 and its setpoint 12.34: a frequency cell that ever shows
    # anything but 0.00 (the setpoint, the state word) took an answer that was not its own.
    session.wait_until(lambda: all(number(r["frequency"]) for r in rows.values()), "frequencies shown", 60)
    shoot(session, options, "line-faults-monitor-twice")
    seen = {station: {key: set() for key in cells} for station, cells in rows.items()}
    for _ in range(SAMPLES):
        for station, cells in rows.items():
            for key, description in cells.items():
                seen[station][key].add(number(description))
    disconnect(session)
    for station in rows:
        expect(seen[station]["frequency"] <= {"0.00", ""},
               f"station {station}'s output frequency showed {sorted(seen[station]['frequency'])}")


def no_block_reads(session, sim, options, words):
    connect(session)
    read_all_station1(session)
    message = closing_message(session, 240)
    wait_read_all_over(session)
    cells = showing(session, "ParameterList/1/")
    shoot(session, options, "line-faults-no-block-reads")
    disconnect(session)
    expect(words["one-per-code"] in message, f"the closing message {message!r} names the setting")
    check_cells(cells, sim.values(1), words, allow_unread=False)


BODIES = {"read-all-twice": read_all_twice, "matrix-twice": matrix_twice, "monitor-twice": monitor_twice,
          "no-block-reads": no_block_reads}


def main():
    # One window language a run: the accessibility library stays bound to the first bus it reached.
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="path of the built drivedesk executable")
    parser.add_argument("--screenshots", default="", help="folder for screenshots (none when empty)")
    parser.add_argument("--language", choices=sorted(WORDS), default="en")
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    options = parser.parse_args()
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    stations, switches, monitored = CASES[options.case]
    sim = Simulator(bin_dir, stations, switches)
    try:
        if options.case == "matrix-twice":
            sim.cli(1, "write", *SOURCE_CHANGE)
        with tempfile.TemporaryDirectory(prefix="drivedesk-line-faults-") as folder:
            path = os.path.join(folder, "line-faults.RZMProj")
            with open(path, "w", encoding="utf-8", newline="\r\n") as f:
                f.write(project(stations, monitored))
            with WindowSession(options.app, args=[path], language=options.language,
                               env={"DRIVEDESK_COM1": sim.port}) as session:
                try:
                    BODIES[options.case](session, sim, options, WORDS[options.language])
                except WindowTestError:
                    if options.screenshots:
                        session.screenshot(os.path.join(options.screenshots,
                                                        f"line-faults-{options.case}-failure-{options.language}.png"))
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
