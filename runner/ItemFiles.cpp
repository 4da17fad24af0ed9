#include "ItemFiles.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileAttributes.h"
#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace
{
// No output (they all end in ".wav") and no name a dropped folder lists as audio ends so: the
// hidden files of one output never take the name of another output, in this instance or another.
const juce::String partialSuffix (".partial");
const juce::String temporarySuffix (".rewrite");

/** Removes one recorded file, when the name still leads to the very file that was made: false
    when it is still there and could not be removed.
*/
bool removeLeftover (int folder, const ItemFilesRecord::Listed& listed)
{
    auto error = 0;
    const auto file = platform::openOrdinaryFile (folder, listed.name.toRawUTF8(), error);

    if (! file.isValid())
        return error == 0;

    // Another file under that name, or one that cannot be told from another: not ours.
    if (listed.identity.isEmpty() || platform::getLastingIdentity (file) != listed.identity)
        return true;

    // Locked: another instance holds it, a file that cannot be told apart from ours well enough.
    if (const auto locked = platform::tryLockExclusively (file); locked != 0)
        return locked == EWOULDBLOCK;

    return platform::removeNameOf (folder, listed.name.toRawUTF8(), file) == 0;
}

/** True when a record found under one of the output's record names was written for this output:
    it names the output as it is spelled here, or spelled otherwise in letter case alone where
    the disk takes both for one name (exFAT, FAT), which it then does for the record's own name
    too. On a disk that tells letter case apart, a record naming SONG.wav is no record of song.wav.
*/
bool isRecordOf (const juce::File& output, const juce::String& recordName, const juce::String& recordedOutputName)
{
    if (recordedOutputName == output.getFileName())
        return true;

    if (! platform::equalsIgnoringLetterCase (recordedOutputName, output.getFileName()))
        return false;

    const auto folder = output.getParentDirectory();

    for (auto& writersName : ItemFilesRecord::getNamesFor (folder.getChildFile (recordedOutputName)))
        if (platform::equalsIgnoringLetterCase (writersName, recordName))
            return ! folder.getChildFile (writersName).isSymbolicLink()
                   && platform::renameWouldReplace (folder.getChildFile (recordName).getFullPathName(),
                                                    folder.getChildFile (writersName).getFullPathName());

    return false;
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
    return folder.getChildFile (platform::fitFileName (getHiddenStem (output), partialSuffix, platform::getFileNameLimit (folder)));
}

bool ItemFiles::isItemFileName (const juce::File& output, const juce::String& name)
{
    const auto folder = output.getParentDirectory();

    return platform::isExclusiveFileName (folder, name, getHiddenStem (output), partialSuffix)
           || platform::isExclusiveFileName (folder, name, getHiddenStem (output), temporarySuffix);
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
    // locked and recorded, nor one of its own while it is being made. An item whose folder
    // stayed locked too long for one of its files does not wait again.
    const platform::FolderLock folderLock (output.getParentDirectory(), folderLockMissed ? 0 : platform::FolderLock::defaultWaitMs);
    folderLockMissed = ! folderLock.isHeld();

    if (folderLock.isHeld())
    {
        if (removeLeftovers)
            removeLeftoverFiles (folderLock, output);

        if (! record.isMade())
            record.make (output);
    }

    const auto result = platform::createExclusiveFile (output.getParentDirectory(), getHiddenStem (output), suffix, made.descriptor);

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

void ItemFiles::removeLeftoverFiles (const platform::FolderLock& folder, const juce::File& output)
{
    const auto folderDescriptor = folder.getDescriptor();

    for (auto& recordName : ItemFilesRecord::getNamesFor (output))
    {
        auto error = 0;
        const auto record = platform::openOrdinaryFile (folderDescriptor, recordName.toRawUTF8(), error);

        // Not there, or locked by a writer that still runs (or on a file system without locks).
        if (! record.isValid() || platform::tryLockExclusively (record) != 0)
            continue;

        const auto contents = ItemFilesRecord::read (record);

        // Another machine's instance may still run: its lock is not seen here on every disk.
        if (! contents.has_value() || contents->machine != ItemFilesRecord::getMachine()
            || ! isRecordOf (output, recordName, contents->outputName))
            continue;

        // The names the record's writer gave, spelled as it spelled its output; a record that
        // names anything else is not one to go by.
        const auto recordedOutput = output.getSiblingFile (contents->outputName);

        if (! std::all_of (contents->files.begin(), contents->files.end(), [&] (const ItemFilesRecord::Listed& listed)
                           { return isItemFileName (recordedOutput, listed.name); }))
            continue;

        auto allGone = true;

        for (auto& listed : contents->files)
            allGone = removeLeftover (folderDescriptor, listed) && allGone;

        if (allGone)
            platform::removeNameOf (folderDescriptor, recordName.toRawUTF8(), record);
    }
}
