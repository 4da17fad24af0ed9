#include "HelperTest.h"

#include <unistd.h>

using runner_tests::FFMpegHelperTest;
using runner_tests::isPlainWav;
using runner_tests::namesIn;
using runner_tests::partialFileOf;

namespace
{
double secondsOf (const juce::File& wav)
{
    return testing_support::probeAudio (wav).durationSeconds;
}

/** A WAV file of unsigned 8-bit mono samples at 8000 Hz whose samples, all silence, take no room
    on the disk: the file is made sparse, the way a long recording of nothing could be stored.
*/
bool makeSparseWav (const juce::File& file, juce::int64 seconds)
{
    const auto dataBytes = (juce::uint32) (seconds * 8000);
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) (dataBytes + 36));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1); // PCM
    header.writeShort (1);
    header.writeInt (8000);
    header.writeInt (8000);
    header.writeShort (1);
    header.writeShort (8);
    header.write ("data", 4);
    header.writeInt ((int) dataBytes);

    if (! file.replaceWithData (header.getData(), header.getDataSize()))
        return false;

    // The hole reads as zeros: for unsigned samples a constant, silent all the same.
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + dataBytes)) == 0;
}
} // namespace

// An output name that the file system takes converts, however long: the hidden files beside it
// are cut to fit, and the output's own name appears only for the complete result.
TEST_F (FFMpegHelperTest, ConvertsOutputNamesUpToTheFileSystemsLimit)
{
    const auto input = makeInput ("in.flac", 0.2);
    const juce::String han = juce::CharPointer_UTF8 ("\xe9\x9f\xb3"); // three bytes in UTF-8
    std::vector<juce::File> outputs;

    for (auto letter : { juce::String ("a"), han })
    {
        for (int bytes = 250; bytes <= 255; ++bytes)
        {
            // Letters, then ASCII to reach the exact length, then ".wav".
            juce::String name;

            while ((int) name.getNumBytesAsUTF8() + (int) letter.getNumBytesAsUTF8() + 4 <= bytes)
                name << letter;

            name << juce::String::repeatedString ("b", bytes - 4 - (int) name.getNumBytesAsUTF8()) << ".wav";
            ASSERT_EQ ((int) name.getNumBytesAsUTF8(), bytes);

            outputs.push_back (temp.file ("out").getChildFile (name));
            queue (input, outputs.back());
        }
    }

    runToEnd();

    const auto ends = runnerRecorder.log.named ("end item");
    const auto results = recorder.log.named ("end item");
    ASSERT_EQ (results.size(), outputs.size());

    for (size_t i = 0; i < outputs.size(); ++i)
    {
        SCOPED_TRACE (juce::String ((int) outputs[i].getFileName().getNumBytesAsUTF8()) + " bytes");
        EXPECT_TRUE (results[i].progress.converted) << results[i].progress.failureReason;
        EXPECT_TRUE (isPlainWav (outputs[i]));

        // What the converter was told to write: a hidden name of its own beside the output.
        const juce::File written (ends[i].item.arguments[ends[i].item.outputArgument]);
        EXPECT_EQ (written.getParentDirectory(), outputs[i].getParentDirectory());
        EXPECT_TRUE (written.getFileName().startsWith (".") && written.getFileName().endsWith (".partial"));
        EXPECT_LE ((int) written.getFileName().getNumBytesAsUTF8(), 255);
    }

    EXPECT_EQ (namesIn (temp.file ("out")).size(), (int) outputs.size()) << "hidden files were left";
}

