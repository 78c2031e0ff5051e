/*
 * Polls conditions against a GetTickCount deadline, with or without serving this thread's
 * messages. pumpUntil and pumpFor share pumpWithin, which takes its time unscaled, so scaling is
 * left to its callers.
 */
#include "tests/harness/wait.h"

#include "tests/harness/time_scale.h"

void dispatchPendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

namespace {
bool pumpWithin(const std::function<bool()> &done, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        dispatchPendingMessages();
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps to 0. The condition gets
        // one last look at the deadline.
        if (GetTickCount() - start >= ms) return done();
        // Sleeps up to 5 ms but wakes early for new input, so conditions that no message announces
        // are still polled.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
} // namespace

bool waitUntil(const std::function<bool()> &condition, DWORD timeoutMs) {
    timeoutMs = scaledMs(timeoutMs);
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

bool spinUntil(const std::function<bool()> &condition, DWORD timeoutMs) {
    timeoutMs = scaledMs(timeoutMs);
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(0);
    }
    return true;
}

bool pumpUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    return pumpWithin(done, scaledMs(timeoutMs));
}

void pumpFor(DWORD ms) {
    pumpWithin([] { return false; }, ms);
}
