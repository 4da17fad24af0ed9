#include "platform/X11ConnectionLoss.h"

// JUCE's X display, and Xlib's declarations through JUCE.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The connection's internal lock (LockDisplay), which only Xlib's internal header declares. Last:
// it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform
{

namespace
{

// Xlib calls the handler with no data of ours that outlives a watched connection's owner:
// what it needs lives here. There is one X11ConnectionLoss at a time.
std::atomic<X11ConnectionLoss::Reaction> currentReaction { nullptr };
std::atomic<bool> lossNoted { false };

// Taking the internal lock back below runs Xlib's bookkeeping of ids and sequence numbers, which
// could meet the broken connection again on this thread: that must not come back here without end.
thread_local bool handlingLoss = false;

int onInputOutputError (Display*)
{
    // Xlib's own handler, and any other that we would call, may end the program at once: what
    // becomes of the connection is up to its exit handler.
    return 0;
}

// libX11 (1.8.4, Debian 12's) comes here from _XIOError, which takes the connection's user lock
// (XLockDisplay's, so that other threads wait while exit runs) and gives back the internal lock
// that the failing call holds. With no exit coming, that call goes on once this returns and
// gives the internal lock back itself, as at the end of every call: it must be held again by
// then, or a lock held by nobody (or by another thread) would be released. And the user lock
// must go back, or every other thread's next call on the connection would wait for it forever.
void onConnectionBroken (Display* display, void*)
{
    if (handlingLoss)
        return;

    const juce::ScopedValueSetter<bool> handling (handlingLoss, true);

    XUnlockDisplay (display);

    // Between the two: the reaction runs with neither lock held.
    if (! lossNoted.exchange (true))
        if (const auto reaction = currentReaction.load())
            reaction();

    LockDisplay (display);
}

} // namespace

X11ConnectionLoss::X11ConnectionLoss (Reaction reaction)
{
    jassert (currentReaction.load() == nullptr);
    lossNoted = false;
    currentReaction = reaction;
    watch (juce::XWindowSystem::getInstance()->getDisplay());
}

X11ConnectionLoss::~X11ConnectionLoss()
{
    currentReaction = nullptr;
}

void X11ConnectionLoss::watch (_XDisplay* display) noexcept
{
    if (display == nullptr)
        return;

    XSetIOErrorHandler (onInputOutputError);
    XSetIOErrorExitHandler (display, onConnectionBroken, nullptr);
}

bool X11ConnectionLoss::hasHappened() const noexcept
{
    return lossNoted;
}

} // namespace platform
