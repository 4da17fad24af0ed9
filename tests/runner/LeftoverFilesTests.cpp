#include "HelperTest.h"
#include "platform/ChildProcess.h"
#include "platform/FolderLock.h"
#include "platform/TempFolder.h"
#include "runner/ItemFiles.h"
#include "runner/ItemFilesRecord.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using runner_tests::FFMpegHelperTest;
using runner_tests::isPlainWav;
using runner_tests::namesIn;
using runner_tests::runTimeoutMs;

namespace
{
// The largest result the options offer, as in the conversions that left gigabytes behind.
const juce::String largestOptions ("-ac 2 -acodec pcm_f32le -ar 192000");

/** Another instance of this program's converter road (OtherInstance.cpp), in a process of its
    own: killed by SIGKILL when it goes, if it still runs.
*/
class OtherInstance
{
public:
    explicit OtherInstance (const juce::StringArray& arguments)
    {
        juce::StringArray command { MELTROW_OTHER_INSTANCE };
        command.addArray (arguments);
        started = process.start (command);
    }

    ~OtherInstance() { kill(); }

    /** Waits until it has printed the line; false when it ended first. */
    bool waitForLine (const juce::String& line)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + runTimeoutMs;

        while (started && ! printed.contains (line + "\n"))
        {
            char buffer[256];
            const auto remainingMs = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
            const auto numRead = remainingMs > 0 ? process.readProcessOutput (buffer, (int) sizeof (buffer), remainingMs) : 0;

            if (numRead <= 0)
                return false;

            printed += juce::String::fromUTF8 (buffer, numRead);
        }

        return started;
    }

    /** Ends it as nothing can be caught, and waits until it has gone. */
    void kill()
    {
        process.kill();
        process.waitForProcessToFinish (-1);
    }

    juce::String printed;

private:
    platform::ChildProcess process;
    bool started = false;
};

/** The names in the second list that the first lacks. */
juce::StringArray namesAdded (const juce::StringArray& before, const juce::StringArray& after)
{
    juce::StringArray added;

    for (auto& name : after)
        if (! before.contains (name))
            added.add (name);

    return added;
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

/** Runs a call on a thread of its own, joined when this goes. */
class CallOnThread
{
public:
    explicit CallOnThread (std::function<void()> call)
        : thread ([this, call]
                  {
                      call();
                      done = true; })
    {
    }

    ~CallOnThread() { thread.join(); }

    std::atomic<bool> done { false };

private:
    std::thread thread;
};

/** What a descriptor of a process leads to. */
juce::String targetOf (const juce::File& descriptorLink)
{
    char target[4096];
    const auto length = ::readlink (descriptorLink.getFullPathName().toRawUTF8(), target, sizeof (target));
    return length > 0 ? juce::String::fromUTF8 (target, (int) length) : juce::String();
}
} // namespace

/** Conversions of this process, with other instances of the program beside it. */
class LeftoverFilesTest : public FFMpegHelperTest
{
protected:
    /** Converts in this process, and tells whether the item was converted. */
    bool convert (const juce::File& input, const juce::File& output, const juce::String& options = runner_tests::outputOptions)
    {
        queue (input, output, {}, options);
        const auto ends = runToEnd();
        const auto end = std::find_if (ends.begin(), ends.end(), [] (const runner_tests::RecordedEvent& event)
                                       { return event.name == "end item"; });
        return end != ends.end() && end->progress.converted;
    }

    /** Another instance in its rewrite of the output, and the names of the files it made. */
    struct Rewriting
    {
        std::unique_ptr<OtherInstance> instance;
        juce::StringArray names;
    };

    static Rewriting startRewriting (const juce::File& output)
    {
        const auto before = namesIn (output.getParentDirectory());
        auto instance = std::make_unique<OtherInstance> (juce::StringArray { "files", output.getFullPathName() });

        if (! instance->waitForLine ("made"))
            return { std::move (instance), {} };

        return { std::move (instance), namesAdded (before, namesIn (output.getParentDirectory())) };
    }

