// What the settings and window tests share: a fake engine that records what the host asks of it
// (tests/harness/engine_recorder.h), a main window run by MainWindowProc with a display window standing for the
// engine's, a save folder of its own, and a watcher that answers message boxes.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/engine_recorder.h"
#include "tests/harness/files.h"
#include "tests/harness/game.h"
#include "tests/harness/trace.h"

// What the fake engine writes into the version record.
extern uint8_t fakeVersionRecord[128];
// While set, the main window never sees WM_DISPLAYCHANGE, as on a system that reports no
// display change when the mode stays the same.
extern bool swallowDisplayChanges;

struct EngineMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Messages that reached the stand-in display window (focus, paint, wheel).
std::vector<EngineMessage> engineMessages();
void clearEngineMessages();

// A menu shaped like resource 101 (positions 0, 1, 2), with a fourth popup holding the option
// commands, so that their check marks can be seen.
HMENU makeTestMenu();
bool isChecked(UINT command);

// Puts the host's state back (resetHostProcess), fills `engine` with the fake, makes a save folder and a main window in
// windowed mode (startupState.mainWindow, displayState.mainMenu, displayState.menuBarShown, engineState.engineWindow,
// engineState.engineReady 1, the options at their defaults). The window is shown at the windowed placement.
struct TestGame {
    HWND window = nullptr;
    std::string folder; // the save folder, ends in a backslash
};
TestGame makeTestGame(const char *tag);
void endTestGame(TestGame &game);

// Handles what is queued for this thread for ms milliseconds.
void pumpMessages(DWORD ms);
// Puts the cursor on screen row y (column 400) and waits until the system reports it there,
// then lets the window see a mouse move. False when the cursor could not be placed.
bool moveCursorTo(HWND window, int32_t y);

std::string le32(int32_t value);
