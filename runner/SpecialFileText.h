#pragma once

#include "platform/FileKind.h"

#include <juce_core/juce_core.h>

/** A pipe, a socket or a device as the log names it ("a named pipe (FIFO)"), in the user's
    language; empty for any other kind.
*/
[[nodiscard]] juce::String describeSpecialFile (platform::FileKind kind);

/** Why an input of that kind is not converted: "the input is not a regular file but a named
    pipe (FIFO)", in the user's language.
*/
[[nodiscard]] juce::String describeSpecialInput (platform::FileKind kind);
