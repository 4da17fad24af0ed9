#!/usr/bin/python3
"""The hidden files of a conversion in the real program, beside hidden inputs whose outputs are
hidden too (music/.song.flac gives KIV_Wav/.song.wav), at 192000 Hz, 32 bit, stereo, for an input
of 120 s and one of 10 s:
- killed by SIGKILL during the WAV rewrite of song.flac, then started again with .song.flac and
  song.flac typed, and again with the folder dropped: both convert, both outputs are whole, and
  nothing hidden of the killed program is left;
- two programs at once: one stopped (SIGSTOP) in its rewrite of song.flac while the other
  converts .song.flac, then let go: both outputs are whole;
- another process holds the lock of KIV_Wav: Stop ends the run at once, and without Stop the
  file converts after a short wait for the lock, leaving no record.
Usage: real_app_hidden_files.py <Meltrow program>"""

import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from meltrow_x11 import make_sine, Checks, Meltrow, START_AT, wait_for  # noqa: E402
from Xlib import X  # noqa: E402

check = Checks()
LONG_SECONDS = 120
SHORT_SECONDS = 10
LARGEST = json.dumps({
    "name": "kivWaveFile",
    "samplerate": {"default": 0, "value": [{"text": "192000", "code": "-ar 192000"}], "suffix": "Hz"},
    "bit": {"default": 0, "value": [{"text": "32", "code": "-acodec pcm_f32le"}], "suffix": "bit"},
    "channel": {"default": 0, "value": [{"text": "stereo", "code": "-ac 2", "value": 2}], "suffix": ""},
})


def listing(folder):
    """The names in the folder with their sizes, as one line."""
    if not os.path.isdir(folder):
        return "(no folder)"
    names = sorted(os.listdir(folder))
    return ", ".join(f"{name} ({os.path.getsize(os.path.join(folder, name))} B)" for name in names) or "(empty)"


def seconds_of(path):
    """The duration of a WAV of 32-bit float stereo at 192000 Hz, or None when it is not one."""
    probed = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                             "-show_entries", "format=duration", "-of", "json", path], capture_output=True, text=True)
    facts = json.loads(probed.stdout or "{}")
    stream = (facts.get("streams") or [{}])[0]
    if (stream.get("codec_name"), stream.get("sample_rate"), stream.get("channels")) != ("pcm_f32le", "192000", 2):
        return None
    return float(facts.get("format", {}).get("duration", 0))


def is_rewrite_file(name):
    """The rewrite's temporary file: any hidden name but the partial file's and the record's."""
    return name.startswith(".song.wav") and ".partial" not in name and not name.endswith(".lock")


class Program(Meltrow):
    def bring_up(self):
        """Puts the main window above the other program's, whose window lies at the same place."""
        self.window.configure(stack_mode=X.Above)
        self.display.sync()
        time.sleep(0.3)

    def outcome(self, timeout=120):
        """Waits for the run's end: the copied log's lines about items, and whether an alert came."""
        self.bring_up()
        # While an alert is up the window takes no click, so the log is copied only when none is.
        ended = wait_for(lambda: self.message_boxes() or "all done!" in self.copied_log(), timeout, step=0.5)
        alerted = bool(wait_for(self.message_boxes, 1))
        for box in self.message_boxes():
            self.request_close(box)
        wait_for(lambda: not self.message_boxes(), 10)
        lines = [line for line in self.copied_log().splitlines()
                 if line.startswith(("Converting: ", "Conversion ", "Stopped", "exists"))]
        return bool(ended), lines, alerted


def kill_during_rewrite(work, folder, song):
    """Starts the program on song.flac and kills it once its rewrite has begun."""
    with Program(PROGRAM, os.path.join(work, "killed")) as app:
        app.write_settings(LARGEST)
        app.start()
        app.type_into_input_list(song)
        app.click(START_AT)
        names = wait_for(lambda: [n for n in os.listdir(folder) if is_rewrite_file(n)] if os.path.isdir(folder) else [],
                         120, step=0.001)
        app.process.send_signal(signal.SIGKILL)
        app.process.wait()
    check(bool(names), f"killed during the rewrite ({', '.join(names)})")
    print("left by the killed program: " + listing(folder), flush=True)


def check_outputs(folder, what):
    print(f"KIV_Wav after {what}: " + listing(folder), flush=True)
    long_seconds = seconds_of(os.path.join(folder, "song.wav"))
    short_seconds = seconds_of(os.path.join(folder, ".song.wav"))
    print(f"song.wav: {long_seconds} s, .song.wav: {short_seconds} s", flush=True)
    check(long_seconds is not None and abs(long_seconds - LONG_SECONDS) < 0.05, f"{what}: song.wav is whole")
    check(short_seconds is not None and abs(short_seconds - SHORT_SECONDS) < 0.05, f"{what}: .song.wav is whole")
    check(sorted(os.listdir(folder)) == [".song.wav", "song.wav"], f"{what}: nothing else is in KIV_Wav")


