#include "tests/harness/test_window.h"

bool registerTestClass(const char *name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSA kind{};
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    kind.hbrBackground = background;
    kind.lpszClassName = name;
    return RegisterClassA(&kind) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
