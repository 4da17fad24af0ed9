#include "RecordedItemFiles.h"

#include "ItemFiles.h"
#include "ItemFilesRecord.h"

#include <algorithm>

namespace
{
/** The names a record lists, when it is a record of the output it names, under one of that
    output's record names, and lists nothing but that output's hidden files; none otherwise.
*/
juce::StringArray readListedNames (const juce::File& folder, const juce::String& recordName)
{
    const auto contents = ItemFilesRecord::read (folder.getChildFile (recordName));

    if (! contents.has_value())
        return {};

    const auto output = folder.getChildFile (contents->outputName);

    if (output.getParentDirectory() != folder || output.getFileName() != contents->outputName
        || ! ItemFilesRecord::getNamesFor (output).contains (recordName))
        return {};

    if (! std::all_of (contents->names.begin(), contents->names.end(), [&] (const juce::String& name)
                       { return ItemFiles::isItemFileName (output, name); }))
        return {};

    return contents->names;
}
} // namespace

RecordedItemFiles::RecordedItemFiles (const juce::File& folderToSearch, const juce::StringArray& entryNames)
    : folder (folderToSearch)
{
    for (auto& name : entryNames)
        if (name.startsWithChar ('.') && name.endsWith (".lock"))
            recordNames.insert (name);
}

bool RecordedItemFiles::contains (const juce::String& name)
{
    if (recordNames.empty())
        return false;

    for (auto& stem : ItemFiles::getHiddenStemsIn (name))
    {
        // The records of the output of that name, cut short where it is long...
        for (auto& recordName : ItemFilesRecord::getNamesFor (folder.getChildFile (stem.substring (1))))
            if (isListedBy (recordName, name))
                return true;

        // ... and those that carry on from a stem cut short: a record's ending is the shorter.
        for (auto record = recordNames.lower_bound (stem); record != recordNames.end() && record->startsWith (stem); ++record)
            if (isListedBy (*record, name))
                return true;
    }

    return false;
}

bool RecordedItemFiles::isListedBy (const juce::String& recordName, const juce::String& name)
{
    if (recordNames.count (recordName) == 0)
        return false;

    auto listed = listedByRecord.find (recordName);

    if (listed == listedByRecord.end())
        listed = listedByRecord.emplace (recordName, readListedNames (folder, recordName)).first;

    return listed->second.contains (name);
}