// The converter's partial file and the rewrite's temporary file are made new; a file that was
// there before, under a name either would like, is never deleted or replaced.
TEST_F (FFMpegHelperTest, NeverDeletesOrReplacesAFileItDidNotMake)
{
    // A hidden input, whose output begins as the next input's hidden files do.
    const auto dotted = makeInput ("d/.a.flac", 0.5);
    const auto plain = makeInput ("d/a.mp3", 1.0);
    queue (dotted, outputFor (dotted));
    queue (plain, outputFor (plain));

    // An output beside its input, hidden and named like the next output.
    const auto besideOutput = makeInput ("e/.x.wav", 1.5);
    const auto besideBytes = besideOutput.loadFileAsString();
    queue (besideOutput, temp.file ("e/x.wav"));

    // Someone's files under the names of the partial files, for a good and for a bad input.
    const auto good = makeInput ("f/good.wav", 0.5);
    const auto bad = temp.file ("f/bad.mp3");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    ASSERT_TRUE (outputFor (good).getParentDirectory().createDirectory());

    for (auto& input : { good, bad })
    {
        ASSERT_TRUE (partialFileOf (outputFor (input)).replaceWithText ("someone's file"));
        queue (input, outputFor (input));
    }

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 5u);

    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (ends[i].progress.converted) << i << ": " << ends[i].progress.failureReason;

    EXPECT_FALSE (ends[4].progress.converted);

    // Each output from its own input.
    EXPECT_NEAR (secondsOf (outputFor (dotted)), 0.5, 0.05);
    EXPECT_NEAR (secondsOf (outputFor (plain)), 1.0, 0.1);
    EXPECT_EQ (namesIn (outputFor (plain).getParentDirectory()), juce::StringArray (".a.wav", "a.wav"));

    EXPECT_EQ (besideOutput.loadFileAsString(), besideBytes);
    EXPECT_NEAR (secondsOf (temp.file ("e/x.wav")), 1.5, 0.05);
    EXPECT_EQ (namesIn (temp.file ("e")), juce::StringArray (".x.wav", "x.wav"));

    for (auto& input : { good, bad })
        EXPECT_EQ (partialFileOf (outputFor (input)).loadFileAsString(), "someone's file");

    EXPECT_EQ (namesIn (outputFor (good).getParentDirectory()),
               juce::StringArray (".bad.wav.partial", ".good.wav.partial", "good.wav"));
}

// An output that stood before a run is replaced only by its complete successor: a stopped,
// failed or never-run item leaves it as it was.
TEST_F (FFMpegHelperTest, AnOutputIsReplacedOnlyByItsCompleteSuccessor)
{
    const auto slow = makeInput ("Front_Center.flac", 30.0);
    const auto next = makeInput ("Front_Left.flac", 1.0);
    const auto bad = temp.file ("Front_Right.mp3");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    ASSERT_TRUE (temp.file ("KIV_Wav").createDirectory());

    for (auto& input : { slow, next, bad })
    {
        ASSERT_TRUE (outputFor (input).replaceWithText ("older result"));
        queue (input, outputFor (input), input == slow ? "-re" : "");
    }

    helper.startRunner();
    ASSERT_TRUE (waitForTime (0.5f));
    ASSERT_TRUE (helper.stopRunner (2000));

    for (auto& input : { slow, next, bad })
        EXPECT_EQ (outputFor (input).loadFileAsString(), "older result") << input.getFileName();

    // The items left over run next: the good one replaces its output, the bad one does not.
    runToEnd();
    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 3u);
    EXPECT_EQ (ends[0].progress.failureReason, "stopped");
    EXPECT_TRUE (ends[1].progress.converted);
    EXPECT_FALSE (ends[2].progress.converted);

    EXPECT_EQ (outputFor (slow).loadFileAsString(), "older result");
    EXPECT_TRUE (isPlainWav (outputFor (next)));
    EXPECT_EQ (outputFor (bad).loadFileAsString(), "older result");
    EXPECT_EQ (namesIn (temp.file ("KIV_Wav")), juce::StringArray ("Front_Center.wav", "Front_Left.wav", "Front_Right.wav"));
}

// song.flac and song.mp3 both give song.wav: within one run the first result stays, and the
// later input is told apart as not converted, naming the input whose output has that name.
TEST_F (FFMpegHelperTest, AnOutputWrittenEarlierInTheRunIsNeverReplacedByALaterInput)
{
    const auto flac = makeInput ("song.flac", 2.0);
    const auto mp3 = temp.file ("song.mp3");
    ASSERT_TRUE (testing_support::makeSine (mp3, 0.5, { "-c:a", "libmp3lame" }));
    const auto output = outputFor (flac);

    queue (flac, output);
    queue (mp3, output);
    runToEnd();

    auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_TRUE (ends[0].progress.converted);
    EXPECT_FALSE (ends[1].progress.converted);
    EXPECT_EQ (ends[1].progress.failureReason, "the same output was written earlier in this run from " + flac.getFullPathName());
    EXPECT_FALSE (runnerRecorder.log.named ("end item")[1].item.started) << "the converter ran for nothing";
    EXPECT_NEAR (secondsOf (output), 2.0, 0.05);
    EXPECT_EQ (namesIn (output.getParentDirectory()), juce::StringArray ("song.wav"));

    // A later run replaces it as any output that stood before.
    queue (mp3, output);
    runToEnd();
    ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 3u);
    EXPECT_TRUE (ends[2].progress.converted) << ends[2].progress.failureReason;
    EXPECT_NEAR (secondsOf (output), 0.5, 0.1);
}

