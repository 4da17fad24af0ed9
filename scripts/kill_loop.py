"""Kills the real Meltrow program with SIGKILL at random moments of its conversions and of its WAV
rewrites, then lets a full run of the same list finish, round after round, and checks what is left
on the disk each time.

The list: music/song.flac (long, converted to 192000 Hz, 32 bit, stereo, so that its rewrite takes
a while) beside hidden inputs whose outputs would take the names the program gives the hidden files
of song.wav's conversion. Around them, in music/ and music/KIV_Wav/, files of the user's own that
the program never made, some named like its hidden files. Each round:

1. starts the program on this display in a process group of its own, pastes the list (in an order
   of the round's own) and presses Start;
2. kills the whole group with SIGKILL, after a random delay or, in some rounds, at a random moment
   of song.flac's rewrite: the first new hidden file in KIV_Wav once its converter has ended is the
   rewrite's, which is killed when it holds a random part of what the converter wrote (no file name
   is assumed);
3. starts the program again on the same list, in another order, and lets the run finish, then
   closes its window.

After the kill and after the full run: every output is the same, sample for sample, as what the
machine's ffmpeg makes from its input with the same options, or absent; an output the log reports
converted is there; every file of the user's is there and unchanged; no process of the round is
left. The hidden files left after each full run are listed. Counts are printed at the end; the
exit status is 1 when a check failed.

Usage: kill_loop.py <Meltrow program> <rounds> [--seed N] [--song-seconds S] [--keep] [--verbose]
Needs python3-xlib, xclip and ffmpeg; run it on a display of its own (scripts/kill-loop.sh)."""

import argparse
import hashlib
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from meltrow_x11 import Meltrow, START_AT, is_alive, paste_into_input_list, wait_for  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The program's own choice of 192000 Hz, 32 bit, stereo, and the same options for the machine's ffmpeg.
OPTIONS = ["-ac", "2", "-acodec", "pcm_f32le", "-ar", "192000"]
RAW_FORMAT = "f32le"
HIDDEN_SECONDS = 10

# Inputs beside song.flac whose outputs take the names of song.wav's hidden files (its temporary
# and its partial file), and the temporary file of the first one's output in turn.
HIDDEN_INPUTS = [".song.flac", ".song.wav.partial.flac", "..song.flac"]

# Files of the user's own, which the program never made: the ones in KIV_Wav are named like the
# hidden files of song.wav's conversion (its record, a second record, random-letter names, other
# letter case), and none of them is the output of an input.
USER_FILES = {
    "music/notes.txt": b"my notes\n",
    "music/.song.wav": b"a hidden file of mine beside the songs\n",
    "music/.song.wav.lock": b"mine too\n",
    "music/KIV_Wav/notes.txt": b"notes about the outputs\n",
    "music/KIV_Wav/.song.wav.lock": b"not a record: the user's own lock file\n",
    "music/KIV_Wav/.song.wav.1.lock": b"Meltrow item files 1\n",
    "music/KIV_Wav/.song.wav.abcdefgh": b"named like a temporary file\n",
    "music/KIV_Wav/.song.wav.abcdefgh.partial.wav": b"named like a partial file\n",
    "music/KIV_Wav/.song.wav.partial": b"almost a partial file\n",
    "music/KIV_Wav/.SONG.wav.partial.wav": b"another letter case\n",
    "music/KIV_Wav/.song.wav.lock.old": b"an old lock\n",
    "music/KIV_Wav/.Song.wav": b"another letter case again\n",
}


def settings():
    """The built-in settings document with 192000 Hz, 32 bit and stereo chosen."""
    with open(os.path.join(TOP, "app", "resources", "comboList.json")) as f:
        document = json.load(f)
    for key, text in (("samplerate", "192000"), ("bit", "32"), ("channel", "stereo")):
        texts = [value["text"] for value in document[key]["value"]]
        document[key]["default"] = texts.index(text)
    return json.dumps(document)


def output_of(path):
    folder, name = os.path.split(path)
    return os.path.join(folder, "KIV_Wav", os.path.splitext(name)[0] + ".wav")


