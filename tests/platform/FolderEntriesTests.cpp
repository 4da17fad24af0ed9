/*
 * Checks that listing a folder tells, for each name, what that name finally leads to and whether
 * the name itself is a symbolic link. A scratch folder gets one regular file, folder, named pipe
 * and socket, plus links to some of them, to a device and to a missing target. Each name's kind is
 * then compared three ways: from the listing, from a lookup by path, and from makeFolderEntry
 * given an open folder descriptor and no type. The /dev listing supplies real devices, and a file
 * or a missing path must list as nothing.
 */
#include "platform/FileDescriptor.h"
#include "platform/FolderEntries.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using platform::FileKind;

// Keys the entries by name so the cases can be looked up whatever order the listing gives; a
// repeated name would keep only the last entry.
std::map<juce::String, platform::FolderEntry> listByName (const juce::String& folder)
{
    std::map<juce::String, platform::FolderEntry> byName;

    for (auto& entry : platform::listFolderEntries (folder))
        byName[entry.name] = entry;

    return byName;
}

TEST (FolderEntries, TellWhatEachNameLeadsToThroughLinksToo)
{
    const testing_support::TemporaryFolder scratch;
    const auto path = [&scratch] (const char* name)
    { return scratch.file (name).getFullPathName(); };

    ASSERT_TRUE (scratch.file ("song.wav").create());
    ASSERT_TRUE (scratch.file ("sub").createDirectory());
    ASSERT_EQ (::mkfifo (path ("pipe.wav").toRawUTF8(), 0600), 0);
    ASSERT_TRUE (testing_support::makeSocketFile (scratch.file ("service.wav")));

    // Targets are relative to the scratch folder except /dev/zero, and gone.wav is never made, so
    // lost.wav dangles and must list as a link to nothing.
    for (auto [name, target] : { std::pair ("alias.wav", "song.wav"), std::pair ("linked", "sub"), std::pair ("pipe link.wav", "pipe.wav"),
                                 std::pair ("zero.wav", "/dev/zero"), std::pair ("lost.wav", "gone.wav") })
        ASSERT_EQ (::symlink (target, path (name).toRawUTF8()), 0) << name;

    const struct
    {
        const char* name;
        FileKind kind;
        bool isLink, isSpecial;
    } cases[] = {
        { "song.wav", FileKind::regularFile, false, false },
        { "sub", FileKind::folder, false, false },
        { "pipe.wav", FileKind::namedPipe, false, true },
        { "service.wav", FileKind::socket, false, true },
        { "alias.wav", FileKind::regularFile, true, false },
        { "linked", FileKind::folder, true, false },
        { "pipe link.wav", FileKind::namedPipe, true, true },
        { "zero.wav", FileKind::characterDevice, true, true },
        { "lost.wav", FileKind::none, true, false },
    };

    const auto entries = listByName (scratch.get().getFullPathName());
    EXPECT_EQ (entries.size(), std::size (cases)) << "\".\" and \"..\" are no entries";

    // Some file systems list names without their type: each is then looked up.
    const platform::FileDescriptor opened (::open (scratch.get().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE (opened.isValid());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (entries.count (c.name), 1u);
        EXPECT_EQ (entries.at (c.name).kind, c.kind);
        EXPECT_EQ (entries.at (c.name).isLink, c.isLink);
        EXPECT_EQ (platform::getFileKind (path (c.name)), c.kind);
        EXPECT_EQ (platform::isSpecialFile (c.kind), c.isSpecial);

        // DT_UNKNOWN leaves makeFolderEntry no type from the listing, so it must find the kind
        // itself through the open folder, and it has to agree with the listing on both kind and
        // link.
        const auto untyped = platform::makeFolderEntry (opened.get(), c.name, DT_UNKNOWN);
        EXPECT_EQ (untyped.kind, c.kind);
        EXPECT_EQ (untyped.isLink, c.isLink);
    }

    // A name not in the folder gives the kind none rather than a failure.
    EXPECT_EQ (platform::makeFolderEntry (opened.get(), "gone since", DT_UNKNOWN).kind, FileKind::none);

    // Devices as the listing of /dev itself tells them, without a link.
    const auto devices = listByName ("/dev");
    ASSERT_EQ (devices.count ("null"), 1u);
    EXPECT_EQ (devices.at ("null").kind, FileKind::characterDevice);
    EXPECT_FALSE (devices.at ("null").isLink);

    struct stat loop;

    // Only where /dev/loop0 exists and is a block device, since the test cannot make one.
    if (::stat ("/dev/loop0", &loop) == 0 && S_ISBLK (loop.st_mode))
    {
        EXPECT_EQ (devices.at ("loop0").kind, FileKind::blockDevice);
        EXPECT_EQ (platform::getFileKind ("/dev/loop0"), FileKind::blockDevice);
        EXPECT_TRUE (platform::isSpecialFile (FileKind::blockDevice));
    }

    // A regular file or a missing path is no folder to list, and both give an empty list rather
    // than an error.
    EXPECT_TRUE (platform::listFolderEntries (path ("song.wav")).empty());
    EXPECT_TRUE (platform::listFolderEntries (path ("missing")).empty());
    EXPECT_EQ (platform::getFileKind ({}), FileKind::none);
}

} // namespace
