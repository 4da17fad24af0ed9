#include "app/ForcedQuit.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{

// A signal handler reaches nothing but globals.
std::atomic<int> causePipeWriteEnd { -1 };
std::atomic<int> reportedCause { 0 };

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

ForcedQuit::ForcedQuit()
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return;

    // A signal handler must never wait: one byte of all it writes is read.
    ::fcntl (ends[1], F_SETFL, O_NONBLOCK);

    reportedCause = 0;
    writeEnd = ends[1];
    reader = std::thread (waitForCause, ends[0]);
    causePipeWriteEnd = writeEnd;
}

ForcedQuit::~ForcedQuit()
{
    if (writeEnd < 0)
        return;

    causePipeWriteEnd = -1;
    ::close (writeEnd);

    // With no cause the thread finds the pipe's end at once; after one it keeps the deadline.
    if (reportedCause.load() != 0)
        reader.detach();
    else
        reader.join();
}

bool ForcedQuit::report (int cause) noexcept
{
    const auto savedErrno = errno;
    const auto fd = causePipeWriteEnd.load();

    if (fd >= 0)
    {
        auto none = 0;
        reportedCause.compare_exchange_strong (none, cause);

        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
    return fd >= 0;
}

int ForcedQuit::finish() const noexcept
{
    const auto cause = reportedCause.load();

    if (cause > 0)
        endWithCause (cause);

    return cause == displayLost ? 1 : 0;
}

void ForcedQuit::waitForCause (int pipeReadEnd)
{
    char byte = 0;
    auto count = ::read (pipeReadEnd, &byte, 1);

    while (count < 0 && errno == EINTR)
        count = ::read (pipeReadEnd, &byte, 1);

    ::close (pipeReadEnd);

    if (count <= 0)
        return; // the program ends without a cause

    // Past the quit guard: the message loop ends, and a modal loop running in it first.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageManager->stopDispatchLoop();

    std::this_thread::sleep_for (std::chrono::milliseconds (maximumEndMs));
    endWithCause (reportedCause.load());
}
