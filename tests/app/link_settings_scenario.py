"""The link settings in force after a restart, in the real window.

An earlier run saved 19200 baud as the default link settings; this run starts with a project whose serial
link runs at 9600 baud on COM6. The link settings dialog shows 9600 and says the settings come from the
open project; Connect opens COM6 at 9600. Turning to the CAN page, the dialog says those settings are the
saved defaults. Cancel leaves everything as it was.
"""
import os
import shutil
import sys
import tempfile
import termios

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, scenario_arguments  # noqa: E402

FROM_PROJECT = "Shown: the link settings of the open project"
FROM_DEFAULTS = "Shown: the saved default link settings"

SAVED_DEFAULTS = (
    '<?xml version="1.0" encoding="UTF-8"?> \r\n<CommunicationConfigure>\r\n'
    '<SerialPort Com="COM6" BaudRate="19200" Check="N" Databit="8" Stopbit="1" CommunicationTimeout="500" '
    'FrameTimeout="50" ResendCount="1" />\r\n'
    '<CanBus Type="USBCAN_2E_U" Baudrate="125K" CommunicationTimeout="500" ResendCount="1" />\r\n'
    '</CommunicationConfigure>\r\n')

PROJECT = (
    '<?xml version="1.0" encoding="UTF-8"?> \r\n<Project LanguageType="English"  >\r\n'
    '<CommunicationConfigure>\r\n'
    '<SerialPort  COM="6" BaudRate="9600" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="500" '
    'FrameTimeout="50" ResendCount="1" />\r\n'
    '</CommunicationConfigure>\r\n<NetBus LanType="1"  >\r\n'
    '<Inverter Type="DD300 Inverter"  MacAddress="1"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r\n'
    '</NetBus>\r\n</Project>\r\n')

SPEEDS = {termios.B9600: 9600, termios.B19200: 19200, termios.B38400: 38400, termios.B115200: 115200}


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def opened_baud_rate(master):
    """The speed the other side of the pseudo-terminal was opened at."""
    return SPEEDS.get(termios.tcgetattr(master)[5], 0)


def body(session, master):
    session.press("485NetCard")
    shown = session.name("Combo_selectedBaudRate")
    source = session.name("LinkSettingsSource")
    expect(shown == "9600", f"the dialog shows {shown} baud, not the project's 9600")
    expect(source == FROM_PROJECT, f'the dialog says "{source}"')
    session.press("CanlinkSetting")
    session.wait_until(lambda: session.name("LinkSettingsSource") == FROM_DEFAULTS,
                       "the CAN page to say its settings are the saved defaults")
    can_rate = session.name("Combo_CanlinkselectedBaudRate")
    expect(can_rate == "125K", f"the CAN page shows {can_rate}, not the saved 125K")
    session.press("Config_Cancel")
    session.wait_until(lambda: not session.find_all("Config_Cancel", timeout=0, showing_only=True),
                       "the dialog to close")

    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "the link to open")
    rate = opened_baud_rate(master)
    expect(rate == int(shown), f"Connect opened COM6 at {rate} baud while the dialog showed {shown}")
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "the link to close")


def main():
    options = scenario_arguments(__doc__)
    workdir = tempfile.mkdtemp(prefix="drivedesk-linksettings-")
    config = os.path.join(workdir, "config")
    os.makedirs(os.path.join(config, "drivedesk"))
    with open(os.path.join(config, "drivedesk", "CommunicationConfigure.xml"), "w", newline="") as f:
        f.write(SAVED_DEFAULTS)
    project = os.path.join(workdir, "plant.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(PROJECT)
    master, slave = os.openpty()
    try:
        env = {"XDG_CONFIG_HOME": config, "DRIVEDESK_COM6": os.ttyname(slave)}
        with WindowSession(options.app, args=[project], env=env) as session:
            try:
                body(session, master)
            except WindowTestError:
                print(session.log(), file=sys.stderr)
                raise
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    finally:
        os.close(master)
        os.close(slave)
        shutil.rmtree(workdir, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
