/*
 * Tests the helpers that turn paths and progress into text, and those that turn dropped paths and
 * input-list lines into files. Each test checks fixed examples or real files made in a temporary
 * folder. The dropped-files tests build trees with symlinks, hard links, named pipes, sockets and
 * links to devices, then compare the exact list that collectDroppedAudioFiles returns, split back
 * into lines. One test forks a child that makes a conversion's partial and temporary files and
 * then kills itself, so that the folder holds what a killed instance leaves behind. It then checks
 * that only the user's own hidden files are collected.
 */
#include "app/DroppedFiles.h"
#include "app/InputListLines.h"
#include "app/Localisation.h"
#include "app/OutputLogText.h"
#include "app/OutputNaming.h"
#include "app/ProgressText.h"
#include "runner/ItemFiles.h"
#include "runner/ItemFilesRecord.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (OutputNaming, OutputGoesIntoKivWavBesideTheInput)
{
    // Each case shows one naming rule. The last extension becomes .wav, so live.2020.flac gives
    // live.2020.wav. A name without an extension, or one starting with a dot, gets .wav appended.
    // A dot in a folder name is not taken as an extension. An input already inside KIV_Wav goes
    // one level deeper. A leading ~ stays part of the name.
    const struct
    {
        const char* input;
        const char* output;
    } cases[] = {
        { "/music/song.mp3", "/music/KIV_Wav/song.wav" },
        { "/music/live.2020.flac", "/music/KIV_Wav/live.2020.wav" },
        { "/my.music/track", "/my.music/KIV_Wav/track.wav" },
        { "/music/.intro", "/music/KIV_Wav/.intro.wav" },
        { "/music/song.wav", "/music/KIV_Wav/song.wav" },
        { "/music/KIV_Wav/song.wav", "/music/KIV_Wav/KIV_Wav/song.wav" },
        { "/music/~take.flac", "/music/KIV_Wav/~take.wav" }, // no home folder of a user "take"
        { "/music/~", "/music/KIV_Wav/~.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getOutputFileFor (juce::File (c.input)).getFullPathName(), juce::String (c.output)) << c.input;
}

TEST (ProgressText, PercentOnlyWhenTheDurationIsKnown)
{
    installTranslationTable (TranslationTable::english);
    ProgressRecord progress;
    progress.inputPath = "/music/song.mp3";
    progress.currentIndex = 2;
    progress.total = 5;
    progress.durationSeconds = 100.0f;
    progress.timeSeconds = 37.2f;

    // 37.2 seconds of 100 show as 37%, while the item-start text leaves the percentage out
    // whatever the times are.
    EXPECT_EQ (makeConvertingProgressText (progress), "Converting: 2/5 37% /music/song.mp3");
    EXPECT_EQ (makeItemStartProgressText (progress), "Converting: 2/5 /music/song.mp3");

    // Past the reported duration the percentage goes on; it is not clamped.
    progress.timeSeconds = 150.0f;
    EXPECT_EQ (makeConvertingProgressText (progress), "Converting: 2/5 150% /music/song.mp3");

    // Zero, negative, NaN and infinite durations all count as unknown, so the percentage is
    // dropped instead of being divided out.
    for (auto unknown : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        progress.durationSeconds = unknown;
        EXPECT_EQ (makeConvertingProgressText (progress), "Converting: 2/5 /music/song.mp3") << unknown;
    }
}

TEST (OutputLogText, EachOutcomeIsToldAsItIs)
{
    installTranslationTable (TranslationTable::english);
    ProgressRecord progress;
    progress.inputPath = "/music/a.mp3";
    progress.outputPath = "/music/KIV_Wav/a.wav";

    EXPECT_EQ (makeItemStartLogText (progress), "Converting: /music/a.mp3 => /music/KIV_Wav/a.wav\n");
    // The stopped outcome ignores the text passed with it, and a failure reason follows a colon
    // only when one is given; each end text closes the item with a blank line.
    EXPECT_EQ (makeItemEndLogText (ItemOutcome::converted, {}), "Conversion successful\n\n");
    EXPECT_EQ (makeItemEndLogText (ItemOutcome::stopped, "stopped"), "Stopped\n\n");
    EXPECT_EQ (makeItemEndLogText (ItemOutcome::failed, "Invalid data found when processing input"),
               "Conversion failed: Invalid data found when processing input\n\n");
    EXPECT_EQ (makeItemEndLogText (ItemOutcome::failed, {}), "Conversion failed\n\n");
    // An existing output gives its start line and the skip message together, as one item.
    EXPECT_EQ (makeOutputExistsLogText (progress), "Converting: /music/a.mp3 => /music/KIV_Wav/a.wav\nexists not convert\n\n");
    EXPECT_EQ (makeSpecialFileLogText ("/music/pipe.wav", platform::FileKind::namedPipe), "Not a regular file but a named pipe (FIFO): /music/pipe.wav\n\n");
}

//==============================================================================
namespace juce
{
// Failures show the lists, not their bytes.
inline void PrintTo (const StringArray& list, std::ostream* out) { *out << "[" << list.joinIntoString (" | ") << "]"; }
} // namespace juce

namespace
{
// Lets an expectation be written as a brace list of lines, compared with the collected list by
// order and content.
juce::StringArray lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;

    for (auto& item : items)
        result.add (item);

    return result;
}

} // namespace

// Each test gets a fresh tree holding audio files in mixed case at several depths, a hidden one,
// files that are not audio, and a folder named take.wav that holds a file.
class DroppedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* name : { "music/a.mp3", "music/B.FLAC", "music/notes.txt", "music/sub/deep/c.wav",
                            "music/sub/.hidden.ogg", "music/take.wav/inside.aif", "single/SONG.MP3", "single/readme.md" })
            ASSERT_TRUE (folder.file (name).create()) << name;
    }

    [[nodiscard]] juce::String path (const char* relative) const { return folder.file (relative).getFullPathName(); }

    // collectDroppedAudioFiles returns paths joined by newlines, and splitting at newlines with no
    // quote characters turns them back into a list. current holds the lines already in the input
    // list. The tests show that with true as the last argument, lines already in current are left
    // out, and with false they are kept.
    [[nodiscard]] juce::StringArray collect (const juce::StringArray& dropped, const juce::String& current = {}) const
    {
        return juce::StringArray::fromTokens (collectDroppedAudioFiles (dropped, getAudioFileExtensions(), current, true), "\n", "");
    }

    testing_support::TemporaryFolder folder;
};

