"""Every kind of toolkit control, driven over the accessibility bus: roles, actions, states, value and text."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import WindowTestError, run_scenario  # noqa: E402

ROLES = {
    "ProbeButton": "push button",
    "ProbeCheck": "check box",
    "ProbeEdit": "text",
    "ProbeNotes": "text",
    "ProbeCombo": "combo box",
    "ProbeProgress": "progress bar",
    "ProbeStatus": "label",
    "ProbeTabA": "page tab",
    "ProbeList": "list",
    "ProbeRow1": "list item",
}


def expect(condition, message):
    if not condition:
        raise WindowTestError(message)


def body(session, options):
    for description, role in ROLES.items():
        actual = session.role(description)
        expect(actual == role, f"{description}: role {actual!r}, expected {role!r}")
    expect(session.name("ProbeButton") == "Press me", "a button is named by its caption")

    session.press("ProbeButton")
    session.wait_until(lambda: session.name("ProbeStatus") == "click ProbeButton", "the button's click")

    expect("checked" not in session.states("ProbeCheck"), "check box starts unchecked")
    session.toggle("ProbeCheck")
    session.wait_until(lambda: "checked" in session.states("ProbeCheck"), "the check box checked")

    expect(session.value("ProbeProgress") == 42, "progress bar value 42")

    session.set_text("ProbeEdit", "F01.02")
    session.wait_until(lambda: session.text("ProbeEdit") == "F01.02", "the typed text in the edit")
    session.wait_until(lambda: session.name("ProbeStatus") == "textchanged ProbeEdit F01.02",
                       "the edit's textchanged notification")
    session.set_text("ProbeNotes", "two\nlines")
    session.wait_until(lambda: session.text("ProbeNotes") == "two\nlines", "the rich edit's text")

    session.press("ProbeTabB")
    session.wait_until(lambda: "showing" in session.states("ProbePageB"), "page B shown")
    expect("selected" in session.states("ProbeTabB"), "the pressed tab is selected")
    expect("selected" not in session.states("ProbeTabA"), "the other tab is not selected")

    session.press("ProbeEntry2")
    session.wait_until(lambda: session.name("ProbeStatus") == "itemselect ProbeCombo 1", "the combo's selection")
    expect("selected" in session.states("ProbeEntry2"), "the chosen entry is selected")
    expect("ShowMenu" in session.actions("ProbeCombo"), "the combo box opens")

    session.press("ProbeRow2")
    session.wait_until(lambda: "selected" in session.states("ProbeRow2"), "the list row selected")
    expect("selected" not in session.states("ProbeRow1"), "one row selected at a time")


if __name__ == "__main__":
    run_scenario(body, __doc__, ready_control="ProbeButton", private_copy=False)
