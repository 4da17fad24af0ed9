/*
 * Linux test helpers. They provide scoped temporary folders, a tmpfs or a FUSE-mounted exFAT/FAT
 * image, child-program runs, audio made and inspected with ffmpeg and ffprobe, a bound Unix socket
 * file, X selections served and read through xclip, and a /proc scan for this process's children.
 * The helpers that run programs go through runProgram, which returns -1 when a program cannot
 * start or outlasts its timeout. The mount helpers keep the reason for a failure in a problem
 * string, and their destructors undo only the steps that succeeded. The xclip helpers pump the
 * message loop while they wait, so this process can answer selection requests.
 */
#include "support/TestSupport.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing_support
{

// createTempFile only picks an unused random name under the temp directory; the constructor body
// turns that name into a directory.
TemporaryFolder::TemporaryFolder()
    : folder (juce::File::createTempFile ("meltrow-test"))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

ScopedTmpfs::ScopedTmpfs (int sizeKiB, unsigned long mountFlags)
    : options ("size=" + juce::String (sizeKiB) + "k,mode=0700"), flags (mountFlags)
{
    // Mounting needs privileges. On failure the errno text goes into problem, which also tells the
    // destructor not to unmount. For sizeKiB 512 the options are "size=512k,mode=0700".
    if (::mount ("tmpfs", mountPoint.get().getFullPathName().toRawUTF8(), "tmpfs", flags, options.toRawUTF8()) != 0)
        problem = "mounting a tmpfs is not allowed here (" + juce::String (std::strerror (errno)) + ")";
}

ScopedTmpfs::~ScopedTmpfs()
{
    // Lazily, so that a file a failed test left open cannot keep it mounted.
    if (problem.isEmpty())
        ::umount2 (mountPoint.get().getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool ScopedTmpfs::makeReadOnly()
{
    // Remounts with the same options and flags plus MS_RDONLY, so the size and hardening stay. It
    // returns false without trying when the first mount failed.
    return problem.isEmpty()
           && ::mount ("tmpfs", mountPoint.get().getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY | flags, options.toRawUTF8()) == 0;
}

// Both paths lie inside scratch, which is declared first, so it exists before them and is deleted
// after the unmount.
ScopedFuseDisk::ScopedFuseDisk (Format format)
    : image (scratch.file ("disk.img")), mountPoint (scratch.file ("disk"))
{
    problem = mount (format);
}

juce::String ScopedFuseDisk::mount (Format format)
{
    // Yields an empty string on success and a message naming the program and exit code otherwise.
    // An exit code of -1 means it could not start or timed out.
    const auto run = [] (const juce::StringArray& arguments, juce::String* output = nullptr)
    {
        juce::String printed;
        const auto code = runProgram (arguments, &printed);

        if (code == 0)
        {
            if (output != nullptr)
                *output = printed.trim();

            return juce::String();
        }

        return arguments[0] + " is missing or failed (exit code " + juce::String (code) + ")" + (printed.isEmpty() ? "" : ": " + printed.trim());
    };

    // 64 << 20 is 67,108,864 bytes, so truncate grows the empty file into a 64 MiB image.
    if (! mountPoint.createDirectory() || ! image.create() || ::truncate (image.getFullPathName().toRawUTF8(), 64 << 20) != 0)
        return "the image could not be made: " + juce::String (std::strerror (errno));

    const auto exfat = format == Format::exfat;

    // The package hint is appended so a skipped test says what to install.
    if (const auto failed = run ({ exfat ? "mkfs.exfat" : "mkfs.vfat", image.getFullPathName() }); failed.isNotEmpty())
        return failed + (exfat ? " (package exfatprogs)" : " (package dosfstools)");

    if (exfat)
    {
        // --show prints the loop device that was picked. It is stored only on success and kept
        // even if the mount below fails, so the destructor still detaches it.
        if (const auto failed = run ({ "losetup", "--find", "--show", image.getFullPathName() }, &loopDevice); failed.isNotEmpty())
            return failed;

        if (const auto failed = run ({ "mount.exfat-fuse", loopDevice, mountPoint.getFullPathName() }); failed.isNotEmpty())
            return failed + " (package exfat-fuse)";
    }
    else if (const auto failed = run ({ "fusefat", "-o", "rw+", image.getFullPathName(), mountPoint.getFullPathName() }); failed.isNotEmpty())
    {
        return failed + " (package fusefat)";
    }

    // Set only once every step succeeded; the destructor unmounts only then.
    mounted = true;
    return {};
}

ScopedFuseDisk::~ScopedFuseDisk()
{
    // Lazily, so that a file a failed test left open cannot keep it mounted; the FUSE program
    // then ends by itself.
    if (mounted)
        ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);

    // Detached once its file system lets go of it, should that take longer.
    if (loopDevice.isNotEmpty())
        runProgram ({ "losetup", "--detach", loopDevice });
}

bool isContinuousIntegration()
{
    // Only the exact value "true" counts, not "1" or "TRUE".
    return juce::SystemStats::getEnvironmentVariable ("CI", {}) == "true";
}

int runProgram (const juce::StringArray& arguments, juce::String* output, int timeoutMs)
{
    juce::ChildProcess process;

    if (! process.start (arguments))
        return -1;

    // This reads until the program closes its output, so the timeout below only limits the wait
    // after that.
    auto text = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (timeoutMs))
    {
        // A killed program also returns -1, the same as one that could not start.
        process.kill();
        return -1;
    }

    if (output != nullptr)
        *output = text;

    return (int) process.getExitCode();
}

bool makeSine (const juce::File& output, double seconds, const juce::StringArray& outputOptions, int sampleRate, int channels)
{
    // For seconds 1.5 and sampleRate 44100 the source is
    // "sine=frequency=440:sample_rate=44100:duration=1.5"; -y overwrites an existing output.
    juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y",
                                  "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=" + juce::String (sampleRate) + ":duration=" + juce::String (seconds),
                                  "-ac", juce::String (channels) };
    arguments.addArray (outputOptions);
    arguments.add (output.getFullPathName());

    return runProgram (arguments) == 0 && output.existsAsFile();
}

