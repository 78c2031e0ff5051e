/*
 * Runs a host function on a second thread while the caller dispatches messages, so sends to the
 * caller's windows get answered; both threads share the PendingCall, which must outlive the
 * thread.
 */
#include "pump.h"

#include <cstdio>

namespace {
DWORD WINAPI runCall(LPVOID parameter) {
    auto *call = static_cast<PendingCall *>(parameter);
    call->result = call->function(call->argument);
    // Set after result is stored, so a nonzero value means result is ready.
    InterlockedExchange(&call->returned, 1);
    return 0;
}
} // namespace

void startOnEngineThread(PendingCall *call) {
    call->returned = 0;
    call->thread = CreateThread(nullptr, 0, runCall, call, 0, nullptr);
}

bool finishCall(PendingCall *call, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Wraps once time is up: ms 100 with 130 elapsed gives -30 as an int, so the wait is 0.
        const DWORD left = ms - (GetTickCount() - start);
        const DWORD wait = MsgWaitForMultipleObjects(1, &call->thread, FALSE, int(left) > 0 ? left : 0, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) break;
        dispatchPendingMessages();
        if (GetTickCount() - start >= ms) return false;
    }
    // A timeout skips this, so finishCall can be called again on the same handle.
    CloseHandle(call->thread);
    call->thread = nullptr;
    return true;
}

HLOCAL callOnEngineThread(HostFunction function, HLOCAL argument) {
    PendingCall call;
    call.function = function;
    call.argument = argument;
    startOnEngineThread(&call);
    if (!finishCall(&call, 60000)) {
        // The thread still uses the call record: nothing sound is left to do.
        fprintf(stderr, "a host function did not return within 60 s\n");
        ExitProcess(3);
    }
    return call.result;
}
