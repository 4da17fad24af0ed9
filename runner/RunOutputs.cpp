#include "RunOutputs.h"

#include "ConverterArguments.h"

void RunOutputs::startRun (const juce::StringArray& inputPaths)
{
    inputs.clear();
    inputsByOutput.clear();

    const auto files = platform::findFilesOnDisk (inputPaths);

    for (size_t i = 0; i < files.size(); ++i)
        if (files[i])
            inputs[*files[i]].addIfNotAlreadyThere (inputPaths[(int) i]);
}

void RunOutputs::add (const juce::File& output, const juce::String& inputPath)
{
    if (const auto written = platform::findFileOnDisk (output.getFullPathName()))
        inputsByOutput[*written] = { inputPath, platform::findFileOnDisk (inputPath) };
}

juce::String RunOutputs::findInputAt (const juce::File& output) const
{
    if (inputs.empty())
        return {};

    const auto file = platform::findFileOnDisk (output.getFullPathName());

    if (! file)
        return {};

    const auto found = inputs.find (*file);

    if (found == inputs.end())
        return {};

    // Listed under the output's own path, the file is an earlier output, which the output
    // replaces as it replaces any; under another path it is a file of the user's.
    for (const auto& inputPath : found->second)
        if (fileFromPath (inputPath) != output && platform::renameWouldReplace (output.getFullPathName(), inputPath))
            return inputPath;

    return {};
}

juce::String RunOutputs::findOtherInputOf (const juce::File& output, const juce::String& inputPath) const
{
    if (inputsByOutput.empty())
        return {};

    const auto file = platform::findFileOnDisk (output.getFullPathName());

    if (! file)
        return {};

    const auto found = inputsByOutput.find (*file);

    if (found == inputsByOutput.end())
        return {};

    const auto& earlier = found->second;

    if (inputPath == earlier.inputPath || (earlier.input && earlier.input == platform::findFileOnDisk (inputPath)))
        return {};

    return earlier.inputPath;
}
