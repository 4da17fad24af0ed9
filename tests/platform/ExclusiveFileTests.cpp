#include "platform/ExclusiveFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String han = juce::CharPointer_UTF8 ("\xe6\xad\x8c"); // three bytes in UTF-8

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}

/** A file made as the program makes its hidden files, closed at once. */
platform::NewFile createExclusiveFile (const juce::File& folder, const juce::String& stem, const juce::String& suffix)
{
    platform::FileDescriptor made;
    return platform::createExclusiveFile (folder, stem, suffix, made);
}
} // namespace

TEST (ExclusiveFile, NamesAreCutToTheLimitBetweenLetters)
{
    const struct
    {
        juce::String stem, suffix;
        int limit;
        juce::String expected;
    } cases[] = {
        { ".song.wav", ".partial.wav", 255, ".song.wav.partial.wav" },
        { "." + repeated ("a", 254), ".partial.wav", 255, "." + repeated ("a", 242) + ".partial.wav" },
        { "." + repeated (han, 84), ".partial.wav", 255, "." + repeated (han, 80) + ".partial.wav" }, // 241 + 12 bytes
        { "." + repeated (han, 84), "", 255, "." + repeated (han, 84) },
        { "." + repeated (han, 85), "", 255, "." + repeated (han, 84) }, // the 85th letter would take bytes 254 to 256
    };

    for (const auto& c : cases)
    {
        const auto name = platform::fitFileName (c.stem, c.suffix, c.limit);
        EXPECT_EQ (name, c.expected) << c.stem.length() << " letters";
        EXPECT_LE ((int) name.getNumBytesAsUTF8(), c.limit);
    }
}

