/*
 * Tests FFMpegHelper, which checks conversion items and queues them on a command runner, builds
 * the converter's arguments for each, and turns the runner's events and the converter's lines into
 * named events for its listeners: "start", "start item", "duration", "time", "end item", "end" and
 * "output exists". Most tests queue real inputs through the fixture, run the queue to its end with
 * the real converter, and read what the helper's recorder and the runner's recorder logged. Two
 * tests bypass the runner and call onRunnerEvent and prepareItem by hand, to check how an ended
 * item becomes an outcome and how progress lines are read. The last two check textBetween and
 * parseTimeToSeconds.
 */
#include "HelperTest.h"
#include "platform/ScopedEnvironment.h"
#include "platform/TempFolder.h"

#include <csignal>
#include <sys/stat.h>

using runner_tests::FFMpegHelperTest;
using runner_tests::isPlainWav;
using runner_tests::outputOptions;
using runner_tests::partialFileOf;
using runner_tests::RecordedEvent;
using runner_tests::runTimeoutMs;
using runner_tests::temporaryFileOf;

namespace
{
// Keeps every name except those equal to left, in their order; the number of "time" events depends
// on how fast the converter runs, so tests drop them before comparing sequences.
juce::StringArray namesWithout (const juce::StringArray& names, const juce::String& left)
{
    juce::StringArray result;

    for (auto& name : names)
        if (name != left)
            result.add (name);

    return result;
}
} // namespace

// Two queued inputs of different lengths and formats, run to the end: the events must come in
// queue order, and each output must have the format that outputOptions asks for.
TEST_F (FFMpegHelperTest, ConvertsEveryItemAndReportsItInOrder)
{
    const auto first = makeInput ("first.wav", 2.0);
    const auto second = makeInput ("second.flac", 1.0, 44100, 1);
    queue (first, outputFor (first));
    queue (second, outputFor (second));
    ASSERT_EQ (helper.getRunner().getNumQueuedCommands(), 2);

    const auto events = runToEnd();

    // One "duration" per item, read from the converter's lines before that item's "end item".
    EXPECT_EQ (namesWithout (recorder.log.names(), "time"),
               juce::StringArray ({ "start", "start item", "duration", "end item", "start item", "duration", "end item", "end" }));

    const auto starts = recorder.log.named ("start item");
    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (starts.size(), 2u);
    ASSERT_EQ (ends.size(), 2u);

    const juce::File inputs[] { first, second };
    const double seconds[] { 2.0, 1.0 };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (inputs[i].getFileName());
        const auto output = outputFor (inputs[i]);

        // currentIndex counts from 1: the first item is 1 of 2.
        EXPECT_EQ (starts[(size_t) i].progress.currentIndex, i + 1);
        EXPECT_EQ (starts[(size_t) i].progress.total, 2);
        EXPECT_EQ (starts[(size_t) i].progress.inputPath, inputs[i].getFullPathName());
        EXPECT_EQ (starts[(size_t) i].progress.outputPath, output.getFullPathName());
        EXPECT_TRUE (ends[(size_t) i].progress.converted);
        EXPECT_EQ (ends[(size_t) i].progress.failureReason, "");
        // The duration is the input's own; the last time reported may be off by a few hundredths
        // of a second, hence the wider bound.
        EXPECT_NEAR (ends[(size_t) i].progress.durationSeconds, seconds[i], 0.01);
        EXPECT_NEAR (ends[(size_t) i].progress.timeSeconds, seconds[i], 0.05);

        const auto facts = testing_support::probeAudio (output);
        EXPECT_EQ (facts.formatName, "wav");
        EXPECT_EQ (facts.codecName, "pcm_s16le");
        EXPECT_EQ (facts.sampleRate, 44100);
        EXPECT_EQ (facts.channels, 1);
        EXPECT_NEAR (facts.durationSeconds, seconds[i], 0.05);
        EXPECT_TRUE (isPlainWav (output));
        // Neither the temporary file nor the hidden partial file is left behind by a converted
        // item.
        EXPECT_FALSE (temporaryFileOf (output).exists());
        EXPECT_FALSE (partialFileOf (output).exists());
    }

    // The command line as it is shown, and the arguments the converter really gets: every line
    // tagged with its level, and a hidden partial file whose name does not tell the format.
    EXPECT_EQ (partialFileOf (outputFor (first)).getFileName(), ".first.wav.partial");
    // The runner's own record of the first item, with the command line shown to the user and the
    // argument list actually given.
    const auto item = runnerRecorder.log.named ("end item").front().item;
    const auto q = juce::String ("\"");
    // In the shown line the paths are quoted, and the empty options before the input leave two
    // blanks before -i; the trailing "-y" is the one the item was queued with.
    EXPECT_EQ (item.commandLine, q + helper.getFfmpegPath() + q + "  -i " + q + first.getFullPathName() + q + " " + outputOptions
                                     + " " + q + outputFor (first).getFullPathName() + q + " -y");
    // The real arguments add "-loglevel level+info", so that each line carries a level tag, and a
    // "-y" before "-i", so that the partial file, which already exists, is overwritten; the
    // partial file takes the output's place in the list.
    EXPECT_EQ (item.arguments, juce::StringArray (helper.getFfmpegPath(), "-loglevel", "level+info", "-y", "-i", first.getFullPathName(),
                                                  "-ac", "1", "-acodec", "pcm_s16le", "-ar", "44100", "-f", "wav",
                                                  partialFileOf (outputFor (first)).getFullPathName(), "-y"));
    // The helper uses the converter the program unpacked.
    EXPECT_EQ (helper.getFfmpegPath(), platform::getConverterFile().getFullPathName());

    // Every event reaches the listeners on the runner's thread.
    for (auto& event : events)
        EXPECT_EQ (event.threadName, "CommandRunnerThread");
}