// One file listed again, under another spelling or through a link to its folder, has the
// same output: it is simply converted again, as any input is, and nothing fails.
TEST_F (FFMpegHelperTest, AnInputListedAgainIsConvertedAgainIntoItsOwnOutput)
{
    const auto tone = makeInput ("d/tone.wav", 0.5);
    ASSERT_EQ (::symlink ("d", temp.file ("link").getFullPathName().toRawUTF8()), 0);
    const auto folder = temp.get().getFullPathName();
    const juce::String spellings[] = { folder + "/d/tone.wav", folder + "/d/tone.wav", folder + "/d//tone.wav",
                                       folder + "/d/./tone.wav", folder + "/link/tone.wav", folder + "/link/../d/tone.wav" };

    for (const auto& input : spellings)
        helper.addItem (input, input.upToLastOccurrenceOf ("/", true, false) + "KIV_Wav/tone.wav", {}, runner_tests::outputOptions, "-y", true);

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), std::size (spellings));

    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_TRUE (ends[i].progress.converted) << spellings[i] << ": " << ends[i].progress.failureReason;

    EXPECT_NEAR (secondsOf (outputFor (tone)), 0.5, 0.05);
    EXPECT_EQ (namesIn (outputFor (tone).getParentDirectory()), juce::StringArray ("tone.wav"));
}

