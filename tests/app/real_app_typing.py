#!/usr/bin/python3
"""Typing into the real program's input list on an X display without a window manager, where
the program itself gives its window the focus when it is clicked: after the window lost the
focus (to the end-of-run alert, or to another program's window), a click into the list and the
keys typed next put the line in the list, and a run names it in the log.
Usage: real_app_typing.py <Meltrow program>"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from meltrow_x11 import Checks, Meltrow, START_AT, wait_for  # noqa: E402
from Xlib import X  # noqa: E402

check = Checks()


def run_and_close_alert(app, what):
    """Start, then Return on the not-converted alert that a line naming no file brings."""
    app.click(START_AT)
    check(wait_for(app.message_boxes, 30), f"{what}: the run ends with the not-converted alert")
    app.key("Return")
    check(wait_for(lambda: not app.message_boxes(), 10), f"{what}: Return closes the alert")


def after_the_alert(app):
    """The alert takes the focus; when it closes, the focus goes to the screen's root."""
    app.type_into_input_list(os.path.join(app.root_folder, "first.wav"))
    run_and_close_alert(app, "first run")
    return "\n"


def after_another_program(app):
    """Another program's window takes the focus, as when the user turns to another program."""
    other = app.display.screen().root.create_window(0, 0, 100, 100, 0, X.CopyFromParent)
    other.map()
    app.display.sync()
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    app.display.sync()
    return ""


CASES = [
    ("after the end-of-run alert closed", after_the_alert),
    ("after another program took the focus", after_another_program),
]


def main(program):
    for name, take_focus_away in CASES:
        with Meltrow(program, tempfile.mkdtemp(prefix="meltrow-typing-", dir="/tmp")) as app:
            app.start()
            before = take_focus_away(app)
            typed = os.path.join(app.root_folder, "typed.wav")
            app.type_into_input_list(before + typed)
            run_and_close_alert(app, name)
            check(typed in app.copied_log(), f"{name}: the typed line reaches the list and the run")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
