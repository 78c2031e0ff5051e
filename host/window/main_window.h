// The main window's procedure: one small handler per message.
#pragma once
#include <windows.h>
#include <cstdint>

extern int32_t lastCursorY;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
