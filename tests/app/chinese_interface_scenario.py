"""The real window in Chinese: a project saved in English opens, and its stations show Chinese parameter names."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Atspi, WindowTestError, run_scenario  # noqa: E402

# The demo inverters, saved in English, with station 1 in the parameter area.
PROJECT = (
    '<?xml version="1.0" encoding="UTF-8"?> \r\n'
    '<Project LanguageType="English"  >\r\n'
    '<CommunicationConfigure>\r\n'
    '<SerialPort  COM="1" BaudRate="9600" Check="N" DataBit="8" StopBit="1" CommunicationTimeout="300" '
    'FrameTimeout="50" ResendCount="1" />\r\n'
    '</CommunicationConfigure>\r\n'
    '<NetBus LanType="1"   >\r\n'
    '<Inverter Type="DD300 Inverter"  MacAddress="1"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r\n'
    '<Inverter Type="DD300 Inverter"  MacAddress="2"  DeviceImage="Inverter.png"  DataBase="DemoInverter.db"  />\r\n'
    '</NetBus>\r\n'
    '<ParameterArea MacAddress="1"  />\r\n'
    '<MonitorArea>\r\n'
    '</MonitorArea>\r\n'
    '\r\n'
    '</Project>\r\n')


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def row_texts(session, code):
    """The names of the accessibles of the list row that holds a function code's value cell."""
    node = session.find(f"ParameterList/1/{code}")
    while node is not None and node.get_role_name() != "list item":
        node = node.get_parent()
    expect(node is not None, f"the row of {code}")
    Atspi.Accessible.clear_cache(node)
    return [node.get_child_at_index(i).get_name() for i in range(node.get_child_count())]


def body(session, options):
    for address in (1, 2):
        session.find(f"NetBus/{address}")
    # A language question would be a message box of its own.
    expect(not session.find_all("Edit_ErrorCode", timeout=0), "no message box after opening the project")

    session.press("paramterArea")
    session.wait_until(lambda: "电机控制方式" in row_texts(session, "F00.00"), "the Chinese name of F00.00")
    session.wait_until(lambda: session.find_all("ParameterList/1/F00.01", timeout=0), "the second row")
    expect("运行指令通道" in row_texts(session, "F00.01"), f"F00.01 reads {row_texts(session, 'F00.01')}")
    if options.screenshots:
        session.screenshot(os.path.join(options.screenshots, "chinese-parameter-page.png"))

    session.press("ExitApp")
    session.wait_until(lambda: session.app.poll() is not None, "the window to end after Exit")


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="drivedesk-chinese-") as folder:
        project = os.path.join(folder, "english.RZMProj")
        with open(project, "w", encoding="utf-8", newline="") as f:
            f.write(PROJECT)
        run_scenario(body, __doc__, language="cn", args=[project])
