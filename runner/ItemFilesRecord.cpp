/*
 * Keeps the record that lists an output's hidden files, so that a later conversion of that output
 * can remove what a writer that was ended left behind. make gives the record the first free one of
 * its names beside the output, already locked and holding the header (the header entry, the
 * output's name and the machine). write then appends one NUL-ended entry per file at the tracked
 * length. remove takes the name away and resets the state, as the destructor does. read turns a
 * record found on disk back into Contents, and refuses an oversized file, a wrong header or a
 * malformed entry.
 */
#include "ItemFilesRecord.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileCopy.h"
#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// read refuses any record whose first entry is not exactly this text.
const juce::String header ("Meltrow item files 2");
constexpr int namesPerOutput = 8; // as many instances converting one output at once
// 65536 bytes; readAll asks for one byte more, so a longer file shows up as total > largestRecord.
constexpr size_t largestRecord = 1 << 16;

juce::String recordSuffix (int index)
{
    // Index 0 gives ".lock", index 3 gives ".3.lock".
    return (index == 0 ? juce::String() : "." + juce::String (index)) + ".lock";
}

/** Entries one after another, each ending in a NUL byte: one that lacks it was cut short. */
std::string joinEntries (std::initializer_list<juce::String> entries)
{
    std::string bytes;

    for (auto& entry : entries)
        bytes.append (entry.toRawUTF8(), entry.getNumBytesAsUTF8() + 1);

    return bytes;
}

/** The whole file, or nothing when it is larger than any record. */
std::optional<std::string> readAll (int descriptor)
{
    std::string bytes (largestRecord + 1, '\0');
    size_t total = 0;

    while (total < bytes.size())
    {
        // pread at an explicit offset reads from the start without relying on or moving the
        // descriptor's file position.
        const auto numRead = ::pread (descriptor, bytes.data() + total, bytes.size() - total, (off_t) total);

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            return {};

        if (numRead == 0)
            break;

        total += (size_t) numRead;
    }

    if (total > largestRecord)
        return {};

    bytes.resize (total);
    return bytes;
}
} // namespace

// "song.wav" gives ".song.wav", the stem shared by the partial, temporary and record names.
juce::String getHiddenStem (const juce::File& output)
{
    return "." + output.getFileName();
}

ItemFilesRecord::~ItemFilesRecord()
{
    remove();
}

bool ItemFilesRecord::make (const juce::File& output)
{
    remove();
    const auto folder = output.getParentDirectory();
    const auto headerBytes = getHeaderOf (output);
    auto unnamedError = 0;
    // Where no unnamed file can be made, the loop below falls back to making a named file
    // directly.
    auto unnamed = platform::createUnnamedFile (folder, unnamedError);

    // Locked before it can be seen: a record that is not locked is one whose writer has gone.
    if (unnamed.isValid()
        && (platform::tryLockExclusively (unnamed) != 0 || platform::writeFileBytes (unnamed, 0, headerBytes.data(), headerBytes.size()) != 0))
        return false;

    // EEXIST moves on to the next of the eight names; any other failure gives up.
    for (int index = 0; index < namesPerOutput; ++index)
    {
        const auto made = unnamed.isValid() ? platform::nameUnnamedFile (folder, getHiddenStem (output), recordSuffix (index), unnamed)
                                            : platform::createExclusiveFileNamed (folder, getHiddenStem (output), recordSuffix (index), descriptor);

        if (made.error == EEXIST)
            continue;

        if (! made.wasMade())
            return false;

        file = made.file;
        recordedOutput = output;

        if (unnamed.isValid())
        {
            descriptor = std::move (unnamed);
            length = (juce::int64) headerBytes.size();
            return true;
        }

        // Here the name exists before the lock and header do, so a record holding only part of its
        // header can be seen in between.
        if (platform::tryLockExclusively (descriptor) != 0
            || platform::writeFileBytes (descriptor, 0, headerBytes.data(), headerBytes.size()) != 0)
        {
            remove();
            return false;
        }

        length = (juce::int64) headerBytes.size();
        return true;
    }

    return false;
}

void ItemFilesRecord::remove()
{
    if (isMade())
        platform::removeNameOf (AT_FDCWD, file.getFullPathName().toRawUTF8(), descriptor);

    descriptor.reset();
    length = 0;
    file = juce::File();
    recordedOutput = juce::File();
}

void ItemFilesRecord::write (const juce::String& entry)
{
    if (! isMade())
        return;

    // Writing at length appends after the header and earlier entries. On a failed write the whole
    // record is dropped rather than left listing a gap.
    const auto bytes = joinEntries ({ entry });

    if (platform::writeFileBytes (descriptor, length, bytes.data(), bytes.size()) != 0)
        remove();
    else
        length += (juce::int64) bytes.size();
}

std::optional<ItemFilesRecord::Contents> ItemFilesRecord::read (const platform::FileDescriptor& recordFile)
{
    const auto bytes = readAll (recordFile.get());

    if (! bytes.has_value())
        return {};

    std::vector<juce::String> entries;

    // Bytes after the last NUL are an entry that was cut short and are never pushed.
    for (size_t start = 0, end = 0; (end = bytes->find ('\0', start)) != std::string::npos; start = end + 1)
        entries.push_back (juce::String::fromUTF8 (bytes->data() + start, (int) (end - start)));

    // The first three entries are the header, the output name and the machine.
    if (entries.size() < 3 || entries[0] != header)
        return {};

    Contents contents { entries[1], entries[2], {} };

    for (size_t i = 3; i < entries.size(); ++i)
    {
        const auto slash = entries[i].indexOfChar ('/');

        if (! entries[i].startsWithChar ('+') || slash < 0 || slash == entries[i].length() - 1)
            return {};

        // "+ID/.a.wav.partial" gives the name ".a.wav.partial" and the identity "ID". The name is
        // split at the first slash and must not be empty.
        const Listed listed { entries[i].substring (slash + 1), entries[i].substring (1, slash) };
        const auto same = std::find_if (contents.files.begin(), contents.files.end(), [&listed] (const Listed& file)
                                        { return file.name == listed.name; });

        // A later entry for the same name replaces the earlier one.
        if (same != contents.files.end())
            *same = listed;
        else
            contents.files.push_back (listed);
    }

    return contents;
}

std::string ItemFilesRecord::getHeaderOf (const juce::File& output)
{
    return joinEntries ({ header, output.getFileName(), getMachine() });
}

juce::StringArray ItemFilesRecord::getNamesFor (const juce::File& output)
{
    juce::StringArray suffixes;

    for (int index = 0; index < namesPerOutput; ++index)
        suffixes.add (recordSuffix (index));

    // The eight names, each fitted to the folder's file name limit.
    return platform::getFittedNames (output.getParentDirectory(), getHiddenStem (output), suffixes);
}

const juce::String& ItemFilesRecord::getMachine()
{
    // Computed once per process, then shared by every record this instance writes and compared
    // with every record it reads.
    static const juce::String machine = juce::File ("/etc/machine-id").loadFileAsString().trim() + " "
                                        + juce::SystemStats::getComputerName();
    return machine;
}
