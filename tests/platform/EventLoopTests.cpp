#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace
{

/** A pipe whose read end the message loop watches; its callback counts the bytes it reads. */
struct WatchedPipe
{
    explicit WatchedPipe (std::function<void()> whenReadToUse = {})
        : whenRead (std::move (whenReadToUse))
    {
        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        juce::LinuxEventLoop::registerFdCallback (ends[0], [this] (int)
                                                  {
                                                      char byte = 0;

                                                      while (::read (ends[0], &byte, 1) == 1)
                                                          ++bytesRead;

                                                      if (whenRead != nullptr)
                                                          whenRead(); });
    }

    ~WatchedPipe()
    {
        juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
        ::close (ends[0]);
        ::close (ends[1]);
    }

    void write() const
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (ends[1], &byte, 1);
    }

    int ends[2] = { -1, -1 };
    int bytesRead = 0;
    std::function<void()> whenRead;

    JUCE_DECLARE_NON_COPYABLE (WatchedPipe)
};

} // namespace

// A blocking message box, shown for a close request, runs a message loop inside the callback
// that took the request: the inner loop must leave the outer one's work as it was.
TEST (EventLoop, AModalLoopInsideACallbackLeavesTheOuterDispatchIntact)
{
    // More of them ready for the inner loop than the outer one ever had.
    std::vector<std::unique_ptr<WatchedPipe>> inner;

    for (int i = 0; i < 64; ++i)
        inner.push_back (std::make_unique<WatchedPipe>());

    // Its callback runs a modal loop; the loop calls the one of `second`, made after it, next.
    bool modalLoopRan = false;
    WatchedPipe first ([&]
                       {
                           if (std::exchange (modalLoopRan, true))
                               return;

                           for (auto& pipe : inner)
                               pipe->write();

                           juce::MessageManager::getInstance()->runDispatchLoopUntil (200); });
    WatchedPipe second;
    ASSERT_LT (first.ends[0], second.ends[0]);

    first.write();
    second.write();

    EXPECT_TRUE (testing_support::pumpUntil ([&]
                                             { return second.bytesRead == 1 && std::all_of (inner.begin(), inner.end(), [] (auto& pipe)
                                                                                            { return pipe->bytesRead == 1; }); },
                                             5000));
    EXPECT_TRUE (modalLoopRan);
}
