// What the entry fixes before the main window exists, read by every layer. Written on the
// window's thread only (the entry; startupState.mainWindow also at WM_CREATE).
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/paths.h"
#include "host/engine/startup_core.h"

struct StartupState {
    HINSTANCE appInstance;          // the entry; read by the window's thread
    HWND mainWindow;                // the entry and WM_CREATE, before the engine starts; read by every thread
    char scriptName[kPathCapacity]; // the entry; read by the window's thread (starts, restarts)
    UINT wheelMessage;              // the entry; read by the main window's procedure
};
extern StartupState startupState;
// As a fresh process has it, for tests.
void resetStartupState();
