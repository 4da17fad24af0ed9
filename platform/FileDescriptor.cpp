/*
 * Owns one file descriptor and closes it when it is replaced or destroyed, and works on names
 * inside an open folder so that each call acts only on the file a held descriptor refers to. A
 * name is checked by comparing the device and inode found at it, links not followed, with those of
 * an open descriptor; openOrdinaryFile, reopenForReading and nameLeadsTo do so, and removeNameOf
 * and renameNameOf act only after nameLeadsTo agrees. getLastingIdentity builds a text key for an
 * open file from its inode plus either its birth time or this boot's id and its mount's id.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{

FileDescriptor::FileDescriptor (int descriptorToOwn) noexcept
    : descriptor (descriptorToOwn)
{
}

FileDescriptor::FileDescriptor (FileDescriptor&& other) noexcept
    : descriptor (other.release())
{
}

// release sets other to -1 before reset runs, so a self-move keeps the descriptor: release gives 5
// and stores -1, then reset (5) closes nothing and stores 5 again.
FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    reset (other.release());
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    reset();
}

void FileDescriptor::reset (int newDescriptor) noexcept
{
    // A descriptor handed back to itself is kept open, not closed and stored shut.
    if (descriptor >= 0 && descriptor != newDescriptor)
        ::close (descriptor);

    descriptor = newDescriptor;
}

int FileDescriptor::release() noexcept
{
    return std::exchange (descriptor, -1);
}

// Invalid with error 0 when the name is missing, is a link or anything but an ordinary file, or
// leads to another file by the time it is opened; error is set only for other failures.
FileDescriptor openOrdinaryFile (int folder, const char* name, int& error)
{
    struct stat atName
    {
    }, opened {};
    error = 0;

    if (::fstatat (folder, name, &atName, AT_SYMLINK_NOFOLLOW) != 0)
    {
        error = errno == ENOENT ? 0 : errno;
        return {};
    }

    if (! S_ISREG (atName.st_mode))
        return {};

    FileDescriptor file (::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));

    if (! file.isValid())
        error = errno == ENOENT || errno == ELOOP ? 0 : errno;
    else if (::fstat (file.get(), &opened) != 0)
        error = errno;
    else if (atName.st_dev == opened.st_dev && atName.st_ino == opened.st_ino)
        return file;

    return {};
}

// Empty when the inode is not reported, or neither a birth time nor a unique mount id with a boot
// id is; "@" and "#" keep the two kinds of key apart.
juce::String getLastingIdentity (const FileDescriptor& file)
{
    // A mount's number that the system never gives again until it restarts (Linux 6.8 on).
    constexpr unsigned int uniqueMountId = 0x4000;
    static const auto thisStart = juce::File ("/proc/sys/kernel/random/boot_id").loadFileAsString().trim();

    struct statx info
    {
    };

    if (! file.isValid() || ::statx (file.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME | uniqueMountId, &info) != 0
        || (info.stx_mask & STATX_INO) == 0)
        return {};

    const auto inode = juce::String ((juce::uint64) info.stx_ino);

    if ((info.stx_mask & STATX_BTIME) != 0)
        return inode + "@" + juce::String ((juce::int64) info.stx_btime.tv_sec) + "." + juce::String (info.stx_btime.tv_nsec);

    if ((info.stx_mask & uniqueMountId) != 0 && thisStart.isNotEmpty())
        return inode + "#" + thisStart + ":" + juce::String ((juce::uint64) info.stx_mnt_id);

    return {};
}

// Invalid when the name is now a link or leads to a device and inode other than those of file.
FileDescriptor reopenForReading (int folder, const char* name, const FileDescriptor& file) noexcept
{
    // Not blocking in the open, should the name lead to a pipe now; blocking again for reads.
    FileDescriptor reopened (::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened
    {
    }, held {};

    if (! reopened.isValid() || ::fstat (reopened.get(), &opened) != 0 || ::fstat (file.get(), &held) != 0
        || opened.st_dev != held.st_dev || opened.st_ino != held.st_ino
        || ::fcntl (reopened.get(), F_SETFL, ::fcntl (reopened.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return {};

    return reopened;
}

bool nameLeadsTo (int folder, const char* name, const FileDescriptor& file) noexcept
{
    struct stat atName
    {
    }, opened {};

    return ::fstatat (folder, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat (file.get(), &opened) == 0
           && atName.st_dev == opened.st_dev && atName.st_ino == opened.st_ino;
}

// Returns 0 without removing anything when the name leads elsewhere or nowhere; a name already
// gone at unlinkat also counts as done.
int removeNameOf (int folder, const char* name, const FileDescriptor& file) noexcept
{
    // Between the look and the removal only a process that takes the name from under us could
    // change what it leads to; no writer of this program ever does.
    if (! nameLeadsTo (folder, name, file))
        return 0;

    return ::unlinkat (folder, name, 0) == 0 || errno == ENOENT ? 0 : errno;
}

// Unlike removeNameOf, a name that no longer leads to the file is reported as ENOENT.
int renameNameOf (int folder, const char* name, const char* newName, const FileDescriptor& file) noexcept
{
    if (! nameLeadsTo (folder, name, file))
        return ENOENT;

    return ::renameat (folder, name, folder, newName) == 0 ? 0 : errno;
}

} // namespace platform