    /** The names of the hidden files an instance killed during the output's rewrite has left. */
    static juce::StringArray leaveFilesOfAKilledInstance (const juce::File& output)
    {
        auto rewriting = startRewriting (output);
        rewriting.instance->kill();
        return rewriting.names;
    }
};

// Killed while the converter writes at 192 kHz, 32 bit, stereo, and
// killed during the rewrite. The next conversion of that output removes what the killed one
// left, and its own result is exact.
TEST_F (LeftoverFilesTest, AKilledInstancesHiddenFilesGoWithTheNextConversionOfTheOutput)
{
    const auto input = makeInput ("song.flac", 30.0);
    const auto output = outputFor (input);
    const auto folder = output.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    const struct
    {
        const char* when;
        juce::StringArray arguments;
        const char* line;
        juce::StringArray leftovers;
    } cases[] = {
        { "while its converter wrote", { "convert", input.getFullPathName(), output.getFullPathName(), largestOptions }, "converting", { ".song.wav.lock", ".song.wav.partial" } },
        { "during the rewrite", { "files", output.getFullPathName() }, "made", { ".song.wav.lock", ".song.wav.partial", ".song.wav.rewrite", "song.wav" } }, // the first case's output stays
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);

        {
            OtherInstance instance (c.arguments);
            ASSERT_TRUE (instance.waitForLine (c.line)) << instance.printed;
            instance.kill();
        }

        EXPECT_EQ (namesIn (folder), c.leftovers) << namesIn (folder).joinIntoString (", ");
        EXPECT_GT (folder.getChildFile (".song.wav.partial").getSize(), 0);

        ASSERT_TRUE (convert (input, output, largestOptions));
        EXPECT_EQ (namesIn (folder), juce::StringArray ("song.wav"));

        const auto facts = testing_support::probeAudio (output);
        EXPECT_EQ (facts.codecName, "pcm_f32le");
        EXPECT_EQ (facts.sampleRate, 192000);
        EXPECT_EQ (facts.channels, 2);
        EXPECT_NEAR (facts.durationSeconds, 30.0, 0.05);
        EXPECT_TRUE (isPlainWav (output));
    }
}

// Two other instances write the same output: one converting, one in its rewrite; a third was
// killed when its record still named a file that one of them has made since under that name.
// A conversion of that output beside them touches none of their files, though its converter
// opened one with truncation, and its own result is exact. Once they are killed, the next
// conversion removes what they left.
TEST_F (LeftoverFilesTest, TheFilesOfInstancesThatStillRunAreNeverTouched)
{
    const auto slow = makeInput ("slow.flac", 60.0);
    const auto quick = makeInput ("quick.flac", 1.0);
    const auto output = temp.file ("KIV_Wav/song.wav");
    const auto folder = output.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    OtherInstance converting ({ "convert", slow.getFullPathName(), output.getFullPathName(), runner_tests::outputOptions });
    ASSERT_TRUE (converting.waitForLine ("converting")) << converting.printed;
    const auto convertingNames = namesIn (folder);
    ASSERT_EQ (convertingNames, juce::StringArray (".song.wav.lock", ".song.wav.partial"));
    const auto convertingPartial = folder.getChildFile (".song.wav.partial");

    auto rewriting = startRewriting (output);
    ASSERT_EQ (rewriting.names.size(), 3) << rewriting.names.joinIntoString (", ");

    {
        OtherInstance killed ({ "record", output.getFullPathName(), convertingPartial.getFileName() });
        ASSERT_TRUE (killed.waitForLine ("recorded")) << killed.printed;
    }

    ASSERT_EQ (namesIn (folder).size(), 6);

    ASSERT_TRUE (convert (quick, output));
    EXPECT_NEAR (testing_support::probeAudio (output).durationSeconds, 1.0, 0.05);
    EXPECT_TRUE (isPlainWav (output));

    auto expectedNames = convertingNames;
    expectedNames.addArray (rewriting.names);
    expectedNames.add ("song.wav");
    EXPECT_EQ (namesIn (folder), sorted (expectedNames)) << namesIn (folder).joinIntoString (", ");

    for (auto& name : rewriting.names)
    {
        if (name.endsWith (".lock"))
            continue;

        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), name.endsWith (".partial") ? "half a conversion" : "half a rewrite");
    }

    // The converting one still writes into its partial file.
    const auto writtenSoFar = convertingPartial.getSize();
    EXPECT_TRUE (testing_support::pumpUntil ([&]
                                             { return convertingPartial.getSize() > writtenSoFar; },
                                             runTimeoutMs));

    rewriting.instance->kill();
    converting.kill();
    ASSERT_TRUE (convert (quick, output));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("song.wav"));
}

