// The engine's state while it lives, as long as the main window (started and stopped by
// host/root, restarted by restartScript in host/saves), and the small steps they share.
#pragma once
#include <windows.h>
#include <cstdint>

// The drive letter that stands for no CD-ROM drive with the game's disc.
inline constexpr int32_t kNoDrive = 255;

// Written on the window's thread unless a field says otherwise; the atomic fields are read
// and written with interlocked operations.
struct EngineState {
    HWND engineWindow = nullptr; // the start; read by the window's thread and the movie module
    // 1 while the system script runs and the host may save, load or restart: claimed and
    // released by claimEngine and releaseEngine, on the window's thread and the engine's (a save).
    volatile LONG engineReady = 0;
    UINT previousErrorMode = 0;          // the start; restored by the teardown
    int32_t wave2Present = 0;            // the start; read by host function 7 (engine's thread)
    int32_t markerPresent = 0;           // the start; read by host function 7
    volatile LONG firstQueryPending = 0; // set by the start, taken by host function 7
    // Set by host function 2 (engine's thread) with an exchange, cleared on the window's thread.
    volatile LONG quitPosted = 0;
    // The CD-ROM drive holding the game's marker, found before the engine gets its search
    // path.
    int32_t mediaDriveLetter = kNoDrive;
};
extern EngineState engineState;
// As a fresh process has it, for tests.
void resetEngineState();

// The archives, "DATA9.OXK" down to "DATA0.OXK", then "DATA.OXK", whether present or not.
void registerArchives();
// The game's CD-ROM, if one was found, told to the engine: its data folder as the search path
// (unless the program folder has "WAVE\WAVE2.OXK"), then its letter.
void giveMediaDrive();

// engineState.engineReady taken from 1 to 0 in one step; false when it was not 1. The window's thread
// and host functions may both try at once, and only one of them may win.
bool claimEngine();
void releaseEngine();

int32_t fileExists(const char *path);
int32_t findMediaDrive(const char *marker);
