// The program's entry: single copy, program folder, engine binding, colour depth, save folder,
// the main window and the message loop.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/paths.h"

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern char scriptName[kPathCapacity];
extern UINT wheelMessage;

// Returns the program's exit code: 0 when another copy runs or after a normal end, -1 when the
// display is refused, the engine cannot be bound or the window cannot be made.
int hostMain(HINSTANCE instance, int showCommand);

// Whether a screen of this many bits per pixel can run the game.
bool depthAccepted(int bitsPerPixel);