// A folder name with quotes and letters of more than one UTF-8 byte, and an input name that begins
// with "-i" and ends with " -y": each path must reach the converter as a single argument.
TEST_F (FFMpegHelperTest, ConvertsNamesWithBlanksQuotesDashesAndChineseLetters)
{
    const auto folder = temp.file (juce::CharPointer_UTF8 ("a folder \"\xe9\x9f\xb3\xe4\xb9\x90\""));
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile (juce::CharPointer_UTF8 ("-i \"my\" \xe6\xad\x8c\xe6\x9b\xb2 -y.flac"));
    ASSERT_TRUE (testing_support::makeSine (input, 1.0));

    queue (input, outputFor (input));
    runToEnd();

    const auto end = recorder.log.named ("end item").front().progress;
    EXPECT_TRUE (end.converted) << end.failureReason;

    const auto facts = testing_support::probeAudio (outputFor (input));
    EXPECT_EQ (facts.codecName, "pcm_s16le");
    EXPECT_EQ (facts.channels, 1);

    // Nothing but the one output: no part of a name became a file or an option of its own.
    EXPECT_EQ (outputFor (input).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // Two entries: the input and one other, so no piece of the input's name became a file beside
    // it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// A relative input named "-an.flac" in the working folder: taken as an option, -an would drop the
// audio, so a result with one channel shows that it was taken as a file.
TEST_F (FFMpegHelperTest, ARelativeNameBeginningWithADashIsAPathNotAnOption)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());
    // Restored even when an assertion below returns early, so that later tests keep their working
    // folder.
    const juce::ScopeGuard restore { [&]
                                     { previous.setAsCurrentWorkingDirectory(); } };

    ASSERT_TRUE (testing_support::makeSine (temp.file ("-an.flac"), 1.0));
    // The arguments, in order: input, output, options before the input, output options, trailing
    // options, and whether to overwrite.
    helper.addItem ("-an.flac", "-an.wav", {}, outputOptions, "-y", true);
    runToEnd();

    const auto end = recorder.log.named ("end item").front().progress;
    EXPECT_TRUE (end.converted) << end.failureReason;
    EXPECT_EQ (testing_support::probeAudio (temp.file ("-an.wav")).channels, 1);
}

TEST_F (FFMpegHelperTest, TheConverterWritesItsPartialFileWhateverTheTrailingOptions)
{
    // The partial file exists before the converter starts; without "-y" of our own it would ask
    // "Overwrite? [y/N]" and give up.
    const juce::StringArray trailingOptions { "", "-y", "-map_metadata -1" };

    // One item for each trailing option string; two of the three carry no -y.
    for (int i = 0; i < trailingOptions.size(); ++i)
    {
        const auto input = makeInput ("tone" + juce::String (i) + ".flac", 0.5);
        helper.addItem (input.getFullPathName(), outputFor (input).getFullPathName(), {}, outputOptions, trailingOptions[i], true);
    }

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    // One "end item" per item, in queue order, so that index i matches trailingOptions[i].
    ASSERT_EQ (ends.size(), (size_t) trailingOptions.size());

    for (int i = 0; i < trailingOptions.size(); ++i)
    {
        SCOPED_TRACE ("trailing options \"" + trailingOptions[i] + "\"");
        EXPECT_TRUE (ends[(size_t) i].progress.converted) << ends[(size_t) i].progress.failureReason;
        // Each output lands in the KIV_Wav folder beside its input, under the input's name with a
        // .wav extension.
        EXPECT_TRUE (isPlainWav (temp.file ("KIV_Wav/tone" + juce::String (i) + ".wav")));
    }
}

