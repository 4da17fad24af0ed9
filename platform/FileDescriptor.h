#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** Owns a file descriptor of the system and closes it when it goes. */
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int descriptorToOwn) noexcept;
    FileDescriptor (FileDescriptor&& other) noexcept;
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    [[nodiscard]] int get() const noexcept { return descriptor; }
    [[nodiscard]] bool isValid() const noexcept { return descriptor >= 0; }

    /** Closes the descriptor held, if any, and takes the new one. */
    void reset (int newDescriptor = -1) noexcept;

    /** Gives the descriptor up without closing it. */
    [[nodiscard]] int release() noexcept;

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};

/** Opens for reading the ordinary file under the name in the folder (a descriptor of an open
    folder, or AT_FDCWD for a name that is a path), once the name still leads to it: never
    through a link, nor a folder, pipe or device under the name. Invalid when there is none, or
    something else, under the name; error is then 0, or the errno of a failure.
*/
[[nodiscard]] FileDescriptor openOrdinaryFile (int folder, const char* name, int& error);

/** Text that tells the open file from every other file that had or will have its name, for as
    long as it exists, so that a name can be known to lead to this very file again later, also
    from another process. Its inode number, with its birth time where the file system keeps one
    (ext4 gives a new file the number of one just removed), or else with this mount of the file
    system, where the system tells mounts apart (a FUSE disk numbers files anew whenever it
    forgets them, but never twice the same within one mount). Empty when neither can be had:
    such a file can never be told again.
*/
[[nodiscard]] juce::String getLastingIdentity (const FileDescriptor& file);

/** Opens for reading, under its name in the folder, the file that is already open as file:
    invalid when the name no longer leads to it. A FUSE file system may serve what other programs
    wrote into the file since it was opened only through a new open (fusefat does).
*/
[[nodiscard]] FileDescriptor reopenForReading (int folder, const char* name, const FileDescriptor& file) noexcept;

/** True while the name (in the folder: an open folder's descriptor, or AT_FDCWD for a path)
    leads to the open file itself: not to a link to it, nor to another file put under the name.
*/
[[nodiscard]] bool nameLeadsTo (int folder, const char* name, const FileDescriptor& file) noexcept;

/** Removes the name while it leads to the open file, and only then: 0 when it is gone from the
    file (removed, or it leads elsewhere or nowhere), or the errno of a failed removal.
*/
int removeNameOf (int folder, const char* name, const FileDescriptor& file) noexcept;

/** Renames the name to newName, both in the folder (replacing what is there, as a rename does),
    while the name leads to the open file: 0, ENOENT when the name leads elsewhere or nowhere, or the
    errno of a failed rename.
*/
[[nodiscard]] int renameNameOf (int folder, const char* name, const char* newName, const FileDescriptor& file) noexcept;

} // namespace platform