def after_a_kill(work, music, folder, song, hidden, dropped):
    what = "the folder dropped" if dropped else ".song.flac and song.flac typed"
    kill_during_rewrite(work, folder, song)
    with Program(PROGRAM, os.path.join(work, "again")) as app:
        app.write_settings(LARGEST)
        app.start()
        if dropped:
            check(app.drop([music]), "the window takes the dropped folder")
        else:
            app.type_into_input_list(hidden + "\n" + song)
        app.click(START_AT)
        ended, lines, alerted = app.outcome()
    print("\n".join(line.replace(work, "<work>") for line in lines), flush=True)
    check(ended and not alerted, f"{what}: the run ends without an alert")
    check(sorted(line for line in lines if line.startswith("Conversion ")) == ["Conversion successful"] * 2,
          f"{what}: two conversions, both successful")
    check_outputs(folder, what)


def two_programs(work, folder, song, hidden):
    with Program(PROGRAM, os.path.join(work, "a")) as a, Program(PROGRAM, os.path.join(work, "b")) as b:
        for app, line in ((a, song), (b, hidden)):
            app.write_settings(LARGEST)
            app.start()
            app.type_into_input_list(line)
        a.bring_up()
        a.click(START_AT)
        rewriting = wait_for(lambda: [n for n in os.listdir(folder) if is_rewrite_file(n)] if os.path.isdir(folder) else [],
                             120, step=0.001)
        a.process.send_signal(signal.SIGSTOP)
        check(bool(rewriting), f"the first program stopped in its rewrite ({', '.join(rewriting)})")
        b.bring_up()
        b.click(START_AT)
        b_ended, b_lines, b_alerted = b.outcome()
        a.process.send_signal(signal.SIGCONT)
        a_ended, a_lines, a_alerted = a.outcome()
    for name, lines, alerted in (("first", a_lines, a_alerted), ("second", b_lines, b_alerted)):
        print(f"{name} program: " + " | ".join(line.replace(work, "<work>") for line in lines)
              + (" (alert)" if alerted else ""), flush=True)
    check(a_ended and b_ended and not a_alerted and not b_alerted, "both runs end without an alert")
    check(a_lines[-1:] == ["Conversion successful"] and b_lines[-1:] == ["Conversion successful"],
          "both conversions are successful")
    check_outputs(folder, "two programs")


def folder_locked(work, music):
    """Another process holds the lock of KIV_Wav while a 2 s file converts."""
    short = os.path.join(music, "short.flac")
    make_sine(short, 2)
    folder = os.path.join(music, "KIV_Wav")
    os.makedirs(folder, exist_ok=True)
    holder = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(holder, fcntl.LOCK_EX)
    try:
        # Stopped a second in.
        with Program(PROGRAM, os.path.join(work, "stopped")) as app:
            app.start()
            app.type_into_input_list(short)
            app.click(START_AT)
            time.sleep(1.0)
            stopped_at = time.monotonic()
            app.click(START_AT)
            ended = wait_for(lambda: app.message_boxes() or "all done!" in app.copied_log(), 10, step=0.2)
            took = time.monotonic() - stopped_at
            _, lines, alerted = app.outcome(timeout=1 if ended else 0)
            print("Stop with the folder locked: " + (f"the run ended {took:.2f} s later" if ended else
                                                    "the run still went on 10 s later")
                  + ": " + " | ".join(line.replace(work, "<work>") for line in lines)
                  + (" (alert)" if alerted else ""), flush=True)
            check(ended and took < 5 and lines[-1:] == ["Stopped"], "Stop ends the run while the folder is locked, not 10 s later")

        # Left to run: it waits a little for the lock, then converts without a record.
        with Program(PROGRAM, os.path.join(work, "waited")) as app:
            app.start()
            app.type_into_input_list(short)
            started_at = time.monotonic()
            app.click(START_AT)
            ended = wait_for(lambda: app.message_boxes() or "all done!" in app.copied_log(), 20, step=0.2)
            took = time.monotonic() - started_at
            _, lines, alerted = app.outcome(timeout=1 if ended else 0)
            print("Start with the folder locked: " + (f"the run ended after {took:.2f} s" if ended else
                                                     "the run still went on 20 s later")
                  + ": " + " | ".join(line.replace(work, "<work>") for line in lines)
                  + (" (alert)" if alerted else "") + "; KIV_Wav: " + listing(folder), flush=True)
            check(ended and lines[-1:] == ["Conversion successful"] and not alerted, "without Stop the file converts")
            check(sorted(os.listdir(folder)) == ["short.wav"], "and leaves nothing but its output")
    finally:
        os.close(holder)


def main():
    work = tempfile.mkdtemp(prefix="meltrow-hidden-", dir="/tmp")
    try:
        music = os.path.join(work, "music")
        os.makedirs(music)
        song = os.path.join(music, "song.flac")
        hidden = os.path.join(music, ".song.flac")
        make_sine(song, LONG_SECONDS)
        make_sine(hidden, SHORT_SECONDS)
        folder = os.path.join(music, "KIV_Wav")

        for dropped in (False, True):
            shutil.rmtree(folder, ignore_errors=True)
            after_a_kill(work, music, folder, song, hidden, dropped)

        shutil.rmtree(folder, ignore_errors=True)
        two_programs(work, folder, song, hidden)

        for name in ("song.flac", ".song.flac"):
            os.remove(os.path.join(music, name))
        shutil.rmtree(folder, ignore_errors=True)
        folder_locked(work, music)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    return 1 if check.failures else 0


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    sys.exit(main())
