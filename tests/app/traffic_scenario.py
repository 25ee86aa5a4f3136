"""The Traffic page and the link health against two simulated inverters, one of them sick: station 2
spoils the check word of every third answer. After Connect the bus view's online checks go over the line;
station 2's health mark falls under 80 while station 1's stays at 100; the Traffic page with "errors
only" lists station 2's spoiled answers (and the resends they cause) and nothing of station 1; paused,
its CSV export holds the frames the page shows."""
import csv
import os
import re
import subprocess
import sys
import tempfile

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, poll, scenario_arguments, _start_process, _stop_process  # noqa: E402

BAUD = 19200
PROJECT = """<?xml version="1.0" encoding="UTF-8"?> \r
<Project LanguageType="English"  >\r
<CommunicationConfigure>\r
<SerialPort  COM="1" BaudRate="{baud}" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="100" FrameTimeout="50" ResendCount="1" />\r
</CommunicationConfigure>\r
<NetBus LanType="1"   >\r
<Inverter Type="DD300 Inverter"  MacAddress="1"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r
<Inverter Type="DD300 Inverter"  MacAddress="2"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r
</NetBus>\r
<ParameterArea />\r
<MonitorArea>\r
</MonitorArea>\r
\r
</Project>\r
"""


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class SickLine:
    """The simulator serving stations 1 and 2 on a pseudo-terminal, station 2 with a bad check word on
    every third answer."""

    def __init__(self, bin_dir):
        database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = _start_process(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", database, "--stations", "1,2", "--baud",
             str(BAUD), "--fault-station", "2", "--bad-crc-every", "3"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        expect(len(first) == 2 and first[0] == "serial", f"the simulator's first line: {first}")
        self.port = first[1]

    def close(self):
        _stop_process(self.process)


def shown_rows(session):
    """The frame rows in view: (sequence number, spoken text)."""
    rows = []
    list_node = session.find("TrafficList")
    for node in session._walk(list_node):
        try:
            description = node.get_description()
            if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
        except Exception:
            continue
        if description.startswith("Traffic/") and description[len("Traffic/"):].isdigit():
            rows.append((int(description[len("Traffic/"):]), node.get_name()))
    return sorted(rows)


def body(session, folder, options):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open", 30)

    # The bus view's online checks are the traffic: station 2's mark falls, station 1's stays whole.
    session.wait_until(lambda: session.value("NetBus/2/health") < 80, "station 2's health under 80", 60)
    expect(session.value("NetBus/1/health") == 100,
           f"station 1's health is {session.value('NetBus/1/health')}, not 100")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, "traffic-bus.png"))

    session.press("TrafficArea")
    session.wait_until(lambda: "showing" in session.states("TrafficList"), "the traffic page")
    session.toggle("TrafficErrorsOnly")
    session.wait_until(lambda: any("CRC error" in text for _, text in shown_rows(session)),
                       "a CRC error row", 30)
    session.toggle("TrafficPause")
    session.wait_until(lambda: "checked" in session.states("TrafficPause"), "the page paused")
    rows = shown_rows(session)
    expect(rows, "rows shown while paused")
    for sequence, text in rows:
        # The spoken row: time, delta (none for a send), direction, station, meaning, bytes, verdict.
        station = re.search(r"[\u2192\u2190] (\d+) ", text)
        expect(station is not None and station.group(1) == "2" and " 02 03 " in text,
               f"row {sequence} is not station 2's: {text}")
        expect("CRC error" in text or "resend" in text, f"row {sequence} is no error of a spoiled answer: {text}")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, "traffic-errors.png"))

    path = os.path.join(folder, "errors.csv")
    session.press("TrafficExportCsv")
    session.save_through_dialog(path)
    poll(lambda: os.path.exists(path), "the CSV file", 15)
    with open(path, newline="", encoding="utf-8") as f:
        raw = f.read()
    expect(raw.startswith("sequence,time_ms,delta_ms,direction,station,function,verdict,meaning,hex\r\n"),
           f"the CSV header: {raw[:80]!r}")
    lines = list(csv.DictReader(raw.splitlines()))
    expect(lines, "frames in the CSV")
    sequences = [int(line["sequence"]) for line in lines]
    for line in lines:
        expect(line["station"] == "2", f"CSV frame of station {line['station']}: {line}")
        expect(line["verdict"] in ("crc_error", "resend"), f"CSV frame with verdict {line['verdict']}")
    for sequence, _ in rows:
        expect(sequence in sequences, f"row {sequence} shown but not in the CSV")
    expect(sequences[-1] == rows[-1][0], f"the CSV ends at {sequences[-1]}, the page at {rows[-1][0]}")
    crc_rows = [line for line in lines if line["verdict"] == "crc_error"]
    expect(crc_rows and all(line["hex"].startswith("02 03") for line in crc_rows),
           "the CRC errors are station 2's read answers")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    folder = tempfile.mkdtemp(prefix="drivedesk-traffic-")
    project = os.path.join(folder, "sick.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(PROJECT.format(baud=BAUD))
    line = SickLine(bin_dir)
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": line.port}) as session:
            try:
                body(session, folder, options)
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
