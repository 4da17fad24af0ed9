/*
 * Checks that the converter program carried in a zip resource is unpacked to a target file as a
 * runnable copy of the packed program, and what happens when something is already there. Most
 * tests unpack into a temporary folder through unpackInto, then inspect the target with factsOf
 * (kind, mode and inode from lstat) and holdsPackedProgram (its bytes against the program the
 * build packed). Replacement is judged by inode: a different inode means a new file was renamed
 * over the path, not the old one written over. ImmutableFile sets the file-system immutable flag
 * for the life of a guard, so that a target that cannot be replaced can be staged.
 */
#include "platform/ChildProcess.h"
#include "platform/Resources.h"
#include "platform/TempFolder.h"
#include "runner/ConverterUnpacker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The program the build packed into the archive.
const juce::File packedProgram (MELTROW_FFMPEG_PROGRAM);

// What lstat reports of a path; exists stays false and the other fields zero when lstat fails, as
// for a missing file.
struct FileFacts
{
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
};

// lstat rather than stat, so a symbolic link in the target's place is reported as the link itself,
// not as the file it points to.
FileFacts factsOf (const juce::File& file)
{
    struct stat info;

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { true, info.st_mode, info.st_ino };
}

// Sizes are compared first, so a file of the wrong size fails without both files being read.
bool holdsPackedProgram (const juce::File& file)
{
    return file.getSize() == packedProgram.getSize() && file.hasIdenticalContentTo (packedProgram);
}

juce::Result unpackInto (const juce::File& target)
{
    // The archive is the resource of type "zip" and id 101; its bytes and size go straight to
    // unpackConverterArchive, the same function the last test calls with made-up bytes.
    const auto archive = platform::findResource ("zip", 101);
    return unpackConverterArchive (archive.data, (size_t) archive.size, target);
}

/** Makes a file one that nobody can rename over or delete until the guard goes. */
class ImmutableFile
{
public:
    explicit ImmutableFile (const juce::File& fileToUse)
        : file (fileToUse)
    {
        // Setting the flag needs a file system that supports it and, on Linux, the
        // CAP_LINUX_IMMUTABLE capability; without either, applied stays false and the test that
        // uses the guard skips.
        applied = setImmutable (true);
    }

    // Clears the flag only if this guard set it, since an immutable file could not be deleted with
    // its temporary folder.
    ~ImmutableFile()
    {
        if (applied)
            setImmutable (false);
    }

    bool applied = false;

private:
    // Reads the flag word first and changes only FS_IMMUTABLE_FL, so the file's other attribute
    // flags are written back as they were. Returns false when the file cannot be opened or either
    // ioctl fails.
    bool setImmutable (bool immutable) const
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        int flags = 0;
        auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // If reading the flags failed, the && skips the write, so a flag word that was never read
        // is never written.
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }

    juce::File file;
};
} // namespace

// Unpacks to the program's default place and checks its name, folder, kind, permissions and bytes,
// then that the copy really runs.
TEST (ConverterUnpacker, UnpacksTheCarriedConverterAsARunnableProgramOfOurOwn)
{
    ASSERT_TRUE (packedProgram.existsAsFile());
    ASSERT_TRUE (unpackConverter());

    const auto target = platform::getConverterFile();
    EXPECT_EQ (target.getFileName(), platform::programFileName ("ffmpeg"));
    EXPECT_EQ (target.getParentDirectory(), platform::getConverterFolder().folder);

    const auto facts = factsOf (target);
    ASSERT_TRUE (facts.exists);
    EXPECT_TRUE (S_ISREG (facts.mode));
    // 07777 keeps the set-id and sticky bits as well as rwx, so any of those, or write permission
    // for group or others, fails the check.
    EXPECT_EQ (facts.mode & 07777, 0755u); // runnable, and no one else may change it
    EXPECT_TRUE (holdsPackedProgram (target));

    juce::String version;
    // Exit code 0 and output that starts with the converter's banner show that the unpacked copy
    // runs, not only that its bytes match.
    EXPECT_EQ (testing_support::runProgram ({ target.getFullPathName(), "-version" }, &version), 0);
    EXPECT_TRUE (version.startsWith ("ffmpeg version"));
}

// A file written in place keeps its inode; only a new file renamed over the path has a different
// one.
TEST (ConverterUnpacker, ReplacesAStaleCopyWithANewFileRenamedIntoPlace)
{
    const testing_support::TemporaryFolder temp;
    const auto target = temp.file ("ffmpeg");
    ASSERT_TRUE (target.replaceWithText ("a damaged converter"));
    const auto stale = factsOf (target);

    ASSERT_TRUE (unpackInto (target).wasOk());

    const auto fresh = factsOf (target);
    EXPECT_NE (fresh.inode, stale.inode); // a new file, not the old one written over
    EXPECT_EQ (fresh.mode & 07777, 0755u);
    EXPECT_TRUE (holdsPackedProgram (target));
    // One entry, the target itself: a part-written file left beside it would make this 2.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no part-written file left
}

