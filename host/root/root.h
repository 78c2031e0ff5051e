// The composition root: the program's entry and the main window's creation and destruction.
#pragma once
#include <windows.h>

// The main window's class and the single-instance mutex share this name: while it exists,
// VESK.exe runs (the save manager will not restore then).
inline constexpr char kInstanceName[] = "ZOVA";

// What the start got done, so that the teardown undoes exactly that. Window's thread only.
struct StartProgress {
    bool engineInitialised; // OXM_Initialize gave a display window
    bool scriptStarted;     // the system script was started (so there is a game to save)
};
extern StartProgress startProgress;
// As a fresh process has it, for tests.
void resetStartProgress();

// Returns the program's exit code: 0 when another copy runs or after a normal end, -1 when the
// display is refused, the engine cannot be bound or the window cannot be made.
int hostMain(HINSTANCE instance, int showCommand);

// The procedure of the class "ZOVA": the start at WM_CREATE, the teardown at WM_DESTROY; every
// other message goes to MainWindowProc, whose dispatcher hands the movie commands on.
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The WM_CREATE and WM_DESTROY branches.
LRESULT startEngine(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT teardownEngine(HWND window, WPARAM wParam, LPARAM lParam);