TEST_F (FFMpegHelperTest, ReportsRisingTimeDuringALongConversion)
{
    const auto input = temp.file ("long.flac");
    // A 30-minute mono FLAC at 96000 Hz takes long enough to convert that the converter prints
    // several progress lines.
    ASSERT_TRUE (testing_support::makeSine (input, 1800.0, { "-c:a", "flac" }, 96000, 1));

    auto mismatches = 0;
    // Runs while each event is being delivered: the helper's progress must already hold the time
    // it reports, so that a listener reading getProgress sees the same value.
    recorder.log.onEvent = [&] (const RecordedEvent& event)
    {
        if (event.name == "time" && helper.getProgress().timeSeconds != event.seconds)
            ++mismatches;
    };

    queue (input, outputFor (input));
    runToEnd();
    recorder.log.onEvent = nullptr;

    const auto durations = recorder.log.named ("duration");
    ASSERT_EQ (durations.size(), 1u);
    EXPECT_NEAR (durations.front().seconds, 1800.0, 0.01);

    const auto times = recorder.log.named ("time");
    // At least three times, the first of them below the end and the second above the first, show
    // that progress was reported during the conversion and not only at its end.
    ASSERT_GE (times.size(), 3u);

    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE (times[i].seconds, times[i - 1].seconds);

    EXPECT_GT (times[1].seconds, times[0].seconds);
    EXPECT_LT (times.front().seconds, 1800.0f);
    EXPECT_NEAR (times.back().seconds, 1800.0, 0.05);
    EXPECT_EQ (mismatches, 0);
    EXPECT_TRUE (recorder.log.named ("end item").front().progress.converted);
}

// A text file named as an MP3: the converter refuses it, and the reason the helper gives must
// match the converter's own last line with the path and ": " taken off.
TEST_F (FFMpegHelperTest, AFailedConversionGivesTheConvertersReasonAndLeavesNoOutput)
{
    const auto input = temp.file ("notes.mp3");
    ASSERT_TRUE (input.replaceWithText ("These are notes, not audio.\nSecond line of text.\n"));
    const auto output = outputFor (input);

    // What the converter itself says about this input, without the path in front.
    juce::String direct;
    // Run directly with -f null and "-" as output, so nothing is written; -hide_banner keeps the
    // version header out of the text.
    testing_support::runProgram ({ "ffmpeg", "-nostdin", "-hide_banner", "-i", input.getFullPathName(), "-f", "null", "-" }, &direct);
    auto lines = juce::StringArray::fromLines (direct.trim());
    // For a last line "<path>: Invalid data found when processing input" this keeps "Invalid data
    // found when processing input".
    const auto expected = lines[lines.size() - 1].fromFirstOccurrenceOf (input.getFullPathName() + ": ", false, false);
    ASSERT_TRUE (expected.isNotEmpty()) << direct;

    queue (input, output);
    runToEnd();

    const auto end = recorder.log.named ("end item").front().progress;
    EXPECT_FALSE (end.converted);
    EXPECT_EQ (end.failureReason, expected);
    EXPECT_FALSE (output.exists());
    EXPECT_FALSE (temporaryFileOf (output).exists());
    // No "duration" and no "time": the input was never read as audio.
    EXPECT_EQ (recorder.log.names().joinIntoString (","), "start,start item,end item,end");
}

// Stopping the run mid-item kills the converter, removes what it wrote, and leaves the rest of the
// queue for the next start.
TEST_F (FFMpegHelperTest, AStopMidItemLeavesNoConverterNorPartialOutputAndKeepsTheQueue)
{
    const auto slow = makeInput ("slow.flac", 30.0);
    const auto next = makeInput ("next.wav", 1.0);
    const auto last = makeInput ("last.wav", 1.0);
    queue (slow, outputFor (slow), "-re"); // read at the input's own pace: 30 s
    queue (next, outputFor (next));
    queue (last, outputFor (last));

    helper.startRunner();
    // Half a second of converter time has been reported, so by now the converter has created its
    // partial file.
    ASSERT_TRUE (waitForTime (0.5f));
    ASSERT_TRUE (partialFileOf (outputFor (slow)).exists()); // the converter has begun writing
    EXPECT_FALSE (outputFor (slow).exists());

    // stopRunner returns true when the run ended within the 2000 ms given.
    EXPECT_TRUE (helper.stopRunner (2000));
    EXPECT_FALSE (helper.isRunning());
    EXPECT_EQ (testing_support::countOwnChildren (platform::programFileName ("ffmpeg")), 0);
    EXPECT_EQ (recorder.log.names().strings.getLast(), "end");

    const auto stopped = recorder.log.named ("end item").front().progress;
    EXPECT_FALSE (stopped.converted);
    EXPECT_EQ (stopped.failureReason, "stopped");
    EXPECT_FALSE (outputFor (slow).exists());
    EXPECT_FALSE (temporaryFileOf (outputFor (slow)).exists());
    EXPECT_FALSE (partialFileOf (outputFor (slow)).exists());
    // The stopped item is dropped; the two after it stay queued.
    EXPECT_EQ (helper.getRunner().getNumQueuedCommands(), 2);

    // The next start runs what was left first, and counts it.
    runToEnd();
    const auto starts = recorder.log.named ("start item");
    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (starts.size(), 3u);
    EXPECT_EQ (starts[1].progress.inputPath, next.getFullPathName());
    // Numbering starts again with the next run: the first remaining item is 1 of 2.
    EXPECT_EQ (starts[1].progress.currentIndex, 1);
    EXPECT_EQ (starts[1].progress.total, 2);
    EXPECT_EQ (starts[2].progress.inputPath, last.getFullPathName());
    EXPECT_TRUE (ends[1].progress.converted);
    EXPECT_TRUE (ends[2].progress.converted);
}