TEST_F (DroppedFilesTest, AFolderGivesItsAudioFilesAtAnyDepthInAnyCase)
{
    // notes.txt is left out; the hidden .ogg and the files two levels down are found, and B.FLAC
    // counts despite its capital extension.
    const auto found = collect ({ path ("music") });

    EXPECT_EQ (found, lines ({ path ("music/a.mp3"), path ("music/B.FLAC"), path ("music/sub/.hidden.ogg"),
                               path ("music/sub/deep/c.wav"), path ("music/take.wav/inside.aif") }));

    // A folder named like an audio file gives its files, then its own path.
    EXPECT_EQ (collect ({ path ("music/take.wav") }), lines ({ path ("music/take.wav/inside.aif"), path ("music/take.wav") }));
}

TEST_F (DroppedFilesTest, FilesAreTakenByTheirNameAsDropped)
{
    // Files are judged by their extension alone, without checking that they exist: ghost.wav is
    // kept, readme.md is dropped, and a drop holding no audio name gives nothing.
    EXPECT_EQ (collect ({ path ("single/SONG.MP3"), path ("single/readme.md"), "/nowhere/ghost.wav" }),
               lines ({ path ("single/SONG.MP3"), "/nowhere/ghost.wav" }));
    EXPECT_TRUE (collect ({ path ("single/readme.md") }).isEmpty());
}

