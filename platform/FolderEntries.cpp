/*
 * Lists a folder's names with what each leads to, using the type that the listing gives and asking
 * the file system only for links and for unknown types. listFolderEntries opens the folder, reads
 * it through that one descriptor, and passes each name and listed type to makeFolderEntry.
 * makeFolderEntry looks the name up relative to the same open folder, so a rename of the folder's
 * path during the listing does not change which folder's names are looked up.
 */
#include "platform/FolderEntries.h"

#include "platform/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace platform
{

namespace
{
FileKind lookUpKind (int folder, const char* name) noexcept
{
    struct stat info;
    return ::fstatat (folder, name, &info, 0) == 0 ? getFileKindOfMode (info.st_mode) : FileKind::none;
}
} // namespace

FolderEntry makeFolderEntry (int folder, const char* name, unsigned char listedType)
{
    FolderEntry entry;
    entry.name = juce::String::fromUTF8 (name);
    // DTTOIF gives the mode type bits for the listed type, so a known type is read exactly like a
    // stat's mode.
    auto mode = (mode_t) DTTOIF (listedType);

    if (listedType == DT_UNKNOWN)
    {
        struct stat info;

        // Gone since the listing: nothing is there.
        if (::fstatat (folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return entry;

        mode = info.st_mode;
    }

    entry.isLink = S_ISLNK (mode);
    // A link takes a second lookup that follows it: when that fails, isLink stays true and kind is
    // none.
    entry.kind = entry.isLink ? lookUpKind (folder, name) : getFileKindOfMode (mode);
    return entry;
}

std::vector<FolderEntry> listFolderEntries (const juce::String& folder)
{
    std::vector<FolderEntry> entries;

    FileDescriptor opened (::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (! opened.isValid())
        return entries;

    // Once fdopendir succeeds, closedir closes the descriptor, which is why it is released from
    // opened just below and not closed twice.
    const std::unique_ptr<DIR, int (*) (DIR*)> listing (::fdopendir (opened.get()), ::closedir);

    if (listing == nullptr)
        return entries;

    // The listing closes it from here on; the names in it are looked up through it.
    const auto descriptor = opened.release();

    while (const auto* found = ::readdir (listing.get()))
    {
        const auto* name = found->d_name;

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        entries.push_back (makeFolderEntry (descriptor, name, found->d_type));
    }

    return entries;
}

} // namespace platform
