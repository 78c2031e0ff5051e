/*
 * Gives tests window classes and a foreground window of their own.
 */
#include "tests/harness/test_window.h"

#include "tests/harness/wait.h"

bool registerTestClass(const char *name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSA kind{};
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    kind.hbrBackground = background;
    kind.lpszClassName = name;
    // GetLastError is read only after a failed registration; an existing class counts as success
    // but keeps its earlier procedure and background.
    return RegisterClassA(&kind) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

OtherApplication::OtherApplication() {
    window_ = CreateWindowExA(0, "STATIC", "another application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

OtherApplication::~OtherApplication() {
    if (window_) DestroyWindow(window_);
}

bool OtherApplication::inFront() {
    if (!window_) return false;
    SetForegroundWindow(window_);
    // The window belongs to this thread, so its messages have to be dispatched between looks for
    // the activation to be handled.
    return waitUntil([&] {
        dispatchPendingMessages();
        return GetForegroundWindow() == window_;
    });
}
