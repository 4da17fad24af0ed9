/*
 * Builds the translated texts that the output log shows for an item's start and end, an existing
 * output, a missing file and a special file. Every text but the start's ends with an empty line,
 * so an item's start and end lines stay together.
 */
#include "app/OutputLogText.h"

#include "runner/SpecialFileText.h"

#include <juce_core/juce_core.h>

juce::String makeItemStartLogText (const ProgressRecord& progress)
{
    return juce::translate ("converting:") + " " + progress.inputPath + " => " + progress.outputPath + "\n";
}

juce::String makeItemEndLogText (ItemOutcome outcome, const juce::String& failureReason)
{
    switch (outcome)
    {
        case ItemOutcome::converted:
            return juce::translate ("file_converte_ok") + "\n\n";

        case ItemOutcome::stopped:
            return juce::translate ("file_converte_stopped") + "\n\n";

        case ItemOutcome::failed:
            break;
    }

    // A failure falls through to here; a blank reason drops the colon and leaves just the failure
    // text.
    const auto reason = failureReason.trim();
    return juce::translate ("file_converte_failed") + (reason.isEmpty() ? juce::String() : ": " + reason) + "\n\n";
}

juce::String makeOutputExistsLogText (const ProgressRecord& paths)
{
    return juce::translate ("converting:") + " " + paths.inputPath + " => " + paths.outputPath + "\n"
           + juce::translate ("exists not convert") + "\n\n";
}

juce::String makeNotFoundLogText (const juce::String& line)
{
    return juce::translate ("file_not_found") + " " + line + "\n\n";
}

juce::String makeSpecialFileLogText (const juce::String& line, platform::FileKind kind)
{
    // The kind's description takes the place of %1 in the translated text.
    return juce::translate ("Not a regular file but %1:").replace ("%1", describeSpecialFile (kind)) + " " + line + "\n\n";
}
