/*
 * Checks PostedCalls, which queues callables from any thread to run on the message thread. The
 * first test posts from a worker thread, including a call that posts another as it runs, and
 * expects exactly three runs, all on the message thread. The second expects a destroyed
 * PostedCalls to release the calls it never ran.
 */
#include "app/PostedCalls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using testing_support::pumpUntil;

TEST (PostedCalls, EachRunsOnceOnTheMessageThread)
{
    PostedCalls calls;
    std::atomic<int> runs { 0 };
    std::atomic<bool> allOnTheMessageThread { true };

    const auto count = [&]
    {
        ++runs;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            allOnTheMessageThread = false;
    };

    // From another thread; one of them posts again when it runs.
    std::thread poster ([&]
                        {
                            calls.post (count);
                            calls.post ([&]
                                        {
                                            count();
                                            calls.post (count);
                                        }); });
    poster.join();

    EXPECT_TRUE (pumpUntil ([&]
                            { return runs == 3; },
                            5000));
    // Pumps a further 50 ms so that any extra run would show in the count below.
    pumpUntil ([]
               { return false; },
               50);
    EXPECT_EQ (runs.load(), 3);
    EXPECT_TRUE (allOnTheMessageThread.load());
}

TEST (PostedCalls, ThoseNotRunWhenTheyGoAreDiscarded)
{
    auto held = std::make_shared<int> (0);

    {
        PostedCalls calls;
        // The copy of held in the lambda raises its use count to 2 until the lambda is freed.
        calls.post ([held] {});
    }

    // The message loop never ran meanwhile, as after a lost display: nothing may stay behind.
    EXPECT_EQ (held.use_count(), 1) << "a call that never ran is still kept";
}
