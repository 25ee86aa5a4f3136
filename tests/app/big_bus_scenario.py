"""A full RS-485 segment in the real window: a project of 247 inverters at 115200 baud against a
simulator serving all 247.

Connect brings every station online (the time from Connect is printed; the bus view checks the
stations back to back while nothing else uses the link); the station table lists every station with
its online state, paged through with the keyboard.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, scenario_arguments  # noqa: E402

STATIONS = 247
# The bench measures the pace; here the deadline leaves room for a busy machine and the accessibility bus.
ONLINE_DEADLINE = 60.0


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def write_project(path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Project LanguageType="English">',
             "<CommunicationConfigure>",
             '<SerialPort COM="1" BaudRate="115200" Check="N" DataBit="8" StopBit="1" '
             'CommunicationTimeout="200" FrameTimeout="50" ResendCount="1" />',
             "</CommunicationConfigure>", '<NetBus LanType="1">']
    for address in range(1, STATIONS + 1):
        lines.append(f'<Inverter Type="DD300 Inverter" MacAddress="{address}" DeviceImage="Inverter.png" '
                     'DataBase="DemoInverter.db" />')
    lines += ["</NetBus>", "<MonitorArea>", "</MonitorArea>", "</Project>", ""]
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("utf-8"))


class Simulator:
    """drivedesk-sim serving every station of the segment on a pseudo-terminal."""

    def __init__(self, bin_dir, stations, extra=()):
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--baud", "115200",
             "--stations", ",".join(str(s) for s in stations),
             "--db", os.path.join(bin_dir, "DataBase", "DemoInverter.db"), *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "serial":
            raise WindowTestError(f"the simulator did not report its line: {line}")
        self.pty = line[1]

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def indicator_nodes(session):
    """Every station's online indicator, found in one walk of the tree."""
    Atspi.Accessible.clear_cache(session.app_accessible)
    nodes = {}
    for node in session._walk(session.app_accessible):
        try:
            description = node.get_description()
        except Exception:
            continue
        parts = description.split("/")
        if len(parts) == 3 and parts[0] == "NetBus" and parts[2] == "online" and parts[1].isdigit():
            nodes[int(parts[1])] = node
    return nodes


def online_stations(nodes):
    return {address for address, node in nodes.items() if node.get_value_iface().get_current_value() == 100}


def table_rows(session, table):
    """The station table's rows in view: address to spoken line."""
    Atspi.Accessible.clear_cache(table)
    rows = {}
    for node in session._walk(table):
        try:
            description = node.get_description()
            if description.startswith("Stations/"):
                rows[int(description[len("Stations/"):])] = node.get_name()
        except Exception:
            continue
    return rows


def body(session):
    nodes = session.wait_until(lambda: (lambda n: n if len(n) == STATIONS else None)(indicator_nodes(session)),
                               f"the {STATIONS} station icons")
    expect(not online_stations(nodes), "every station offline before Connect")

    session.press("ConnectDevice")
    started = time.monotonic()
    session.wait_until(lambda: len(online_stations(nodes)) == STATIONS, f"all {STATIONS} stations online",
                       ONLINE_DEADLINE)
    print(f"all {STATIONS} stations online {time.monotonic() - started:.1f} s after Connect "
          "(read over the accessibility bus)")
    session.screenshot_if_asked("big-bus-online")

    # The station table lists every station online; its rows are built for what is in view, so the
    # table is paged through with the keyboard.
    session.toggle("StationTableToggle")
    table = session.wait_until(
        lambda: (lambda t: t if "showing" in session.states("StationTable") else None)(session.find("StationTable")),
        "the station table")
    # A click on the first row gives the table the focus (and selects that row).
    x, y, width, height = session.extents("StationTable")
    Atspi.generate_mouse_event(x + width // 3, y + 45, "b1c")
    session.wait_until(lambda: "focused" in session.states("StationTable"), "the focus in the station table")
    listed = {}
    for _ in range(3 * STATIONS):
        listed.update(table_rows(session, table))
        if len(listed) == STATIONS:
            break
        session.key("Page_Down")
    expect(sorted(listed) == list(range(1, STATIONS + 1)),
           f"the table lists {len(listed)} stations, missing {sorted(set(range(1, STATIONS + 1)) - set(listed))}")
    not_online = [a for a, name in listed.items() if " Online " not in name + " "]
    expect(not not_online, f"rows not online in the table: {not_online[:10]}")
    print(f"the station table lists all {STATIONS} stations online")
    session.screenshot_if_asked("big-bus-table")

    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "Connect enabled after Disconnect")
    session.press("ExitApp")
    session.wait_until(lambda: session.app.poll() is not None, "the window to end after Exit")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    workdir = tempfile.mkdtemp(prefix="drivedesk-big-bus-")
    project = os.path.join(workdir, "big.RZMProj")
    write_project(project)
    sim = Simulator(bin_dir, range(1, STATIONS + 1))
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": sim.pty}) as session:
            session.screenshot_if_asked = lambda name: options.screenshots and session.screenshot(
                os.path.join(options.screenshots, name + ".png"))
            try:
                body(session)
            except WindowTestError:
                print(session.log(), file=sys.stderr)
                raise
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        sim.stop()
        subprocess.run(["rm", "-rf", workdir], check=False)
    print("passed")


if __name__ == "__main__":
    main()
