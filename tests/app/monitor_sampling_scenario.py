"""The monitor and waveform pages against the simulated demo inverter on a pseudo-terminal: live values
and state bits follow the drive, run buttons start and stop it, a setting write reaches it, and a
sampling run is drawn as four series of 250 points whose exported samples are the drive's recordings.
After the run, on the same connection and without any parameter operation, the monitor values are
live again and the station's bus icon is back online; a setting box refuses a text that is no value."""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, poll, scenario_arguments, _start_process, _stop_process  # noqa: E402

BAUD = 19200
STATE_REGISTER = 0x2100
RUNNING_BIT = 0x0001
SETPOINT_REGISTER = 0x2001
ROW = "MonitorNet/1/{:04X}/{}"
PROJECT = """<?xml version="1.0" encoding="UTF-8"?> \r
<Project LanguageType="English"  >\r
<CommunicationConfigure>\r
<SerialPort  COM="1" BaudRate="{baud}" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300" FrameTimeout="50" ResendCount="1" />\r
</CommunicationConfigure>\r
<NetBus LanType="1"   >\r
<Inverter Type="DD300 Inverter"  MacAddress="1"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r
</NetBus>\r
<ParameterArea />\r
<MonitorArea>\r
<InventerMonitorGroup Address="1" />\r
</MonitorArea>\r
\r
</Project>\r
"""


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def recorded_sample(channel, index):
    """The simulated drive's recording: two periods of a sine, triangle, square and sawtooth."""
    phase = (index % 125) / 125.0
    if channel == 0:
        shape = math.sin(2 * math.pi * phase)
    elif channel == 1:
        shape = 4 * phase - 1 if phase < 0.5 else 3 - 4 * phase
    elif channel == 2:
        shape = 1 if phase < 0.5 else -1
    else:
        shape = 2 * phase - 1
    return int(math.floor(2000 + 1000 * shape + 0.5))


