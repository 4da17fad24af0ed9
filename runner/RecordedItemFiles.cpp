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

/** How many letters the two texts start with alike. */
int lengthInCommon (const juce::String& a, const juce::String& b) noexcept
{
    auto length = 0;

    for (auto p = a.getCharPointer(), q = b.getCharPointer(); ! p.isEmpty() && *p == *q; ++p, ++q)
        ++length;

    return length;
}
} // namespace

RecordedItemFiles::RecordedItemFiles (const juce::File& folderToSearch, const juce::StringArray& entryNames)
    : folder (folderToSearch)
{
    for (auto& name : entryNames)
        if (name.startsWithChar ('.'))
            for (auto& stem : ItemFilesRecord::getStemsOf (name))
                recordsByStem[stem].add (name);
}

bool RecordedItemFiles::contains (const juce::String& name)
{
    if (recordsByStem.empty() || ! name.startsWithChar ('.'))
        return false;

    // The records whose names hold all that the name holds of its output's, or more: a record's
    // ending is shorter than a partial file's, so where both are cut short, its name keeps more.
    for (auto& stem : ItemFiles::getHiddenStemsIn (name))
        for (auto records = recordsByStem.lower_bound (stem); records != recordsByStem.end() && records->first.startsWith (stem); ++records)
            if (isListedByAny (records->second, name))
                return true;

    // The records whose names hold less: those of a temporary file, whose name holds all of its
    // output's, which a record may have cut short: stems that the name starts with. Of the stems
    // not after the probe, the greatest is such a start of it, or else no start of it longer
    // than the part they share is a stem.
    for (auto probe = name; probe.isNotEmpty();)
    {
        auto records = recordsByStem.upper_bound (probe);

        if (records == recordsByStem.begin())
            break;

        const auto& stem = (--records)->first;

        if (probe.startsWith (stem))
        {
            if (isListedByAny (records->second, name))
                return true;

            probe = stem.dropLastCharacters (1);
        }
        else
        {
            probe = probe.substring (0, lengthInCommon (probe, stem));
        }
    }

    return false;
}

bool RecordedItemFiles::isListedByAny (const juce::StringArray& recordNames, const juce::String& name)
{
    for (auto& recordName : recordNames)
    {
        auto listed = listedByRecord.find (recordName);

        if (listed == listedByRecord.end())
            listed = listedByRecord.emplace (recordName, readListedNames (folder, recordName)).first;

        if (listed->second.contains (name))
            return true;
    }

    return false;
}
