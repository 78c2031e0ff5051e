// The main window's procedure: one small handler per message. The start and the teardown
// (WM_CREATE, WM_DESTROY) are the root's (GameWindowProc), which passes every other message
// here.
#pragma once
#include <windows.h>
#include <cstdint>

// The cursor's last screen row in full screen, for the menu-bar rule; window's thread only.
extern int32_t lastCursorY;
// As a fresh process has it, for tests.
void resetMainWindowState();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
