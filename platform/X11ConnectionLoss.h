#pragma once

#include <juce_core/juce_core.h>

struct _XDisplay;

namespace platform
{

/** Lets the program end in its own way when its connection to the X server breaks (the server
    ended, as when the user logs out).

    Xlib answers a broken connection with exit(1), on whichever thread found the break, right
    after the application's I/O error handler (JUCE's only asks the message loop to stop). The
    process then ends in the middle of whatever runs: a converter child is killed with it, and
    the item's hidden files stay behind.

    On a connection handed to watch(), Xlib goes on instead: from then on every call on that
    connection returns at once, and the first break of any watched connection calls the reaction
    of the X11ConnectionLoss that lives then, on the thread that found it, with Xlib's locks of
    that connection released. The reaction must only note the loss (it may write into a pipe,
    post a message); the program must then end soon, since it has no display any more.
*/
class X11ConnectionLoss
{
public:
    using Reaction = void (*)() noexcept;

    /** Watches JUCE's connection, which it opens when it is not yet open. One at a time. */
    explicit X11ConnectionLoss (Reaction reaction);
    ~X11ConnectionLoss();

    /** Keeps a break of this connection from ending the program, for as long as it is open:
        each that the program opens itself. With no X11ConnectionLoss alive, a break of a
        watched connection is only noted (the program is ending then, or never asked).

        Xlib's I/O error handler, which is the program's for every connection and would exit
        itself, is replaced for good by one that does nothing; a connection that is not
        watched still ends the program when it breaks.
    */
    static void watch (_XDisplay* display) noexcept;

    /** True once a watched connection broke while this object lived. */
    [[nodiscard]] bool hasHappened() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (X11ConnectionLoss)
};

} // namespace platform
