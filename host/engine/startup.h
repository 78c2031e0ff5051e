// What the entry fixes before the main window exists, read by every layer. Written on the
// window's thread only (the entry; mainWindow also at WM_CREATE).
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/paths.h"

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern char scriptName[kPathCapacity];
extern UINT wheelMessage;

// Whether a screen of this many bits per pixel can run the game.
bool depthAccepted(int bitsPerPixel);
