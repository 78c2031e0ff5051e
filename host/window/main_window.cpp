// PLACEHOLDER until the main window lands.
#include "host/window/main_window.h"
#include "host/engine/lifecycle.h"
#include "host/window/commands.h"
int32_t lastCursorY;
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return startEngine(window, wParam, lParam);
    case WM_DESTROY: return teardownEngine(window, wParam, lParam);
    case WM_CLOSE:
        if (lParam || MessageBoxA(window, "終了しますか？", "終了確認", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            DestroyWindow(window);
        quitPosted = 0;
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND: return DispatchCommand(window, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
