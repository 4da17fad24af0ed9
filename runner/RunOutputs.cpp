#include "RunOutputs.h"

#include "ConverterArguments.h"

namespace
{
/** What the map holds for the file now at the output's place, or nothing. */
template <typename Map>
const typename Map::mapped_type* findAt (const Map& map, const juce::File& output)
{
    if (map.empty())
        return nullptr;

    const auto file = platform::findFileOnDisk (output.getFullPathName());

    if (! file)
        return nullptr;

    const auto found = map.find (*file);
    return found != map.end() ? &found->second : nullptr;
}
} // namespace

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
    const auto* paths = findAt (inputs, output);

    if (paths == nullptr)
        return {};

    // Listed under the output's own path, the file is an earlier output, which the output
    // replaces as it replaces any; under another path it is a file of the user's.
    for (const auto& inputPath : *paths)
        if (fileFromPath (inputPath) != output && platform::renameWouldReplace (output.getFullPathName(), inputPath))
            return inputPath;

    return {};
}

juce::String RunOutputs::findOtherInputOf (const juce::File& output, const juce::String& inputPath) const
{
    const auto* earlier = findAt (inputsByOutput, output);

    if (earlier == nullptr)
        return {};

    if (inputPath == earlier->inputPath || (earlier->input && earlier->input == platform::findFileOnDisk (inputPath)))
        return {};

    return earlier->inputPath;
}
