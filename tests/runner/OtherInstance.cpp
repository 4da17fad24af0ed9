// Another instance of the converter's road, in a process of its own, for the tests of what one
// instance leaves to the next. It prints a line once it has reached the state asked for, and
// stays there until it is killed (converting: until the conversion ends).
//
//   hold <folder>                      holds the folder's lock (as while it makes its files)
//   files <output>                     has made the output's partial and temporary files and
//                                      written into them (as during the rewrite)
//   record <output> <name>             has recorded a file of that name for the output, with
//                                      the identity of the file there now if there is one (as
//                                      the record of one killed when a file that took the
//                                      number of its own was made)
//   begin-record <output>              has made and locked the output's record under its name,
//                                      and written nothing into it (as a writer that must name
//                                      it first, killed before its header)
//   convert <input> <output> <options> converts at the input's own pace; "converting" once
//                                      the converter has written a second, then "converted"
//                                      or "failed: " and the reason

#include "platform/ExclusiveFile.h"
#include "platform/FolderLock.h"
#include "runner/FFMpegHelper.h"
#include "runner/ItemFiles.h"
#include "runner/ItemFilesRecord.h"

#include <future>
#include <iostream>
#include <unistd.h>

namespace
{
void say (const juce::String& line)
{
    std::cout << line << std::endl;
}

[[noreturn]] void stayUntilKilled()
{
    for (;;)
        ::pause();
}

class Reporter : public juce::FFMpegHelperRunnerListener
{
public:
    void onRunnerEvent (juce::String event, const void* data, int) override
    {
        // A second in, the converter has written samples, not only its header.
        if (event == "time" && ! converting && data != nullptr && *static_cast<const float*> (data) >= 1.0f)
        {
            converting = true;
            say ("converting");
        }
        else if (event == "end item" && data != nullptr)
        {
            converted = static_cast<const ProgressRecord*> (data)->converted;
            reason = static_cast<const ProgressRecord*> (data)->failureReason;
        }
        else if (event == "end")
        {
            ended.set_value();
        }
    }

    bool converting = false, converted = false;
    juce::String reason;
    std::promise<void> ended;
};

int convert (const juce::String& input, const juce::String& output, const juce::String& options)
{
    juce::FFMpegHelper helper;
    Reporter reporter;
    helper.addListener (&reporter);
    helper.addItem (input, output, "-re", options, "-y", true);
    helper.startRunner();
    reporter.ended.get_future().wait();
    helper.getRunner().waitForThreadToExit (-1);
    say (reporter.converted ? "converted" : "failed: " + reporter.reason);
    return reporter.converted ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i])); // paths are UTF-8, whatever their letters

    if (arguments[0] == "hold")
    {
        const platform::FolderLock lock { juce::File (arguments[1]) };

        if (! lock.isHeld())
            return 1;

        say ("holding");
        stayUntilKilled();
    }

    if (arguments[0] == "files")
    {
        const juce::File output (arguments[1]);
        ItemFiles files;

        if (files.makePartialFile (output) != 0 || files.makeTemporaryFile (output) != 0
            || ! files.getPartialFile().appendText ("half a conversion") || ! files.getTemporaryFile().appendText ("half a rewrite"))
            return 1;

        say ("made");
        stayUntilKilled();
    }

    if (arguments[0] == "record")
    {
        const juce::File output (arguments[1]);
        ItemFilesRecord record;

        {
            const platform::FolderLock lock { output.getParentDirectory() };

            if (! lock.isHeld() || ! record.make (output))
                return 1;

            auto error = 0;
            const auto listed = platform::openOrdinaryFile (lock.getDescriptor(), arguments[2].toRawUTF8(), error);
            record.noteMade (arguments[2], platform::getLastingIdentity (listed));
        }

        say ("recorded");
        stayUntilKilled();
    }

    if (arguments[0] == "begin-record")
    {
        const juce::File output (arguments[1]);
        const platform::FolderLock lock { output.getParentDirectory() };
        platform::FileDescriptor record;

        if (! lock.isHeld() || ! platform::createExclusiveFileNamed (output.getParentDirectory(), "." + output.getFileName(), ".lock", record).wasMade()
            || platform::tryLockExclusively (record) != 0)
            return 1;

        say ("begun");
        stayUntilKilled();
    }

    if (arguments[0] == "convert" && arguments.size() == 4)
        return convert (arguments[1], arguments[2], arguments[3]);

    return 2;
}
