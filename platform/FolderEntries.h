#pragma once

#include "platform/FileKind.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace platform
{

/** One name in a folder, and what it leads to. */
struct FolderEntry
{
    juce::String name;
    FileKind kind = FileKind::none; // links followed: none for a link that leads nowhere
    bool isLink = false;
};

/** The entries of a folder, "." and ".." left out, in the order the folder lists them; none when
    it cannot be read. The listing itself tells what most entries are: only links, and the
    entries of a file system that does not say, are looked up one by one, so that a folder of
    tens of thousands of files costs one read of it.
*/
[[nodiscard]] std::vector<FolderEntry> listFolderEntries (const juce::String& folder);

/** The entry under the name in an open folder, given the type that the listing told of it
    (a DT_ value of dirent.h; DT_UNKNOWN where the file system does not say).
*/
[[nodiscard]] FolderEntry makeFolderEntry (int folder, const char* name, unsigned char listedType);

} // namespace platform
