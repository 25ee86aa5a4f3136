"""The demo project against two simulated drives, end to end in the real window.

Opens demo.RZMProj (inverters 1 and 2 on COM1, mapped to the simulator's pseudo-terminal), connects
and watches both online indicators follow the drives: online when they answer, every indicator
offline as soon as Disconnect is pressed and no polling after it, offline within two polling rounds
once the simulator falls silent, online again when it answers. Then adds a station with the
new-project wizard, saves the project, loads the demo again and the saved project back: the
stations, their icons and the link settings return, and a new connection brings drives 1 and 2
online again and keeps them online, sampled over several rounds, while station 3, which has no
drive behind it, stays offline.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowSession, WindowTestError, scenario_arguments  # noqa: E402

# How fast the view must show a drive that answers.
INDICATOR_DEADLINE = 2.0
# One polling round of the demo's two stations on the serial link: a check every second tick of 200 ms.
ROUND = 2 * 2 * 0.2
# While the drives are silent a check holds the line through the demo's timeouts (two sends of 300 ms),
# so the next one waits for the send phase after: a round takes twice as long.
SILENT_ROUND = 2 * ROUND
# A drive that stops answering shows offline within two of its polling rounds; the rest is room for a
# busy machine and the accessibility bus.
OFFLINE_DEADLINE = 2 * SILENT_ROUND + 1.0
# Disconnect shows every station offline at once: only the way over the accessibility bus takes time.
DISCONNECT_DEADLINE = 1.0
# How long the line is watched for traffic after Disconnect (five poll periods of the serial link).
QUIET_PERIOD = 1.0


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


class Simulator:
    """drivedesk-sim serving stations 1 and 2 on a pseudo-terminal; every request it hears is logged."""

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

    def requests_heard(self):
        with open(self.log_path) as f:
            return sum(1 for entry in f if entry.startswith("rx"))

    def _switch(self, number, confirmation):
        os.kill(self.process.pid, number)
        line = self.process.stdout.readline().strip()
        if line != confirmation:
            raise WindowTestError(f"the simulator answered {line!r} to its switch, not {confirmation!r}")

    def silence(self):
        """Every station stops answering (the simulator still reads and drops the requests)."""
        self._switch(signal.SIGUSR1, "silent")

    def resume(self):
        self._switch(signal.SIGUSR2, "answering")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def online(session, address):
    return session.value(f"NetBus/{address}/online")


def indicators(session, addresses):
    """Reads the stations' online indicators as {address: value}. The controls are looked up once, so a
    reading is one quick call per indicator rather than a walk of the whole tree; look them up again
    after the icons have been rebuilt."""
    nodes = {a: session.find(f"NetBus/{a}/online") for a in addresses}
    return lambda: {a: node.get_value_iface().get_current_value() for a, node in nodes.items()}


def wait_online(session, addresses, value, what, deadline=INDICATOR_DEADLINE, read=None):
    """Waits for every indicator to read the value; returns the seconds taken. Give the reader when the
    time is to be measured from an event: looking the controls up takes a while on a busy machine."""
    read = read or indicators(session, addresses)
    started = time.monotonic()
    session.wait_until(lambda: all(v == value for v in read().values()), what, deadline)
    return time.monotonic() - started


def stays(condition, seconds, what):
    """Fails when the condition stops holding at any time during the period; returns the samples taken."""
    deadline = time.monotonic() + seconds
    samples = 0
    while time.monotonic() < deadline:
        if not condition():
            raise WindowTestError(what)
        samples += 1
        time.sleep(0.02)
    return samples


def connect(session):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "Disconnect enabled after Connect")


def disconnect(session):
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "Connect enabled after Disconnect")


def icons(session):
    return sorted(a for a in range(1, 8) if session.find_all(f"NetBus/{a}", timeout=0))


def file_dialog(session, windows_before):
    """The file dialog that has just opened: the top-level window that was not there before."""
    def opened():
        for window in session.top_level_windows():
            if window is not None and window not in windows_before and window.get_role_name() in (
                    "dialog", "file chooser"):
                return window
        return None
    return session.wait_until(opened, "the file dialog")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def choose_file(session, command, path, button_names):
    """Presses the command, types the path into its file dialog and presses the dialog's button."""
    windows_before = session.top_level_windows()
    session.press(command)
    dialog = file_dialog(session, windows_before)

    def name_edit():
        for node in walk(dialog):
            if node.get_role_name() == "text" and node.get_editable_text_iface() is not None and \
                    node.get_state_set().contains(Atspi.StateType.SHOWING):
                return node
        return None
    edit = session.wait_until(name_edit, f"the file name box of the {command} dialog")
    edit.get_editable_text_iface().set_text_contents(path)

    def accept_button():
        for node in walk(dialog):
            if node.get_role_name() == "push button" and node.get_name().replace("&", "") in button_names:
                return node
        return None
    button = session.wait_until(accept_button, f"the {button_names[0]} button of the {command} dialog")
    action = button.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    action.do_action(names.index("Press"))
    session.wait_until(lambda: dialog not in session.top_level_windows(), f"the {command} dialog to close")