TEST (ConverterUnpacker, RemovesOnlyItsOwnStalePartialFiles)
{
    const testing_support::TemporaryFolder temp;
    const auto target = temp.file ("ffmpeg");
    const auto now = juce::Time::getCurrentTime();

    // Each partial file is staged with an age, and stays tells whether unpacking must leave it.
    // The 11-minute file goes and the 20-second one stays, so the age limit lies between them; a
    // name without a suffix after ".ffmpeg-", or another program's name, stays whatever its age.
    const struct
    {
        const char* name;
        juce::RelativeTime age;
        bool stays;
    } files[] = {
        { ".ffmpeg-1f0e0c3a-dead.part", juce::RelativeTime::hours (5), false }, // of a program that died
        { ".ffmpeg-2b.part", juce::RelativeTime::minutes (11), false },
        { ".ffmpeg-3c.part", juce::RelativeTime::seconds (20), true }, // another instance unpacks now
        { ".ffmpeg.part", juce::RelativeTime::hours (5), true }, // not a name unpacking gives
        { ".ffprobe-4d.part", juce::RelativeTime::hours (5), true }, // another program's
        { "notes.txt", juce::RelativeTime::hours (5), true },
    };

    for (const auto& f : files)
    {
        ASSERT_TRUE (temp.file (f.name).replaceWithText ("part-written"));
        // The age is given through the modification time, set back from now by each file's age.
        ASSERT_TRUE (temp.file (f.name).setLastModificationTime (now - f.age));
    }

    ASSERT_TRUE (unpackInto (target).wasOk());
    EXPECT_TRUE (holdsPackedProgram (target));

    for (const auto& f : files)
        EXPECT_EQ (temp.file (f.name).exists(), f.stays) << f.name;
}