bool makeSocketFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    sockaddr_un address {};

    // sun_path must also hold the terminating null, so a path exactly as long as the array is
    // rejected. The memcpy below copies that null.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

    const auto socket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (socket < 0)
        return false;

    // bind creates the file itself. Closing the socket does not remove it, so the file stays while
    // nothing listens.
    const auto bound = ::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (socket);
    return bound;
}

AudioFacts probeAudio (const juce::File& file)
{
    juce::String text;
    // default=noprint_wrappers=1 prints bare lines such as "sample_rate=44100".
    const auto code = runProgram ({ "ffprobe", "-v", "error", "-select_streams", "a:0",
                                    "-show_entries", "stream=codec_name,sample_rate,channels:format=format_name,duration",
                                    "-of", "default=noprint_wrappers=1", file.getFullPathName() },
                                  &text);
    AudioFacts facts;

    if (code != 0)
        return facts;

    for (auto& line : juce::StringArray::fromLines (text))
    {
        // Split at the first "=", so a value that holds "=" stays whole. Keys not named below are
        // ignored.
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);

        if (key == "codec_name")
            facts.codecName = value;
        else if (key == "sample_rate")
            facts.sampleRate = value.getIntValue();
        else if (key == "channels")
            facts.channels = value.getIntValue();
        else if (key == "format_name")
            facts.formatName = value;
        else if (key == "duration")
            facts.durationSeconds = value.getDoubleValue();
    }

    // With -select_streams a:0, a file with no audio stream prints no codec_name, so ok stays
    // false.
    facts.ok = facts.codecName.isNotEmpty();
    return facts;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before the clock, so a condition that already holds returns true
    // even with a timeout of 0.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // Each pass dispatches messages for up to 10 ms before checking again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