def add_station_with_wizard(session):
    session.press("NewProject")
    session.wait_until(lambda: session.find_all("NewProjectOK", timeout=0, showing_only=True), "the wizard")
    expect(session.text("StartAddress") == "3", f'the wizard proposes 3, not {session.text("StartAddress")}')
    session.press("NewProjectOK")
    session.wait_until(lambda: session.find_all("NetBus/3", timeout=0), "the icon of station 3")


def body(session, sim, project_copy):
    expect(icons(session) == [1, 2], f"the demo project opens with icons 1 and 2, not {icons(session)}")
    expect(online(session, 1) == 0 and online(session, 2) == 0, "both drives offline before Connect")

    read = indicators(session, [1, 2])
    connect(session)
    took = wait_online(session, [1, 2], 100, "both drives online within 2 s of Connect", read=read)
    print(f"online after {took:.2f} s")

    read = indicators(session, [1, 2])
    session.press("DisConnectDevice")
    started = time.monotonic()
    session.wait_until(lambda: read() == {1: 0, 2: 0}, "every indicator offline as soon as Disconnect is pressed",
                       DISCONNECT_DEADLINE)
    print(f"offline {time.monotonic() - started:.2f} s after Disconnect")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "Connect enabled after Disconnect")
    heard = sim.requests_heard()
    # One request may still have been on the wire when the link closed.
    stays(lambda: sim.requests_heard() <= heard + 1, QUIET_PERIOD, "the view went on polling after Disconnect")
    expect(online(session, 1) == 0 and online(session, 2) == 0, "an indicator came back after Disconnect")

    connect(session)
    wait_online(session, [1, 2], 100, "both drives online again after reconnecting")
    read = indicators(session, [1, 2])
    sim.silence()
    took = wait_online(session, [1, 2], 0,
                       f"both drives offline within {OFFLINE_DEADLINE:.1f} s of the simulator falling silent",
                       OFFLINE_DEADLINE, read)
    print(f"offline after {took:.2f} s (two silent rounds: {2 * SILENT_ROUND:.1f} s)")
    sim.resume()
    wait_online(session, [1, 2], 100, "both drives online again once the simulator answers")
    disconnect(session)
    expect(online(session, 1) == 0 and online(session, 2) == 0, "both drives offline after the second Disconnect")

    add_station_with_wizard(session)
    expect(icons(session) == [1, 2, 3], f"icons after the wizard: {icons(session)}")

    saved = os.path.join(os.path.dirname(project_copy), "saved.RZMProj")
    choose_file(session, "SaveProject", saved, ("Save",))
    session.wait_until(lambda: os.path.exists(saved), "the saved project file")
    with open(saved, "rb") as f:
        text = f.read().decode("utf-8")
    expect('COM="1" BaudRate="9600" Check="N" DataBit="8" StopBit="1"' in text, f"saved link settings: {text}")
    expect(text.count('DataBase="DemoInverter.db"') == 3, f"three stations saved: {text}")
    expect("\r\n" in text, "the project file has CR LF line ends")

    choose_file(session, "LoadProject", project_copy, ("Open",))
    session.wait_until(lambda: icons(session) == [1, 2], "the demo's two icons after loading it")

    choose_file(session, "LoadProject", saved, ("Open",))
    session.wait_until(lambda: icons(session) == [1, 2, 3], "the saved three icons after loading them back")

    # The restored link settings reach the drives again; station 3 has no drive behind it, and its checks
    # hold the line through their timeouts without ever making drive 1 or 2 read offline.
    connect(session)
    wait_online(session, [1, 2], 100, "drives 1 and 2 online on the restored link")
    read = indicators(session, [1, 2, 3])
    samples = stays(lambda: read() == {1: 100, 2: 100, 3: 0}, 4 * ROUND * 3 / 2,
                    "drives 1 and 2 online and station 3 offline on every sample")
    print(f"drives 1 and 2 online on all of {samples} samples beside the absent station 3")
    disconnect(session)
    expect(all(online(session, a) == 0 for a in (1, 2, 3)), "every station offline after Disconnect")

    session.press("ExitApp")
    session.wait_until(lambda: session.app.poll() is not None, "the window to end after Exit")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    workdir = tempfile.mkdtemp(prefix="drivedesk-bus-")
    project_copy = os.path.join(workdir, "demo.RZMProj")
    with open(os.path.join(bin_dir, "demo.RZMProj"), "rb") as source, open(project_copy, "wb") as target:
        target.write(source.read())
    sim = Simulator(bin_dir, workdir)
    try:
        with WindowSession(options.app, args=[project_copy], env={"DRIVEDESK_COM1": sim.pty}) as session:
            try:
                body(session, sim, project_copy)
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
