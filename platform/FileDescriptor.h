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

} // namespace platform