// Links can lead an output's name onto a file that the run converts: onto another input in the
// same folder, into another listed folder, or onto a file listed through a link to it. Such an
// item is reported and writes nothing, whether its output's input ran before it or is still to
// come; so is one whose output's input is also listed under that output's own path.
TEST_F (FFMpegHelperTest, AnOutputIsNeverWrittenOverAnInputOfTheRun)
{
    // A folder whose KIV_Wav is a link to itself: song.flac's output is the listed song.wav.
    const auto flac = makeInput ("a/song.flac", 1.0);
    const auto wav = makeInput ("a/song.wav", 0.5, 22050, 1);
    ASSERT_EQ (::symlink (".", temp.file ("a/KIV_Wav").getFullPathName().toRawUTF8()), 0);

    // A KIV_Wav that leads into another folder whose file is listed as well.
    const auto intoOther = makeInput ("b/x.flac", 1.0);
    const auto other = makeInput ("c/x.wav", 0.5, 22050, 1);
    ASSERT_EQ (::symlink ("../c", temp.file ("b/KIV_Wav").getFullPathName().toRawUTF8()), 0);

    // The same, where the file is listed only through a link to it from another folder.
    const auto throughLink = makeInput ("q/r.flac", 1.0);
    const auto linkedFile = makeInput ("q/r.wav", 0.5, 22050, 1);
    ASSERT_EQ (::symlink (".", temp.file ("q/KIV_Wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (temp.file ("s").createDirectory());
    ASSERT_EQ (::symlink ("../q/r.wav", temp.file ("s/link.wav").getFullPathName().toRawUTF8()), 0);
    const auto link = temp.file ("s/link.wav");

    // A file listed under the output's own path, and under its own.
    const auto twice = makeInput ("v/take.flac", 1.0);
    const auto take = makeInput ("v/take.wav", 0.5, 22050, 1);
    ASSERT_EQ (::symlink (".", temp.file ("v/KIV_Wav").getFullPathName().toRawUTF8()), 0);
    const auto takeAsOutput = outputFor (twice);

    const juce::File protectedInputs[] = { wav, other, linkedFile, take };
    juce::MemoryBlock before[std::size (protectedInputs)];

    for (size_t i = 0; i < std::size (protectedInputs); ++i)
        ASSERT_TRUE (protectedInputs[i].loadFileAsData (before[i]));

    for (const auto& input : { wav, flac, intoOther, other, throughLink, link, takeAsOutput, take, twice })
        queue (input, outputFor (input));

    runToEnd();

    // song.wav and take.wav, under both its names, are their own output: refused when queued.
    const auto refusedWhenQueued = recorder.log.named ("output exists");
    const juce::File ownOutputs[] = { wav, takeAsOutput, take };
    ASSERT_EQ (refusedWhenQueued.size(), std::size (ownOutputs));

    for (size_t i = 0; i < refusedWhenQueued.size(); ++i)
        EXPECT_EQ (refusedWhenQueued[i].progress.inputPath, ownOutputs[i].getFullPathName());

    const auto ends = recorder.log.named ("end item");
    const auto runnerEnds = runnerRecorder.log.named ("end item");

    const struct
    {
        juce::File input;
        juce::File replaced; // none: converted
    } expected[] = {
        { flac, wav },
        { intoOther, other },
        { other, {} },
        { throughLink, link },
        { link, {} },
        { twice, take },
    };

    ASSERT_EQ (ends.size(), std::size (expected));

    for (size_t i = 0; i < ends.size(); ++i)
    {
        SCOPED_TRACE (expected[i].input.getFullPathName());
        EXPECT_EQ (ends[i].progress.inputPath, expected[i].input.getFullPathName());

        if (expected[i].replaced == juce::File())
        {
            EXPECT_TRUE (ends[i].progress.converted) << ends[i].progress.failureReason;
        }
        else
        {
            EXPECT_FALSE (ends[i].progress.converted);
            EXPECT_EQ (ends[i].progress.failureReason, "its output would replace the input " + expected[i].replaced.getFullPathName());
            EXPECT_FALSE (runnerEnds[i].item.started) << "the converter ran for nothing";
        }
    }

    for (size_t i = 0; i < std::size (protectedInputs); ++i)
    {
        juce::MemoryBlock after;
        EXPECT_TRUE (protectedInputs[i].loadFileAsData (after) && after == before[i]) << protectedInputs[i].getFullPathName();
    }

    EXPECT_EQ (namesIn (temp.file ("a")), juce::StringArray ("KIV_Wav", "song.flac", "song.wav")) << "hidden files were left";
}

// An output arrives by a rename, which replaces the name it is given and nothing else: an
// earlier output listed under that very path, before or after its source, a second hard link or
// a link there, even to a listed file, is no reason to refuse. Each is converted, and the file a
// link leads to stays as it was.
TEST_F (FFMpegHelperTest, AnEarlierOutputOrALinkAtAnOutputsNameIsReplacedAlone)
{
    // An output name that is a second hard link of a listed input elsewhere, of the item's own
    // input, or a link to a listed input.
    const auto hardLinked = makeInput ("e/y.flac", 1.0);
    const auto linkedInput = makeInput ("f/z.wav", 0.5, 22050, 1);
    ASSERT_TRUE (temp.file ("e/KIV_Wav").createDirectory());
    ASSERT_EQ (::link (linkedInput.getFullPathName().toRawUTF8(), outputFor (hardLinked).getFullPathName().toRawUTF8()), 0);

    const auto ownHardLink = makeInput ("o/own.wav", 0.5, 22050, 1);
    ASSERT_TRUE (temp.file ("o/KIV_Wav").createDirectory());
    ASSERT_EQ (::link (ownHardLink.getFullPathName().toRawUTF8(), outputFor (ownHardLink).getFullPathName().toRawUTF8()), 0);

    const auto symlinked = makeInput ("k/w.flac", 1.0);
    ASSERT_TRUE (temp.file ("k/KIV_Wav").createDirectory());
    ASSERT_EQ (::symlink ("../../f/z.wav", outputFor (symlinked).getFullPathName().toRawUTF8()), 0);

    // A folder converted before and listed again, its old outputs before its sources and after.
    const auto oldFirst = makeInput ("g/KIV_Wav/h.wav", 0.5, 22050, 1);
    const auto sourceAfter = makeInput ("g/h.flac", 1.0);
    const auto sourceFirst = makeInput ("i/h.flac", 1.0);
    const auto oldAfter = makeInput ("i/KIV_Wav/h.wav", 0.5, 22050, 1);

    juce::MemoryBlock before[2];
    ASSERT_TRUE (linkedInput.loadFileAsData (before[0]) && ownHardLink.loadFileAsData (before[1]));

    const juce::File inputs[] = { linkedInput, hardLinked, ownHardLink, symlinked, oldFirst, sourceAfter, sourceFirst, oldAfter };

    for (const auto& input : inputs)
        queue (input, outputFor (input));

    runToEnd();

    EXPECT_TRUE (recorder.log.named ("output exists").empty());
    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), std::size (inputs));

    for (size_t i = 0; i < ends.size(); ++i)
    {
        EXPECT_EQ (ends[i].progress.inputPath, inputs[i].getFullPathName());
        EXPECT_TRUE (ends[i].progress.converted) << inputs[i].getFullPathName() << ": " << ends[i].progress.failureReason;
    }

    juce::MemoryBlock after[2];
    EXPECT_TRUE (linkedInput.loadFileAsData (after[0]) && after[0] == before[0]);
    EXPECT_TRUE (ownHardLink.loadFileAsData (after[1]) && after[1] == before[1]);

    const struct
    {
        juce::File output;
        double seconds;
    } outputs[] = {
        { outputFor (hardLinked), 1.0 },
        { outputFor (ownHardLink), 0.5 },
        { outputFor (symlinked), 1.0 },
        { temp.file ("g/KIV_Wav/KIV_Wav/h.wav"), 0.5 }, // the old output, read before its source replaced it
        { temp.file ("g/KIV_Wav/h.wav"), 1.0 },
        { temp.file ("i/KIV_Wav/h.wav"), 1.0 },
        { temp.file ("i/KIV_Wav/KIV_Wav/h.wav"), 1.0 }, // what stood there when its turn came
    };

    for (const auto& output : outputs)
    {
        EXPECT_TRUE (isPlainWav (output.output)) << output.output.getFullPathName();
        EXPECT_NEAR (secondsOf (output.output), output.seconds, 0.05) << output.output.getFullPathName();
    }

    EXPECT_FALSE (outputFor (symlinked).isSymbolicLink());
}

class FFMpegHelperOnFuse : public FFMpegHelperTest,
                           public testing::WithParamInterface<testing_support::ScopedFuseDisk::Format>
{
};

// exFAT and FAT take Intro.wav and intro.wav for one name, while FUSE gives the two names inode
// numbers of their own: the later input of that one output is still reported, and the first
// one's result kept; the first input spelled in lower case converts again. exFAT folds accented
// Latin and Cyrillic letters too (fusefat takes no names beyond ASCII). fusefat refuses splice,
// which the rewrite copes with.
TEST_P (FFMpegHelperOnFuse, OnADiskThatIgnoresLetterCaseTheLaterInputOfAnOutputIsReported)
{
    const testing_support::ScopedFuseDisk disk (GetParam());
    MELTROW_SKIP_UNLESS_MOUNTED (disk);

    struct Inputs
    {
        juce::File first, later, firstAgain;
    };

    const auto inputs = [&disk] (const char* first, const char* later, const char* firstAgain)
    { return Inputs { disk.file (juce::String::fromUTF8 (first)), disk.file (juce::String::fromUTF8 (later)),
                      disk.file (juce::String::fromUTF8 (firstAgain)) }; };

    std::vector<Inputs> cases { inputs ("m/Intro.flac", "m/intro.mp3", "m/intro.flac") };

    if (GetParam() == testing_support::ScopedFuseDisk::Format::exfat)
    {
        cases.push_back (inputs ("e/Été.flac", "e/été.mp3", "e/ÉTÉ.flac"));
        cases.push_back (inputs ("c/Песня.flac", "c/песня.ogg", "c/песня.flac"));
    }

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.first.getParentDirectory().createDirectory());
        ASSERT_TRUE (testing_support::makeSine (c.first, 2.0));
        ASSERT_TRUE (testing_support::makeSine (c.later, 0.5, { "-c:a", c.later.hasFileExtension ("ogg") ? "libvorbis" : "libmp3lame" }));

        for (const auto& input : { c.first, c.later, c.firstAgain })
            queue (input, outputFor (input));
    }

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 3 * cases.size());

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.first.getFullPathName());
        EXPECT_TRUE (ends[3 * i].progress.converted) << ends[3 * i].progress.failureReason;
        EXPECT_FALSE (ends[3 * i + 1].progress.converted);
        EXPECT_EQ (ends[3 * i + 1].progress.failureReason, "the same output was written earlier in this run from " + c.first.getFullPathName());
        EXPECT_TRUE (ends[3 * i + 2].progress.converted) << ends[3 * i + 2].progress.failureReason;

        const auto names = namesIn (outputFor (c.first).getParentDirectory());
        ASSERT_EQ (names.size(), 1) << names.joinIntoString (", ");
        EXPECT_TRUE (names[0] == outputFor (c.first).getFileName() || names[0] == outputFor (c.firstAgain).getFileName()) << names[0];
        EXPECT_TRUE (isPlainWav (outputFor (c.first)));
        EXPECT_NEAR (secondsOf (outputFor (c.first)), 2.0, 0.05);
    }
}

