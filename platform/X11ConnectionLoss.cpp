#include "platform/X11ConnectionLoss.h"

// JUCE's X display, and Xlib's declarations through JUCE.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace platform
{

namespace
{

// Xlib calls the handler with no data of ours that outlives a watched connection's owner:
// what it needs lives here. There is one X11ConnectionLoss at a time.
std::atomic<X11ConnectionLoss::Reaction> currentReaction { nullptr };
std::atomic<bool> lossNoted { false };

// Giving the lock back below can make Xlib find the broken connection again on this thread.
thread_local bool handlingLoss = false;

int onInputOutputError (Display*)
{
    // Xlib's own handler, and any other that we would call, may end the program at once: what
    // becomes of the connection is up to its exit handler.
    return 0;
}

void onConnectionBroken (Display* display, void*)
{
    if (handlingLoss)
        return;

    handlingLoss = true;

    // Xlib takes the connection's user lock to keep other threads out while exit runs; with no
    // exit coming, their next call on the connection would wait for it forever.
    XUnlockDisplay (display);

    handlingLoss = false;

    if (lossNoted.exchange (true))
        return;

    if (const auto reaction = currentReaction.load())
        reaction();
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