XclipSelectionOwner::XclipSelectionOwner (const juce::MemoryBlock& bytes, const juce::String& selection, const juce::String& target)
{
    // If writing the bytes or opening the display fails, the constructor returns early and serving
    // stays false.
    if (! file.getFile().replaceWithData (bytes.getData(), bytes.getSize()))
        return;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // Taken by a window of our own first: a window id of an owner that has just gone (the last
    // xclip) may come back as the new xclip's, which would make its claim look like no change.
    const auto selectionAtom = XInternAtom (display, selection.toUpperCase().toRawUTF8(), False);
    const auto ownerBefore = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, selectionAtom, ownerBefore, CurrentTime);
    // XSync makes the server apply this ownership before xclip starts, so any later owner that is
    // not ownerBefore is xclip's claim.
    XSync (display, False);

    // -quiet keeps xclip in the foreground.
    if (xclip.start (juce::StringArray { "xclip", "-quiet", "-selection", selection, "-t", target, "-i",
                                         file.getFile().getFullPathName() }))
    {
        // It says that it waits for requests before its request for the selection has left it:
        // ask the server instead.
        const auto owns = [&]
        {
            const auto owner = XGetSelectionOwner (display, selectionAtom);
            return owner != None && owner != ownerBefore;
        };

        // This waits up to 10 s and stops early if xclip exits.
        pumpUntil ([&]
                   { return owns() || ! xclip.isRunning(); },
                   10000);
        // Both are checked again after the wait, so an xclip that claimed the selection and then
        // exited does not count.
        serving = owns() && xclip.isRunning();
    }

    // Closing the connection frees the helper window; the selection stays with xclip, which has
    // its own connection.
    XCloseDisplay (display);
}

XclipSelectionOwner::~XclipSelectionOwner()
{
    // Ending xclip gives up the selection.
    xclip.kill();
}

juce::MemoryBlock readSelectionWithXclip (const juce::String& selection, const juce::String& target)
{
    // Into a file: xclip writes only once it has the whole selection, and a pipe that nobody
    // reads meanwhile would stop it.
    const juce::TemporaryFile output;
    juce::ChildProcess xclip;
    // exec makes the shell become xclip, so the process that ChildProcess kills is xclip itself.
    // Only the output path is quoted.
    const auto command = "exec xclip -o -selection " + selection + " -t " + target + " > "
                         + output.getFile().getFullPathName().quoted ('\'');

    if (! xclip.start (juce::StringArray { "sh", "-c", command }))
        return {};

    // Whatever it holds after the wait is what the test compares; an xclip still waiting on
    // its owner is not left behind.
    if (! pumpUntil ([&xclip]
                     { return ! xclip.isRunning(); },
                     30000))
        xclip.kill();

    juce::MemoryBlock bytes;
    // The file is read even after a kill; an xclip that wrote nothing gives an empty block.
    output.getFile().loadFileAsData (bytes);
    return bytes;
}

juce::Array<int> findOwnChildren (const juce::String& programName)
{
    const auto ownId = juce::String ((int) ::getpid());
    juce::Array<int> children;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold blanks and brackets.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The name lies between the first "(" and the last ")".
        const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        // Trimmed first: the blank after ")" would otherwise make an empty first field.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), false);

        // The kernel keeps at most 15 characters of a name, hence the cut. For "1234 (xclip) S 999
        // …" the fields are "S", "999", …, so fields[1] is the parent id. A folder without a stat
        // file gives no fields and never matches.
        if (name == programName.substring (0, 15) && fields.size() > 1 && fields[1] == ownId)
            children.add (entry.getFile().getFileName().getIntValue());
    }

    return children;
}

int countOwnChildren (const juce::String& programName)
{
    return findOwnChildren (programName).size();
}

} // namespace testing_support