// A folder on the disk converted before and listed again lists its old output too: both convert,
// the source's result replacing the old output. A KIV_Wav that links onto the disk still never
// leads an output onto a listed file there that differs from it only in letter case.
TEST_P (FFMpegHelperOnFuse, AnOldOutputListedAgainConvertsButAListedFileIsNeverReplaced)
{
    const testing_support::ScopedFuseDisk disk (GetParam());
    MELTROW_SKIP_UNLESS_MOUNTED (disk);

    const auto oldOutput = disk.file ("d/KIV_Wav/s1.wav");
    const auto source = disk.file ("d/s1.flac");
    const auto listed = disk.file ("m/Song.wav");
    ASSERT_TRUE (oldOutput.getParentDirectory().createDirectory() && listed.getParentDirectory().createDirectory());
    ASSERT_TRUE (testing_support::makeSine (oldOutput, 0.5, {}, 22050, 1));
    ASSERT_TRUE (testing_support::makeSine (source, 1.0));
    ASSERT_TRUE (testing_support::makeSine (listed, 0.5, {}, 22050, 1));
    juce::MemoryBlock listedBytes;
    ASSERT_TRUE (listed.loadFileAsData (listedBytes));

    const auto flac = makeInput ("a/song.flac", 1.0);
    ASSERT_EQ (::symlink (listed.getParentDirectory().getFullPathName().toRawUTF8(), temp.file ("a/KIV_Wav").getFullPathName().toRawUTF8()), 0);

    for (const auto& input : { oldOutput, source, listed, flac })
        queue (input, outputFor (input));

    runToEnd();

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 4u);

    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (ends[i].progress.converted) << ends[i].progress.inputPath << ": " << ends[i].progress.failureReason;

    EXPECT_FALSE (ends[3].progress.converted);
    EXPECT_EQ (ends[3].progress.failureReason, "its output would replace the input " + listed.getFullPathName());

    EXPECT_NEAR (secondsOf (disk.file ("d/KIV_Wav/KIV_Wav/s1.wav")), 0.5, 0.05);
    EXPECT_NEAR (secondsOf (oldOutput), 1.0, 0.05);
    juce::MemoryBlock after;
    EXPECT_TRUE (listed.loadFileAsData (after) && after == listedBytes);
}

