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
    if (descriptor >= 0 && descriptor != newDescriptor)
        ::close (descriptor);

    descriptor = newDescriptor;
}

int FileDescriptor::release() noexcept
{
    return std::exchange (descriptor, -1);
}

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

} // namespace platform
