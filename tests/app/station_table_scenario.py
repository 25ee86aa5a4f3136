"""The station table of the bus page over the accessibility bus, in English or in Chinese, with a project of
24 inverters of which the simulator serves stations 1 to 3. The "Table view" box swaps the icon diagram for
the table; its rows ("Stations/<address>") speak address, type, online state and health. After Connect the
served stations' rows turn online with their answered share while the others stay offline; after
Disconnect every row is offline again."""
import argparse
import os
import subprocess
import sys
import tempfile

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, _start_process, _stop_process  # noqa: E402

BAUD = 19200
STATIONS = 24
SERVED = (1, 2, 3)
WORDS = {"en": ("Online", "Offline"), "cn": ("在线", "离线")}


def project_text():
    stations = "".join(
        f'<Inverter Type="DD300 Inverter"  MacAddress="{address}"  DeviceImage="Inverter.png"  '
        f'DataBase="DemoInverter.db"  />\r\n' for address in range(1, STATIONS + 1))
    return ('<?xml version="1.0" encoding="UTF-8"?> \r\n<Project LanguageType="English"  >\r\n'
            '<CommunicationConfigure>\r\n'
            f'<SerialPort  COM="1" BaudRate="{BAUD}" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="100" '
            'FrameTimeout="50" ResendCount="0" />\r\n</CommunicationConfigure>\r\n<NetBus LanType="1"   >\r\n'
            f'{stations}</NetBus>\r\n<ParameterArea />\r\n<MonitorArea>\r\n</MonitorArea>\r\n\r\n</Project>\r\n')


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Line:
    """The simulator serving the stations on a pseudo-terminal."""

    def __init__(self, bin_dir):
        database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = _start_process(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", database, "--stations",
             ",".join(str(s) for s in SERVED), "--baud", str(BAUD)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        expect(len(first) == 2 and first[0] == "serial", f"the simulator's first line: {first}")
        self.port = first[1]

    def close(self):
        _stop_process(self.process)


def row_names(session):
    """The spoken names of the station rows in view, by address."""
    rows = {}
    for node in session._walk(session.find("StationTable")):
        try:
            description = node.get_description()
            if not description.startswith("Stations/"):
                continue
            if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            rows[int(description[len("Stations/"):])] = node.get_name()
        except Exception:
            continue
    return rows


def body(session, language, options):
    online, offline = WORDS[language]
    expect(session.role("StationTableToggle") == "check box", f"the toggle is a {session.role('StationTableToggle')}")
    session.toggle("StationTableToggle")
    session.wait_until(lambda: "showing" in session.states("StationTable"), "the station table")
    session.wait_until(lambda: not session.find_all("NetBus", timeout=0, showing_only=True), "the icons to go")

    rows = session.wait_until(lambda: row_names(session), "station rows")
    expect(len(rows) >= 15 and min(rows) == 1, f"rows in view: {sorted(rows)}")
    for address, name in rows.items():
        expect(name == f"{address} DD300 Inverter {offline}", f"row {address} before Connect: {name!r}")

    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open", 30)

    def served_online():
        now = row_names(session)
        return all(f" {online} " in now.get(address, "") and now[address].endswith("%") for address in SERVED)
    session.wait_until(served_online, "the served stations online with their health", 60)
    # Station 4 is checked too, and its unanswered check shows as health while it stays offline.
    checked = session.wait_until(lambda: row_names(session).get(4, "").endswith("%") and row_names(session)[4],
                                 "station 4's health", 60)
    expect(checked.startswith(f"4 DD300 Inverter {offline} "), f"row 4 after its check: {checked!r}")
    now = row_names(session)
    for address in SERVED:
        expect(now[address].startswith(f"{address} DD300 Inverter {online} "), f"row {address}: {now[address]!r}")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, f"station-table-{language}.png"))

    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", 30)
    session.wait_until(lambda: all(f" {offline}" in row_names(session)[address] for address in SERVED),
                       "every row offline after Disconnect", 30)

    session.toggle("StationTableToggle")
    session.wait_until(lambda: session.find_all("NetBus", timeout=0, showing_only=True), "the icons back")
    expect("showing" not in session.states("StationTable"), "the table still shows with the icons")


def main():
    # One window language a run: the accessibility library stays bound to the first bus it reached.
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True, help="path of the built drivedesk executable")
    parser.add_argument("--screenshots", default="", help="folder for screenshots (none when empty)")
    parser.add_argument("--language", choices=sorted(WORDS), default="en")
    options = parser.parse_args()
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    folder = tempfile.mkdtemp(prefix="drivedesk-station-table-")
    project = os.path.join(folder, "big.RZMProj")
    with open(project, "w", newline="", encoding="utf-8") as f:
        f.write(project_text())
    line = Line(bin_dir)
    try:
        with WindowSession(options.app, args=[project], language=options.language,
                           env={"DRIVEDESK_COM1": line.port}) as session:
            try:
                body(session, options.language, options)
            except WindowTestError:
                print(session.log(), file=sys.stderr)
                raise
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        line.close()
    print("passed")


if __name__ == "__main__":
    main()
