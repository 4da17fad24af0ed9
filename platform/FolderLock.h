#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

namespace platform
{

/** An exclusive lock (flock) on a folder, held while this lives. Processes that take it around
    every step they make on shared files in that folder see each other's steps whole.

    It waits for any other holder, in this process or another, to let go, but only so long: a
    holder that never lets go (a program stopped in its locked steps, or any program that
    locks the folder) must not hold up a conversion for ever. Nor does it wait once the thread
    that takes it has been asked to exit (juce::Thread::threadShouldExit): a run's Stop ends at
    once.

    The lock is local to this machine on file systems that keep locks themselves (FUSE disks
    among them). A folder that cannot be opened, or whose file system refuses the lock, gives a
    lock that is not held, as does the end of the wait.
*/
class FolderLock
{
public:
    /** How long another holder is waited for when no other time is given. */
    static constexpr int defaultWaitMs = 3000;

    explicit FolderLock (const juce::File& folder, int waitMs = defaultWaitMs);

    [[nodiscard]] bool isHeld() const noexcept { return held; }

    /** The folder, open for as long as this lives: names taken relative to it stay in it. */
    [[nodiscard]] int getDescriptor() const noexcept { return folder.get(); }

private:
    FileDescriptor folder;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};

/** Takes an exclusive lock (flock) on an open file without waiting: 0, EWOULDBLOCK when
    another open of the file holds it, or the errno of a file system that refuses locks. The
    lock goes when the last descriptor of that open is closed.
*/
[[nodiscard]] int tryLockExclusively (const FileDescriptor& file) noexcept;

} // namespace platform
