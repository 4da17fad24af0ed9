/*
 * Takes exclusive flock locks without blocking in the kernel. FolderLock tries a non-blocking lock
 * on the open folder until it is taken, refused, the deadline passes or the thread is asked to
 * exit. tryLockExclusively makes a single attempt.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>

namespace platform
{

namespace
{
int lock (int descriptor, int operation) noexcept
{
    // A flock cut short by a signal is tried again; any other failure is returned as its errno.
    while (::flock (descriptor, operation) != 0)
        if (errno != EINTR)
            return errno;

    return 0;
}
} // namespace

FolderLock::FolderLock (const juce::File& folderToLock, int waitMs)
    : folder (::open (folderToLock.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (! folder.isValid())
        return;

    // Tried again and again rather than waited for in the kernel, which nothing could cut short.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs);
    auto pauseMs = 1;

    for (;;)
    {
        const auto error = lock (folder.get(), LOCK_EX | LOCK_NB);

        // Any answer other than contention ends the wait: 0 leaves the lock held, any other errno
        // leaves it not held.
        if (error != EWOULDBLOCK)
        {
            held = error == 0;
            return;
        }

        if (juce::Thread::currentThreadShouldExit() || std::chrono::steady_clock::now() >= deadline)
            return;

        juce::Thread::sleep (pauseMs);
        // The pause doubles from 1 ms and stops growing at 10 ms: 1, 2, 4, 8, 10, 10 and so on.
        pauseMs = juce::jmin (pauseMs * 2, 10);
    }
}

int tryLockExclusively (const FileDescriptor& file) noexcept
{
    return file.isValid() ? lock (file.get(), LOCK_EX | LOCK_NB) : EBADF;
}

} // namespace platform