// What goes is exactly what a killed instance recorded for that output, as ordinary files: a
// user's own files under the same names stay, so do the leftovers of another output, a link or
// a folder put under a recorded name, with what it leads to or holds, an ordinary file that took
// a recorded name (made anew there, which on ext4 takes the number of the file just removed, or
// moved there), and what a record names that is not one of the output's files. On a disk that
// tells letter case apart, a record of SONG.wav under song.wav's record name is none of its own.
TEST_F (LeftoverFilesTest, OnlyWhatAKilledInstanceRecordedForThatOutputGoes)
{
    const auto input = makeInput ("song.flac", 0.5);
    const auto output = outputFor (input);
    const auto other = output.getSiblingFile ("other.wav");
    const auto folder = output.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    // A user's own files: named like the output's temporary file and record, and others.
    for (auto* name : { ".song.wav.rewrite", ".song.wav.lock", ".hidden", ".song.wav.partial.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("a user's own file"));

    const auto precious = temp.file ("precious.txt");
    ASSERT_TRUE (precious.replaceWithText ("precious"));

    // Three instances killed while they wrote this output, and one that wrote another output.
    auto first = startRewriting (output);
    auto second = startRewriting (output);
    auto fourth = startRewriting (output);
    auto third = startRewriting (other);

    for (auto* rewriting : { &first, &second, &fourth, &third })
    {
        ASSERT_EQ (rewriting->names.size(), 3) << rewriting->names.joinIntoString (", ");
        rewriting->instance->kill();
    }

    // One killed when its record named a file that is not one of the output's.
    {
        OtherInstance recordedWrongly ({ "record", output.getFullPathName(), ".hidden" });
        ASSERT_TRUE (recordedWrongly.waitForLine ("recorded")) << recordedWrongly.printed;
    }

    // One killed while it wrote SONG.wav, its record then renamed as song.wav's would be.
    const auto upperCase = leaveFilesOfAKilledInstance (folder.getChildFile ("SONG.wav"));
    ASSERT_EQ (upperCase.size(), 3) << upperCase.joinIntoString (", ");
    ASSERT_TRUE (folder.getChildFile (".SONG.wav.lock").moveFileTo (folder.getChildFile (".song.wav.7.lock")));

    const auto killedOnce = first.names;
    const auto killedAgain = second.names;
    const auto otherOutputs = third.names;

    // The second one's files replaced by a link and a folder.
    juce::StringArray replaced;

    for (auto& name : killedAgain)
    {
        const auto file = folder.getChildFile (name);

        if (name.endsWith (".lock"))
            continue;

        ASSERT_TRUE (file.deleteFile());

        if (name.endsWith (".partial"))
            ASSERT_EQ (::symlink (precious.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        else
            ASSERT_TRUE (file.getChildFile ("inside").create());

        replaced.add (name);
    }

    // The fourth one's files replaced by ordinary files of someone else's.
    for (auto& name : upperCase)
        EXPECT_TRUE (folder.getChildFile (name.endsWith (".lock") ? ".song.wav.7.lock" : name).existsAsFile()) << name;

    for (auto& name : fourth.names)
    {
        const auto file = folder.getChildFile (name);

        if (name.endsWith (".lock"))
            continue;

        ASSERT_TRUE (file.deleteFile());

        if (name.endsWith (".partial"))
        {
            ASSERT_TRUE (file.create() && file.appendText ("someone's file"));
        }
        else
        {
            const auto moved = temp.file ("moved");
            ASSERT_TRUE (moved.replaceWithText ("someone's file") && moved.moveFileTo (file));
        }
    }

    const auto before = namesIn (folder);

    ASSERT_TRUE (convert (input, output));

    // The first one's files go, and the second and fourth ones' records; nothing else.
    juce::StringArray expected;

    for (auto& name : before)
        if (! killedOnce.contains (name) && ! ((killedAgain.contains (name) || fourth.names.contains (name)) && name.endsWith (".lock")))
            expected.add (name);

    expected.add ("song.wav");
    EXPECT_EQ (namesIn (folder), sorted (expected));

    for (auto* name : { ".song.wav.rewrite", ".song.wav.lock", ".hidden", ".song.wav.partial.txt" })
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "a user's own file") << name;

    EXPECT_EQ (precious.loadFileAsString(), "precious");

    for (auto& name : replaced)
        EXPECT_TRUE (folder.getChildFile (name).isSymbolicLink() || folder.getChildFile (name).getChildFile ("inside").existsAsFile()) << name;

    for (auto& name : upperCase)
        EXPECT_TRUE (folder.getChildFile (name.endsWith (".lock") ? ".song.wav.7.lock" : name).existsAsFile()) << name;

    for (auto& name : fourth.names)
    {
        if (! name.endsWith (".lock"))
        {
            EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "someone's file") << name;
        }
    }

    // The other output's leftovers go with its own next conversion.
    ASSERT_TRUE (convert (input, other));

    for (auto& name : otherOutputs)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
}

// Instances make, lock and record their hidden files, and remove another's leftovers, only
// while they hold the folder's lock: one never sees another's file between its making and its
// locking. While another process holds the folder, neither a file is made nor one removed.
TEST_F (LeftoverFilesTest, InstancesTakeTurnsAtTheFolderToMakeAndRemoveHiddenFiles)
{
    const struct
    {
        const char* what;
        std::function<int (ItemFiles&, const juce::File&)> make;
        bool removesLeftovers;
    } cases[] = {
        { "the partial file", [] (ItemFiles& files, const juce::File& output)
          { return files.makePartialFile (output); },
          true },
        { "the temporary file", [] (ItemFiles& files, const juce::File& output)
          { return files.makeTemporaryFile (output); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = temp.file (c.what);
        const auto output = folder.getChildFile ("song.wav");
        ASSERT_TRUE (folder.createDirectory());
        const auto leftovers = leaveFilesOfAKilledInstance (output);
        ASSERT_EQ (leftovers.size(), 3);

        OtherInstance holder ({ "hold", folder.getFullPathName() });
        ASSERT_TRUE (holder.waitForLine ("holding")) << holder.printed;

        ItemFiles files;
        auto result = -1;

        {
            CallOnThread call ([&]
                               { result = c.make (files, output); });

            // Well within the time it waits for the folder.
            juce::Thread::sleep (300);
            EXPECT_FALSE (call.done) << "it did not wait for the folder";
            EXPECT_EQ (namesIn (folder), sorted (leftovers)) << "a file was made or removed while another process held the folder";
            holder.kill();
        }

        ASSERT_EQ (result, 0);
        const auto made = c.removesLeftovers ? namesIn (folder) : namesAdded (leftovers, namesIn (folder));
        ASSERT_EQ (made.size(), 2) << made.joinIntoString (", ");
        EXPECT_TRUE (made.contains (files.getPartialFile().getFileName()) || made.contains (files.getTemporaryFile().getFileName()));
        EXPECT_TRUE (made[0].endsWith (".lock") || made[1].endsWith (".lock")) << made.joinIntoString (", ");
    }
}

// A process that never lets go of the folder holds an item up a short while only, once: past
// that its files are made without a record, and no leftover is touched. Stop ends a run that waits
// for the folder at once.
TEST_F (LeftoverFilesTest, TheFolderIsWaitedForAShortWhileAndNotAfterAStop)
{
    const auto input = makeInput ("song.flac", 0.5);
    const auto output = outputFor (input);
    const auto folder = output.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    const auto leftovers = leaveFilesOfAKilledInstance (output);
    ASSERT_EQ (leftovers.size(), 3);

    OtherInstance holder ({ "hold", folder.getFullPathName() });
    ASSERT_TRUE (holder.waitForLine ("holding")) << holder.printed;

    {
        ItemFiles files;
        auto result = -1;

        {
            CallOnThread call ([&]
                               { result = files.makePartialFile (output); });
        }

        EXPECT_EQ (result, 0);
        EXPECT_EQ (namesAdded (leftovers, namesIn (folder)), juce::StringArray (files.getPartialFile().getFileName()));

        // The item's next file does not wait again.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (files.makeTemporaryFile (output), 0);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, platform::FolderLock::defaultWaitMs / 2);
        EXPECT_EQ (namesAdded (leftovers, namesIn (folder)), sorted ({ files.getPartialFile().getFileName(), files.getTemporaryFile().getFileName() }));
    }

    queue (input, output);
    helper.startRunner();
    ASSERT_TRUE (testing_support::pumpUntil ([this]
                                             { return ! runnerRecorder.log.named ("start item").empty(); },
                                             runTimeoutMs));
    juce::Thread::sleep (100);
    const auto stopped = helper.stopRunner (2000);
    holder.kill();
    ASSERT_TRUE (helper.getRunner().waitForThreadToExit (runTimeoutMs));

    EXPECT_TRUE (stopped) << "the run went on after Stop";
    const auto ends = runnerRecorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_FALSE (ends[0].item.started);
    EXPECT_EQ (recorder.log.named ("end item").front().progress.failureReason, "stopped");
    EXPECT_EQ (namesIn (folder), sorted (leftovers));
}

// The converter is started with none of our descriptors: the locks go with this process.
TEST_F (LeftoverFilesTest, TheConverterHoldsNoneOfTheLocks)
{
    const auto input = makeInput ("song.flac", 30.0);
    const auto output = outputFor (input);
    queue (input, output, "-re");
    helper.startRunner();
    ASSERT_TRUE (waitForTime (0.2f));

    const auto converters = testing_support::findOwnChildren (platform::programFileName ("ffmpeg"));
    ASSERT_EQ (converters.size(), 1);
    const auto record = output.getSiblingFile (".song.wav.lock");
    const auto partial = runner_tests::partialFileOf (output);
    ASSERT_TRUE (record.existsAsFile());

    juce::StringArray targets;

    for (auto& link : juce::File ("/proc/" + juce::String (converters[0]) + "/fd").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        targets.add (targetOf (link));

    EXPECT_FALSE (targets.contains (record.getFullPathName())) << targets.joinIntoString ("\n");
    EXPECT_EQ (std::count (targets.begin(), targets.end(), partial.getFullPathName()), 1) << targets.joinIntoString ("\n"); // its own
    EXPECT_TRUE (helper.stopRunner (2000));
}

class LeftoverFilesOnFuse : public LeftoverFilesTest,
                            public testing::WithParamInterface<testing_support::ScopedFuseDisk::Format>
{
};

// A USB stick: the locks are the kernel's own where the FUSE file system keeps none.
TEST_P (LeftoverFilesOnFuse, AKilledInstancesFilesGoAndALiveOnesStay)
{
    const testing_support::ScopedFuseDisk disk (GetParam());
    MELTROW_SKIP_UNLESS_MOUNTED (disk);

    const auto input = disk.file ("song.flac");
    ASSERT_TRUE (testing_support::makeSine (input, 1.0));
    const auto output = outputFor (input);
    const auto folder = output.getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    auto live = startRewriting (output);
    const auto liveNames = live.names;
    ASSERT_EQ (liveNames.size(), 3) << liveNames.joinIntoString (", ");
    const auto killed = leaveFilesOfAKilledInstance (output);
    ASSERT_EQ (killed.size(), 3) << killed.joinIntoString (", ");

    ASSERT_TRUE (convert (input, output));
    auto expected = liveNames;
    expected.add ("song.wav");
    EXPECT_EQ (namesIn (folder), sorted (expected));
    EXPECT_TRUE (isPlainWav (output));

    live.instance->kill();
    ASSERT_TRUE (convert (input, output));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("song.wav"));

    // One output to exFAT whatever the case of its letters, beyond ASCII too; fusefat takes
    // ASCII names only.
    if (GetParam() == testing_support::ScopedFuseDisk::Format::exfat)
    {
        const auto accented = disk.file (juce::String::fromUTF8 ("Été.flac"));
        ASSERT_TRUE (testing_support::makeSine (accented, 1.0));
        ASSERT_EQ (leaveFilesOfAKilledInstance (folder.getChildFile (juce::String::fromUTF8 ("été.wav"))).size(), 3);

        ASSERT_TRUE (convert (accented, outputFor (accented)));
        EXPECT_EQ (namesIn (folder), sorted ({ "song.wav", juce::String::fromUTF8 ("Été.wav") })) << namesIn (folder).joinIntoString (", ");
    }
}

INSTANTIATE_TEST_SUITE_P (ExfatAndFat, LeftoverFilesOnFuse,
                          testing::Values (testing_support::ScopedFuseDisk::Format::exfat, testing_support::ScopedFuseDisk::Format::fat),
                          [] (const testing::TestParamInfo<testing_support::ScopedFuseDisk::Format>& formatInfo)
                          { return testing_support::ScopedFuseDisk::getName (formatInfo.param); });

// Another file put under the name of one of an item's files or its record (moved there by
// another program) is not that file: it is not read as the converter's result, not moved over
// the output and not removed; the item's own file, no longer named, goes with its descriptor.
TEST (ItemFiles, AFileThatTookTheNameOfOneOfThemIsNeitherReadNorMovedNorRemoved)
{
    const testing_support::TemporaryFolder folder;
    const auto output = folder.file ("song.wav");
    const auto theirs = folder.file ("theirs");

    for (auto* which : { "partial", "temporary", "record" })
    {
        SCOPED_TRACE (which);
        const auto temporary = juce::String (which) == "temporary";
        ASSERT_TRUE (output.replaceWithText ("the earlier output"));

        ItemFiles files;
        ASSERT_EQ (files.makePartialFile (output), 0);
        ASSERT_EQ (files.makeTemporaryFile (output), 0);
        const auto taken = temporary ? files.getTemporaryFile()
                                     : (juce::String (which) == "partial" ? files.getPartialFile() : folder.file (".song.wav.lock"));
        ASSERT_TRUE (taken.existsAsFile());

        ASSERT_TRUE (theirs.replaceWithText ("another program's file"));
        ASSERT_TRUE (theirs.moveFileTo (taken));

        EXPECT_EQ (files.openPartialFile().isValid(), juce::String (which) != "partial");
        EXPECT_EQ (files.moveTemporaryOver (output) != 0, temporary);
        files.removeAll();

        EXPECT_EQ (taken.loadFileAsString(), "another program's file");
        EXPECT_EQ (output.loadFileAsString(), temporary ? "the earlier output" : "");
        EXPECT_EQ (namesIn (folder.get()), sorted ({ taken.getFileName(), "song.wav" }));
        ASSERT_TRUE (taken.deleteFile());
    }
}

// A record without its header (its writer killed between naming and writing it, where a disk
// cannot make a file without a name) cannot be told from someone's own empty file: it stays.
TEST_F (LeftoverFilesTest, ARecordWithoutItsHeaderIsNeverRemoved)
{
    for (auto disk : { std::optional<testing_support::ScopedFuseDisk::Format>(), std::optional (testing_support::ScopedFuseDisk::Format::exfat),
                       std::optional (testing_support::ScopedFuseDisk::Format::fat) })
    {
        SCOPED_TRACE (disk.has_value() ? testing_support::ScopedFuseDisk::getName (*disk) : "the temporary folder's disk");
        std::unique_ptr<testing_support::ScopedFuseDisk> fuseDisk;

        if (disk.has_value())
        {
            fuseDisk = std::make_unique<testing_support::ScopedFuseDisk> (*disk);
            MELTROW_SKIP_UNLESS_MOUNTED (*fuseDisk);
        }

        const auto input = disk.has_value() ? fuseDisk->file ("song.flac") : temp.file ("song.flac");
        ASSERT_TRUE (testing_support::makeSine (input, 0.5));
        const auto output = outputFor (input);
        ASSERT_TRUE (output.getParentDirectory().createDirectory());

        {
            OtherInstance begun ({ "begin-record", output.getFullPathName() });
            ASSERT_TRUE (begun.waitForLine ("begun")) << begun.printed;
        }

        ASSERT_EQ (namesIn (output.getParentDirectory()), juce::StringArray (".song.wav.lock"));
        ASSERT_TRUE (convert (input, output));
        EXPECT_EQ (namesIn (output.getParentDirectory()), juce::StringArray (".song.wav.lock", "song.wav"));
    }
}

// A record counts only whole: what its writer was cut off in does not, and a file that is not
// a record at all (an older program's among them) is none. A name made again counts with the
// identity of its last making.
TEST (ItemFilesRecord, ReadsOnlyWholeEntries)
{
    const auto record = [] (std::initializer_list<std::string> entries, const std::string& cutShort = {})
    {
        std::string bytes;

        for (auto& entry : entries)
            bytes += entry + '\0';

        return bytes + cutShort;
    };
    const std::string header ("Meltrow item files 2"), name ("song.wav"), machine ("a machine");

    const struct
    {
        std::string bytes;
        bool isRecord;
        juce::StringArray files; // name, then identity
    } cases[] = {
        { record ({ header, name, machine }), true, {} },
        { record ({ header, name, machine, "+12@3.4/.song.wav.partial", "+56@7.8/.song.wav.rewrite", "+9@1.2/.song.wav.rewrite" }),
          true,
          { ".song.wav.partial", "12@3.4", ".song.wav.rewrite", "9@1.2" } },
        { record ({ header, name, machine, "+/.song.wav.partial" }, "+5@6.7/.song.wav.re"), true, { ".song.wav.partial", "" } },
        { record ({ header, name }, "a mach"), false, {} },
        { record ({ header, name, machine, "?.song.wav" }), false, {} },
        { record ({ header, name, machine, "+.song.wav.partial" }), false, {} },
        { record ({ header, name, machine, "+12@3.4/" }), false, {} },
        { record ({ header, name, machine, "" }), false, {} },
        { record ({ "Meltrow item files 1", name, machine, "+.song.wav.partial.wav" }), false, {} },
        { "a user's own notes", false, {} },
        { "", false, {} },
    };

    const testing_support::TemporaryFolder folder;

    for (const auto& c : cases)
    {
        const auto file = folder.file ("record");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const platform::FileDescriptor descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
        const auto contents = ItemFilesRecord::read (descriptor);

        ASSERT_EQ (contents.has_value(), c.isRecord) << c.bytes;

        if (contents.has_value())
        {
            EXPECT_EQ (contents->outputName, "song.wav");
            EXPECT_EQ (contents->machine, "a machine");
            juce::StringArray files;

            for (auto& listed : contents->files)
                files.addArray ({ listed.name, listed.identity });

            EXPECT_EQ (files, c.files);
        }
    }
}
