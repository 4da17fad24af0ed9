/*
 * Maps an input file to its WAV output inside a KIV_Wav folder beside it.
 */
#include "app/OutputNaming.h"

juce::File getOutputFolderFor (const juce::File& input)
{
    return input.getParentDirectory().getChildFile ("KIV_Wav");
}

juce::File getOutputFileFor (const juce::File& input)
{
    const auto path = input.getFullPathName();
    const auto nameStart = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const auto lastDot = path.lastIndexOfChar ('.');
    // The extension goes only when its dot comes after the name's first letter: "/a/song.mp3"
    // gives "song", "/a/.hidden" keeps ".hidden", and a dot in a folder name is ignored.
    const auto name = lastDot > nameStart ? path.substring (nameStart, lastDot) : path.substring (nameStart);

    // Not getChildFile, which takes a name such as "~take" for a user's home folder.
    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (getOutputFolderFor (input).getFullPathName())
                                                      + name + ".wav");
}
