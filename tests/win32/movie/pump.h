// Helpers for tests that drive windows of the test's own thread: pumping its messages while
// waiting, and calling a host function on another thread, as the engine does.
#pragma once
#include <windows.h>

#include <functional>

#include "host/engine/oxm_api.h"

// Dispatches the thread's messages (a quit message is dropped) until done() holds or ms have
// passed; returns done().
bool pumpUntil(const std::function<bool()> &done, DWORD ms);
// Dispatches for ms milliseconds.
void pumpFor(DWORD ms);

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
