#pragma once

#include <juce_core/juce_core.h>

#include <thread>

/** Ends the program past the quit guard when it cannot go on: its X server has gone (the user
    logged out) or a signal came that would end the process and is no quit request.

    The message loop is asked to stop, a modal loop (a message box) included, and the normal
    shutdown follows: the content's destructor stops the run as Stop does (the converter is
    killed and the item's end removes its hidden files) and saves the settings. finish() then
    ends the program with the cause's status: the signal's own, raised again with its default
    action, or 1 for the lost display.

    Should the way out take longer than maximumEndMs (a message thread that does not come back,
    a teardown that hangs), the program is ended there with the same status; its converter goes
    with it, and the hidden files of an item that was still under way stay behind.

    A cause is taken from anywhere, signal handlers included: report() only writes into a pipe,
    which a thread of this object reads. One ForcedQuit at a time.
*/
class ForcedQuit
{
public:
    /** The cause report() is given for a lost display; a signal is given as its number. */
    static constexpr int displayLost = -1;

    static constexpr int maximumEndMs = 10000;

    ForcedQuit();

    /** Call it once nothing reports any more. After a cause, the thread is left to end the
        program should it still run at the deadline.
    */
    ~ForcedQuit();

    /** Async-signal-safe. The first cause counts. False when no ForcedQuit lives to take it. */
    static bool report (int cause) noexcept;

    /** For the end of the shutdown, after the run has been stopped: a reported signal is raised
        again (the program ends here); otherwise the program's exit status: 1 after a lost
        display, else 0.
    */
    [[nodiscard]] int finish() const noexcept;

private:
    static void waitForCause (int pipeReadEnd);

    int writeEnd = -1;
    std::thread reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForcedQuit)
};
