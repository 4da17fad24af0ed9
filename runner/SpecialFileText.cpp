/*
 * Names pipes, sockets and devices for the log, in the user's language, and builds from that name
 * the reason an input is refused.
 */
#include "SpecialFileText.h"

juce::String describeSpecialFile (platform::FileKind kind)
{
    switch (kind)
    {
        case platform::FileKind::namedPipe:
            return juce::translate ("a named pipe (FIFO)");
        case platform::FileKind::socket:
            return juce::translate ("a socket");
        case platform::FileKind::characterDevice:
            return juce::translate ("a character device");
        case platform::FileKind::blockDevice:
            return juce::translate ("a block device");
        // These kinds fall through to the empty string.
        case platform::FileKind::none:
        case platform::FileKind::regularFile:
        case platform::FileKind::folder:
            break;
    }

    return {};
}

juce::String describeSpecialInput (platform::FileKind kind)
{
    // Translating before replacing "%1" lets each language place the kind where its grammar needs.
    return juce::translate ("the input is not a regular file but %1").replace ("%1", describeSpecialFile (kind));
}
