// Waiting in the tests: for a condition, or for a condition while this thread's own windows are
// served. Every bound goes through the time scale (time_scale.h); a pause does not.
#pragma once
#include <windows.h>

#include <functional>

// Waits until condition holds, looking every 20 ms; false when timeoutMs passed first.
bool waitUntil(const std::function<bool()> &condition, DWORD timeoutMs = 10000);
// The same without pausing, for a moment that must be caught as it comes (a window gone, and a
// message posted right after it).
bool spinUntil(const std::function<bool()> &condition, DWORD timeoutMs);
// Dispatches this thread's messages (a quit message is dropped) until done() holds or timeoutMs
// have passed; returns done().
bool pumpUntil(const std::function<bool()> &done, DWORD timeoutMs);
// Dispatches this thread's messages for ms milliseconds: a pause, not scaled.
void pumpFor(DWORD ms);
// Dispatches what is queued for this thread now (a quit message is dropped).
void dispatchPendingMessages();
