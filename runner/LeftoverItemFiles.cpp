#include "LeftoverItemFiles.h"

#include "ItemFiles.h"
#include "ItemFilesRecord.h"
#include "platform/ExclusiveFile.h"
#include "platform/FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

void removeLeftoverItemFiles (const platform::FolderLock& folder, const juce::File& output)
{
    if (! folder.isHeld())
        return;

    const auto folderDescriptor = folder.getDescriptor();

    for (auto& recordName : ItemFilesRecord::getNamesFor (output))
    {
        auto error = 0;
        const auto record = platform::openOrdinaryFile (folderDescriptor, recordName.toRawUTF8(), error);

        // Not there, or locked by a writer that still runs (or on a file system without locks).
        if (! record.isValid() || platform::tryLockExclusively (record) != 0)
            continue;

        const auto contents = ItemFilesRecord::read (record);

        if (! contents.has_value() && ItemFilesRecord::holdsBeginningOfHeader (record, output)
            && ! platform::createUnnamedFile (output.getParentDirectory(), error).isValid())
        {
            platform::removeNameOf (folderDescriptor, recordName.toRawUTF8(), record);
            continue;
        }

        // Another machine's instance may still run: its lock is not seen here on every disk.
        if (! contents.has_value() || contents->machine != ItemFilesRecord::getMachine()
            || ! isRecordOf (output, recordName, contents->outputName))
            continue;

        // The names the record's writer gave, spelled as it spelled its output; a record that
        // names anything else is not one to go by.
        const auto recordedOutput = output.getSiblingFile (contents->outputName);

        if (! std::all_of (contents->files.begin(), contents->files.end(), [&] (const ItemFilesRecord::Listed& listed)
                           { return ItemFiles::isItemFileName (recordedOutput, listed.name); }))
            continue;

        auto allGone = true;

        for (auto& listed : contents->files)
            allGone = removeLeftover (folderDescriptor, listed) && allGone;

        if (allGone)
            platform::removeNameOf (folderDescriptor, recordName.toRawUTF8(), record);
    }
}
