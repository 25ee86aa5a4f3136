"""The bus scan in the real window against drivedesk-sim serving stations 3, 7 and 9.

Opens the demo project (stations 1 and 2 on COM1, no drive behind them here), connects, opens
"Scan bus..." from the bus view's area menu, scans addresses 1 to 10 and finds exactly stations 3, 7
and 9, each row named on the accessibility bus and ticked, then adds them: the bus view shows their
icons beside the demo's two. With --screenshots, the dialog is photographed after the scan.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, scenario_arguments  # noqa: E402

SCANNED = range(1, 11)
# Seven silent addresses at the demo's timeouts (two sends of 300 ms each) and the room a busy machine needs.
SCAN_DEADLINE = 60.0


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Simulator:
    def __init__(self, bin_dir):
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", "3,7,9"],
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


def icons(session):
    return sorted(a for a in SCANNED if session.find_all(f"NetBus/{a}", timeout=0))


def rows(session):
    return sorted(a for a in SCANNED if session.find_all(f"Scan/{a}", timeout=0))


def open_area_menu_item(session, item_from_bottom):
    """Right-clicks the bus view's free area (below the icons) and picks an item by keyboard: the menu
    starts on its first item, Up wraps to the last."""
    x, y, width, height = session.extents("NetBus")
    Atspi.generate_mouse_event(x + width - 40, y + height - 40, "b3c")
    for _ in range(item_from_bottom):
        session.key("Up")
    session.key("Return")


def body(session, screenshots):
    session.wait_until(lambda: icons(session) == [1, 2], "the demo's two icons")
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "Disconnect enabled after Connect")

    open_area_menu_item(session, 1)  # "Scan bus...", the last item
    session.find("ScanStart")
    expect(session.text("ScanFrom") == "1" and session.text("ScanTo") == "247",
           f"the range offered is {session.text('ScanFrom')} to {session.text('ScanTo')}, not 1 to 247")
    session.set_text("ScanTo", "10")
    session.press("ScanStart")
    session.wait_until(lambda: session.value("ScanProgress") == 10 and session.is_enabled("ScanStart"),
                       "the scan of addresses 1 to 10 to end", SCAN_DEADLINE)
    if screenshots:
        session.screenshot(os.path.join(screenshots, f"scan-bus-{session.language}.png"))
    found = rows(session)
    expect(found == [3, 7, 9], f"the scan found {found}, not 3, 7 and 9")
    for address in found:
        tick = f"ScanTick/{address}"
        expect(session.has_state(tick, "checked"), f"station {address} is not ticked: {session.states(tick)}")
        expect("Toggle" in session.actions(tick), f"station {address}'s tick offers {session.actions(tick)}")

    session.press("ScanAdd")
    session.wait_until(lambda: icons(session) == [1, 2, 3, 7, 9], "icons 3, 7 and 9 added to the bus view")
    expect(not session.find_all("ScanStart", timeout=0), "the scan dialog is still open after Add")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    workdir = tempfile.mkdtemp(prefix="drivedesk-scan-")
    project = os.path.join(workdir, "demo.RZMProj")
    with open(os.path.join(bin_dir, "demo.RZMProj"), "rb") as source, open(project, "wb") as target:
        target.write(source.read())
    language = os.environ.get("DRIVEDESK_SCENARIO_LANGUAGE", "en")
    sim = Simulator(bin_dir)
    try:
        with WindowSession(options.app, args=[project], language=language,
                           env={"DRIVEDESK_COM1": sim.pty}) as session:
            try:
                body(session, options.screenshots)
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
