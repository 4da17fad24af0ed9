#include "app/ProgramEnd.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{

// A signal handler reaches nothing but globals.
std::atomic<int> causePipeWriteEnd { -1 };
std::atomic<int> forcedCause { 0 }; // a signal's number, or displayLost

constexpr int displayLost = -1;

// What the pipe carries: a quit request, or a forced end whose cause forcedCause holds.
constexpr char quitByte = 'q';
constexpr char endByte = 'e';

constexpr std::array<int, 4> quitSignalNumbers { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

std::vector<int> getEndingSignalNumbers()
{
    std::vector<int> numbers { SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU };

    for (auto number = SIGRTMIN; number <= SIGRTMAX; ++number)
        numbers.push_back (number);

    return numbers;
}

/** Async-signal-safe. False when no ProgramEnd lives to take it. */
bool report (int cause) noexcept
{
    const auto savedErrno = errno;
    const auto fd = causePipeWriteEnd.load();

    if (fd >= 0)
    {
        if (cause != 0)
        {
            auto none = 0;
            forcedCause.compare_exchange_strong (none, cause);
        }

        const auto byte = cause != 0 ? endByte : quitByte;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
    return fd >= 0;
}

extern "C" void onQuitSignal (int)
{
    report (0);
}

extern "C" void onEndingSignal (int number)
{
    if (report (number))
        return;

    // Nobody to end the program in order: it ends as it would without us, once this returns.
    ::signal (number, SIG_DFL);
    ::raise (number);
}

void reportDisplayLost() noexcept
{
    report (displayLost);
}

[[noreturn]] void endWithCause (int cause) noexcept
{
    if (cause > 0)
    {
        struct sigaction action
        {
        };
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);
        ::sigaction (cause, &action, nullptr);

        sigset_t signals;
        sigemptyset (&signals);
        sigaddset (&signals, cause);
        ::pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
        ::raise (cause);
    }

    // The lost display's status, or a shell's for a signal that did not end the process.
    ::_exit (cause > 0 ? 128 + cause : 1);
}

} // namespace

struct ProgramEnd::QuitRequests
{
    std::function<void()> onQuitRequest; // message thread; emptied when the ProgramEnd goes
    std::atomic<bool> posted { false };

    static void post (const std::shared_ptr<QuitRequests>& requests)
    {
        // The one on its way answers those that come meanwhile.
        if (requests->posted.exchange (true))
            return;

        const auto postedNow = juce::MessageManager::callAsync ([requests]
                                                                {
                                                                   requests->posted = false;

                                                                   if (auto call = requests->onQuitRequest)
                                                                       call(); });

        if (! postedNow)
            requests->posted = false;
    }
};

//==============================================================================
ProgramEnd::ProgramEnd (std::function<void()> onQuitRequest, int endWithinMs)
    : quitRequests (std::make_shared<QuitRequests>())
{
    quitRequests->onQuitRequest = std::move (onQuitRequest);

    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return;

    // A signal handler must never wait: what does not fit is left out.
    ::fcntl (ends[1], F_SETFL, O_NONBLOCK);

    forcedCause = 0;
    writeEnd = ends[1];
    reader = std::thread (readCauses, ends[0], quitRequests, endWithinMs);
    causePipeWriteEnd = writeEnd;

    const auto replace = [this] (int number, void (*handler) (int), bool onlyDefault)
    {
        struct sigaction previous
        {
        };

        if (::sigaction (number, nullptr, &previous) != 0 || (onlyDefault && previous.sa_handler != SIG_DFL))
            return;

        struct sigaction action
        {
        };
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;

        if (::sigaction (number, &action, nullptr) == 0)
            replacedActions.emplace_back (number, previous);
    };

    for (const auto number : quitSignalNumbers)
        replace (number, onQuitSignal, false);

    for (const auto number : getEndingSignalNumbers())
        replace (number, onEndingSignal, true);

    connectionLoss = std::make_unique<platform::X11ConnectionLoss> (reportDisplayLost);
}

ProgramEnd::~ProgramEnd()
{
    connectionLoss.reset();

    for (const auto& [number, previous] : replacedActions)
        ::sigaction (number, &previous, nullptr);

    quitRequests->onQuitRequest = nullptr;

    if (writeEnd < 0)
        return;

    causePipeWriteEnd = -1;
    ::close (writeEnd);

    // With no forced end the thread finds the pipe's end at once; after one it keeps the deadline.
    if (forcedCause.load() != 0)
        reader.detach();
    else
        reader.join();
}

int ProgramEnd::finish() const noexcept
{
    const auto cause = forcedCause.load();

    if (cause > 0)
        endWithCause (cause);

    return cause == displayLost ? 1 : 0;
}

void ProgramEnd::readCauses (int readEnd, std::shared_ptr<QuitRequests> quitRequests, int endWithinMs)
{
    for (;;)
    {
        char byte = 0;
        const auto count = ::read (readEnd, &byte, 1);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            break; // the program ends without a forced end

        if (byte == quitByte)
        {
            QuitRequests::post (quitRequests);
            continue;
        }

        // Past the quit guard: the message loop ends, and a modal loop running in it first.
        // The pipe stays open, unread, for the signals that may still come.
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
            messageManager->stopDispatchLoop();

        std::this_thread::sleep_for (std::chrono::milliseconds (endWithinMs));
        endWithCause (forcedCause.load());
    }

    ::close (readEnd);
}