TEST_F (DroppedFilesTest, LinesAlreadyListedAreNotAddedAgain)
{
    // current holds single/song.mp3 in lower case, so SONG.MP3 still counts as new; only a.mp3
    // matches a whole line.
    const auto current = path ("music/a.mp3") + "\n" + path ("single/song.mp3");

    // Whole lines only, letter case included.
    EXPECT_EQ (collect ({ path ("music/a.mp3"), path ("single/SONG.MP3") }, current), lines ({ path ("single/SONG.MP3") }));

    // Within one drop the list does not grow: a folder and a file in it give that file twice.
    EXPECT_EQ (collect ({ path ("single"), path ("single/SONG.MP3") }),
               lines ({ path ("single/SONG.MP3"), path ("single/SONG.MP3") }));

    // With false, a path already in current comes back anyway.
    EXPECT_EQ (collectDroppedAudioFiles ({ path ("music/a.mp3") }, getAudioFileExtensions(), path ("music/a.mp3"), false),
               path ("music/a.mp3"));
}

TEST_F (DroppedFilesTest, AFolderGivesItsFilesUnderTheirOwnNamesButNoPipeSocketOrDevice)
{
    // The FIFO and the socket carry audio names, and links lead to the FIFO and to /dev/zero. None
    // of these are listed, while the link to a.mp3 and the name starting with ~ are listed.
    ASSERT_EQ (::mkfifo (path ("music/pipe.wav").toRawUTF8(), 0600), 0);
    ASSERT_TRUE (testing_support::makeSocketFile (folder.file ("music/sub/service.flac")));
    ASSERT_TRUE (folder.file ("music/~take.mp3").create()) << "no home folder's name";

    for (auto [name, target] : { std::pair ("music/pipe link.mp3", "pipe.wav"), std::pair ("music/zero.wav", "/dev/zero"),
                                 std::pair ("music/sub/alias.mp3", "../a.mp3") })
        ASSERT_EQ (::symlink (target, path (name).toRawUTF8()), 0) << name;

    // A link to a regular file is an input of its own.
    EXPECT_EQ (collect ({ path ("music") }), lines ({ path ("music/~take.mp3"), path ("music/a.mp3"), path ("music/B.FLAC"),
                                                      path ("music/sub/.hidden.ogg"), path ("music/sub/alias.mp3"),
                                                      path ("music/sub/deep/c.wav"), path ("music/take.wav/inside.aif") }));
}

