"""The fault history on the monitor page against a simulated inverter that starts in fault 14, in English and
in Chinese: once the fault code is polled the fault appears at the top of the list with its text from the
device database; a fault reset adds the cleared entry above it; "Export CSV" writes both lines."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, poll, scenario_arguments, _start_process, _stop_process  # noqa: E402

BAUD = 19200
FAULT = 14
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

# What each language calls the alarm row, the reset button and the texts of the two entries.
LANGUAGES = {
    "en": {"alarm": "Alarm code", "reset": "Fault reset", "fault": "External fault", "cleared": "Fault cleared"},
    "cn": {"alarm": "故障代码", "reset": "故障复位", "fault": "外部故障", "cleared": "故障已清除"},
}


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def start_drive(bin_dir):
    database = os.path.join(bin_dir, "DataBase", "DemoInverter.db")
    process = _start_process(
        [os.path.join(bin_dir, "drivedesk-sim"), "--serial", "--db", database, "--stations", "1", "--baud",
         str(BAUD), "--fault", str(FAULT)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True)
    first = process.stdout.readline().split()
    if len(first) != 2 or first[0] != "serial":
        _stop_process(process)
        raise WindowTestError(f"the simulator's first line: {first}")
    return process, first[1]


def row_name(session, number):
    found = session.find_all(f"FaultHistory/{number}", timeout=0, showing_only=True)
    return found[0].get_name() if found else ""


def body(session, words, folder, options, language):
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open", 30)
    session.press("MonitorArea")
    session.wait_until(lambda: "showing" in session.states("FaultHistory"), "the fault history on the monitor page")
    session.toggle(f"MonitorNet/1/2200/{words['alarm']}/poll")

    session.wait_until(lambda: words["fault"] in row_name(session, 1), "the drive's fault in the history", 30)
    first = row_name(session, 1)
    expect(f" 1 {FAULT} {words['fault']}" in first, f"the fault's row reads {first!r}")

    session.press(f"MonitorNet/1/run/{words['reset']}")
    session.wait_until(lambda: words["cleared"] in row_name(session, 2), "the cleared fault in the history", 30)
    top = session.extents("FaultHistory/2")
    below = session.extents("FaultHistory/1")
    expect(top[1] < below[1], f"the newest entry on top: {top} above {below}")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, f"fault-history-{language}.png"))

    csv_path = os.path.join(folder, f"faults-{language}.csv")
    session.press("FaultHistoryExportCsv")
    session.save_through_dialog(csv_path)
    poll(lambda: os.path.exists(csv_path), "the exported fault history", 15)
    with open(csv_path, "rb") as f:
        lines = f.read().decode("utf-8").split("\r\n")
    expect(lines[0] == "time,station,code,text", f"header {lines[0]!r}")
    expect(len(lines) == 4 and lines[3] == "", f"{len(lines)} CSV lines: {lines!r}")
    expect(lines[1].endswith(f',1,{FAULT},"{words["fault"]}"'), f"first line {lines[1]!r}")
    expect(lines[2].endswith(f',1,0,"{words["cleared"]}"'), f"second line {lines[2]!r}")

    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close", 30)


def main():
    options = scenario_arguments(__doc__)
    language = os.environ.get("FAULT_SCENARIO_LANGUAGE")
    if language is None:
        # One window session per process: each language runs in a process of its own.
        for language in LANGUAGES:
            env = dict(os.environ, FAULT_SCENARIO_LANGUAGE=language)
            if subprocess.run([sys.executable] + sys.argv, env=env).returncode != 0:
                sys.exit(1)
        print("passed")
        return
    words = LANGUAGES[language]
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    folder = tempfile.mkdtemp(prefix="drivedesk-faults-")
    project = os.path.join(folder, "faults.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(PROJECT.format(baud=BAUD))
    try:
        drive, port = start_drive(bin_dir)
        try:
            with WindowSession(options.app, args=[project], language=language,
                               env={"DRIVEDESK_COM1": port}) as session:
                try:
                    body(session, words, folder, options, language)
                except WindowTestError:
                    print(session.log(), file=sys.stderr)
                    raise
        finally:
            _stop_process(drive)
    except WindowTestError as error:
        print(f"FAILED ({language}): {error}", file=sys.stderr)
        sys.exit(1)
    print(f"{language}: passed", flush=True)


if __name__ == "__main__":
    main()