def pcm_digest(path):
    """The digest of the file's samples as the machine's ffmpeg decodes them, or None."""
    process = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", RAW_FORMAT, "-"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    digest = hashlib.sha256()
    for piece in iter(lambda: process.stdout.read(1 << 20), b""):
        digest.update(piece)
    return digest.hexdigest() if process.wait() == 0 else None


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def hidden_names(folder):
    try:
        return {name for name in os.listdir(folder) if name.startswith(".")}
    except OSError:
        return set()


def threads_children(pid):
    """The processes the program has started and that still run."""
    children = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children += [int(child) for child in f.read().split()]
    except OSError:
        pass
    return [child for child in children if is_alive(child)]


def arguments_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [argument.decode("utf-8", "replace") for argument in f.read().split(b"\0")]
    except OSError:
        return []


def processes_naming(folder):
    """Running processes other than this one whose command line or environment names the folder."""
    found = []
    needle = folder.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid() or not is_alive(int(entry)):
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{entry}/{part}", "rb") as f:
                    if needle in f.read():
                        found.append(f"{entry}: {' '.join(arguments_of(int(entry)))}")
                        break
            except OSError:
                continue
    return found


class GroupedMeltrow(Meltrow):
    """The program in a process group of its own, which is killed whole; its errors go to a file."""

    def __init__(self, program, root_folder, error_file):
        super().__init__(program, root_folder)
        self.error_file = error_file

    def start(self, in_terminal=False):
        with open(self.error_file, "wb") as errors:
            self.process = subprocess.Popen([self.program], env=self.environment, stdout=subprocess.DEVNULL,
                                            stderr=errors, start_new_session=True)
        if wait_for(self.main_window, 30) is None:
            raise RuntimeError("Meltrow showed no window")
        time.sleep(1.0)  # the window is made again when it takes the native title bar
        self.window = self.main_window()

    def kill_group(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def close(self):
        """Kills what still runs, removes its home folder and lets go of the display."""
        if self.process is not None and self.process.poll() is None:
            self.kill_group()
        self.__exit__(None, None, None)
        self.display.close()


class Watcher:
    """Follows a run from Start: the program's converters and, once one has ended, its rewrite,
    which lasts from the first hidden file that appears in KIV_Wav after it (the temporary file of
    the rewrite, whatever its name) until that file or the converter's own output file goes."""

    def __init__(self, app, folder, song, verbose=False):
        self.app, self.folder, self.song, self.verbose = app, folder, song, verbose
        self.started = time.monotonic()
        self.running = {}  # converter -> its arguments
        self.all_converters = set()
        self.listing = set()  # the hidden files at the last look while a converter ran
        self.ended = None  # the arguments of the converter whose rewrite comes or goes on
        self.rewrite_file = None
        self.rewrite_seen_at = None
        self.song_ended_at = None

    def poll(self):
        pids = threads_children(self.app.process.pid)
        for pid in [pid for pid in self.running if pid not in pids]:
            ended = self.running.pop(pid)
            self.tell(f"converter {pid} ended: {ended}")
            if not self.running:
                self.ended, self.rewrite_file, self.rewrite_seen_at = ended, None, None
                if self.song in ended:
                    self.song_ended_at = time.monotonic()
        for pid in pids:
            # Seen right after the fork, a child still has the program's command line.
            if "-i" not in self.running.get(pid, []):
                self.running[pid] = arguments_of(pid)
        self.all_converters |= set(pids)
        if self.running:
            self.listing, self.ended = hidden_names(self.folder), None
        elif self.ended is not None and self.rewrite_file is None:
            new = hidden_names(self.folder) - self.listing
            if new:
                self.rewrite_file, self.rewrite_seen_at = sorted(new)[0], time.monotonic()
                self.tell(f"new hidden files {sorted(new)}")

    def tell(self, what):
        if self.verbose:
            print(f"    {time.monotonic() - self.started:7.3f} {what}", flush=True)

    def converter_output(self):
        """The file the converter that ended wrote: the argument that names a file in KIV_Wav."""
        inside = [argument for argument in self.ended or [] if argument.startswith(self.folder + os.sep)]
        return inside[0] if inside else None

    def rewrite_share(self):
        """How much of the converter's file the rewrite's file holds: 1 once either has gone."""
        try:
            return (os.path.getsize(os.path.join(self.folder, self.rewrite_file))
                    / max(1, os.path.getsize(self.converter_output())))
        except (OSError, TypeError):
            return 1.0

    def is_song_rewrite(self):
        return self.ended is not None and self.song in self.ended and self.rewrite_seen_at is not None

    def phase(self):
        """Where the run is: a converter runs, a rewrite is under way, or neither."""
        if self.running:
            return "conversion"
        written = self.converter_output()
        if self.rewrite_file is not None and os.path.exists(os.path.join(self.folder, self.rewrite_file)) \
                and written is not None and os.path.exists(written):
            return "rewrite"
        return "other"


class Loop:
    def __init__(self, program, work, rng, song_seconds, verbose):
        self.program, self.work, self.rng, self.verbose = program, work, rng, verbose
        self.music = os.path.join(work, "music")
        self.kiv = os.path.join(self.music, "KIV_Wav")
        self.song = os.path.join(self.music, "song.flac")
        self.inputs = [self.song] + [os.path.join(self.music, name) for name in HIDDEN_INPUTS]
        self.outputs = {path: output_of(path) for path in self.inputs}
        self.song_seconds = song_seconds
        self.settings = settings()
        self.counts = dict.fromkeys([
            "rounds", "kills in conversion", "kills in rewrite", "kills elsewhere",
            "after the kills: outputs exact", "after the kills: outputs absent", "after the kills: outputs wrong",
            "after the full runs: outputs exact", "after the full runs: outputs absent",
            "after the full runs: outputs wrong", "outputs reported converted but absent",
            "items not reported converted",
            "user files changed or gone", "processes left", "runs that did not end", "rounds that broke off",
            "program errors"], 0)
        self.leftovers = {}
        self.failures = []
        self.run_seconds = []  # from Start until the last rewrite ended, in each full run
        self.rewrite_seconds = []  # song.flac's rewrite in each full run

    def fail(self, what):
        self.failures.append(what)
        print("FAIL " + what, flush=True)

    def make_files(self):
        os.makedirs(self.kiv)
        two_tones = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-f", "lavfi", "-i",
                     "sine=frequency=523:sample_rate=44100", "-filter_complex", "[0][1]amerge=inputs=2"]
        for path in self.inputs:
            seconds = self.song_seconds if path == self.song else HIDDEN_SECONDS
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *two_tones, "-t", str(seconds),
                            "-acodec", "flac", "-f", "flac", path], check=True)
        for relative, contents in USER_FILES.items():
            with open(os.path.join(self.work, relative), "wb") as f:
                f.write(contents)
        # Everything there now is the user's: the inputs included.
        self.user_digests = {}
        for folder, _, names in os.walk(self.music):
            for name in names:
                path = os.path.join(folder, name)
                self.user_digests[path] = file_digest(path)
        print("working out what the machine's ffmpeg makes of each input", flush=True)
        self.expected = {}
        for path in self.inputs:
            reference = os.path.join(self.work, "reference.wav")
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, *OPTIONS, reference], check=True)
            self.expected[path] = pcm_digest(reference)
            os.remove(reference)

    def check_outputs(self, when, after, reported=None):
        for path, output in self.outputs.items():
            name = os.path.relpath(output, self.work)
            if not os.path.exists(output):
                self.counts[after + ": outputs absent"] += 1
                if reported is not None and reported.get(output) == "Conversion successful":
                    self.counts["outputs reported converted but absent"] += 1
                    self.fail(f"{when}: {name} was reported converted and is not there")
            elif pcm_digest(output) == self.expected[path]:
                self.counts[after + ": outputs exact"] += 1
            else:
                self.counts[after + ": outputs wrong"] += 1
                self.fail(f"{when}: {name} differs from what ffmpeg makes of its input")

    def check_user_files(self, when):
        for path, digest in self.user_digests.items():
            if not os.path.isfile(path) or os.path.islink(path) or file_digest(path) != digest:
                self.counts["user files changed or gone"] += 1
                self.fail(f"{when}: {os.path.relpath(path, self.work)} of the user's changed or went")

    def check_processes(self, when):
        if wait_for(lambda: not processes_naming(self.work), 10):
            return
        left = processes_naming(self.work)
        self.counts["processes left"] += len(left)
        self.fail(f"{when}: processes left: {left}")

    def check_errors(self, when, error_file):
        with open(error_file, "rb") as f:
            errors = f.read().decode("utf-8", "replace")
        if "Sanitizer" in errors or "runtime error" in errors:
            self.counts["program errors"] += 1
            self.fail(f"{when}: the program reported an error:\n{errors[-3000:]}")

    def start(self, name, order):
        app = GroupedMeltrow(self.program, os.path.join(self.work, name), os.path.join(self.work, name + ".err"))
        app.write_settings(self.settings)
        try:
            app.start()
            paste_into_input_list(app, "\n".join(order) + "\n")
        except Exception:
            app.close()
            raise
        return app

    def kill_run(self, number, order):
        """The run that is killed. Returns where it was killed."""
        in_rewrite = self.rng.random() < 0.4
        app = self.start(f"round-{number}-killed", order)
        try:
            watcher = Watcher(app, self.kiv, self.song, self.verbose)
            if in_rewrite:
                # A moment of song.flac's rewrite: once its temporary file has grown to a random
                # part of what the converter wrote, which it copies.
                share = self.rng.uniform(0.0, 0.98)
            else:
                # Within what full runs took so far (the median: their times vary).
                delay = self.rng.uniform(0.0, 0.9 * statistics.median(self.run_seconds or [8.0]))
            app.click(START_AT)
            started = time.monotonic()
            deadline = started + 300
            while time.monotonic() < deadline:
                watcher.poll()
                now = time.monotonic()
                if not in_rewrite and now >= started + delay:
                    break
                if in_rewrite and watcher.is_song_rewrite() and watcher.rewrite_share() >= share:
                    break
                if in_rewrite and watcher.song_ended_at is not None and now >= watcher.song_ended_at + 10:
                    break  # no rewrite was seen: the kill falls elsewhere
                time.sleep(0.001)
            phase = watcher.phase()
            app.kill_group()
            # The files as the kill left them tell whether a rewrite was still under way.
            if phase == "rewrite":
                phase = watcher.phase()
            converters = watcher.all_converters
            if not wait_for(lambda: not [pid for pid in converters if is_alive(pid)], 10):
                self.fail(f"round {number}: a converter outlived the killed program")
        finally:
            app.close()
        self.check_errors(f"round {number}, killed", app.error_file)
        timing = (f"at {100 * share:.0f}% of song.flac's rewrite" if in_rewrite else f"{delay:.2f} s after Start")
        return phase, timing

    def full_run(self, number, order):
        """The run that is let finish. Returns the outcome the log gives each output."""
        app = self.start(f"round-{number}-full", order)
        try:
            watcher = Watcher(app, self.kiv, self.song, self.verbose)
            app.click(START_AT)
            started = time.monotonic()
            rewrite_started = rewrite_ended = None
            copied = ""
            ended = False
            last_busy = busy_until = started
            deadline = started + 600
            while time.monotonic() < deadline:
                watcher.poll()
                phase = watcher.phase()
                now = time.monotonic()
                if phase != "other":
                    last_busy = busy_until = now
                if watcher.is_song_rewrite() and rewrite_started is None:
                    rewrite_started, rewrite_file = watcher.rewrite_seen_at, watcher.rewrite_file
                if rewrite_started is not None and rewrite_ended is None and phase != "rewrite":
                    rewrite_ended = now
                if now - last_busy > 1.0:
                    # Quiet for a second: the run may be over. While an alert is up the window takes
                    # no click, so the log is copied once it is closed.
                    if app.message_boxes():
                        ended = True
                        break
                    copied = app.copied_log()
                    if "all done!" in copied:
                        ended = True
                        break
                    last_busy = time.monotonic()
                time.sleep(0.001)
            if ended:
                if not copied or "all done!" not in copied:
                    for box in app.message_boxes():
                        app.request_close(box)
                    wait_for(lambda: not app.message_boxes(), 10)
                    copied = app.copied_log()
                self.run_seconds.append(busy_until - started)
                if rewrite_started is not None and rewrite_ended is not None:
                    self.rewrite_seconds.append(rewrite_ended - rewrite_started)
                    print(f"  full run: {self.run_seconds[-1]:.2f} s busy, song.flac's rewrite "
                          f"{self.rewrite_seconds[-1]:.3f} s ({rewrite_file})", flush=True)
                for box in app.message_boxes():
                    app.request_close(box)
                try:
                    app.quit()
                except subprocess.TimeoutExpired:
                    self.fail(f"round {number}: the program did not end when its window was closed")
                    app.kill_group()
            else:
                self.counts["runs that did not end"] += 1
                self.fail(f"round {number}: the full run did not end in 600 s")
                app.kill_group()
        finally:
            app.close()
        self.check_errors(f"round {number}, full run", app.error_file)
        return outcomes_in(copied)

    def round(self, number):
        # The list in an order of the round's own, and in another for the full run.
        order, full_order = list(self.inputs), list(self.inputs)
        self.rng.shuffle(order)
        self.rng.shuffle(full_order)
        # Some rounds begin without the outputs of the rounds before, as a user who deleted them
        # would: the names of song.wav's hidden files are then free again.
        if self.rng.random() < 0.5:
            for output in self.outputs.values():
                if os.path.exists(output):
                    os.remove(output)

        phase, timing = self.kill_run(number, order)
        self.counts["kills in " + phase if phase != "other" else "kills elsewhere"] += 1
        left_by_kill = sorted(hidden_names(self.kiv) - self.user_names())
        self.check_outputs(f"round {number}, killed", "after the kills")
        self.check_user_files(f"round {number}, killed")

        reported = self.full_run(number, full_order)
        for output in self.outputs.values():
            if reported.get(output) != "Conversion successful":
                self.counts["items not reported converted"] += 1
                self.fail(f"round {number}: {os.path.relpath(output, self.work)}: "
                          f"{reported.get(output, 'not in the log')}")
        self.check_outputs(f"round {number}, full run", "after the full runs", reported)
        self.check_user_files(f"round {number}, full run")
        self.check_processes(f"round {number}")
        left = sorted(hidden_names(self.kiv) - self.user_names() - self.output_names())
        for name in left:
            self.leftovers[name] = self.leftovers.get(name, 0) + 1
        self.counts["rounds"] += 1
        print(f"round {number}: {[os.path.basename(p) for p in order]} killed {timing}, in {phase}; "
              f"left by the kill {left_by_kill}; full run of {[os.path.basename(p) for p in full_order]} "
              f"left {left}", flush=True)

    def user_names(self):
        return {os.path.basename(path) for path in self.user_digests if os.path.dirname(path) == self.kiv}

    def output_names(self):
        return {os.path.basename(output) for output in self.outputs.values()}


