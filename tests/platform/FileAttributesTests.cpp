#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>
#include <vector>

namespace
{

TEST (FileAttributes, TellFilesFoldersAndNothingApart)
{
    const testing_support::TemporaryFolder scratch;

    const auto file = scratch.file (juce::String::fromUTF8 ("设置 config.json"));
    ASSERT_TRUE (file.replaceWithText ("{\"a\":1}"));
    const auto emptyFile = scratch.file ("empty");
    ASSERT_TRUE (emptyFile.create());
    const auto folder = scratch.file ("KIV_Wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto danglingLink = scratch.file ("dangling");
    ASSERT_EQ (::symlink ("/no/such/target", danglingLink.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        juce::String path;
        bool exists, isFolder, isFile;
        juce::int64 size;
    };

    const Case cases[] = {
        { file.getFullPathName(), true, false, true, 7 },
        { emptyFile.getFullPathName(), true, false, true, 0 },
        { folder.getFullPathName(), true, true, false, -1 },
        { folder.getFullPathName() + "/", true, true, false, -1 },
        { scratch.file ("missing.wav").getFullPathName(), false, false, false, -1 },
        { danglingLink.getFullPathName(), false, false, false, -1 },
        { {}, false, false, false, -1 },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.path.toStdString());
        EXPECT_EQ (platform::pathExists (testCase.path), testCase.exists);
        EXPECT_EQ (platform::isFolder (testCase.path), testCase.isFolder);
        EXPECT_EQ (platform::isFile (testCase.path), testCase.isFile);
        EXPECT_EQ (platform::fileSize (testCase.path), testCase.size);
    }
}

TEST (FileAttributes, SizeBeyondFourGigabytes)
{
    const testing_support::TemporaryFolder scratch;
    const auto file = scratch.file ("big.wav");
    const juce::int64 size = 5LL * 1024 * 1024 * 1024 + 3;

    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
    }

    // Sparse: takes no disk space.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    EXPECT_EQ (platform::fileSize (file.getFullPathName()), size);
}

// Two names lead to one file exactly when they are one file: through links, dots and doubled
// slashes, and, on a disk that ignores letter case, through another case too.
TEST (FileAttributes, TellWhenTwoPathsAreOneFileOnDisk)
{
    const testing_support::TemporaryFolder scratch;
    const auto intro = scratch.file ("d/Intro.wav");
    ASSERT_TRUE (intro.getParentDirectory().createDirectory());
    ASSERT_TRUE (intro.replaceWithText ("upper"));
    ASSERT_TRUE (scratch.file ("d/intro.wav").replaceWithText ("lower"));
    ASSERT_EQ (::symlink ("d", scratch.file ("link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::link (intro.getFullPathName().toRawUTF8(), scratch.file ("hard.wav").getFullPathName().toRawUTF8()), 0);

    const auto path = [&scratch] (const char* relative)
    { return scratch.get().getFullPathName() + "/" + relative; };

    const struct
    {
        const char* other;
        bool same;
    } cases[] = {
        { "d/Intro.wav", true },
        { "d//Intro.wav", true },
        { "d/./Intro.wav", true },
        { "link/../d/Intro.wav", true },
        { "link/Intro.wav", true },
        { "hard.wav", true },
        { "d/intro.wav", false }, // another file where letter case counts
        { "d/INTRO.WAV", false },
        { "d", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.other);
        EXPECT_EQ (platform::isSameFile (intro.getFullPathName(), path (c.other)), c.same);
        EXPECT_EQ (platform::findFileOnDisk (intro.getFullPathName()) == platform::findFileOnDisk (path (c.other)), c.same);
    }

    EXPECT_FALSE (platform::findFileOnDisk (path ("d/missing.wav")).has_value());
}

// A rename replaces the one name it is given, in the folder that name really is in: what a path
// leads to is replaced exactly where that name is its own, not where a link or a second hard
// link stands.
TEST (FileAttributes, TellWhenARenameWouldReplaceWhatAPathLeadsTo)
{
    const testing_support::TemporaryFolder scratch;

    for (const auto* name : { "d/song.wav", "d/Song.wav", "c/x.wav" })
    {
        ASSERT_TRUE (scratch.file (name).getParentDirectory().createDirectory());
        ASSERT_TRUE (scratch.file (name).replaceWithText (name));
    }

    for (const auto* folder : { "e/KIV_Wav", "k/KIV_Wav", "s" })
        ASSERT_TRUE (scratch.file (folder).createDirectory());

    const auto path = [&scratch] (const char* relative)
    { return scratch.get().getFullPathName() + "/" + relative; };

    const std::pair<const char*, const char*> links[] = { { ".", "d/KIV_Wav" }, { "../c", "b/KIV_Wav" }, { "d", "l" }, { "../d/song.wav", "s/link.wav" }, { "../../c/x.wav", "k/KIV_Wav/w.wav" }, { "song.wav", "d/SONG.wav" } };

    ASSERT_TRUE (scratch.file ("b").createDirectory());

    for (const auto& [target, link] : links)
        ASSERT_EQ (::symlink (target, path (link).toRawUTF8()), 0) << link;

    ASSERT_EQ (::link (path ("c/x.wav").toRawUTF8(), path ("e/KIV_Wav/y.wav").toRawUTF8()), 0);

    const struct
    {
        const char* target;
        const char* path;
        bool replaces;
    } cases[] = {
        { "d/KIV_Wav/song.wav", "d/song.wav", true }, // a link to its own folder
        { "d/KIV_Wav/song.wav", "l/song.wav", true }, // the path through a link to the folder
        { "d/KIV_Wav/song.wav", "s/link.wav", true }, // the path a link to the file
        { "l/KIV_Wav/./song.wav", "d//song.wav", true },
        { "b/KIV_Wav/x.wav", "c/x.wav", true }, // a link into another folder
        { "d/song.wav", "d/song.wav", true },
        { "d/KIV_Wav/Song.wav", "d/song.wav", false }, // another file where letter case counts
        { "e/KIV_Wav/y.wav", "c/x.wav", false }, // a second hard link
        { "k/KIV_Wav/w.wav", "c/x.wav", false }, // a link at the target
        { "d/KIV_Wav/SONG.wav", "d/song.wav", false }, // a link beside the file, named like it but for case
        { "s/link.wav", "d/song.wav", false },
        { "d/KIV_Wav/missing.wav", "d/missing.wav", false },
        { "d/KIV_Wav/song.wav", "d/missing.wav", false },
        { "d/KIV_Wav", "d", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.target) + " onto " + c.path);
        EXPECT_EQ (platform::renameWouldReplace (path (c.target), path (c.path)), c.replaces);
    }
}

class FileAttributesOnFuse : public testing::TestWithParam<testing_support::ScopedFuseDisk::Format>
{
};

// FUSE gives each name looked up an inode number of its own, so that Intro.wav and intro.wav,
// one file there, have two; the file's place tells them apart all the same.
TEST_P (FileAttributesOnFuse, TellOneFileUnderNamesThatTheDiskTakesForOne)
{
    const testing_support::ScopedFuseDisk disk (GetParam());
    MELTROW_SKIP_UNLESS_MOUNTED (disk);

    const auto intro = disk.file ("Music/KIV_Wav/Intro.wav");
    ASSERT_TRUE (intro.getParentDirectory().createDirectory());
    ASSERT_TRUE (intro.replaceWithText ("intro"));
    ASSERT_TRUE (disk.file ("Music/Outro.wav").replaceWithText ("outro"));

    const auto path = [&disk] (const char* relative)
    { return disk.getFolder().getFullPathName() + "/" + relative; };

    const struct
    {
        const char* other;
        bool same;
    } cases[] = {
        { "Music/KIV_Wav/Intro.wav", true },
        { "Music/KIV_Wav/intro.wav", true },
        { "MUSIC/kiv_wav/INTRO.WAV", true },
        { "music/./KIV_Wav/../kiv_wav//intro.wav", true },
        { "Music/Outro.wav", false },
        { "Music/KIV_Wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.other);
        EXPECT_EQ (platform::isSameFile (intro.getFullPathName(), path (c.other)), c.same);
    }

    EXPECT_FALSE (platform::findFileOnDisk (path ("Music/missing.wav")).has_value());

    // Many at once, each folder read once: the same answers, in the paths' order.
    const auto files = platform::findFilesOnDisk ({ path ("MUSIC/kiv_wav/INTRO.WAV"), path ("Music/missing.wav"),
                                                    path ("music/outro.wav"), intro.getFullPathName() });
    ASSERT_EQ (files.size(), 4u);
    EXPECT_TRUE (files[0].has_value() && files[0] == platform::findFileOnDisk (intro.getFullPathName()));
    EXPECT_FALSE (files[1].has_value());
    EXPECT_TRUE (files[2].has_value() && files[2] == platform::findFileOnDisk (path ("Music/Outro.wav")));
    EXPECT_FALSE (files[2] == files[3]);
    EXPECT_TRUE (files[3] == files[0]);
}

// On a disk that ignores letter case, a name differing from a file's own in case alone is that
// file's name, reached from the disk or through a link into it from another disk.
TEST_P (FileAttributesOnFuse, TellWhenARenameWouldReplaceAFileUnderANameThatDiffersInCase)
{
    const testing_support::ScopedFuseDisk disk (GetParam());
    MELTROW_SKIP_UNLESS_MOUNTED (disk);
    const testing_support::TemporaryFolder scratch;

    const auto onDisk = [&disk] (const char* relative)
    { return disk.getFolder().getFullPathName() + "/" + juce::String::fromUTF8 (relative); };
    const auto onScratch = [&scratch] (const char* relative)
    { return scratch.get().getFullPathName() + "/" + juce::String::fromUTF8 (relative); };

    std::vector<const char*> written { "Music/Intro.wav", "Music/Outro.wav" };

    if (GetParam() == testing_support::ScopedFuseDisk::Format::exfat) // fusefat takes ASCII names only
        written.push_back ("Music/Été.wav");

    for (const auto* name : written)
    {
        ASSERT_TRUE (juce::File (onDisk (name)).getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (onDisk (name)).replaceWithText (name));
    }

    ASSERT_TRUE (scratch.file ("a").createDirectory());
    ASSERT_EQ (::symlink (onDisk ("Music").toRawUTF8(), onScratch ("a/KIV_Wav").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (onDisk ("music/intro.wav").toRawUTF8(), onScratch ("intro-link.wav").toRawUTF8()), 0);

    struct Case
    {
        juce::String target, path;
        bool replaces;
    };

    std::vector<Case> cases {
        { onDisk ("music/intro.wav"), onDisk ("Music/Intro.wav"), true },
        { onScratch ("a/KIV_Wav/intro.wav"), onDisk ("Music/Intro.wav"), true },
        { onScratch ("a/KIV_Wav/INTRO.WAV"), onScratch ("intro-link.wav"), true },
        { onScratch ("a/KIV_Wav/outro.wav"), onDisk ("Music/Intro.wav"), false },
        { onScratch ("intro-link.wav"), onDisk ("Music/Intro.wav"), false },
    };

    if (GetParam() == testing_support::ScopedFuseDisk::Format::exfat)
        cases.push_back ({ onScratch ("a/KIV_Wav/été.wav"), onDisk ("MUSIC/Été.wav"), true });

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.target + " onto " + c.path).toStdString());
        EXPECT_EQ (platform::renameWouldReplace (c.target, c.path), c.replaces);
    }
}

// exFAT folds every letter of its upcase table, not ASCII alone: names that differ in the case of
// an accented Latin, a Greek or a Cyrillic letter are one file there, folders as well as files,
// whatever the program's locale (FAT through fusefat takes no names beyond ASCII).
TEST (FileAttributesOnExfat, TellOneFileUnderNamesThatDifferInTheCaseOfLettersBeyondAscii)
{
    const testing_support::ScopedFuseDisk disk (testing_support::ScopedFuseDisk::Format::exfat);
    MELTROW_SKIP_UNLESS_MOUNTED (disk);

    const auto path = [&disk] (const char* relative)
    { return disk.getFolder().getFullPathName() + "/" + juce::String::fromUTF8 (relative); };

    for (const auto* written : { "Été.wav", "Ete.wav", "Песня/Ночь.wav", "Ωμέγα.wav", "Ÿ.wav" })
    {
        ASSERT_TRUE (juce::File (path (written)).getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (path (written)).replaceWithText (juce::String::fromUTF8 (written))) << written;
    }

    const struct
    {
        const char* written;
        const char* other;
        bool same;
    } cases[] = {
        { "Été.wav", "été.wav", true },
        { "Été.wav", "ÉTÉ.WAV", true },
        { "Été.wav", "Ete.wav", false },
        { "Песня/Ночь.wav", "песня/ночь.wav", true },
        { "Песня/Ночь.wav", "ПЕСНЯ/НОЧЬ.WAV", true },
        { "Ωμέγα.wav", "ωμέγα.wav", true },
        { "Ωμέγα.wav", "ΩΜΈΓΑ.WAV", true },
        { "Ÿ.wav", "ÿ.wav", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::fromUTF8 (c.other).toStdString());

        // The disk itself takes the two names for one file, or for two.
        EXPECT_EQ (juce::File (path (c.other)).loadFileAsString() == juce::String::fromUTF8 (c.written), c.same);
        EXPECT_EQ (platform::isSameFile (path (c.written), path (c.other)), c.same);
    }

    const auto files = platform::findFilesOnDisk ({ path ("été.wav"), path ("песня/ночь.wav"), path ("Été.wav") });
    ASSERT_EQ (files.size(), 3u);
    EXPECT_TRUE (files[0].has_value() && files[0] == files[2]);
    EXPECT_TRUE (files[1].has_value() && files[1] == platform::findFileOnDisk (path ("Песня/Ночь.wav")));
}

INSTANTIATE_TEST_SUITE_P (ExfatAndFat, FileAttributesOnFuse,
                          testing::Values (testing_support::ScopedFuseDisk::Format::exfat, testing_support::ScopedFuseDisk::Format::fat),
                          [] (const testing::TestParamInfo<testing_support::ScopedFuseDisk::Format>& formatInfo)
                          { return testing_support::ScopedFuseDisk::getName (formatInfo.param); });

} // namespace
