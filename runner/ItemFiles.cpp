#include "ItemFiles.h"

#include "LeftoverItemFiles.h"
#include "platform/ExclusiveFile.h"
#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>

namespace
{
// No output (they all end in ".wav") and no name a dropped folder lists as audio ends so: the
// hidden files of one output never take the name of another output, in this instance or another.
const juce::String partialSuffix (".partial");
const juce::String temporarySuffix (".rewrite");

juce::String hiddenStem (const juce::File& output)
{
    return "." + output.getFileName();
}
} // namespace

ItemFiles::~ItemFiles()
{
    removeAll();
}

juce::File ItemFiles::getPreferredPartialFile (const juce::File& output)
{
    if (output == juce::File())
        return {};

    const auto folder = output.getParentDirectory();
    return folder.getChildFile (platform::fitFileName (hiddenStem (output), partialSuffix, platform::getFileNameLimit (folder)));
}

bool ItemFiles::isItemFileName (const juce::File& output, const juce::String& name)
{
    const auto folder = output.getParentDirectory();

    return platform::isExclusiveFileName (folder, name, hiddenStem (output), partialSuffix)
           || platform::isExclusiveFileName (folder, name, hiddenStem (output), temporarySuffix);
}

int ItemFiles::makePartialFile (const juce::File& output)
{
    return make (partial, output, partialSuffix, true);
}

int ItemFiles::makeTemporaryFile (const juce::File& output)
{
    return make (temporary, output, temporarySuffix, false);
}

int ItemFiles::make (OwnFile& made, const juce::File& output, const juce::String& suffix, bool removeLeftovers)
{
    if (record.isMade() && ! record.isFor (output))
        removeAll();

    if (made.file != juce::File())
        removeOwn (made);

    // Other instances take this lock too: none of them sees one of our files before it is
    // locked and recorded, nor one of its own while it is being made.
    // An item whose folder stayed locked too long for one of its files does not wait again.
    const platform::FolderLock folderLock (output.getParentDirectory(), folderLockMissed ? 0 : platform::FolderLock::defaultWaitMs);
    folderLockMissed = ! folderLock.isHeld();

    if (folderLock.isHeld())
    {
        if (removeLeftovers)
            removeLeftoverItemFiles (folderLock, output);

        if (! record.isMade())
            record.make (output);
    }

    const auto result = platform::createExclusiveFile (output.getParentDirectory(), hiddenStem (output), suffix, made.descriptor);

    if (! result.wasMade())
        return result.error;

    made.file = result.file;

    // Where the lock cannot be taken, no one can tell this file from a leftover: unrecorded,
    // it is never removed by anyone else.
    if (folderLock.isHeld() && platform::tryLockExclusively (made.descriptor) == 0)
        record.noteMade (made.file.getFileName(), platform::getLastingIdentity (made.descriptor));

    return 0;
}

platform::FileDescriptor ItemFiles::openPartialFile() const noexcept
{
    if (partial.file == juce::File())
        return {};

    return platform::reopenForReading (AT_FDCWD, partial.file.getFullPathName().toRawUTF8(), partial.descriptor);
}

int ItemFiles::moveTemporaryOver (const juce::File& output)
{
    if (temporary.file == juce::File())
        return ENOENT;

    if (const auto error = platform::renameNameOf (AT_FDCWD, temporary.file.getFullPathName().toRawUTF8(),
                                                   output.getFullPathName().toRawUTF8(), temporary.descriptor);
        error != 0)
        return error;

    temporary.file = juce::File();
    temporary.descriptor.reset();
    return 0;
}

void ItemFiles::removeOwn (OwnFile& own)
{
    if (own.file != juce::File())
        platform::removeNameOf (AT_FDCWD, own.file.getFullPathName().toRawUTF8(), own.descriptor);

    own.file = juce::File();
    own.descriptor.reset();
}

void ItemFiles::removeAll()
{
    removeOwn (partial);
    removeOwn (temporary);
    folderLockMissed = false;

    // Last: a record that outlives its files by a moment lists only names that are gone.
    record.remove();
}
