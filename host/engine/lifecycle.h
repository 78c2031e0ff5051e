// The engine lives as long as the main window: started in WM_CREATE, stopped in WM_DESTROY,
// and sent back to the start of the system script by restartScript.
#pragma once
#include <windows.h>
#include <cstdint>

extern HWND engineWindow;
// 1 while the system script runs and the host may save, load or restart.
extern volatile LONG engineReady;
extern UINT previousErrorMode;
extern int32_t wave2Present;
extern int32_t markerPresent;
extern volatile LONG firstQueryPending;
extern volatile LONG quitPosted;
// The CD-ROM drive holding the game's marker, found before the engine gets its search path;
// 255 for none.
extern int32_t mediaDriveLetter;

// What the start got done, so that the teardown undoes exactly that. Window's thread only.
struct StartProgress {
    bool engineInitialised; // OXM_Initialize gave a display window
    bool scriptStarted;     // the system script was started (so there is a game to save)
};
extern StartProgress startProgress;

// The WM_CREATE and WM_DESTROY branches of the main window procedure.
LRESULT startEngine(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT teardownEngine(HWND window, WPARAM wParam, LPARAM lParam);

void registerArchives();

enum class Restart {
    done,     // the system script runs afresh
    notReady, // the engine was not ready (a save or another restart under way): nothing
    held,     // a modal loop is open: the caller holds its command until it closes
    refused,  // the teardown is under way: nothing
};
// Restarts the system script; the new script finds slot (or -1) pending. Window's thread.
Restart restartScript(int32_t slot);

// engineReady taken from 1 to 0 in one step; false when it was not 1. The window's thread
// and host functions may both try at once, and only one of them may win.
bool claimEngine();
void releaseEngine();

int32_t fileExists(const char *path);
int32_t findMediaDrive(const char *marker);
