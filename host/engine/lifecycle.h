// The engine's state while it lives, as long as the main window (started and stopped by
// host/root, restarted by restartScript in host/saves), and the small steps they share.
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

// The archives, "DATA9.OXK" down to "DATA0.OXK", then "DATA.OXK", whether present or not.
void registerArchives();
// The game's CD-ROM, if one was found, told to the engine: its data folder as the search path
// (unless the program folder has "WAVE\WAVE2.OXK"), then its letter.
void giveMediaDrive();

// engineReady taken from 1 to 0 in one step; false when it was not 1. The window's thread
// and host functions may both try at once, and only one of them may win.
bool claimEngine();
void releaseEngine();

int32_t fileExists(const char *path);
int32_t findMediaDrive(const char *marker);