TEST (ExclusiveFile, IsMadeNewAndNeverTakesWhatIsThere)
{
    const testing_support::TemporaryFolder folder;
    const auto previousMask = ::umask (022);

    // Free: the plain name, with the permissions of any new file.
    const auto plain = createExclusiveFile (folder.get(), ".song.wav", ".partial.wav");
    ASSERT_TRUE (plain.wasMade()) << plain.error;
    EXPECT_EQ (plain.file, folder.file (".song.wav.partial.wav"));
    EXPECT_EQ (plain.file.getSize(), 0);
    struct stat info
    {
    };
    ASSERT_EQ (::stat (plain.file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u);
    ::umask (previousMask);

    // Taken by a file, a folder or a link that leads nowhere: each is left as it was.
    ASSERT_TRUE (folder.file (".a.wav").replaceWithText ("an earlier output"));
    ASSERT_TRUE (folder.file (".b.wav").createDirectory());
    ASSERT_EQ (::symlink ("/nowhere/at/all", folder.file (".c.wav").getFullPathName().toRawUTF8()), 0);

    for (auto* stem : { ".a.wav", ".b.wav", ".c.wav" })
    {
        const auto made = createExclusiveFile (folder.get(), stem, {});
        ASSERT_TRUE (made.wasMade()) << stem;
        EXPECT_TRUE (made.file.getFileName().startsWith (juce::String (stem) + ".")) << made.file.getFileName();
        EXPECT_EQ (made.file.getParentDirectory(), folder.get());
        EXPECT_EQ (made.file.getSize(), 0);
    }

    EXPECT_EQ (folder.file (".a.wav").loadFileAsString(), "an earlier output");
    EXPECT_TRUE (folder.file (".b.wav").isDirectory());
    EXPECT_TRUE (folder.file (".c.wav").isSymbolicLink());
    EXPECT_FALSE (juce::File ("/nowhere/at/all").exists()) << "made through the link";

    // Every name fits, however long the stem, also when the plain one is taken.
    const auto longStem = "." + repeated (han, 84);
    const auto first = createExclusiveFile (folder.get(), longStem, ".partial.wav");
    const auto second = createExclusiveFile (folder.get(), longStem, ".partial.wav");
    ASSERT_TRUE (first.wasMade() && second.wasMade()) << first.error << " " << second.error;
    EXPECT_NE (first.file, second.file);

    for (auto& made : { first, second })
    {
        EXPECT_LE ((int) made.file.getFileName().getNumBytesAsUTF8(), 255);
        EXPECT_TRUE (made.file.getFileName().endsWith (".partial.wav"));
    }

    // A folder that is not there gives the system's reason.
    EXPECT_EQ (createExclusiveFile (folder.file ("missing"), "x", {}).error, ENOENT);
}

// The names a made file can have, cut short or with random letters, are told from every other:
// a leftover is known by its name, and nothing else is taken for one.
TEST (ExclusiveFile, TellsTheNamesItCanGiveFromAllOthers)
{
    const testing_support::TemporaryFolder folder;
    ASSERT_EQ (platform::getFileNameLimit (folder.get()), 255);
    const juce::String song (".song.wav"), partial (".partial.wav");
    const auto longStem = "." + repeated ("a", 254);

    const struct
    {
        juce::String name, stem, suffix;
        bool isOne;
    } cases[] = {
        { ".song.wav.partial.wav", song, partial, true },
        { ".song.wav.Ab3dEf9h.partial.wav", song, partial, true },
        { ".song.wav.Ab3dEf9.partial.wav", song, partial, false }, // seven letters
        { ".song.wav.Ab3-Ef9h.partial.wav", song, partial, false },
        { ".song.wav.partial.wav.Ab3dEf9h", song, partial, false },
        { ".Song.wav.partial.wav", song, partial, false },
        { ".song.wav", song, "", true },
        { ".song.wav.Ab3dEf9h", song, "", true },
        { ".song.wa", song, "", false },
        { ".song.wav.partial.wav", song, "", false },
        { "." + repeated ("a", 242) + partial, longStem, partial, true }, // cut to 255 bytes
        { "." + repeated ("a", 157) + partial, longStem, partial, true }, // to 170, where 255 was too long
        { "." + repeated ("a", 233) + ".Ab3dEf9h" + partial, longStem, partial, true },
        { "." + repeated ("a", 200) + partial, longStem, partial, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isExclusiveFileName (folder.get(), c.name, c.stem, c.suffix), c.isOne) << c.name;

    // Each limit tried gives its own name, once.
    EXPECT_EQ (platform::getFittedNames (folder.get(), song, { ".lock", ".1.lock" }), juce::StringArray (".song.wav.lock", ".song.wav.1.lock"));
    const auto fitted = platform::getFittedNames (folder.get(), longStem, { partial });
    ASSERT_EQ (fitted.size(), 7) << fitted.joinIntoString ("\n"); // 255, 170, 113, 75, 50, 33 and 22 bytes
    EXPECT_EQ (fitted[0], cases[10].name);
    EXPECT_EQ (fitted[1], cases[11].name);
    EXPECT_EQ (fitted[6], "." + repeated ("a", 9) + partial);
}

// A file without a name is in no listing of its folder; once named it holds at once what was
// written into it before, under a free name only. A FUSE disk makes none.
TEST (ExclusiveFile, AFileWithoutANameAppearsWholeUnderAFreeNameOnly)
{
    const testing_support::TemporaryFolder folder;
    ASSERT_TRUE (folder.file (".song.wav.lock").replaceWithText ("taken"));

    auto error = 0;
    const auto unnamed = platform::createUnnamedFile (folder.get(), error);
    ASSERT_TRUE (unnamed.isValid()) << error;
    ASSERT_EQ (::pwrite (unnamed.get(), "written first", 13, 0), 13);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    EXPECT_EQ (platform::nameUnnamedFile (folder.get(), ".song.wav", ".lock", unnamed).error, EEXIST);
    EXPECT_EQ (folder.file (".song.wav.lock").loadFileAsString(), "taken");

    const auto named = platform::nameUnnamedFile (folder.get(), ".song.wav", ".1.lock", unnamed);
    ASSERT_TRUE (named.wasMade()) << named.error;
    EXPECT_EQ (named.file, folder.file (".song.wav.1.lock"));
    EXPECT_EQ (named.file.loadFileAsString(), "written first");

    const testing_support::ScopedFuseDisk disk (testing_support::ScopedFuseDisk::Format::exfat);
    MELTROW_SKIP_UNLESS_MOUNTED (disk);
    EXPECT_FALSE (platform::createUnnamedFile (disk.getFolder(), error).isValid());
    EXPECT_EQ (error, EOPNOTSUPP);
}
