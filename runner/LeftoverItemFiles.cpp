#include "LeftoverItemFiles.h"

#include "ItemFilesRecord.h"
#include "platform/FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Removes one recorded file: false when it is still there and could not be removed. */
bool removeLeftover (int folder, const juce::String& name)
{
    auto error = 0;
    const auto file = platform::openOrdinaryFile (folder, name.toRawUTF8(), error);

    if (! file.isValid())
        return error == 0;

    // Locked: another instance has made a file of its own under this name since.
    if (const auto locked = platform::tryLockExclusively (file); locked != 0)
        return locked == EWOULDBLOCK;

    return platform::removeNameOf (folder, name.toRawUTF8(), file) == 0;
}
} // namespace

void removeLeftoverItemFiles (const platform::FolderLock& folder, const juce::File& output, const ItemFileNameTest& isItemFileName)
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

        // Another machine's instance may still run: its lock is not seen here on every disk.
        if (! contents.has_value() || contents->machine != ItemFilesRecord::getMachine()
            || ! platform::equalsIgnoringLetterCase (contents->outputName, output.getFileName()))
            continue;

        // The names the record's writer gave, spelled as it spelled its output; a record that
        // names anything else is not one to go by.
        const auto recordedOutput = output.getSiblingFile (contents->outputName);

        if (! std::all_of (contents->names.begin(), contents->names.end(), [&] (const juce::String& name)
                           { return isItemFileName (recordedOutput, name); }))
            continue;

        auto allGone = true;

        for (auto& name : contents->names)
            allGone = removeLeftover (folderDescriptor, name) && allGone;

        if (allGone)
            platform::removeNameOf (folderDescriptor, recordName.toRawUTF8(), record);
    }
}
