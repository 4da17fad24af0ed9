#!/usr/bin/python3
"""The real program when its X server ends (as at logging out) and when a signal that is not a
quit request ends it: in a run, with the quit guard's box up, with the end-of-run alert up and
idle, it stops the run as Stop does and ends within a bounded wait with the cause's status (1,
or the signal's), no converter is left, its KIV_Wav folder holds no hidden file, and the
settings are written. SIGPIPE changes nothing. Each case has an X server of its own (Xvfb), which it
kills. Usage: real_app_display_lost.py <Meltrow program>"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from meltrow_x11 import make_sine, is_alive, Checks, Meltrow, START_AT, wait_for  # noqa: E402

check = Checks()

# 192000 Hz, 32 bit, stereo, slowed down to real time: the partial file grows for the whole minute.
BIG_REAL_TIME_CONFIG = (
    '{"name":"kivWaveFile","samplerate":{"default":0,"value":[{"text":"192000","code":"-ar 192000 -af arealtime"}],"suffix":"Hz"},'
    '"bit":{"default":0,"value":[{"text":"32","code":"-acodec pcm_f32le"}],"suffix":"bit"},'
    '"channel":{"default":0,"value":[{"text":"stereo","code":"-ac 2","value":2}],"suffix":""}}'
)

# Far more than the few seconds the program needs; only a program that does not end waits it out.
EXIT_BOUND_S = 30


class OwnDisplay:
    """An X server of this case's own, killed when the case says so or when the block ends."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb named no display")
        self.previous = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + number
        return self

    def kill(self):
        self.server.send_signal(signal.SIGKILL)
        self.server.wait()

    def __exit__(self, *exception):
        if self.server.poll() is None:
            self.kill()
        if self.previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.previous


def processes_in_groups(groups):
    """The live processes whose process group is one of these (each converter leads its own)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[2]) in groups:
            found.append(int(entry))
    return found


def hidden_files(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith(".")) if os.path.isdir(folder) else []


def wait_for_exit(app):
    """Seconds until the program ended, or None when it was still running after the bound."""
    began = time.monotonic()
    try:
        app.process.wait(timeout=EXIT_BOUND_S)
    except subprocess.TimeoutExpired:
        return None
    return time.monotonic() - began


def start_long_run(app):
    """Starts a run of one long input and waits until its converter writes the hidden partial
    file. Returns the converters, the input's KIV_Wav folder and the partial file."""
    music = os.path.join(app.root_folder, "music")
    os.makedirs(music)
    song = os.path.join(music, "long.wav")
    make_sine(song, 60)
    app.type_into_input_list(song)
    app.click(START_AT)
    converters = wait_for(app.converter_children, 30) or []
    check(converters != [], "Start runs the converter")
    folder = os.path.join(music, "KIV_Wav")
    partial = os.path.join(folder, ".long.wav.partial")
    check(wait_for(lambda: os.path.exists(partial) and os.path.getsize(partial) > 1000000, 30),
          "the converter writes its hidden partial file")
    return converters, folder


def show_quit_guard_box(app):
    app.request_close()
    check(wait_for(app.message_boxes, 10), "a close request in the run shows the quit guard's box")


def show_end_of_run_alert(app):
    """A run of one line that names no file: the run ends at once with the not-converted alert."""
    app.type_into_input_list(os.path.join(app.root_folder, "missing.wav"))
    app.click(START_AT)
    check(wait_for(app.message_boxes, 30), "the run's end shows the not-converted alert")


def end_case(name, how, prepare, expected_status=None):
    """One case: an X server and the program of its own, prepared (a run, a box), then ended
    by `how` (the display or a signal) while the preparation stands."""
    with OwnDisplay() as display, Meltrow(program, tempfile.mkdtemp(prefix="meltrow-end-", dir="/tmp")) as app:
        converters, folder = [], None
        try:
            app.write_settings(BIG_REAL_TIME_CONFIG)
            app.start()
            converters, folder = prepare(app) or ([], None)
            os.remove(app.settings_file)

            if how == "display":
                display.kill()
            else:
                app.process.send_signal(how)

            took = wait_for_exit(app)
            status = app.process.poll()
            print(f"{name}: ended after {took if took is None else round(took, 2)} s with status {status}", flush=True)
            check(took is not None, f"{name}: the program ends")
            if expected_status is not None:
                check(status == expected_status, f"{name}: it ends with status {expected_status}")
            if converters:
                check(wait_for(lambda: not processes_in_groups(set(converters)), 5),
                      f"{name}: no converter, nor a process of its group, is left")
                check(hidden_files(folder) == [], f"{name}: KIV_Wav holds no hidden file "
                                                  f"({hidden_files(folder)})")
            check(os.path.isfile(app.settings_file), f"{name}: the settings are written on the way out")
        finally:
            for pid in processes_in_groups(set(converters)):
                os.kill(pid, signal.SIGKILL)


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"


def run_with_box(app):
    started = start_long_run(app)
    show_quit_guard_box(app)
    return started


def run_with_box_after_sigpipe(app):
    """SIGPIPE is what a write meets when its reader has gone: the program ignores it."""
    converters, folder = start_long_run(app)
    app.process.send_signal(signal.SIGPIPE)
    show_quit_guard_box(app)
    check(app.converter_children() == converters, "after SIGPIPE in a run, the program and the run go on")
    return converters, folder


def main():
    lost = "display"
    end_case("display lost in a run", lost, start_long_run, 1)
    end_case("display lost with the quit guard's box up", lost, run_with_box, 1)
    end_case("display lost with the end-of-run alert up", lost, show_end_of_run_alert, 1)
    end_case("display lost while idle", lost, lambda app: None, 1)

    end_case("SIGUSR1 in a run", signal.SIGUSR1, start_long_run, -signal.SIGUSR1)
    end_case("SIGALRM with the quit guard's box up", signal.SIGALRM, run_with_box_after_sigpipe, -signal.SIGALRM)
    for number in (signal.SIGUSR2, signal.SIGVTALRM, signal.SIGRTMIN + 2):
        end_case(f"{signal_name(number)} while idle", number, lambda app: None, -number)

    return 1 if check.failures else 0


if __name__ == "__main__":
    program = sys.argv[1]
    sys.exit(main())
