/*
 * Sorts what a name on disk is into FileKind by the type bits of a stat mode, and picks out pipes,
 * sockets and devices as kinds a reader could wait on or read without end.
 */
#include "platform/FileKind.h"

#include <sys/stat.h>

namespace platform
{

FileKind getFileKindOfMode (mode_t mode) noexcept
{
    // Only the type bits are compared, so permissions never change the kind; a link's own mode, or
    // any type not listed, gives none.
    switch (mode & S_IFMT)
    {
        case S_IFREG:
            return FileKind::regularFile;
        case S_IFDIR:
            return FileKind::folder;
        case S_IFIFO:
            return FileKind::namedPipe;
        case S_IFSOCK:
            return FileKind::socket;
        case S_IFCHR:
            return FileKind::characterDevice;
        case S_IFBLK:
            return FileKind::blockDevice;
        default:
            return FileKind::none;
    }
}

FileKind getFileKind (const juce::String& path)
{
    struct stat info;

    // stat follows links, so a dangling link or any failed stat gives none.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return FileKind::none;

    return getFileKindOfMode (info.st_mode);
}

bool isSpecialFile (FileKind kind) noexcept
{
    switch (kind)
    {
        case FileKind::namedPipe:
        case FileKind::socket:
        case FileKind::characterDevice:
        case FileKind::blockDevice:
            return true;
        case FileKind::none:
        case FileKind::regularFile:
        case FileKind::folder:
            break;
    }

    return false;
}

} // namespace platform
