#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <list>
#include <mutex>

/** Calls posted from any thread to the message thread, each run once about a millisecond later
    in a one-shot timer of its own, as juce::Timer::callAfterDelay runs them; but these belong
    to this object, and those that have not run when it goes are discarded with it.

    The framework's own are never discarded: when the message loop ends before they are due (a
    lost display or an ending signal stops a run, whose end posts its last changes), they stay
    allocated until the process ends.

    The owner must see to it that no post comes in while it is destroyed.
*/
class PostedCalls
{
public:
    PostedCalls();
    ~PostedCalls();

    void post (std::function<void()> call);

private:
    class OneShot;

    void runAndForget (std::list<OneShot>::iterator position);

    std::mutex lock;
    std::list<OneShot> pending; // under lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostedCalls)
};
