#include "OwnXServer.h"
#include "platform/X11ConnectionLoss.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

// For the connection's internal lock, which every Xlib call holds while it runs (LockDisplay).
#include <X11/Xlibint.h>
#undef min
#undef max

namespace
{

std::atomic<int> reactions { 0 };

void countReaction() noexcept
{
    ++reactions;
}

/** Waits for the condition, with a bound far above what it needs. */
template <typename Condition>
bool waitFor (Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

/** Another thread that works on the broken connection: it takes the lock that every Xlib call
    holds, and keeps it a while.
*/
struct OtherThreadOnTheConnection
{
    static inline Display* display = nullptr;
    static inline std::atomic<bool> holds { false };
    static inline std::atomic<bool> done { false };
    static inline std::thread thread;

    static void startAndWaitUntilItHoldsTheLock() noexcept
    {
        thread = std::thread ([]
                              {
                                  LockDisplay (display);
                                  holds = true;
                                  std::this_thread::sleep_for (std::chrono::milliseconds (300));
                                  done = true;
                                  UnlockDisplay (display); });

        waitFor ([]
                 { return holds.load(); });
    }
};

} // namespace

TEST (X11ConnectionLoss, TheBreakLeavesTheLockOfAnotherThreadOnTheConnectionToIt)
{
    testing_support::OwnXServer server;
    ASSERT_TRUE (server.getName().isNotEmpty());

    using Other = OtherThreadOnTheConnection;
    Other::display = XOpenDisplay (server.getName().toRawUTF8());
    ASSERT_NE (Other::display, nullptr);

    // The break is found by the call below, which ends by giving back the lock it holds. Other
    // threads get in during the break's handling: the one that does must keep the lock until
    // it lets go, and the call can only end after that.
    platform::X11ConnectionLoss loss (Other::startAndWaitUntilItHoldsTheLock);
    platform::X11ConnectionLoss::watch (Other::display);
    XSync (Other::display, False);
    server.end();
    XSync (Other::display, False);

    EXPECT_TRUE (loss.hasHappened());
    EXPECT_TRUE (Other::done.load()) << "the call ended while the other thread held the connection";

    Other::thread.join();
    XCloseDisplay (Other::display);
}

TEST (X11ConnectionLoss, TheBreakOfWatchedConnectionsIsReportedOnceAndTheProgramGoesOn)
{
    testing_support::OwnXServer server;
    ASSERT_TRUE (server.getName().isNotEmpty());

    // Two, as the program has JUCE's connection and the clipboard's.
    Display* displays[] = { XOpenDisplay (server.getName().toRawUTF8()), XOpenDisplay (server.getName().toRawUTF8()) };
    ASSERT_NE (displays[0], nullptr);
    ASSERT_NE (displays[1], nullptr);

    reactions = 0;
    platform::X11ConnectionLoss loss (countReaction);

    for (auto* display : displays)
    {
        platform::X11ConnectionLoss::watch (display);
        XSync (display, False);
    }

    EXPECT_FALSE (loss.hasHappened());

    // Xlib's own answer would be exit(1) here, ending this test's process.
    server.end();

    for (auto* display : displays)
    {
        XSync (display, False);
        XNoOp (display);
        XSync (display, False);
    }

    EXPECT_TRUE (loss.hasHappened());
    EXPECT_EQ (reactions.load(), 1);

    // Xlib took the connection's lock for the exit: other threads must still get it.
    std::atomic<bool> otherThreadGotTheLock { false };
    std::thread other ([display = displays[0], &otherThreadGotTheLock]
                       {
                           XLockDisplay (display);
                           XUnlockDisplay (display);
                           otherThreadGotTheLock = true; });

    const auto gotIt = waitFor ([&]
                                { return otherThreadGotTheLock.load(); });
    EXPECT_TRUE (gotIt);

    if (! gotIt)
    {
        other.detach(); // it waits forever; the process ends with it
        return;
    }

    other.join();

    for (auto* display : displays)
        XCloseDisplay (display);
}
