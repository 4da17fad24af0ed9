#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace platform
{

/** What a name on disk is, as the system tells it. */
enum class FileKind
{
    none, // nothing, or a link that leads nowhere
    regularFile,
    folder,
    namedPipe,
    socket,
    characterDevice,
    blockDevice
};

/** The kind that a stat's mode gives. */
[[nodiscard]] FileKind getFileKindOfMode (mode_t mode) noexcept;

/** What the path leads to, links followed. An empty path leads nowhere. */
[[nodiscard]] FileKind getFileKind (const juce::String& path);

/** A pipe, a socket or a device: a reader of it may wait without end for data that never comes
    (a pipe nobody writes to) or read without end (/dev/zero), so it is no file to convert.
*/
[[nodiscard]] bool isSpecialFile (FileKind kind) noexcept;

} // namespace platform