INSTANTIATE_TEST_SUITE_P (ExfatAndFat, FFMpegHelperOnFuse,
                          testing::Values (testing_support::ScopedFuseDisk::Format::exfat, testing_support::ScopedFuseDisk::Format::fat),
                          [] (const testing::TestParamInfo<testing_support::ScopedFuseDisk::Format>& formatInfo)
                          { return testing_support::ScopedFuseDisk::getName (formatInfo.param); });

// An hour of 8 kHz samples converted to 192 kHz 32-bit stereo would take 5.5 GB: more than a
// WAV file can hold. It is refused as soon as the converter tells the input's duration, before
// it has written the samples; the input takes no room on the disk either.
TEST_F (FFMpegHelperTest, AnOutputLargerThanAWavFileCanHoldIsRefusedBeforeItIsWritten)
{
    const auto input = temp.file ("hour.wav");
    ASSERT_TRUE (makeSparseWav (input, 3600));
    const auto small = makeInput ("small.flac", 0.5);

    queue (input, outputFor (input), {}, "-ac 2 -acodec pcm_f32le -ar 192000");
    queue (small, outputFor (small), {}, "-ac 2 -acodec pcm_f32le -ar 192000");

    {
        // Should the refusal fail, the converter (which inherits the limit) cannot fill the disk.
        const testing_support::FileSizeLimit limit (256 << 20);
        ASSERT_TRUE (limit.ok);
        runToEnd();
    }

    const auto ends = recorder.log.named ("end item");
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_FALSE (ends[0].progress.converted);
    EXPECT_EQ (ends[0].progress.failureReason, "the result would be larger than a WAV file can hold (4 GiB)");
    EXPECT_NEAR (ends[0].progress.durationSeconds, 3600.0, 0.01);

    // Cut short by us while it had converted next to nothing, and the run went on.
    const auto refused = runnerRecorder.log.named ("end item").front().item;
    EXPECT_FALSE (refused.exitedNormally);
    EXPECT_FALSE (refused.stopped);
    auto convertedSeconds = 0.0f;

    for (auto& event : recorder.log.events())
    {
        if (event.name == "end item")
            break;

        if (event.name == "time")
            convertedSeconds = event.seconds;
    }

    EXPECT_LT (convertedSeconds, 60.0f);
    EXPECT_TRUE (ends[1].progress.converted) << ends[1].progress.failureReason;
    EXPECT_EQ (namesIn (temp.file ("KIV_Wav")), juce::StringArray ("small.wav"));
}