TEST_F (DroppedFilesTest, LinksLeadIntoEveryRealFolderOnceAndEveryNameInItIsListed)
{
    struct Link
    {
        const char* name;
        const char* target;
        bool hard = false;
    };

    // Each case is a fresh tree: tree/A.WAV, tree/sub/b.wav and, outside it, other/c.mp3.
    const struct
    {
        // The cases show the rules. A folder reached again through a link is walked only once.
        // Symlinks and hard links to files are listed under their own names. A dangling link with
        // an audio name is kept. A folder outside the tree is walked once, under one link's name:
        // o1 here, not sub/o2. Dropping tree/sub with a link up to tree lists A.WAV through that
        // link, but not b.wav a second time.
        const char* what;
        std::vector<Link> links;
        const char* dropped;
        std::vector<const char*> expected;
    } cases[] = {
        { "two links to itself", { { "l1", "." }, { "l2", "." } }, "tree", { "tree/A.WAV", "tree/sub/b.wav" } },
        { "one link to itself", { { "self", "." } }, "tree", { "tree/A.WAV", "tree/sub/b.wav" } },
        { "a link to its parent", { { "sub/up", ".." } }, "tree", { "tree/A.WAV", "tree/sub/b.wav" } },
        { "a chain of links back to itself", { { "l1", "l2" }, { "l2", "." } }, "tree", { "tree/A.WAV", "tree/sub/b.wav" } },
        { "links to a folder and to files in the tree", { { "alias", "sub" }, { "B.wav", "A.WAV" }, { "C.wav", "A.WAV", true } }, "tree", { "tree/A.WAV", "tree/B.wav", "tree/C.wav", "tree/sub/b.wav" } },
        { "a hard link, and a link from a subfolder", { { "B.wav", "A.WAV", true }, { "sub/c.wav", "../A.WAV" } }, "tree", { "tree/A.WAV", "tree/B.wav", "tree/sub/b.wav", "tree/sub/c.wav" } },
        { "a link that leads nowhere", { { "lost.wav", "gone.wav" } }, "tree", { "tree/A.WAV", "tree/lost.wav", "tree/sub/b.wav" } },
        { "a link out of the tree", { { "outside", "../other" } }, "tree", { "tree/A.WAV", "tree/outside/c.mp3", "tree/sub/b.wav" } },
        { "two links to one folder out of the tree", { { "o1", "../other" }, { "sub/o2", "../../other" } }, "tree", { "tree/A.WAV", "tree/o1/c.mp3", "tree/sub/b.wav" } },
        { "a folder whose link leads to its parent", { { "sub/up", ".." } }, "tree/sub", { "tree/sub/b.wav", "tree/sub/up/A.WAV" } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        // Each case has a root of its own, links0, links1 and so on, so the trees never mix.
        const auto root = folder.file ("links" + juce::String ((int) i));

        for (auto* name : { "tree/A.WAV", "tree/sub/b.wav", "other/c.mp3" })
            ASSERT_TRUE (root.getChildFile (name).create());

        for (const auto& link : c.links)
        {
            const auto linkPath = root.getChildFile ("tree").getChildFile (link.name).getFullPathName();
            // A hard link's target is taken relative to tree. A symlink stores its target text as
            // written, so that text resolves from the link's own folder.
            const auto made = link.hard ? ::link (root.getChildFile ("tree").getChildFile (link.target).getFullPathName().toRawUTF8(), linkPath.toRawUTF8())
                                        : ::symlink (link.target, linkPath.toRawUTF8());
            ASSERT_EQ (made, 0) << link.name;
        }

        juce::StringArray expected;

        for (auto* name : c.expected)
            expected.add (root.getChildFile (name).getFullPathName());

        EXPECT_EQ (collect ({ root.getChildFile (c.dropped).getFullPathName() }), expected);
    }
}

namespace
{
/** Makes the output's partial and temporary files as a conversion does, in a child process
    that is then killed as nothing can be caught: what a killed instance leaves behind.
*/
bool makeItemFilesThenGetKilled (const juce::File& output)
{
    // The child makes both files and then raises SIGKILL, so no destructor or handler runs and the
    // files stay as made. If either make fails, the child leaves by _exit(1) instead, which skips
    // the exit handlers and buffers it shares with the test process.
    const auto child = ::fork();

    if (child == 0)
    {
        ItemFiles files;

        if (files.makePartialFile (output) == 0 && files.makeTemporaryFile (output) == 0)
            ::raise (SIGKILL);

        ::_exit (1);
    }

    auto status = 0;
    // True only when fork worked and the child ended by SIGKILL, which it reaches only after both
    // files were made.
    return child > 0 && ::waitpid (child, &status, 0) == child && WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
}
} // namespace

TEST_F (DroppedFilesTest, AConversionsOwnHiddenFilesArePassedOverAndTheUsersAreNot)
{
    enum class Maker
    {
        userFile, // a hidden file of the user's own, without a record
        killedInstance, // the partial and temporary files of a conversion killed half-way
        runningInstance, // those of a conversion under way: recorded and locked
        strayRecord // a record of the output listing the name listed, moved to renamedTo if given
    };

    struct Step
    {
        Maker maker;
        juce::String name;
        juce::String listed = {}, renamedTo = {};
    };

    // An output name that the partial file's name and the record's cut short, each to a
    // different length, while the temporary file's holds all of it.
    const auto longOutput = juce::String::repeatedString ("l", 247) + ".wav";
    // In the third case a user's file takes this name first, so the killed conversion must use
    // other letters. The user's file is still not listed, since its name is not an audio name.
    const auto longPartial = ItemFiles::getPreferredPartialFile (folder.file (longOutput)).getFileName();

    // Each case is a fresh folder holding x.flac and its earlier output KIV_Wav/x.wav, which
    // are always listed; listed are the hidden names in KIV_Wav that are listed too.
    const struct
    {
        // The cases expect only the user's own hidden files to be listed. A conversion's files,
        // whether it was killed or is still running, are passed over. A record does not hide a
        // user's file when the record belongs to another output, lists a name its output never
        // uses, or lies under another output's record name.
        const char* what;
        std::vector<Step> steps;
        std::vector<juce::String> listed;
    } cases[] = {
        { "a killed conversion's files", { { Maker::killedInstance, "x.wav" } }, {} },
        { "a killed conversion's files, of a long output name", { { Maker::killedInstance, longOutput } }, {} },
        { "the user's own under a long output's partial name, which is no audio name, beside a killed conversion's with random letters",
          { { Maker::userFile, longPartial }, { Maker::killedInstance, longOutput } },
          {} },
        { "the files of a conversion under way", { { Maker::runningInstance, "x.wav" } }, {} },
        { "the user's own hidden files", { { Maker::userFile, ".x.wav.partial.wav" }, { Maker::userFile, ".x.wav" } }, { ".x.wav", ".x.wav.partial.wav" } },
        { "the user's own beside a killed conversion's, which have random letters then",
          { { Maker::userFile, ".x.wav.partial.wav" }, { Maker::userFile, ".x.wav" }, { Maker::killedInstance, "x.wav" } },
          { ".x.wav", ".x.wav.partial.wav" } },
        { "the user's own beside a conversion of another output",
          { { Maker::userFile, ".x.wav.partial.wav" }, { Maker::runningInstance, "y.wav" }, { Maker::killedInstance, "x.wav.wav" } },
          { ".x.wav.partial.wav" } },
        { "a record of another output that lists this output's file, under this output's record name",
          { { Maker::userFile, ".x.wav.partial.wav" }, { Maker::strayRecord, "y.wav", ".x.wav.partial.wav", ".x.wav.lock" } },
          { ".x.wav.partial.wav" } },
        { "a record that lists a name its output's files never have",
          { { Maker::userFile, ".x.partial.wav" }, { Maker::strayRecord, "x.wav", ".x.partial.wav" } },
          { ".x.partial.wav" } },
        { "a record of this output under the record name of another",
          { { Maker::userFile, ".x.wav.partial.wav" }, { Maker::strayRecord, "x.wav", ".x.wav.partial.wav", ".x.wav.partial.wav.lock" } },
          { ".x.wav.partial.wav" } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        const auto root = folder.file ("hidden" + juce::String ((int) i));
        const auto outputs = root.getChildFile ("KIV_Wav");

        for (auto* name : { "x.flac", "KIV_Wav/x.wav" })
            ASSERT_TRUE (root.getChildFile (name).create());

        // The running conversions and the records are kept alive until the collection below, so
        // their files stay open and locked while it runs.
        std::vector<std::unique_ptr<ItemFiles>> running;
        std::vector<std::unique_ptr<ItemFilesRecord>> records;

        for (const auto& step : c.steps)
        {
            switch (step.maker)
            {
                case Maker::userFile:
                    ASSERT_TRUE (outputs.getChildFile (step.name).create());
                    break;
                case Maker::killedInstance:
                    ASSERT_TRUE (makeItemFilesThenGetKilled (outputs.getChildFile (step.name)));
                    break;
                case Maker::runningInstance:
                    running.push_back (std::make_unique<ItemFiles>());
                    ASSERT_EQ (running.back()->makePartialFile (outputs.getChildFile (step.name)), 0);
                    ASSERT_EQ (running.back()->makeTemporaryFile (outputs.getChildFile (step.name)), 0);
                    break;
                case Maker::strayRecord:
                    records.push_back (std::make_unique<ItemFilesRecord>());
                    ASSERT_TRUE (records.back()->make (outputs.getChildFile (step.name)));
                    records.back()->noteMade (step.listed, {});
                    // The record's file is named from the output as a dot, the name and .lock.
                    // Moving it to renamedTo puts it under a name that does not match the output
                    // it records.
                    ASSERT_TRUE (step.renamedTo.isEmpty()
                                 || outputs.getChildFile ("." + step.name + ".lock").moveFileTo (outputs.getChildFile (step.renamedTo)));
                    break;
            }
        }

        juce::StringArray expected { root.getChildFile ("x.flac").getFullPathName(), outputs.getChildFile ("x.wav").getFullPathName() };

        for (auto& name : c.listed)
            expected.add (outputs.getChildFile (name).getFullPathName());

        auto found = collect ({ root.getFullPathName() });
        // Both lists are sorted case-sensitively before comparing, as this test is about which
        // files are listed, not their order.
        found.sort (false);
        expected.sort (false);
        EXPECT_EQ (found, expected);
    }
}

TEST (InputListLines, BlankLinesAndFoldersArePassedOverAndEveryOtherLineNamesAFileNothingOrAPipeOrDevice)
{
    const testing_support::TemporaryFolder folder;
    // A folder in the home folder whose name ends in .flac: lines starting with ~ must be
    // expanded, and a folder is passed over whatever its name.
    const juce::File homeFolder ("~/list test.flac");

    for (auto* name : { "a.wav", "b.wav", "sub/c.mp3", "my music/d.flac", "take.wav/inside.wav" })
        ASSERT_TRUE (folder.file (name).create()) << name;

    ASSERT_TRUE (homeFolder.getChildFile ("e.wav").create());
    ASSERT_EQ (::symlink (folder.file ("take.wav").getFullPathName().toRawUTF8(), folder.file ("linked.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("gone.wav", folder.file ("dangling.wav").getFullPathName().toRawUTF8()), 0);

    const auto path = [&folder] (const char* name)
    { return folder.file (name).getFullPathName(); };

    ASSERT_EQ (::mkfifo (path ("pipe.wav").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("pipe.wav", path ("pipe link.flac").toRawUTF8()), 0);

    // Lines lose their surrounding spaces, tabs and carriage returns, and blank lines are skipped.
    // Relative lines such as sub/c.mp3 or pipe link.flac are taken from the folder given as the
    // second argument.
    const auto read = readInputListLines ("  " + path ("a.wav") + "\n\t" + path ("b.wav") + "  \r\n\n   \n\r\n"
                                              + "sub/c.mp3\n" + path ("my music/d.flac") + "\n"
                                              + path ("typo.wav") + "\n" + path ("sub") + "\n file://" + path ("a.wav") + " \n"
                                              + path ("take.wav/inside.wav") + "\n  " + path ("take.wav") + " \r\n"
                                              + "sub\n" + path ("linked.wav") + "\n~/list test.flac\n~/list test.flac/e.wav\n"
                                              + path ("dangling.wav") + "\n~/nothing.wav\n" + path ("pipe.wav")
                                              + "\n pipe link.flac\n/dev/zero",
                                          folder.get());

    // Files come in line order. The folders, whether named directly, relatively, through a link or
    // through ~, are passed over without being reported.
    EXPECT_EQ (read.files, juce::Array<juce::File> ({ folder.file ("a.wav"), folder.file ("b.wav"), folder.file ("sub/c.mp3"), folder.file ("my music/d.flac"),
                                                      folder.file ("take.wav/inside.wav"), homeFolder.getChildFile ("e.wav") }));
    EXPECT_EQ (read.notFound, lines ({ path ("typo.wav"), "file://" + path ("a.wav"), path ("dangling.wav"), "~/nothing.wav" }));

    // Something is there, but no file to convert.
    juce::StringArray specialLines;
    std::vector<platform::FileKind> specialKinds;

    for (auto& special : read.specialFiles)
    {
        specialLines.add (special.line);
        specialKinds.push_back (special.kind);
    }

    // The link to the pipe keeps its own line but reports the kind of the file it leads to.
    EXPECT_EQ (specialLines, lines ({ path ("pipe.wav"), "pipe link.flac", "/dev/zero" }));
    EXPECT_EQ (specialKinds, std::vector ({ platform::FileKind::namedPipe, platform::FileKind::namedPipe, platform::FileKind::characterDevice }));

    EXPECT_TRUE (readInputListLines ({}, folder.get()).notFound.isEmpty());
    // Removed here because it lies in the home folder, outside the temporary folder.
    EXPECT_TRUE (homeFolder.deleteRecursively());
}
