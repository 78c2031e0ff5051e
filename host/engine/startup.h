// What the entry fixes before the main window exists, read by every layer. Written on the
// window's thread only (the entry; mainWindow also at WM_CREATE).
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/paths.h"
#include "host/engine/startup_core.h"

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern char scriptName[kPathCapacity];
extern UINT wheelMessage;
