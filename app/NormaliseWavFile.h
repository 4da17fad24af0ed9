#pragma once

#include "runner/ItemFiles.h"

#include <juce_core/juce_core.h>

/** Rewrites the converter's WAV output, the partial file that files made for target, as a clean
    WAV at target (see fixWavHeader).

    The rewrite goes into the temporary file that files makes beside the target, which replaces
    the target only once it is complete, so a failed rewrite, a full disk or a crash never leaves
    a half-written file under the target's name. Returns true when the target now holds the
    clean WAV; false leaves the target as it was. The partial file is left to files.
*/
[[nodiscard]] bool normaliseWavFile (ItemFiles& files, const juce::File& target);
