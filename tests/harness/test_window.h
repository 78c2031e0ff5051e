// Window classes of the tests' own, standing for the game's windows.
#pragma once
#include <windows.h>

// Registers name with procedure, the arrow cursor and background (none: the window paints its
// own). A name registered already is kept as it is; false only when the class cannot be had.
bool registerTestClass(const char *name, WNDPROC procedure, HBRUSH background = nullptr);
