// The composition root: the program's entry and the main window's creation and destruction.
#pragma once
#include <windows.h>

// The start's steps in their order, each marked by the step itself once it is done.
enum class StartStep {
    none,
    windowPlaced,      // the error mode kept, the menu taken, the framed style and place
    settingsLoaded,    // the settings file read and its options checked in the menu
    catalogueScanned,  // both slot tables and the slots' menu labels
    engineInitialised, // OXM_Initialize gave a display window
    mediaNoted,        // the start-up file checks, and the game's CD-ROM told to the engine
    engineFurnished,   // archives, host functions, the movie module and the sound status
    screenModeSet,     // full screen entered where the settings ask for it
    scriptStarted,     // the system script was started (so there is a game to save)
};
// What the start got done, so that the teardown undoes exactly that. Window's thread only.
struct StartProgress {
    StartStep reached = StartStep::none;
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
// The WM_CREATE and WM_DESTROY branches: the whole game's start (the window placed, the
// settings and slots read, the engine started with its script) and its end (saves written, the
// script stopped, the engine finalised, the display given back).
LRESULT startGame(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT tearDownGame(HWND window, WPARAM wParam, LPARAM lParam);
