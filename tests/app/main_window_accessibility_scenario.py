"""The real main window over the accessibility bus: commands, page tabs, check box, progress, exit."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowTestError, run_scenario  # noqa: E402

PAGES = [("paramterArea", "ParameterList"), ("MonitorArea", "MonitorNet"), ("ShowWaveArea", "SampleSetting"),
         ("hallswitch", "NetBus")]


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def body(session, options):
    expect(session.role("ConnectDevice") == "push button", "ConnectDevice is a push button")
    expect("Press" in session.actions("ConnectDevice"), "ConnectDevice can be pressed")
    expect("enabled" not in session.states("DisConnectDevice"), "DisConnectDevice starts disabled")
    session.press("ConnectDevice")

    for option, page_control in PAGES:
        expect(session.role(option) == "page tab", f"{option} is a page tab")
        session.press(option)
        session.wait_until(lambda: "showing" in session.states(page_control), f"{page_control} shown by {option}")
        expect("selected" in session.states(option), f"{option} selected")

    session.press("paramterArea")
    session.wait_until(lambda: "showing" in session.states("SelectAllParameter"), "the parameter page")
    expect(session.role("SelectAllParameter") == "check box", "SelectAllParameter is a check box")
    session.toggle("SelectAllParameter")
    session.wait_until(lambda: "checked" in session.states("SelectAllParameter"), "SelectAllParameter checked")

    expect(session.role("ParamSettingProgress") == "progress bar", "ParamSettingProgress is a progress bar")
    expect(session.value("ParamSettingProgress") == 0, "the progress bar reads 0 before any operation")
    expect(session.role("ParameterList") == "list", "ParameterList is a list")

    session.press("ExitApp")
    session.wait_until(lambda: session.app.poll() is not None, "the window to end after Exit")
    expect(session.app.returncode == 0, f"exit code {session.app.returncode}")


if __name__ == "__main__":
    run_scenario(body, __doc__)
