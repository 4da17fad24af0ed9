// What the hidden files of one conversion cost beside its output, on the disk of the folder
// named by MELTROW_BENCH_FOLDER (the system's temporary folder when unset): making the
// converter's partial file and the rewrite's temporary file (with the record and the removal of
// leftovers that go with them), renaming the temporary file over the output, and removing what
// is left; and the three together, as one item has them.

#include "runner/ItemFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

juce::File getOutputFolder()
{
    const auto* named = std::getenv ("MELTROW_BENCH_FOLDER");
    return (named != nullptr ? juce::File (named) : juce::File::getSpecialLocation (juce::File::tempDirectory))
        .getChildFile ("meltrow-item-files-bench")
        .getChildFile ("KIV_Wav");
}

/** The output of every item, in a folder of its own that the benchmark removes at its end. */
class Output
{
public:
    Output()
    {
        if (! folder.createDirectory())
            std::abort();
    }

    ~Output() { folder.getParentDirectory().deleteRecursively(); }

    const juce::File folder = getOutputFolder();
    const juce::File file = folder.getChildFile ("song.wav");
};

void makeOrStop (benchmark::State& state, int error)
{
    if (error != 0)
        state.SkipWithError (("a hidden file could not be made: " + juce::String (error)).toRawUTF8());
}

void makeFiles (benchmark::State& state)
{
    const Output output;

    for (auto _ : state)
    {
        ItemFiles files;
        makeOrStop (state, files.makePartialFile (output.file));
        makeOrStop (state, files.makeTemporaryFile (output.file));

        state.PauseTiming();
        files.removeAll();
        state.ResumeTiming();
    }
}

void renameOverOutput (benchmark::State& state)
{
    const Output output;

    for (auto _ : state)
    {
        state.PauseTiming();
        ItemFiles files;
        makeOrStop (state, files.makePartialFile (output.file));
        makeOrStop (state, files.makeTemporaryFile (output.file));
        state.ResumeTiming();

        if (files.moveTemporaryOver (output.file) != 0)
            state.SkipWithError ("the temporary file could not be renamed");

        state.PauseTiming();
        files.removeAll();
        state.ResumeTiming();
    }
}

void removeFiles (benchmark::State& state)
{
    const Output output;

    for (auto _ : state)
    {
        state.PauseTiming();
        ItemFiles files;
        makeOrStop (state, files.makePartialFile (output.file));
        makeOrStop (state, files.makeTemporaryFile (output.file));
        state.ResumeTiming();

        files.removeAll();
    }
}

void wholeItem (benchmark::State& state)
{
    const Output output;

    for (auto _ : state)
    {
        ItemFiles files;
        makeOrStop (state, files.makePartialFile (output.file));
        makeOrStop (state, files.makeTemporaryFile (output.file));

        if (files.moveTemporaryOver (output.file) != 0)
            state.SkipWithError ("the temporary file could not be renamed");

        files.removeAll();
    }
}

BENCHMARK (makeFiles)->Unit (benchmark::kMicrosecond);
BENCHMARK (renameOverOutput)->Unit (benchmark::kMicrosecond);
BENCHMARK (removeFiles)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeItem)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
