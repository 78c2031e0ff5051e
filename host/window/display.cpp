// PLACEHOLDER until the display modes land.
#include "host/window/display.h"
HMENU mainMenu;
bool menuBarShown;
int32_t OuterWidth(int32_t w) { return w + 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER)); }
int32_t OuterHeight(int32_t h) {
    return h + 2 * (GetSystemMetrics(SM_CYEDGE) + 2 * GetSystemMetrics(SM_CYBORDER)) + GetSystemMetrics(SM_CYMENUSIZE) +
           GetSystemMetrics(SM_CYSIZE);
}
void applyWindowedPlacement(HWND window, HWND insertAfter) {
    const int32_t w = OuterWidth(800), h = OuterHeight(600);
    SetWindowPos(window, insertAfter, (GetSystemMetrics(SM_CXFULLSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYFULLSCREEN) - h) / 2, w, h, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}
bool ChangeDisplayMode(int32_t, int32_t, DWORD) { return false; }
int32_t SwitchScreenMode(int32_t, HWND) { return 0; }
void ShowMenuBar(bool, HWND) {}
