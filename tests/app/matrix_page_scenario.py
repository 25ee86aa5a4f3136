"""The parameter matrix page in the real window against three simulated demo inverters (stations 1, 2
and 3 on a serial line at 19200 baud). Two codes of station 2 are changed with drivedesk-cli before the
window starts; after Read exactly those two cells are marked as differing from their row and from the
default. One of them is copied to its row; drivedesk-cli then reads the copied value back from stations
1 and 3."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError  # noqa: E402

BAUD = "19200"
STATIONS = (1, 2, 3)
PROJECT = """<?xml version="1.0" encoding="UTF-8"?>
<Project LanguageType="English">
<CommunicationConfigure>
<SerialPort COM="1" BaudRate="19200" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300"
 FrameTimeout="50" ResendCount="1" />
</CommunicationConfigure>
<NetBus LanType="1">
""" + "".join(
    f'<Inverter Type="DD300 Inverter" MacAddress="{s}" DeviceImage="Inverter.png" DataBase="DemoInverter.db" />\n'
    for s in STATIONS) + """</NetBus>
<ParameterArea />
<MonitorArea>
</MonitorArea>
</Project>
"""
# Station 2's changes (code, text as the database shows it); the first is copied to its row.
CHANGED = (("F00.05", "30.00"), ("F00.09", "45.00"))
WORDS = {
    "en": {"differs": "differs from the row", "default": "not default"},
    "cn": {"differs": "与该行不同", "default": "非默认值"},
}


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Simulator:
    """drivedesk-sim serving three demo inverters on a pseudo-terminal; it runs until its input closes."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", ",".join(map(str, STATIONS)),
             "--baud", BAUD, "--db", self.database],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        kind, self.port = self.process.stdout.readline().split()
        expect(kind == "serial", f"simulator line {kind}")

    def cli(self, station, *args):
        result = subprocess.run(
            [os.path.join(self.bin_dir, "drivedesk-cli"), "--port", self.port, "--baud", BAUD, "--station",
             str(station), "--db", self.database] + list(args), capture_output=True, text=True, timeout=60)
        expect(result.returncode == 0, f"drivedesk-cli {' '.join(args)}: {result.stderr}")
        return result.stdout

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def cell(code, station):
    return f"Matrix/{code}/{station}"


def showing_cells(session):
    """The matrix cells on screen: control name -> spoken name."""
    Atspi.Accessible.clear_cache(session.app_accessible)
    cells = {}
    for node in session._walk(session.app_accessible):
        try:
            description = node.get_description() or ""
            if description.startswith("Matrix/") and node.get_state_set().contains(Atspi.StateType.SHOWING):
                cells[description] = node.get_name() or ""
        except Exception:
            continue
    return cells


def marked(cells, word):
    return sorted(name for name, spoken in cells.items() if word in spoken)


def body(session, sim, language, options):
    words = WORDS[language]
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the line open")
    session.press("MatrixArea")
    session.wait_until(lambda: session.find_all("MatrixRead", timeout=0, showing_only=True), "the matrix page")
    session.press("MatrixRead")

    # Only the rows where stations differ: exactly the two changed cells carry both marks once read.
    session.toggle("MatrixOnlyDifferences")
    wanted = sorted(cell(code, 2) for code, _ in CHANGED)
    session.wait_until(lambda: session.is_enabled("MatrixRead") and
                       marked(showing_cells(session), words["differs"]) == wanted,
                       f"the read over and exactly {wanted} marked as differing", 180)
    cells = showing_cells(session)
    expect(sorted(name for name in cells if name.endswith("/2") and words["default"] in cells[name]) == wanted,
           f"station 2's non-default cells: {cells}")
    expect(sorted({name.split('/')[1] for name in cells}) == sorted(code for code, _ in CHANGED),
           f"rows shown with only differences: {sorted(cells)}")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, f"matrix-{language}.png"))

    # Copy the first changed value to its row: the row shows the read-back and loses its difference.
    code, text = CHANGED[0]
    session.press(cell(code, 2))
    session.press("MatrixCopyToRow")
    session.wait_until(lambda: session.is_enabled("MatrixRead") and
                       sorted({n.split('/')[1] for n in showing_cells(session)}) == [CHANGED[1][0]],
                       "the copy over and its row gone from the differences", 60)
    session.toggle("MatrixOnlyDifferences")
    session.wait_until(lambda: all(text in showing_cells(session).get(cell(code, s), "") for s in STATIONS),
                       f"{code} showing {text} for every station", 30)
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, f"matrix-copied-{language}.png"))

    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", 30)
    for station in (1, 3):
        shown = sim.cli(station, "read", code)
        expect(text in shown, f"station {station} {code}: {shown!r}")


def main():
    # One window language a run: the accessibility library stays bound to the first bus it reached.
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True, help="path of the built drivedesk executable")
    parser.add_argument("--screenshots", default="", help="folder for screenshots (none when empty)")
    parser.add_argument("--language", choices=sorted(WORDS), default="en")
    options = parser.parse_args()
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    sim = Simulator(bin_dir)
    try:
        for code, text in CHANGED:
            sim.cli(2, "write", code, text)
        with tempfile.TemporaryDirectory(prefix="drivedesk-matrix-") as folder:
            project = os.path.join(folder, "three-inverters.RZMProj")
            with open(project, "w", encoding="utf-8", newline="\r\n") as f:
                f.write(PROJECT)
            with WindowSession(options.app, args=[project], language=options.language,
                               env={"DRIVEDESK_COM1": sim.port}) as session:
                try:
                    body(session, sim, options.language, options)
                except WindowTestError:
                    if options.screenshots:
                        session.screenshot(os.path.join(options.screenshots, f"matrix-failure-{options.language}.png"))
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
