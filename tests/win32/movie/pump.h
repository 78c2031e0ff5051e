// Helpers for tests that drive windows of the test's own thread: calling a host function on
// another thread, as the engine does, while this one's messages are dispatched.
#pragma once
#include <windows.h>

#include <functional>

#include "host/engine/oxm_api.h"
#include "tests/harness/wait.h"

// pumpUntil and pumpFor: tests/harness/wait.h.

// Calls function(argument) on a thread of its own and dispatches this thread's messages until
// it returns, as the window's thread does while the engine's thread waits in a host function.
HLOCAL callOnEngineThread(HostFunction function, HLOCAL argument);

// Starts function(argument) on a thread of its own and returns at once.
struct PendingCall {
    HANDLE thread = nullptr;
    HostFunction function = nullptr;
    HLOCAL argument = nullptr;
    HLOCAL result = nullptr;
    volatile LONG returned = 0;
};
void startOnEngineThread(PendingCall *call);
// Dispatches until the call has returned (or ms have passed); true when it returned.
bool finishCall(PendingCall *call, DWORD ms);
