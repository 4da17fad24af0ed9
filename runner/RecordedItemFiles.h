#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>

/** The hidden files in one folder that this program made for outputs there (ItemFiles), told as
    the removal of leftovers tells them: a name that a record of its output (ItemFilesRecord)
    lists, and that is one of the names the program gives that output's partial or temporary
    files. Whether the record's writer still runs, and on which machine, does not matter here:
    the files are this program's either way, never the user's. Anything else, a hidden file of
    the user's own among them, is not one of them.

    The folder's records are read once, when a hidden name is first asked about: a folder
    without any costs nothing.
*/
class RecordedItemFiles
{
public:
    /** The folder, and the names of the entries in it: the records are taken from these. */
    RecordedItemFiles (const juce::File& folder, const juce::StringArray& entryNames);

    [[nodiscard]] bool contains (const juce::String& name);

private:
    struct InNameOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const { return a.compare (b) < 0; }
    };

    juce::File folder;
    juce::StringArray recordNames;
    std::optional<std::set<juce::String, InNameOrder>> listedNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordedItemFiles)
};
