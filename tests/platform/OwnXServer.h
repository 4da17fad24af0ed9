#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support
{

/** An X server (Xvfb) of one test's own, which the test can end as a session's end does. */
class OwnXServer
{
public:
    OwnXServer()
    {
        int ends[2];

        if (::pipe (ends) != 0)
            return;

        // Xvfb writes its display number into the descriptor it is given, once it takes clients.
        const auto descriptor = std::to_string (ends[1]);
        const char* arguments[] = { "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "640x480x24",
                                    "-nolisten", "tcp", nullptr };

        if (::posix_spawnp (&pid, "Xvfb", nullptr, nullptr, const_cast<char**> (arguments), environ) != 0)
            pid = 0;

        ::close (ends[1]);
        char number[16] = {};
        size_t length = 0;

        for (auto count = ::read (ends[0], number, sizeof (number) - 1); count > 0 && length < sizeof (number) - 1;
             count = ::read (ends[0], number + length, sizeof (number) - 1 - length))
        {
            length += (size_t) count;

            if (number[length - 1] == '\n')
                break;
        }

        ::close (ends[0]);

        if (pid != 0 && length > 1)
            name = ":" + juce::String (number).trim();
    }

    ~OwnXServer() { end(); }

    /** ":<number>", or empty when it could not be started. */
    [[nodiscard]] const juce::String& getName() const noexcept { return name; }

    /** Ends it at once, with every connection to it. */
    void end()
    {
        if (pid == 0)
            return;

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

private:
    pid_t pid = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (OwnXServer)
};

} // namespace testing_support
