/*
 * Checks normaliseWavFile, which turns the converter's output in the partial file an ItemFiles
 * made for a target into a 16-bit PCM WAV at that target. Each test fills the partial file by
 * copying a prepared WAV into it. It then calls normaliseWavFile with the same ItemFiles and
 * target and inspects the folder. Success must leave only the source and the target. Any failure
 * must leave the target as it was, or absent, and no temporary file.
 */
#include "app/NormaliseWavFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::makeSine;
using testing_support::TemporaryFolder;

namespace
{

// Lists the files and folders directly inside, sorted case-sensitively, so a test can compare the
// whole folder with a fixed list whatever order the directory gives.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

/** What the converter writes into the partial file that files made for the target. */
bool writeIntoPartialFile (ItemFiles& files, const juce::File& target, const juce::File& written)
{
    juce::MemoryBlock bytes;
    // makePartialFile reports success as 0; the && chain stops at the first failure, so a failed
    // creation or read appends nothing.
    return files.makePartialFile (target) == 0 && written.loadFileAsData (bytes)
           && files.getPartialFile().appendData (bytes.getData(), bytes.getSize());
}

} // namespace

TEST (NormaliseWavFile, PutsTheCleanWavAtTheTargetAndNothingElse)
{
    TemporaryFolder folder;
    const auto source = folder.file ("song.flac.wav");
    const auto target = folder.file ("song.wav");
    ASSERT_TRUE (makeSine (source, 0.5));

    {
        // The inner block ends the ItemFiles before the folder is listed, so the listing shows
        // what is left once it is gone.
        ItemFiles files;
        ASSERT_TRUE (writeIntoPartialFile (files, target, source));
        EXPECT_TRUE (normaliseWavFile (files, target));
    }

    const auto facts = testing_support::probeAudio (target);
    EXPECT_TRUE (facts.ok);
    EXPECT_EQ (facts.codecName, "pcm_s16le");
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "song.flac.wav", "song.wav" }));
}

TEST (NormaliseWavFile, LeavesTheTargetAsItWasWhenTheRewriteFails)
{
    TemporaryFolder folder;
    const auto good = folder.file ("long.flac.wav");
    const auto corrupt = folder.file ("corrupt.txt");
    const auto target = folder.file ("out.wav");
    ASSERT_TRUE (makeSine (good, 5.0));
    ASSERT_TRUE (corrupt.replaceWithText ("RIFF, but no WAVE in it"));

    const auto tryWith = [&] (const juce::File& source, rlim_t fileSizeLimit, bool partialGone = false)
    {
        ItemFiles files;
        EXPECT_TRUE (writeIntoPartialFile (files, target, source));

        if (partialGone)
        {
            EXPECT_TRUE (files.getPartialFile().deleteFile());
        }

        // The limit is set only after the partial file is filled, so only the rewrite runs into
        // it, partway through the 5 s input.
        testing_support::FileSizeLimit limit (fileSizeLimit);
        EXPECT_TRUE (limit.ok);
        return normaliseWavFile (files, target);
    };

    // Each failure is tried both with no target and with an earlier one, which must come through
    // unchanged.
    for (auto withTarget : { false, true })
    {
        SCOPED_TRACE (withTarget);
        target.deleteFile();

        if (withTarget)
        {
            ASSERT_TRUE (target.replaceWithText ("an earlier output"));
        }

        EXPECT_FALSE (tryWith (corrupt, RLIM_INFINITY));
        EXPECT_FALSE (tryWith (good, 100000)) << "a full disk halfway through";
        EXPECT_FALSE (tryWith (good, RLIM_INFINITY, true)) << "the converter's result is gone";

        EXPECT_EQ (target.existsAsFile(), withTarget);
        EXPECT_EQ (target.loadFileAsString(), withTarget ? "an earlier output" : "");

        const auto expected = withTarget ? juce::StringArray ({ "corrupt.txt", "long.flac.wav", "out.wav" })
                                         : juce::StringArray ({ "corrupt.txt", "long.flac.wav" });
        EXPECT_EQ (namesIn (folder.get()), expected) << "no temporary file left behind";
    }
}
