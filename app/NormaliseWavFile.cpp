/*
 * Cleans the converter's WAV output through a temporary file renamed over the target; an empty
 * target fails at once.
 */
#include "app/NormaliseWavFile.h"

#include "runner/WavHeaderFix.h"

bool normaliseWavFile (ItemFiles& files, const juce::File& target)
{
    if (target == juce::File())
        return false;

    return files.makeTemporaryFile (target) == 0 && fixWavHeaderInto (files.openPartialFile(), files.getTemporaryDescriptor()).wasOk()
           && files.moveTemporaryOver (target) == 0;
}
