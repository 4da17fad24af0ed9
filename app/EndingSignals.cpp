/*
 * Installs onEndingSignal for a fixed set of signals while an EndingSignals object lives, and puts
 * each replaced action back when it goes. The handler hands the signal to ForcedQuit; with no
 * ForcedQuit to take it, the default action is restored and the signal raised again.
 */
#include "app/EndingSignals.h"

#include "app/ForcedQuit.h"

namespace
{

extern "C" void onEndingSignal (int signalNumber)
{
    if (ForcedQuit::report (signalNumber))
        return;

    // Nobody to end the program in order: it ends as it would without us, once this returns.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

std::vector<int> getEndingSignalNumbers()
{
    std::vector<int> numbers { SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU };

    for (auto number = SIGRTMIN; number <= SIGRTMAX; ++number)
        numbers.push_back (number);

    return numbers;
}

} // namespace

EndingSignals::EndingSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = onEndingSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (const auto number : getEndingSignalNumbers())
    {
        struct sigaction previous
        {
        };

        // An action that is not the default, such as an ignored signal or a handler set elsewhere,
        // is kept and not recorded, so the destructor restores only what this constructor changed.
        if (::sigaction (number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
            continue;

        if (::sigaction (number, &action, nullptr) == 0)
            replacedActions.emplace_back (number, previous);
    }
}

EndingSignals::~EndingSignals()
{
    for (const auto& [number, previous] : replacedActions)
        ::sigaction (number, &previous, nullptr);
}