def outcomes_in(log):
    """Each output's outcome as the log gives it: the line after its "Converting:" line."""
    outcomes = {}
    lines = log.splitlines()
    for index, line in enumerate(lines):
        if line.startswith("Converting: ") and " => " in line:
            output = line.split(" => ", 1)[1]
            following = [text for text in lines[index + 1:index + 4] if text.strip()]
            outcomes[output] = following[0] if following else ""
    return outcomes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("rounds", type=int)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--song-seconds", type=float, default=300)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--verbose", action="store_true", help="tell when converters end and hidden files appear")
    arguments = parser.parse_args()

    seed = arguments.seed if arguments.seed is not None else random.randrange(1 << 32)
    print(f"seed {seed}", flush=True)
    work = tempfile.mkdtemp(prefix="meltrow-kill-loop-")
    began = time.monotonic()
    loop = Loop(os.path.abspath(arguments.program), work, random.Random(seed), arguments.song_seconds,
                arguments.verbose)
    try:
        loop.make_files()
        # A first run, which is not killed, tells how long a run and song.flac's rewrite take.
        loop.full_run(0, loop.inputs)
        for number in range(1, arguments.rounds + 1):
            try:
                loop.round(number)
            except Exception as error:  # a round that broke off counts, and the loop goes on
                loop.counts["rounds that broke off"] += 1
                loop.fail(f"round {number} broke off: {error!r}")
    finally:
        if not arguments.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"work folder kept: {work}")

    print(f"\n{loop.counts['rounds']} rounds in {time.monotonic() - began:.0f} s (seed {seed})")
    for name, count in loop.counts.items():
        print(f"  {name}: {count}")
    print("  hidden files left after the full runs (name: rounds): "
          + (", ".join(f"{name}: {count}" for name, count in sorted(loop.leftovers.items())) or "none"))
    return 1 if loop.failures else 0


if __name__ == "__main__":
    sys.exit(main())
