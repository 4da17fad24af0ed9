#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <utility>
#include <vector>

/** Makes the signals that would end the program at once, and are no quit request, end it
    through ForcedQuit while this object lives: the run stops as Stop stops it and the program
    then ends with the signal's own status.

    They are SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU
    and the real-time signals. A signal that the program was started with ignored, or that
    someone (a profiler, a sanitizer) handles already, is left as it is. SIGPIPE and SIGXFSZ are
    not among them: the application ignores them, so that a write into a pipe or socket whose
    reader has gone, or past a file-size limit, fails like any other write.
*/
class EndingSignals
{
public:
    EndingSignals();
    ~EndingSignals();

private:
    std::vector<std::pair<int, struct sigaction>> replacedActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EndingSignals)
};
