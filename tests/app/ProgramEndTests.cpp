#include "app/ProgramEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

// The session ends while the message thread is busy (a long paste, say): its quit request waits
// for the message thread, and the ending signal after it must end the program all the same.
TEST (ProgramEndDeathTest, AnEndingSignalEndsTheProgramWhileTheMessageThreadIsBusy)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            const ProgramEnd programEnd ([] {}, 500);
            ::raise (SIGTERM);
            ::raise (SIGUSR1);

            // This thread is the message thread: it dispatches nothing meanwhile.
            std::this_thread::sleep_for (std::chrono::seconds (30));
            std::_Exit (0);
        },
        testing::KilledBySignal (SIGUSR1),
        "");
}