class Drive:
    """The simulator on a pseudo-terminal and the command-line tool that reads it while the window
    is disconnected."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
        self.process = _start_process(
            [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", self.database, "--stations", "1",
             "--baud", str(BAUD)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        first = self.process.stdout.readline().split()
        expect(len(first) == 2 and first[0] == "serial", f"the simulator's first line: {first}")
        self.port = first[1]

    def read(self, register):
        out = subprocess.run(
            [os.path.join(self.bin_dir, "drivedesk-cli"), "--port", self.port, "--baud", str(BAUD), "--station",
             "1", "read", f"0x{register:04X}"], capture_output=True, text=True, timeout=20)
        expect(out.returncode == 0, f"drivedesk-cli read 0x{register:04X}: {out.returncode} {out.stderr}")
        return int(out.stdout.split()[1])

    def close(self):
        _stop_process(self.process)


def checked(session, description):
    return "checked" in session.states(description)


def shown_number(text):
    """The number a value label shows, without its unit ("250.00 Hz" is 250.0); 0 while it is blank."""
    words = text.split()
    return float(words[0]) if words else 0.0


def connect(session):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open", 30)


def disconnect(session):
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", 30)


def shoot(session, options, name):
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, name))


def body(session, drive, folder, options):
    connect(session)
    session.press("MonitorArea")
    session.wait_until(lambda: "showing" in session.states("MonitorNet"), "the monitor page")

    frequency = ROW.format(0x1001, "Output frequency")
    session.toggle(frequency + "/poll")
    running = ROW.format(STATE_REGISTER, "Running") + "/on"
    ready = ROW.format(STATE_REGISTER, "Ready") + "/on"
    session.wait_until(lambda: checked(session, ready), "the Ready bit of the stopped drive", 30)
    expect(not checked(session, running), "a stopped drive does not show Running")

    setpoint = ROW.format(SETPOINT_REGISTER, "Frequency setpoint")
    session.set_text(setpoint + "/edit", "25.00")
    session.press(setpoint + "/write")

    session.press("MonitorNet/1/run/Run")
    session.wait_until(lambda: checked(session, running), "the Running bit after Run", 30)
    session.wait_until(lambda: shown_number(session.name(frequency + "/value")) > 0,
                       "a live output frequency above 0", 30)
    shoot(session, options, "monitor-running.png")
    disconnect(session)
    expect(drive.read(STATE_REGISTER) & RUNNING_BIT, "the drive runs after Run")
    expect(drive.read(SETPOINT_REGISTER) == 2500, "the setting write reached the drive")

    connect(session)
    session.press("MonitorNet/1/run/Stop")
    session.wait_until(lambda: not checked(session, running), "the Running bit to clear after Stop", 30)
    disconnect(session)
    expect(not drive.read(STATE_REGISTER) & RUNNING_BIT, "the drive stopped after Stop")

    connect(session)
    session.press("ShowWaveArea")
    session.wait_until(lambda: "showing" in session.states("SampleSetting"), "the waveform page")
    session.press("StartSample")
    session.wait_until(lambda: session.find_all("Waveform", timeout=0), "the chart of the run", 120)
    expect(session.name("Waveform") == "4 series, 250 points", f"chart reads {session.name('Waveform')}")
    expect(session.value("SampleProgress") == 25, "the progress bar shows all 25 blocks")
    session.wait_until(lambda: session.is_enabled("StartSample"), "StartSample enabled after the run", 30)
    shoot(session, options, "waveform.png")

    csv_path = os.path.join(folder, "run.csv")
    session.press("ExportWaveCsv")
    session.save_through_dialog(csv_path)
    poll(lambda: os.path.exists(csv_path), "the exported samples", 15)
    with open(csv_path, "rb") as f:
        lines = f.read().split(b"\r\n")
    expect(lines[0] == b"sample,channel1,channel2,channel3,channel4", f"header {lines[0]!r}")
    expect(len(lines) == 252 and lines[251] == b"", f"{len(lines)} CSV lines")
    for index in range(250):
        fields = [int(v) for v in lines[index + 1].split(b",")]
        expected = [index] + [recorded_sample(c, index) for c in range(4)]
        expect(fields == expected, f"sample {index}: {fields} instead of {expected}")

    # Still connected, nothing but the monitor page's own controls: polling must have resumed.
    session.press("MonitorArea")
    session.wait_until(lambda: "showing" in session.states("MonitorNet"), "the monitor page after the run")
    session.press("MonitorNet/1/run/Run")
    session.wait_until(lambda: checked(session, running), "the Running bit after the sampling run", 30)
    session.wait_until(lambda: shown_number(session.name(frequency + "/value")) > 0,
                       "a live output frequency after the sampling run", 30)
    session.press("MonitorNet/1/run/Stop")
    session.wait_until(lambda: not checked(session, running), "the Running bit to clear after the run", 30)

    session.set_text(setpoint + "/edit", "12abc")
    session.press(setpoint + "/write")
    session.wait_until(lambda: session.text(setpoint + "/edit") == "Input Error!",
                       "the setting box to refuse a text that is no value", 15)

    session.press("hallswitch")
    session.wait_until(lambda: "showing" in session.states("NetBus"), "the bus page after the run")
    session.wait_until(lambda: session.value("NetBus/1/online") == 100, "the station icon online after the run",
                       30)
    shoot(session, options, "bus-after-run.png")
    disconnect(session)


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    folder = tempfile.mkdtemp(prefix="drivedesk-monitor-")
    project = os.path.join(folder, "monitor.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(PROJECT.format(baud=BAUD))
    drive = Drive(bin_dir)
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": drive.port}) as session:
            try:
                body(session, drive, folder, options)
            except WindowTestError:
                print(session.log(), file=sys.stderr)
                raise
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        drive.close()
    print("passed")


if __name__ == "__main__":
    main()
