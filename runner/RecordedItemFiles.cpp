#include "RecordedItemFiles.h"

#include "ItemFiles.h"
#include "ItemFilesRecord.h"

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

    juce::StringArray names;

    for (auto& listed : contents->files)
    {
        if (! ItemFiles::isItemFileName (output, listed.name))
            return {};

        names.add (listed.name);
    }

    return names;
}
} // namespace

RecordedItemFiles::RecordedItemFiles (const juce::File& folderToSearch, const juce::StringArray& entryNames)
    : folder (folderToSearch)
{
    // Every record's name is hidden and ends so; which output it is for, its contents tell.
    for (auto& name : entryNames)
        if (name.startsWithChar ('.') && name.endsWith (".lock"))
            recordNames.add (name);
}

bool RecordedItemFiles::contains (const juce::String& name)
{
    if (recordNames.isEmpty() || ! name.startsWithChar ('.'))
        return false;

    if (! listedNames.has_value())
    {
        listedNames.emplace();

        for (auto& recordName : recordNames)
            for (auto& listed : readListedNames (folder, recordName))
                listedNames->insert (listed);
    }

    return listedNames->count (name) > 0;
}
