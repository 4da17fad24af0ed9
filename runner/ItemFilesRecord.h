#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

/** What the name of every hidden file of an output, its record's too, begins with: "." and the
    output's name, cut short where the name would be too long.
*/
[[nodiscard]] juce::String getHiddenStem (const juce::File& output);

/** The record that an instance of this program keeps beside an output, of the hidden files it
    has made for that output: what tells, once that instance is gone without removing them
    (killed, or the machine lost power), its files from anyone else's. The instance holds the
    record locked (flock) for as long as it lives, so a record that another instance can lock
    is one whose writer no longer runs.

    Its name is "." + the output's name + ".lock" (".1.lock", ".2.lock", ... while other
    instances convert the same output). It holds a header (the output's name and this
    machine's identity), then an entry for each file made: "+", the file's lasting identity
    (platform::getLastingIdentity), "/" and its name, which holds no "/". Each ends in a NUL
    byte, since a name may hold any other. A file that leaves its name (moved over the output,
    or removed) needs no entry: its name leads to it no more.
*/
class ItemFilesRecord
{
public:
    ItemFilesRecord() = default;

    /** Removes the record. */
    ~ItemFilesRecord();

    /** Makes the output's record and locks it, with the lock of the output's folder held, so
        that no other instance sees it unlocked. False when it could not be made (no room, a
        file system that refuses locks, every name taken): the item's files then have none.

        Where the file system can make a file without a name (platform::createUnnamedFile), the
        record is locked and written before it is named: it never stands without its header.
        Elsewhere (FUSE disks) it is made under its name, then locked and written: a kill
        between the two leaves an empty file, which nothing can tell from someone's own file of
        that name, so it stays; the next record takes the next name.
    */
    bool make (const juce::File& output);

    [[nodiscard]] bool isMade() const noexcept { return descriptor.isValid(); }
    [[nodiscard]] bool isFor (const juce::File& output) const { return isMade() && output == recordedOutput; }

    /** Records a file made beside the output, with its lasting identity. A record that cannot be
        written to the end is removed: a record that lacks a file must not stand.
    */
    void noteMade (const juce::String& name, const juce::String& identity) { write ("+" + identity + "/" + name); }

    /** Removes the record, once the files it names are gone. */
    void remove();

    /** A file a record lists: its name, and its lasting identity when it was made. */
    struct Listed
    {
        juce::String name, identity;
    };

    /** What a record holds: its output's name, the machine it was written on and the files it
        lists (the last entry of a name counts).
    */
    struct Contents
    {
        juce::String outputName;
        juce::String machine;
        std::vector<Listed> files;
    };

    /** Reads a record; nothing for a file that is not one (someone's own file under that name,
        or a record whose writer ended before its header).
    */
    [[nodiscard]] static std::optional<Contents> read (const platform::FileDescriptor& file);

    /** Every name a record of this output can have in its folder. */
    [[nodiscard]] static juce::StringArray getNamesFor (const juce::File& output);

    /** This machine, as records name it: a lock tells whether a record's writer still runs only
        for an instance on the same machine.
    */
    [[nodiscard]] static const juce::String& getMachine();

private:
    void write (const juce::String& entry);
    [[nodiscard]] static std::string getHeaderOf (const juce::File& output);

    juce::File file, recordedOutput;
    platform::FileDescriptor descriptor;
    juce::int64 length = 0; // what has been written, where the next entry goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemFilesRecord)
};
