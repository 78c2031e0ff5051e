// The host's rule against deadlocks between its threads: a thread that waits for another one
// handles what other threads send to it meanwhile, since whatever it waits for may itself be
// waiting in a SendMessage to this thread (a box owned by the main window, a command sent to
// the window's thread). Any thread.
#pragma once
#include <windows.h>

// Handles what has been sent to this thread, then waits up to 1 ms for more.
inline void handleSentMessages() {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
}

// Waits until done() holds, handling what is sent to this thread meanwhile.
template <class Done> void waitHandlingSent(Done done) {
    while (!done()) handleSentMessages();
}
