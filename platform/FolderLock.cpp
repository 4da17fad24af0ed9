#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace platform
{

namespace
{
int lock (int descriptor, int operation) noexcept
{
    while (::flock (descriptor, operation) != 0)
        if (errno != EINTR)
            return errno;

    return 0;
}
} // namespace

FolderLock::FolderLock (const juce::File& folderToLock)
    : folder (::open (folderToLock.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    held = folder.isValid() && lock (folder.get(), LOCK_EX) == 0;
}

int tryLockExclusively (const FileDescriptor& file) noexcept
{
    return file.isValid() ? lock (file.get(), LOCK_EX | LOCK_NB) : EBADF;
}

} // namespace platform
