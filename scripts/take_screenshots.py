"""Screenshots of every page of the main window at 1000 x 600 with the large font, in both languages.

    dbus-run-session -- /usr/bin/python3 scripts/take_screenshots.py --app build/bin/drivedesk \
        --screenshots docs/screenshots

Writes main-<language>-large-<page>.png. The screen is 1000 x 600, so the maximised window is too.
Then, in the normal font, the link settings dialog (linksettings-<LANGUAGE>.png) and the new-project
wizard with its sample devices opened (newproject-<LANGUAGE>.png).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from atspi_driver import WindowSession, WindowTestError, scenario_arguments  # noqa: E402

PAGES = [("hallswitch", "network", "NetBus"), ("paramterArea", "parameters", "ParameterList"),
         ("MonitorArea", "monitor", "MonitorNet"), ("ShowWaveArea", "waveform", "SampleSetting")]


def main():
    options = scenario_arguments(__doc__)
    folder = options.screenshots or "docs/screenshots"
    languages = [name for name in ("en", "cn") if name in os.environ.get("SCREENSHOT_LANGUAGES", "en cn").split()]
    for language in languages:
        with WindowSession(options.app, language=language, screen="1000x600x24") as session:
            # The font switch is handled before the page presses that follow it, which are waited for.
            session.press("fontswitch")
            for option, page, shown in PAGES:
                session.press(option)
                session.wait_until(lambda: "showing" in session.states(shown), f"the {page} page")
                session.screenshot(os.path.join(folder, f"main-{language}-large-{page}.png"))
    for language in ("en", "cn"):
        with WindowSession(options.app, language=language, screen="1000x600x24") as session:
            dialogs(session, folder, language.upper())
    print("screenshots in", folder)


def dialogs(session, folder, language):
    session.press("485NetCard")
    session.wait_until(lambda: session.find_all("Config_YES", timeout=0, showing_only=True), "the link settings")
    session.screenshot(os.path.join(folder, f"linksettings-{language}.png"))
    session.press("Config_Cancel")
    session.wait_until(lambda: not session.find_all("Config_YES", timeout=0, showing_only=True),
                       "the link settings to close")

    session.press("NewProject")
    session.wait_until(lambda: session.find_all("NewProjectOK", timeout=0, showing_only=True), "the wizard")
    session.press("friends/Inverters")
    session.wait_until(lambda: session.find_all("friends/DD300", timeout=0, showing_only=True),
                       "the sample inverters")
    session.press("friends/DD300")
    session.screenshot(os.path.join(folder, f"newproject-{language}.png"))
    session.press("CancelNewProject")
    session.wait_until(lambda: not session.find_all("NewProjectOK", timeout=0, showing_only=True),
                       "the wizard to close")


if __name__ == "__main__":
    try:
        main()
    except WindowTestError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