TEST_F (FFMpegHelperTest, AnOutputFolderThatCannotBeMadeFailsItsItemWithoutStartingTheConverter)
{
    // A small tmpfs, made read-only once the input is written, so that the output folder below it
    // cannot be created; the test skips where such a tmpfs cannot be had.
    testing_support::ScopedTmpfs medium (4096);

    if (medium.getProblem().isNotEmpty())
        GTEST_SKIP() << medium.getProblem();

    const auto input = medium.file ("song.flac");
    ASSERT_TRUE (testing_support::makeSine (input, 1.0));
    ASSERT_TRUE (medium.makeReadOnly());

    queue (input, outputFor (input));
    runToEnd();

    // Still an item of the run, so that the log and the alert tell the user.
    EXPECT_EQ (recorder.log.names().joinIntoString (","), "start,start item,end item,end");
    const auto end = recorder.log.named ("end item").front().progress;
    EXPECT_FALSE (end.converted);
    EXPECT_EQ (end.failureReason, "the output folder could not be created: Read-only file system");

    // The runner never started the converter for this item, and no converter line reached it.
    EXPECT_FALSE (runnerRecorder.log.named ("end item").front().item.started);
    EXPECT_TRUE (runnerRecorder.log.named ("new line").empty()) << "the converter ran";
}

