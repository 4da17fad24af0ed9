#!/usr/bin/python3
"""The real program killed by SIGKILL while it converts at 192000 Hz, 32 bit, stereo leaves hidden
files in KIV_Wav. Started again, with the whole folder dropped on its window, it lists the song
alone, not the killed conversion's partial file, and its conversion of that output removes them;
its result is whole. Usage: real_app_leftovers.py <Meltrow program>"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from meltrow_x11 import make_sine, is_alive, Checks, Meltrow, START_AT, wait_for  # noqa: E402

check = Checks()
SECONDS = 120


def largest_options(sample_rate_code):
    """Settings that choose 192000 Hz, 32 bit and stereo."""
    return json.dumps({
        "name": "kivWaveFile",
        "samplerate": {"default": 0, "value": [{"text": "192000", "code": sample_rate_code}], "suffix": "Hz"},
        "bit": {"default": 0, "value": [{"text": "32", "code": "-acodec pcm_f32le"}], "suffix": "bit"},
        "channel": {"default": 0, "value": [{"text": "stereo", "code": "-ac 2", "value": 2}], "suffix": ""},
    })


def hidden_files(folder):
    return {name: os.path.getsize(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
            if name.startswith(".")}


def show(what, files):
    print(f"{what}: " + (", ".join(f"{name} ({size / 1e6:.1f} MB)" for name, size in files.items()) or "none"),
          flush=True)


def main(program):
    work = tempfile.mkdtemp(prefix="meltrow-leftovers-", dir="/tmp")
    try:
        music = os.path.join(work, "music")
        os.makedirs(music)
        song = os.path.join(music, "long.wav")
        make_sine(song, SECONDS)
        folder = os.path.join(music, "KIV_Wav")
        partial = os.path.join(folder, ".long.wav.partial")

        # Twenty times as fast as it plays: slow enough to be killed half-way.
        with Meltrow(program, os.path.join(work, "first")) as app:
            app.write_settings(largest_options("-ar 192000 -af arealtime=speed=20"))
            app.start()
            app.type_into_input_list(song)
            app.click(START_AT)
            converters = wait_for(app.converter_children, 30)
            check(wait_for(lambda: os.path.exists(partial) and os.path.getsize(partial) >= 100e6, 60),
                  "the converter has written 100 MB")
            app.process.send_signal(signal.SIGKILL)
            app.process.wait()
            check(wait_for(lambda: not [pid for pid in converters if is_alive(pid)], 10), "its converter has ended")

        left = hidden_files(folder)
        show("left in KIV_Wav by the killed program", left)
        check(".long.wav.partial" in left, "the killed program left its partial file")

        with Meltrow(program, os.path.join(work, "second")) as app:
            app.write_settings(largest_options("-ar 192000"))
            app.start()
            check(app.drop([music]), "the window takes the dropped folder")
            app.click(START_AT)
            # While an alert is up the window takes no click, so the log is copied only when none is.
            check(wait_for(lambda: app.message_boxes() or "all done!" in app.copied_log(), 120), "the next run ends")
            alerted = bool(wait_for(app.message_boxes, 1))
            for box in app.message_boxes():
                app.request_close(box)
            wait_for(lambda: not app.message_boxes(), 10)
            log = app.copied_log()

        items = [line.replace(work, "<work>") for line in log.splitlines() if line.startswith("Converting: ")]
        outcomes = [line for line in log.splitlines() if line.startswith(("Conversion ", "Stopped", "exists"))]
        print("\n".join(items + outcomes), flush=True)
        check(items == [f"Converting: <work>/music/long.wav => <work>/music/KIV_Wav/long.wav"],
              "the song alone is listed, not the killed conversion's hidden file")
        check(outcomes == ["Conversion successful"] and not alerted, "it converts, with no alert")
        nested = os.path.join(folder, "KIV_Wav")
        if os.path.isdir(nested):
            show("written into KIV_Wav/KIV_Wav", hidden_files(nested))
        check(not os.path.exists(nested), "nothing is written into KIV_Wav/KIV_Wav")

        show("left after the next conversion of that output", hidden_files(folder))
        check(os.listdir(folder) == ["long.wav"], "only the output is in KIV_Wav")
        probed = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                 "-show_entries", "format=duration", "-of", "json", os.path.join(folder, "long.wav")],
                                capture_output=True, text=True)
        facts = json.loads(probed.stdout or "{}")
        stream = (facts.get("streams") or [{}])[0]
        duration = float(facts.get("format", {}).get("duration", 0))
        print(f"output: {stream}, {duration:.2f} s", flush=True)
        check(stream.get("codec_name") == "pcm_f32le" and stream.get("sample_rate") == "192000"
              and stream.get("channels") == 2 and abs(duration - SECONDS) < 0.05, "the output is whole")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
