/*
 * Runs posted calls on the message thread, each through a one-shot timer kept in a locked list; on
 * firing, a timer hands over its call and is erased before the call runs.
 */
#include "app/PostedCalls.h"

class PostedCalls::OneShot : private juce::Timer
{
public:
    OneShot (PostedCalls& ownerToUse, std::function<void()> callToRun)
        : owner (ownerToUse)
        , call (std::move (callToRun))
    {
    }

    ~OneShot() override { stopTimer(); }

    void start (std::list<OneShot>::iterator whereItIs)
    {
        // The timer keeps its own list position, so runAndForget can erase it without searching;
        // list iterators stay valid while other entries come and go.
        position = whereItIs;
        startTimer (1);
    }

    std::function<void()> takeCall() noexcept
    {
        stopTimer();
        return std::move (call);
    }

private:
    void timerCallback() override { owner.runAndForget (position); }

    PostedCalls& owner;
    std::function<void()> call;
    std::list<OneShot>::iterator position;
};

PostedCalls::PostedCalls() = default;

PostedCalls::~PostedCalls()
{
    const std::scoped_lock sl (lock);
    pending.clear();
}

void PostedCalls::post (std::function<void()> call)
{
    const std::scoped_lock sl (lock);
    pending.emplace_back (*this, std::move (call));
    pending.back().start (std::prev (pending.end()));
}

void PostedCalls::runAndForget (std::list<OneShot>::iterator position)
{
    std::function<void()> call;

    {
        const std::scoped_lock sl (lock);
        // The call is moved out first, because erasing the entry destroys the OneShot that holds
        // it.
        call = position->takeCall();
        pending.erase (position);
    }

    // Outside the lock: the call may post again.
    call();
}
