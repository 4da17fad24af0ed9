#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

namespace platform
{

/** The longest file name, in bytes, that the folder's file system takes (255 on most). */
[[nodiscard]] int getFileNameLimit (const juce::File& folder);

/** stem followed by suffix, the stem cut short (never inside a letter) so that the whole name
    takes at most limitBytes bytes of UTF-8.
*/
[[nodiscard]] juce::String fitFileName (const juce::String& stem, const juce::String& suffix, int limitBytes);

/** A file that this program has just made, or why it could not. */
struct NewFile
{
    juce::File file;
    int error = 0; // the errno of the failure

    [[nodiscard]] bool wasMade() const noexcept { return error == 0; }
};

/** Makes a new, empty file in the folder, exclusively: never a file, folder or link that is
    already there, whoever made it. Its name is stem + suffix when that is free, otherwise stem,
    a dot and a few random letters, then suffix; the stem is cut short wherever the name would
    be too long for the file system. The file gets the permissions a program's new file has
    (0666 less the umask), like every output the converter writes. It is left open for reading
    and writing in keptOpen (close-on-exec, so that no child program inherits it).
*/
[[nodiscard]] NewFile createExclusiveFile (const juce::File& folder, const juce::String& stem, const juce::String& suffix,
                                           FileDescriptor& keptOpen);

/** Makes a new, empty file named stem + suffix (the stem cut short where needed), and no other
    name: fails with EEXIST when that name is taken. Left open in keptOpen.
*/
[[nodiscard]] NewFile createExclusiveFileNamed (const juce::File& folder, const juce::String& stem, const juce::String& suffix,
                                                FileDescriptor& keptOpen);

/** A new, empty file in the folder that has no name yet (O_TMPFILE), open for reading and
    writing: what is written into it before nameUnnamedFile names it is all there the moment it
    appears. Invalid where the file system cannot make one (FUSE disks, NFS), error then holding
    the errno.
*/
[[nodiscard]] FileDescriptor createUnnamedFile (const juce::File& folder, int& error);

/** Gives a file made by createUnnamedFile the name stem + suffix (the stem cut short where
    needed), and no other: fails with EEXIST when that name is taken, which stays as it was.
*/
[[nodiscard]] NewFile nameUnnamedFile (const juce::File& folder, const juce::String& stem, const juce::String& suffix,
                                       const FileDescriptor& unnamed);

/** Every name createExclusiveFileNamed or nameUnnamedFile can give stem + one of the suffixes
    in this folder, once each: the stem cut short for the file system's limit, and for the
    shorter ones tried where the file system takes fewer bytes than it says.
*/
[[nodiscard]] juce::StringArray getFittedNames (const juce::File& folder, const juce::String& stem, const juce::StringArray& suffixes);

/** True when createExclusiveFile in this folder can have given this name for stem and suffix:
    one of their fitted names, with or without the random letters.
*/
[[nodiscard]] bool isExclusiveFileName (const juce::File& folder, const juce::String& name, const juce::String& stem, const juce::String& suffix);

} // namespace platform