// The list may change between Start and an item's turn: a pipe in an input's place would hold
// the converter, and the run, without end.
TEST_F (FFMpegHelperTest, AnInputThatIsAPipeOrADeviceAtItsTurnFailsWithoutStartingTheConverter)
{
    // Three inputs are queued while they are regular files, and then two are replaced: one by a
    // FIFO, one by a symbolic link to /dev/zero. The check at each item's turn sees the new kinds,
    // and the link is judged by what it points to, a character device.
    const auto piped = makeInput ("piped.flac", 0.5);
    const auto linked = makeInput ("linked.flac", 0.5);
    const auto last = makeInput ("last.flac", 0.5);

    for (auto& input : { piped, linked, last })
        queue (input, outputFor (input));

    ASSERT_TRUE (piped.deleteFile());
    ASSERT_EQ (::mkfifo (piped.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (linked.deleteFile());
    ASSERT_EQ (::symlink ("/dev/zero", linked.getFullPathName().toRawUTF8()), 0);

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 3u);
    EXPECT_EQ (ends[0].progress.failureReason, "the input is not a regular file but a named pipe (FIFO)");
    EXPECT_EQ (ends[1].progress.failureReason, "the input is not a regular file but a character device");
    EXPECT_TRUE (ends[2].progress.converted) << ends[2].progress.failureReason;

    // By the runner's own record, only the last item's converter was started.
    for (auto& end : runnerRecorder.log.named ("end item"))
        EXPECT_EQ (end.item.started, end.item.inputPath == last.getFullPathName()) << end.item.inputPath;

    // The output folder holds only last.wav: the failed items left nothing there.
    EXPECT_EQ (runner_tests::namesIn (outputFor (last).getParentDirectory()), juce::StringArray ({ "last.wav" }));
}

TEST_F (FFMpegHelperTest, AFullDiskDuringTheRewriteGivesTheSystemsReason)
{
    // The converter's 2.2 MiB fit on the disk; its rewritten copy does not.
    const testing_support::ScopedTmpfs disk (4096);

    if (disk.getProblem().isNotEmpty())
        GTEST_SKIP() << disk.getProblem();

    // 8 s of 48000 Hz stereo as 24-bit PCM is 8 × 48000 × 2 × 3 = 2,304,000 bytes, about 2.2 MiB,
    // the size the comment above gives.
    const auto input = makeInput ("song.flac", 8.0, 48000, 2);
    const auto output = disk.file ("KIV_Wav/song.wav");
    // The output goes on the small disk, while the input stays in the test's own folder.
    helper.addItem (input.getFullPathName(), output.getFullPathName(), {}, "-acodec pcm_s24le", "-y", true);
    runToEnd();

    const auto end = recorder.log.named ("end item").front().progress;
    EXPECT_FALSE (end.converted);
    EXPECT_EQ (end.failureReason, "the result could not be rewritten: No space left on device");
    // The KIV_Wav folder is left empty: neither the converter's file nor a half-rewritten copy
    // remains.
    EXPECT_TRUE (output.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
}

// A helper destroyed while its converter runs must end it: no converter child is left, its
// listeners still get "end", and no output exists.
TEST_F (FFMpegHelperTest, DestroyingAHelperMidItemLeavesNoConverterRunning)
{
    const auto slow = makeInput ("slow.wav", 30.0);
    runner_tests::HelperRecorder ownRecorder;
    runner_tests::RunnerRecorder ownRunnerRecorder;

    {
        juce::FFMpegHelper running;
        running.addListener (&ownRecorder);
        running.getRunner().addListener (&ownRunnerRecorder);
        running.addItem (slow.getFullPathName(), outputFor (slow).getFullPathName(), "-re", outputOptions, "-y", true);
        running.startRunner();
        // Waits for a "time" event, which shows that the converter is converting, before the
        // helper leaves its scope.
        ASSERT_TRUE (ownRecorder.log.waitForEvent ("time", runTimeoutMs));
    }

    EXPECT_EQ (testing_support::countOwnChildren (platform::programFileName ("ffmpeg")), 0);
    EXPECT_EQ (ownRecorder.log.names().strings.getLast(), "end");
    EXPECT_FALSE (outputFor (slow).exists());

    // Killed, not waited for until it ended by itself.
    const auto ends = ownRunnerRecorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 1u);
    // exitedNormally is false: the converter was killed and not left to finish its 30 s input,
    // read at its own pace because of -re.
    EXPECT_FALSE (ends[0].item.exitedNormally);
}

TEST_F (FFMpegHelperTest, WithoutAUsableConverterFolderEveryItemFailsToStart)
{
    // A converter folder under a TMPDIR that anyone may write to is refused: unpacking fails, the
    // helper has no converter path, and its item fails to start with nothing written into that
    // folder.
    const auto input = makeInput ("in.wav", 0.5);
    const auto shared = temp.file ("shared");
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0); // anyone could plant a converter here

    testing_support::ScopedEnvironment environment;
    environment.set ("TMPDIR", shared);
    EXPECT_FALSE (unpackConverter());

    runner_tests::HelperRecorder ownRecorder;
    juce::FFMpegHelper refused;
    refused.addListener (&ownRecorder);
    EXPECT_EQ (refused.getFfmpegPath(), "");

    refused.addItem (input.getFullPathName(), outputFor (input).getFullPathName(), {}, outputOptions, "-y", true);
    refused.startRunner();
    ASSERT_TRUE (ownRecorder.log.waitForEvent ("end", runTimeoutMs));

    const auto end = ownRecorder.log.named ("end item").front().progress;
    EXPECT_FALSE (end.converted);
    EXPECT_EQ (end.failureReason, "the converter could not be started");
    EXPECT_TRUE (shared.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (FFMpegHelperTest, QueueingChecksTheInputAndTheOutput)
{
    // addItem's checks at queueing time, with the runner idle: what it refuses is never queued,
    // and an output that is in the way raises "output exists".
    const auto input = temp.file ("in.wav");
    ASSERT_TRUE (input.replaceWithText ("stands in for audio"));
    const auto output = outputFor (input);
    auto& runner = helper.getRunner();

    // A folder is not an input, and neither is a missing file.
    helper.addItem (temp.get().getFullPathName(), output.getFullPathName(), {}, outputOptions, "-y", true);
    helper.addItem (temp.file ("missing.wav").getFullPathName(), output.getFullPathName(), {}, outputOptions, "-y", true);
    EXPECT_EQ (runner.getNumQueuedCommands(), 0);
    // Neither refusal raises an event, and the output folder is not created.
    EXPECT_TRUE (recorder.log.events().empty());
    EXPECT_FALSE (output.getParentDirectory().exists());

    // An existing output with overwrite off is reported and left alone.
    ASSERT_TRUE (output.getParentDirectory().createDirectory());
    ASSERT_TRUE (output.replaceWithText ("older result"));
    helper.addItem (input.getFullPathName(), output.getFullPathName(), {}, outputOptions, "-y", false);
    EXPECT_EQ (runner.getNumQueuedCommands(), 0);
    ASSERT_EQ (recorder.log.names(), juce::StringArray ({ "output exists" }));
    // The event carries a whole ProgressRecord, whose paths name the item.
    EXPECT_EQ (recorder.log.events().front().size, (int) sizeof (ProgressRecord));
    EXPECT_EQ (recorder.log.events().front().progress.inputPath, input.getFullPathName());
    EXPECT_EQ (recorder.log.events().front().progress.outputPath, output.getFullPathName());
    EXPECT_EQ (output.loadFileAsString(), "older result");

    // With overwrite on it is queued, and stays until the item's complete result replaces it.
    helper.addItem (input.getFullPathName(), output.getFullPathName(), {}, outputOptions, "-y", true);
    EXPECT_EQ (runner.getNumQueuedCommands(), 1);
    EXPECT_EQ (output.loadFileAsString(), "older result");

    // An output that is the input itself would destroy it: reported, never queued.
    helper.addItem (input.getFullPathName(), input.getFullPathName(), {}, outputOptions, "-y", true);
    EXPECT_EQ (runner.getNumQueuedCommands(), 1);
    EXPECT_EQ (recorder.log.names(), juce::StringArray ({ "output exists", "output exists" }));
    EXPECT_EQ (input.loadFileAsString(), "stands in for audio");

    // Queued without a run: the test's own runner is idle, so empty the queue by hand.
    runner.popFrontCommand();
}

// Each case stages an ended item by hand: a CommandItem with the runner's outcome fields set, then
// "start item", then prepareItem to make the partial file, then bytes written into that file, the
// converter's lines as "new line" events and finally "end item". The reason in the last event must
// match the case.
TEST_F (FFMpegHelperTest, TurnsHowTheConverterEndedIntoAnOutcome)
{
    const auto sourceWav = makeInput ("source.wav", 0.5);
    const auto input = temp.file ("in.mp3").getFullPathName();
    const auto junk = juce::String::repeatedString ("x", 16383); // all the runner hands over of a line without an end

    struct Case
    {
        const char* name;
        bool started, stopped, exitedNormally;
        int exitCode, signal;
        juce::StringArray lines; // what the converter printed; <input> and <partial> stand for the paths
        const char* output; // what the converter left: "wav", "text" or "" for nothing
        const char* reason; // "" when converted
    };

    // Two of these error lines arrive in one read; the reason made of them is checked below
    // against 299 letters and an ellipsis.
    const juce::String longError ("[error] " + juce::String::repeatedString ("y", 400));

    // For the 4 GiB cases: "size= 4194304kB" is 4,194,304 KiB, exactly 4 GiB, and one hour of the
    // item's 2 channels of 32-bit float at 192000 Hz is 3600 × 192000 × 2 × 4 = 5,529,600,000
    // bytes, more than 4,294,967,296. Exit code 255 together with "received signal 15" is reported
    // as that signal, not as the code.
    const Case cases[] {
        { "finished", true, false, true, 0, 0, { "[info] size=      86kB time=00:00:00.50 bitrate= 1411kbits/s" }, "wav", "" },
        { "not started", false, false, false, -1, 0, {}, "", "the converter could not be started" },
        { "stopped", true, true, false, -1, SIGKILL, {}, "text", "stopped" },
        { "the converter's verdict on the input",
          true,
          false,
          true,
          1,
          0,
          { "[info]   Metadata:", "[mp3 @ 0x55d0c8] [error] Failed to read frame size: Could not seek to 1033.",
            "[error] <input>: Invalid data found when processing input", "[info] Conversion failed!" },
          "text",
          "Invalid data found when processing input" },
        { "the first error of a burst is its cause",
          true,
          false,
          true,
          1,
          0,
          { "[AVFilterGraph @ 0x5600] [error] No such filter: 'nosuchfilter'", "[error] Error reinitializing filters!",
            "[fatal] Error while processing the decoded data for stream #0:0", "[info] Conversion failed!" },
          "",
          "No such filter: 'nosuchfilter'" },
        { "the last burst counts, and the partial file is named as the output",
          true,
          false,
          true,
          1,
          0,
          { "[mp3float @ 0x7f00] [error] Header missing\n[info] size=      86kB time=00:00:01.00 bitrate= 705kbits/s", // one read
            "[error] Error writing trailer of <partial>: No space left on device", "[info]     encoder         : Lavc59.37.100 pcm_s16le",
            "[info] video:0kB audio:128kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 0.05%" },
          "text",
          "Error writing trailer of <output>: No space left on device" },
        { "remarks and warnings are never the reason",
          true,
          false,
          true,
          1,
          0,
          { "[info]     encoder         : Lavc59.37.100 pcm_s16le", "[wav @ 0x5600] [warning] Estimated duration",
            "[info] video:0kB audio:128kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 0.05%" },
          "",
          "the converter ended with exit code 1" },
        { "16 KiB without a line end is not the converter's report", true, false, true, 8, 0, { junk }, "", "the converter ended with exit code 8" },
        { "a long error is cut to one readable line", true, false, true, 1, 0, { longError + "\n" + longError }, "", nullptr }, // checked below
        { "crashed", true, false, false, -1, SIGSEGV, { "[info]     encoder         : Lavc59.37.100 pcm_s16le" }, "text", "the converter was ended by signal 11 (Segmentation fault)" },
        { "ended by a signal it did not name", true, false, false, -1, 0, {}, "text", "the converter was ended by a signal" },
        { "caught a signal and ended", true, false, true, 255, 0, { "[error] Error while decoding stream #0:0: Invalid data found when processing input", "[info] Exiting normally, received signal 15." }, "wav", "the converter was ended by signal 15 (Terminated)" },
        { "grew beyond what a WAV file holds", true, false, false, -1, SIGKILL, { "[info] size= 4194304kB time=00:46:40.00 bitrate=12288.0kbits/s" }, "text", "the result would be larger than a WAV file can hold (4 GiB)" },
        { "told a duration too long in the same read as another line", true, false, false, -1, SIGKILL, { "[info] Input #0, wav, from '<input>':\n[info]   Duration: 01:00:00.00, start: 0.000000, bitrate: 1411 kb/s" }, "text", "the result would be larger than a WAV file can hold (4 GiB)" },
        { "not a WAV file", true, false, true, 0, 0, {}, "text", "the result is not a WAV file" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One output per case, all in one folder; apostrophes in a case's name become "_" in the
        // file name.
        const auto output = temp.file ("out").getChildFile (juce::String (c.name).replaceCharacter ('\'', '_') + ".wav");
        ASSERT_TRUE (output.getParentDirectory().createDirectory());

        CommandItem item;
        item.inputPath = input;
        item.outputPath = output.getFullPathName();
        // The last argument is a placeholder at outputArgument, which prepareItem replaces with
        // the partial file's path.
        item.arguments = { "ffmpeg", "-i", input, "-ac", "2", "-acodec", "pcm_f32le", "-ar", "192000", "placeholder" };
        item.outputArgument = item.arguments.size() - 1;
        item.started = c.started;
        item.stopped = c.stopped;
        item.exitedNormally = c.exitedNormally;
        item.exitCode = c.exitCode;
        item.signal = c.signal;

        // The helper first hears of the item as the runner would announce it, then prepares it; an
        // empty string back from prepareItem means no problem.
        helper.onRunnerEvent ("start item", &item, (int) sizeof (item));
        ASSERT_EQ (helper.prepareItem (item), "");
        const juce::File partial (item.arguments[item.outputArgument]);
        EXPECT_TRUE (partial.existsAsFile());

        // Written into the partial file as the converter writes it, not put in its place.
        if (juce::String (c.output) == "wav")
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (sourceWav.loadFileAsData (bytes));
            ASSERT_TRUE (partial.appendData (bytes.getData(), bytes.getSize()));
        }
        else if (juce::String (c.output) == "text")
        {
            ASSERT_TRUE (partial.appendText ("half a result"));
        }

        for (auto line : c.lines)
        {
            line = line.replace ("<input>", input).replace ("<partial>", partial.getFullPathName());
            // The size includes the terminating null, as the runner hands lines over.
            helper.onRunnerEvent ("new line", line.toRawUTF8(), (int) line.getNumBytesAsUTF8() + 1);
        }

        helper.onRunnerEvent ("end item", &item, (int) sizeof (item));

        const auto end = recorder.log.events().back();
        EXPECT_EQ (end.name, "end item");
        const auto reason = end.progress.failureReason;

        if (c.reason != nullptr)
        {
            EXPECT_EQ (reason, juce::String (c.reason).replace ("<output>", output.getFullPathName()));
        }
        else
        {
            // The long error becomes 299 letters and an ellipsis (U+2026), 300 characters, without
            // its "[error] " tag.
            EXPECT_EQ (reason, juce::String::repeatedString ("y", 299) + juce::String::charToString (0x2026));
        }

        EXPECT_EQ (end.progress.converted, reason.isEmpty());
        EXPECT_EQ (output.existsAsFile(), reason.isEmpty());
        // Converted exactly when there is no reason, and then the folder holds only the output; a
        // failed case leaves the folder empty.
        EXPECT_EQ (runner_tests::namesIn (output.getParentDirectory()), reason.isEmpty() ? juce::StringArray (output.getFileName()) : juce::StringArray())
            << "only the output, and only when converted";

        if (reason.isEmpty())
        {
            EXPECT_TRUE (isPlainWav (output));
        }

        // Removes a converted output, since the next case expects the shared folder to be empty.
        output.deleteFile();
    }
}

// Progress lines come as "return line" events, each ended by "\r"; a recognised line raises one
// event with a 4-byte payload and updates getProgress.
TEST_F (FFMpegHelperTest, ReadsDurationAndTimeFromTheConvertersLines)
{
    struct Case
    {
        const char* line;
        const char* event; // "" for none
        float seconds;
    };

    // The Stream line has time= and bitrate= yet gives nothing; the "frame=" line with nothing
    // after its time gives nothing; "Duration:" without a comma after its value gives nothing,
    // while "N/A," gives a duration of 0; of two lines in one read, the last one is read.
    const Case cases[] {
        { "  Duration: 00:02:52.00, start: 0.000000, bitrate: 10201 kb/s", "duration", 172.0f },
        { "frame=  100 fps=0.0 q=-0.0 size=  256kB time=00:01:02.50 bitrate=1.0kbits/s    ", "time", 62.5f },
        { "size=   10336kB time=00:02:00.00 bitrate= 705.6kbits/s speed=2.03e+03x    ", "time", 120.0f },
        { "  Stream #0:0: Audio: flac, time=00:00:09.00 bitrate=1", "", 0.0f },
        { "size=     100kB bitrate= 705.6kbits/s", "", 0.0f },
        { "frame=  100 time=00:00:03.00", "", 0.0f },
        { "Duration: N/A, bitrate: N/A", "duration", 0.0f },
        { "Duration: 00:00:05.00", "", 0.0f },
        // One read brought the end of another line too.
        { "[info]   Stream #0:0 -> #0:0 (flac (native) -> pcm_s16le (native))\n[info] size=     256kB time=00:01:02.50 bitrate= 705.6kbits/s    ", "time", 62.5f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto before = recorder.log.events().size();
        const auto text = juce::String (c.line) + "\r";
        helper.onRunnerEvent ("return line", text.toRawUTF8(), (int) text.getNumBytesAsUTF8() + 1);

        const auto events = recorder.log.events();

        if (juce::String (c.event).isEmpty())
        {
            EXPECT_EQ (events.size(), before);
            continue;
        }

        ASSERT_EQ (events.size(), before + 1);
        EXPECT_EQ (events.back().name, c.event);
        EXPECT_EQ (events.back().size, 4);
        EXPECT_FLOAT_EQ (events.back().seconds, c.seconds);

        const auto progress = helper.getProgress();

        if (juce::String (c.event) == "duration")
        {
            EXPECT_FLOAT_EQ (progress.durationSeconds, c.seconds);
            // A new duration sets the time back to 0.
            EXPECT_EQ (progress.timeSeconds, 0.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (progress.timeSeconds, c.seconds);
        }
    }
}

TEST (TextHelpers, TextBetweenFindsTheEndMarkerFromTheStartMarkersOwnPosition)
{
    struct Case
    {
        const char *text, *start, *end, *expected;
    };

    // The end marker is looked for from where the start marker begins, not from where it ends: in
    // "a=b" with "=" and "=" the end is that same "=", and in "k:v:w" it is the ":" inside "k:",
    // so both give an empty result.
    const Case cases[] {
        { "Duration: 00:02:52.00, start: 0.0", "Duration: ", ",", "00:02:52.00" },
        { "x time=00:00:01.00 bitrate", "time=", " ", "00:00:01.00" },
        { "time=00:00:01.00", "time=", " ", "" }, // no end marker
        { "abc", "x", "c", "" }, // no start marker
        { "ab,cd", "", ",", "ab" }, // empty start marker: from position 0
        { ",ab", "", ",", "" }, // end marker at position 0
        { "a=b", "=", "=", "" }, // end marker is the start marker itself
        { "k:v:w", "k:", ":", "" }, // the end marker found inside the start marker
    };

    for (auto& c : cases)
        EXPECT_EQ (textBetween (c.text, c.start, c.end), c.expected) << c.text << " / " << c.start << " / " << c.end;
}

TEST (TextHelpers, ParseTimeToSecondsReadsHoursMinutesAndSeconds)
{
    // The first field is hours: "12" is 12 × 3600 = 43200 s and "00:30" is 1800 s. An empty text
    // or "N/A" gives 0; in "1x:2y:3.5z" the letters are passed over, giving 3600 + 120 + 3.5 =
    // 3723.5.
    const std::pair<const char*, float> cases[] {
        { "01:02:03", 3723.0f },
        { "00:02:52.00", 172.0f },
        { "00:01:02.50", 62.5f },
        { "12", 43200.0f },
        { "00:30", 1800.0f },
        { "", 0.0f },
        { "N/A", 0.0f },
        { "1x:2y:3.5z", 3723.5f },
    };

    for (auto& [text, seconds] : cases)
        EXPECT_FLOAT_EQ (parseTimeToSeconds (text), seconds) << text;
}
