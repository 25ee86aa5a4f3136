"""Alt+F4 under a window manager closes only the window it is pressed on.

The project holds inverters 1 and 2 on the simulator's line; station 2 is moved to 7, so the project has
unsaved changes, and the link is opened. Station 7's settings are asked for address 0, which
brings up the station address message. Alt+F4 on that message box closes the box alone; Alt+F4 on the
settings dialog closes the dialog alone; the main window stays open, linked, each time. Alt+F4 on the
main window asks "Save changes?" as Exit does, and Cancel there returns to the window.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowSession, WindowTestError, scenario_arguments  # noqa: E402
from station_address_scenario import Simulator, expect, press_node, project_text, settings_button  # noqa: E402

SAVE_CHANGES_CODE = "43"
INVALID_ADDRESS_CODE = "45"


def showing(session, description):
    return bool(session.find_all(description, timeout=0, showing_only=True))


def alive(session):
    return session.app.poll() is None


def alt_f4(session):
    session.hold_keys(["Alt_L", "F4"], None)


def body(session):
    # An unsaved change: station 2 becomes 7 (its settings join only while it is offline).
    press_node(settings_button(session, 2))
    session.wait_until(lambda: showing(session, "JoinNet"), "the station settings")
    session.set_text("CurrentMac", "7")
    session.press("JoinNet")
    session.wait_until(lambda: session.find_all("NetBus/7", timeout=0), "station 7's icon")
    session.press("CancelOperate")
    session.wait_until(lambda: not showing(session, "JoinNet"), "the station settings to close")
    session.press("ConnectDevice")
    session.wait_until(lambda: session.is_enabled("DisConnectDevice"), "Disconnect enabled after Connect")

    # A message box over the settings dialog: Alt+F4 closes the box only.
    press_node(settings_button(session, 7))
    session.wait_until(lambda: showing(session, "JoinNet"), "the station settings of station 7")
    session.set_text("CurrentMac", "0")
    session.press("JoinNet")
    session.wait_until(lambda: showing(session, "Edit_ErrorCode"), "the station address message")
    expect(session.text("Edit_ErrorCode") == INVALID_ADDRESS_CODE, "the message shown is not the address one")
    alt_f4(session)
    session.wait_until(lambda: not showing(session, "Edit_ErrorCode") or not alive(session),
                       "Alt+F4 to close the message box")
    expect(alive(session), f"Alt+F4 on a message box ended the program: {session.log()}")
    expect(showing(session, "JoinNet"), "Alt+F4 on the message box also closed the settings dialog")

    # Alt+F4 on the settings dialog closes it, as its Close would.
    alt_f4(session)
    session.wait_until(lambda: not showing(session, "JoinNet") or not alive(session),
                       "Alt+F4 to close the settings dialog")
    expect(alive(session), f"Alt+F4 on a dialog ended the program: {session.log()}")
    expect(session.is_enabled("DisConnectDevice"), "the link did not stay open")
    expect(session.find_all("NetBus/7", timeout=0), "station 7 is gone")

    # Alt+F4 on the main window asks as Exit does; Cancel returns to the window with the change kept.
    session.wait_until(lambda: showing(session, "ConnectDevice") or showing(session, "DisConnectDevice"),
                       "the main window")
    alt_f4(session)
    session.wait_until(lambda: showing(session, "Edit_ErrorCode") or not alive(session), "the save question")
    expect(alive(session), "Alt+F4 on the main window quit without asking")
    expect(session.text("Edit_ErrorCode") == SAVE_CHANGES_CODE, "the question is not \"Save changes?\"")
    session.press("MessageBoxCancelBtn")
    session.wait_until(lambda: not showing(session, "Edit_ErrorCode"), "the save question to close")
    expect(alive(session), "Cancel in \"Save changes?\" quit the program")
    expect(session.find_all("NetBus/7", timeout=0), "Cancel in \"Save changes?\" lost station 7")
    session.press("DisConnectDevice")
    session.wait_until(lambda: session.is_enabled("ConnectDevice"), "Connect enabled after Disconnect")


def main():
    options = scenario_arguments(__doc__)
    bin_dir = os.path.dirname(os.path.abspath(options.app))
    workdir = tempfile.mkdtemp(prefix="drivedesk-close-")
    project = os.path.join(workdir, "close.RZMProj")
    with open(project, "w", newline="") as f:
        f.write(project_text())
    sim = Simulator(bin_dir, workdir)
    try:
        with WindowSession(options.app, args=[project], env={"DRIVEDESK_COM1": sim.pty},
                           window_manager=True) as session:
            try:
                body(session)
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