// A converter started from the old copy keeps running while the path is unpacked over three times
// and another thread keeps starting it anew; every start must succeed and the running process must
// go on to a normal end.
TEST (ConverterUnpacker, ReplacesACopyThatIsRunningWhileOthersKeepStartingIt)
{
    const testing_support::TemporaryFolder temp;
    const auto target = temp.file ("ffmpeg");
    ASSERT_TRUE (unpackInto (target).wasOk());

    // One instance converts with the old copy all the time: its input is a pipe that ends only
    // once every unpack is done. Raw samples, so that it needs no header to begin.
    const testing_support::TemporaryFolder inputs;
    const auto input = inputs.file ("samples");
    ASSERT_EQ (::mkfifo (input.getFullPathName().toRawUTF8(), 0600), 0);
    // On Linux, opening a FIFO with O_RDWR returns at once even with no reader, so the test can
    // fill the pipe before the converter exists.
    const auto writer = ::open (input.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // never waits for a reader
    ASSERT_GE (writer, 0);

    // Filled up, so that room in it tells that the converter reads.
    const std::vector<char> silence (8000, 0);

    // Writes until the pipe is full; a nonblocking write to a full pipe returns -1, which ends the
    // loop.
    while (::write (writer, silence.data(), silence.size()) > 0)
    {
    }

    // EAGAIN shows the loop stopped because the pipe was full and not on another error.
    ASSERT_EQ (errno, EAGAIN);

    platform::ChildProcess converting;
    // Raw signed 16-bit little-endian mono samples at 8000 Hz from the FIFO, written as WAV to
    // /dev/null, so the converter keeps reading for as long as the pipe stays open.
    ASSERT_TRUE (converting.start ({ target.getFullPathName(), "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "1",
                                     "-i", input.getFullPathName(), "-f", "wav", "-y", "/dev/null" }));

    // Converting before the copy is replaced. It also holds the pipe open then: a pipe whose
    // last writer closes before the reader has opened it drops its bytes, and the reader's open
    // waits for a writer for ever.
    pollfd room { writer, POLLOUT, 0 };
    // POLLOUT only comes once the converter has taken bytes out of the full pipe, that is once it
    // has started reading; 20000 ms is the bound.
    ASSERT_EQ (::poll (&room, 1, 20000), 1) << "the converter never read its input";

    // Others start the program again and again while it is being replaced.
    std::atomic<bool> keepStarting { true };
    std::atomic<int> starts { 0 }, failures { 0 };
    // Each pass starts the target with -version and drains its output until a read returns 0 or
    // less; a run that does not end normally with code 0 counts as a failure, and every pass
    // counts as a start.
    std::thread starter ([&]
                         {
                             while (keepStarting)
                             {
                                 platform::ChildProcess process;
                                 char scratch[256];

                                 if (process.start ({ target.getFullPathName(), "-version" }))
                                     while (process.readProcessOutput (scratch, (int) sizeof (scratch)) > 0)
                                     {
                                     }

                                 const auto status = process.getExitStatus();

                                 if (! (status.hasEnded && status.exitedNormally && status.exitCode == 0))
                                     ++failures;

                                 ++starts;
                             } });

    // Three unpacks over a copy that is at once running and being started.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (unpackInto (target).wasOk());

    keepStarting = false;
    starter.join();

    EXPECT_TRUE (converting.isRunning()); // the running copy was never disturbed
    ::close (writer); // the input ends
    // Closing the only writer ends the FIFO's input, so the converter finishes its WAV and exits
    // with 0.
    ASSERT_TRUE (converting.waitForProcessToFinish (20000));
    EXPECT_TRUE (converting.getExitStatus().exitedNormally);
    EXPECT_EQ (converting.getExitStatus().exitCode, 0);
    // At least one start happened while the unpacks ran, and none of them failed.
    EXPECT_GT (starts.load(), 0);
    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (holdsPackedProgram (target));
    // Only the target is left: none of the three unpacks left a partial file.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A directory in the target's place must be neither removed nor replaced: the unpack fails, the
// directory's content is kept, and no partial file is left beside it.
TEST (ConverterUnpacker, AForeignFileThatCannotBeReplacedIsReported)
{
    const testing_support::TemporaryFolder temp;

    // A folder in the program's place.
    const auto folderInTheWay = temp.file ("ffmpeg");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    ASSERT_TRUE (folderInTheWay.getChildFile ("keep.txt").replaceWithText ("someone else's"));
    EXPECT_TRUE (unpackInto (folderInTheWay).failed());
    EXPECT_EQ (folderInTheWay.getChildFile ("keep.txt").loadFileAsString(), "someone else's");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// Two immutable targets: ours already holds the packed program, so unpacking it reports success;
// the foreign one holds other text, so unpacking fails and the text stays. Each folder keeps only
// its one file.
TEST (ConverterUnpacker, ACopyThatCannotBeReplacedServesOnlyWhenItIsOurs)
{
    const testing_support::TemporaryFolder temp;
    const auto ours = temp.file ("ours").getChildFile ("ffmpeg");
    const auto foreign = temp.file ("foreign").getChildFile ("ffmpeg");
    ASSERT_TRUE (ours.getParentDirectory().createDirectory());
    ASSERT_TRUE (foreign.getParentDirectory().createDirectory());
    ASSERT_TRUE (unpackInto (ours).wasOk());
    ASSERT_TRUE (foreign.replaceWithText ("not the converter"));

    const ImmutableFile lockedOurs (ours), lockedForeign (foreign);

    if (! lockedOurs.applied || ! lockedForeign.applied)
        GTEST_SKIP() << "this file system cannot make a file immutable";

    EXPECT_TRUE (unpackInto (ours).wasOk());
    EXPECT_TRUE (unpackInto (foreign).failed());
    EXPECT_EQ (foreign.loadFileAsString(), "not the converter");
    EXPECT_EQ (ours.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (foreign.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// Three archives without the program: a valid zip with two other entries, bytes that start with
// "PK" but are no zip, and a null pointer with size 0. Each one fails and nothing is written.
TEST (ConverterUnpacker, AnArchiveWithoutTheProgramWritesNothing)
{
    const testing_support::TemporaryFolder temp;
    const auto target = temp.file ("ffmpeg");

    juce::MemoryOutputStream zipBytes;
    juce::ZipFile::Builder builder;
    // The true argument makes each stream keep its own copy of its 3 bytes; 9 is the compression
    // level.
    builder.addEntry (new juce::MemoryInputStream ("one", 3, true), 9, "readme.txt", juce::Time::getCurrentTime());
    builder.addEntry (new juce::MemoryInputStream ("two", 3, true), 9, "other.txt", juce::Time::getCurrentTime());
    ASSERT_TRUE (builder.writeToStream (zipBytes, nullptr));

    const char notAnArchive[] = "PK but nothing more";

    EXPECT_TRUE (unpackConverterArchive (zipBytes.getData(), zipBytes.getDataSize(), target).failed());
    EXPECT_TRUE (unpackConverterArchive (notAnArchive, sizeof (notAnArchive), target).failed());
    EXPECT_TRUE (unpackConverterArchive (nullptr, 0, target).failed());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}
