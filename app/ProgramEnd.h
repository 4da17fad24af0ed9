#pragma once

#include "platform/X11ConnectionLoss.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

/** How the program is asked, or made, to end from outside its window, while this object lives.

    SIGTERM, SIGINT, SIGHUP and SIGQUIT (a service manager, a terminal's Ctrl+C and Ctrl+\, its
    hang-up) are quit requests: onQuitRequest is called on the message thread, once for those
    that come together, and the quit guard answers it as it answers a close request. Without
    that, each would end the program at once, in the middle of a conversion and without saving
    the settings.

    A lost display (the X server ended, as when the user logs out) and the signals that would
    end the process and are no quit request (SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU and the real-time signals) end it past the quit guard: the
    message loop is asked to stop, a modal loop in it first, and the normal shutdown follows,
    in which the content stops the run as Stop does and saves the settings; finish() then ends
    the program with the cause's status. Should that take longer than endWithinMs (a message
    thread that does not come back, a teardown that hangs), the program is ended there with the
    same status: its converter goes with it, and the hidden files of an item still under way
    stay behind. The first cause counts.

    An ending signal that the program was started with ignored, or that someone (a profiler, a
    sanitizer) handles already, is left as it is. SIGPIPE and SIGXFSZ are none of them: the
    application ignores them, so that a write that meets them fails like any other.

    The signal handlers and the display's loss only write a byte into a pipe, which a thread of
    this object reads. That thread never waits for the message thread: neither a modal box nor
    a busy message thread holds it. One at a time.
*/
class ProgramEnd
{
public:
    static constexpr int defaultEndWithinMs = 10000;

    explicit ProgramEnd (std::function<void()> onQuitRequest, int endWithinMs = defaultEndWithinMs);

    /** Gives the signals their previous actions back. After a forced end its thread is left to
        keep the deadline.
    */
    ~ProgramEnd();

    /** For the end of the shutdown, once the run has stopped: after an ending signal, raises it
        again, and the program ends here; otherwise returns the program's exit status: 1 after
        a lost display, else 0.
    */
    [[nodiscard]] int finish() const noexcept;

private:
    struct QuitRequests;

    static void readCauses (int readEnd, std::shared_ptr<QuitRequests> quitRequests, int endWithinMs);

    std::shared_ptr<QuitRequests> quitRequests;
    std::vector<std::pair<int, struct sigaction>> replacedActions;
    int writeEnd = -1;
    std::thread reader;
    std::unique_ptr<platform::X11ConnectionLoss> connectionLoss;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramEnd)
};
