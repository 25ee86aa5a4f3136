"""Re-addressing a station in the real window, against the simulator on a pseudo-terminal.

The project holds inverters 1 and 2. Station 2's settings (its gear button) are given the address 0, the
broadcast every drive executes: "Join network" is refused with the station address message (the one
message every road that makes or changes a station shows), the dialog shows 2 again and the icon stays
station 2. Then Connect polls the bus; the simulator, logging every frame it hears, hears station 2
asked and never a frame addressed to 0. The same is checked for 248 (reserved) and "abc".
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, scenario_arguments  # noqa: E402

INVALID_ADDRESS_CODE = "45"


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def project_text():
    stations = "".join(
        f'<Inverter Type="DD300 Inverter"  MacAddress="{address}"  DeviceImage="Inverter.png"  '
        f'DataBase="DemoInverter.db"  />\r\n' for address in (1, 2))
    return ('<?xml version="1.0" encoding="UTF-8"?> \r\n<Project LanguageType="English"  >\r\n'
            '<CommunicationConfigure>\r\n'
            '<SerialPort  COM="1" BaudRate="19200" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="100" '
            'FrameTimeout="50" ResendCount="0" />\r\n</CommunicationConfigure>\r\n<NetBus LanType="1"   >\r\n'
            f'{stations}</NetBus>\r\n<ParameterArea />\r\n<MonitorArea>\r\n</MonitorArea>\r\n\r\n</Project>\r\n')


class Simulator:
    """drivedesk-sim serving stations 1 and 2; --verbose logs every frame it hears as "rx AA BB ..."."""

    def __init__(self, bin_dir, workdir):
        self.log_path = os.path.join(workdir, "sim.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--stations", "1,2", "--verbose",
             "--db", os.path.join(bin_dir, "DataBase", "DemoInverter.db")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log, text=True, start_new_session=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "serial":
            raise WindowTestError(f"the simulator did not report its line: {line}")
        self.pty = line[1]

    def stations_heard(self):
        """The station address of every request heard, in order."""
        heard = []
        with open(self.log_path) as f:
            for entry in f:
                words = entry.split()
                if len(words) > 1 and words[0] == "rx":
                    heard.append(int(words[1], 16))
        return heard

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def settings_button(session, station):
    icon = session.find(f"NetBus/{station}")
    for node in session._walk(icon):
        try:
            if node.get_description() == "DeviceSettings":
                return node
        except Exception:
            continue
    raise WindowTestError(f"station {station}'s settings button")


def press_node(node):
    action = node.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    action.do_action(names.index("Press"))


def try_address(session, typed):
    press_node(settings_button(session, 2))
    session.wait_until(lambda: session.find_all("JoinNet", timeout=0, showing_only=True), "the station settings")
    session.set_text("CurrentMac", typed)
    session.press("JoinNet")
    session.wait_until(lambda: session.find_all("Edit_ErrorCode", timeout=0, showing_only=True),
                       f"a message refusing address {typed!r}")
    code = session.text("Edit_ErrorCode")
    text = session.text("Edit_HelpShow")
    expect(code == INVALID_ADDRESS_CODE, f"address {typed!r} gave message {code}: {text}")
    expect("1 to 247" in text, f"the message does not say what an address is: {text}")
    session.press("MessageBoxOKBtn")
    session.wait_until(lambda: not session.find_all("Edit_ErrorCode", timeout=0, showing_only=True),
                       "the message to close")
    session.wait_until(lambda: session.text("CurrentMac") == "2", "the dialog to show address 2 again")
    session.press("CancelOperate")
    session.wait_until(lambda: not session.find_all("JoinNet", timeout=0, showing_only=True),
                       "the station settings to close")
    expect(session.find_all("NetBus/2", timeout=0), "station 2's icon is gone")
    expect(not session.find_all(f"NetBus/{typed}", timeout=0), f"an icon took the address {typed!r}")


def body(session, sim):
    for typed in ("0", "248", "abc"):
        try_address(session, typed)
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "Disconnect enabled after Connect")
    session.wait_until(lambda: sim.stations_heard().count(2) >= 3, "station 2 to be polled", 30)
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "Connect enabled after Disconnect")
    heard = sim.stations_heard()
    expect(0 not in heard, f"a request went to the broadcast address: {heard}")
    expect(set(heard) <= {1, 2}, f"requests went to stations outside the project: {sorted(set(heard))}")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    workdir = tempfile.mkdtemp(prefix="drivedesk-address-")
    project = os.path.join(workdir, "address.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(project_text())
    sim = Simulator(bin_dir, workdir)
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": sim.pty}) as session:
            try:
                body(session, sim)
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
