"""Screenshots for the user guide: the main window at 1400 x 900 against two simulated inverters, in both
languages, one picture per step of a first commissioning.

    dbus-run-session -- /usr/bin/python3 scripts/take_guide_screenshots.py --app build/bin/drivedesk \
        --screenshots docs/guide

Writes <step>-en.png and <step>-cn.png (GUIDE_LANGUAGES="en" takes one language only). The simulator
(stations 1 and 2) serves on a pseudo-terminal that the window reaches as COM1. A failing step is named.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, _start_process, _stop_process  # noqa: E402

SCREEN = "1400x900x24"
PARTS = ("first-start", "commissioning")
COPIED_CODES = ("F00.05", "F00.07", "F00.13")
STATION_PAGE_PROJECT = """<?xml version="1.0" encoding="UTF-8"?> \r
<Project LanguageType="English"  >\r
<CommunicationConfigure>\r
<SerialPort  COM="1" BaudRate="9600" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300" FrameTimeout="50" ResendCount="1" />\r
</CommunicationConfigure>\r
<NetBus LanType="1"   >\r
<Inverter Type="DD300 Inverter"  MacAddress="1"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r
<Inverter Type="DD300 Inverter"  MacAddress="2"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r
</NetBus>\r
<ParameterArea MacAddress="1" />\r
<MonitorArea>\r
<InventerMonitorGroup Address="1" />\r
<InventerMonitorGroup Address="2" />\r
</MonitorArea>\r
\r
</Project>\r
"""
# Long operations on a loaded machine at 9600 baud: generous deadlines, each ends as soon as its effect shows.
LINK_TIMEOUT = 30
READ_ALL_TIMEOUT = 180
SAMPLING_TIMEOUT = 180


class Step:
    """Names the step being taken, so that a failure says which one."""
    current = "start"

    def __init__(self, name):
        self.name = name

    def __enter__(self):
        Step.current = self.name
        print(f"  {self.name}", flush=True)
        return self

    def __exit__(self, *exc):
        return False


class Simulator:
    """Two simulated inverters on a pseudo-terminal; they serve until their standard input closes."""

    def __init__(self, bin_dir):
        database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = _start_process(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", "1,2", "--db", database],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "serial":
            self.close()
            raise WindowTestError(f"the simulator's first line: {first}")
        self.port = first[1]

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                _stop_process(self.process)


def shown(session, name):
    return bool(session.find_all(name, timeout=0, showing_only=True))


def show_page(session, button, page):
    session.press(button)
    session.wait_until(lambda: "showing" in session.states(page), f"the page {page}")


def connect(session):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open", LINK_TIMEOUT)


def disconnect(session):
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", LINK_TIMEOUT)


def descriptions_like(session, prefix, suffix=""):
    """Descriptions of the showing controls that start with prefix and end with suffix, in tree order."""
    Atspi.Accessible.clear_cache(session.app_accessible)
    found = []
    for node in session._walk(session.app_accessible):
        try:
            description = node.get_description() or ""
            if (description.startswith(prefix) and description.endswith(suffix) and description not in found
                    and node.get_state_set().contains(Atspi.StateType.SHOWING)):
                found.append(description)
        except Exception:
            continue
    return found


def progress_full(session):
    node = session.find("ParamSettingProgress")
    Atspi.Accessible.clear_cache(node)
    value = node.get_value_iface()
    return value.get_maximum_value() > 0 and value.get_current_value() == value.get_maximum_value()


def tick_row(session, code):
    """Ticks the box at the start of a parameter row (the row is the list item that holds the value cell)."""
    node = session.find(f"ParameterList/1/{code}")
    while node is not None and node.get_role_name() != "list item":
        node = node.get_parent()
    if node is None:
        raise WindowTestError(f"no list row holds {code}")
    Atspi.Accessible.clear_cache(node)
    box = node.get_child_at_index(0)
    action = box.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    if "Toggle" not in names:
        raise WindowTestError(f"the box of {code} offers no Toggle (has {names})")
    action.do_action(names.index("Toggle"))

    def ticked():
        Atspi.Accessible.clear_cache(box)
        return box.get_state_set().contains(Atspi.StateType.CHECKED)
    session.wait_until(ticked, f"{code} ticked")


def checked(session, description):
    return "checked" in session.states(description)


class Guide:
    def __init__(self, options, language, simulator):
        self.folder = options.screenshots
        self.app = options.app
        self.language = language
        self.simulator = simulator

    def session(self, project):
        return WindowSession(self.app, args=[project], language=self.language, screen=SCREEN,
                             env={"DRIVEDESK_COM1": self.simulator.port})

    def shoot(self, session, step):
        session.screenshot(os.path.join(self.folder, f"{step}-{self.language}.png"))

    def first_start(self, project):
        """The demo project as it comes: two stations on the bus, nothing on the parameter page yet."""
        with self.session(project) as session:
            with Step("start: the bus page with the demo's two stations"):
                show_page(session, "hallswitch", "NetBus")
                session.wait_until(lambda: shown(session, "NetBus/1") and shown(session, "NetBus/2"),
                                   "both station icons")
                self.shoot(session, "01-start")
            with Step("parameters-empty: the parameter page before a station is shown on it"):
                show_page(session, "paramterArea", "ParameterList")
                self.shoot(session, "02-parameters-empty")
                show_page(session, "hallswitch", "NetBus")
            with Step("link-settings: the link settings dialog"):
                session.press("485NetCard")
                session.wait_until(lambda: shown(session, "Config_YES"), "the link settings")
                self.shoot(session, "03-link-settings")
                session.press("Config_Cancel")
                session.wait_until(lambda: not shown(session, "Config_YES"), "the link settings to close")
            with Step("connected: both stations online"):
                connect(session)
                for station in (1, 2):
                    session.wait_until(lambda: session.value(f"NetBus/{station}/online") == 100,
                                       f"station {station} online", LINK_TIMEOUT)
                self.shoot(session, "04-connected")
            with Step("message: Read All while the link is closed"):
                disconnect(session)
                session.press("ReadAllParam")
                session.wait_until(lambda: shown(session, "Edit_HelpShow"), "the message box")
                self.shoot(session, "09-message")
                session.press("MessageBoxOKBtn")
                session.wait_until(lambda: not shown(session, "Edit_HelpShow"), "the message box to close")

    def commissioning(self, project):
        """Station 1 on the parameter page and both stations monitored: read, copy, monitor, sample."""
        with self.session(project) as session:
            connect(session)
            with Step("parameters: station 1 after Read All"):
                show_page(session, "paramterArea", "ParameterList")
                session.wait_until(lambda: shown(session, "ParameterList/1/F00.00"), "station 1's rows")
                session.press("ReadAllParam")
                session.wait_until(lambda: progress_full(session) and session.is_enabled("ReadAllParam"),
                                   "the read of all parameters to end", READ_ALL_TIMEOUT)
                self.shoot(session, "05-parameters")
            with Step("copy: three ticked codes copied to station 2"):
                for code in COPIED_CODES:
                    tick_row(session, code)
                session.press("ParamCopyButton")
                session.wait_until(lambda: shown(session, "Button_ParamCopy"), "the copy dialog")
                session.set_text("StartAddressEdit", "2")
                session.set_text("EndAddressEdit", "2")
                session.press("AddressAddButton")
                session.press("Button_ParamCopy")
                session.wait_until(lambda: session.value("ParamCopyProgress") == len(COPIED_CODES),
                                   "the copy to finish", LINK_TIMEOUT)
                self.shoot(session, "06-copy")
                session.press("close_praph_btn")
                session.wait_until(lambda: not shown(session, "Button_ParamCopy"), "the copy dialog to close")
            with Step("monitor: stations 1 and 2, a value polled, station 1 running"):
                show_page(session, "MonitorArea", "MonitorNet")
                polls = session.wait_until(lambda: descriptions_like(session, "MonitorNet/1/1001/", "/poll"),
                                           "the poll box of station 1's output frequency")
                session.toggle(polls[0])
                runs = session.wait_until(lambda: descriptions_like(session, "MonitorNet/1/run/"),
                                          "station 1's run buttons")
                session.press(runs[0])
                value = polls[0][:-len("/poll")] + "/value"
                session.wait_until(lambda: moving(session.name(value)), "a live output frequency above 0",
                                   LINK_TIMEOUT)
                self.shoot(session, "07-monitor")
            with Step("waveform: the chart of a sampling run"):
                show_page(session, "ShowWaveArea", "SampleSetting")
                session.press("StartSample")
                session.wait_until(lambda: session.find_all("Waveform", timeout=0), "the chart of the run",
                                   SAMPLING_TIMEOUT)
                session.wait_until(lambda: session.is_enabled("StartSample"), "the run to end", LINK_TIMEOUT)
                self.shoot(session, "08-waveform")
            disconnect(session)


def moving(text):
    """A value label that shows a number above 0 ("12.50 Hz")."""
    words = text.split()
    try:
        return bool(words) and float(words[0]) > 0
    except ValueError:
        return False


def arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True, help="path of the built drivedesk executable")
    parser.add_argument("--screenshots", default="docs/guide", help="folder for the screenshots")
    parser.add_argument("--language", choices=("en", "cn"), help="one language only (with --part)")
    parser.add_argument("--part", choices=PARTS, help="one window session only")
    return parser.parse_args()


def take_part(options, part, language):
    """One window session with its own simulator."""
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    simulator = Simulator(bin_dir)
    try:
        guide = Guide(options, language, simulator)
        if part == "first-start":
            guide.first_start(os.path.join(bin_dir, "demo.RZMProj"))
        else:
            folder = tempfile.mkdtemp(prefix="drivedesk-guide-")
            project = os.path.join(folder, "station1.RZMProj")
            with open(project, "w", newline="") as f:
                f.write(STATION_PAGE_PROJECT)
            guide.commissioning(project)
    except WindowTestError as error:
        print(f"FAILED in step {Step.current!r} ({language}): {error}", file=sys.stderr)
        return 1
    finally:
        simulator.close()
    return 0


def main():
    options = arguments()
    if options.part:
        sys.exit(take_part(options, options.part, options.language or "en"))
    # This process's accessibility library stays bound to the first accessibility bus it reached, and
    # every window session starts its own: each session runs in a process of its own.
    languages = [name for name in ("en", "cn") if name in os.environ.get("GUIDE_LANGUAGES", "en cn").split()]
    for language in languages:
        for part in PARTS:
            print(f"{part} ({language})", flush=True)
            child = subprocess.run([sys.executable, os.path.abspath(__file__), "--app", options.app,
                                    "--screenshots", options.screenshots, "--part", part, "--language", language])
            if child.returncode != 0:
                sys.exit(child.returncode)
    print("screenshots in", options.screenshots)


if __name__ == "__main__":
    main()
