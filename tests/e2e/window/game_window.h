// Driving the game's main window from the test's process, and reading what it shows: the
// trace as it grows, the window's frame, the display mode and the settings file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/game.h"

std::string tracePath(const GameFolder &folder);
// Waits until at least count lines of the trace match pattern; false on time-out.
bool waitForCount(const GameFolder &folder, const char *pattern, size_t count, DWORD timeoutMs = 10000);
size_t countNow(const GameFolder &folder, const char *pattern);
// The values that the engine was told with OXM_ChangeDisplayStatus or OXM_ChangeSoundStatus.
std::vector<uint32_t> statusWords(const std::vector<std::string> &trace, const char *operation);

struct Frame {
    LONG style;
    LONG exStyle;
    RECT rect;
    bool menu; // a menu bar is attached
};
Frame frameOf(HWND window);
bool isFullScreenFrame(const Frame &frame);
// Framed, not topmost, with the bar, at the centred windowed place.
bool isWindowedFrame(const Frame &frame);

struct DisplayMode {
    int width, height, bits;
};
DisplayMode displayNow();

std::string le32(int32_t value);
std::string settingsBytes(int32_t screen, int32_t bgm, int32_t voice, int32_t depth);

// Real input, as the player's: the system delivers it to the foreground window.
// Presses the keys in turn and lets them go in the reverse order (VK_MENU, 'W': Alt+W).
void pressKeys(const std::vector<WORD> &keys);
// The pointer moved to (x, y) as a mouse moves it (SetCursorPos moves nothing while the game
// tracks a menu); true once the system reports it there.
bool movePointer(int x, int y);
// The pointer put at (x, y) and the left button pressed and released there.
bool clickAt(int x, int y);
// The window's thread tracks a menu (its bar's or a dropped one's).
bool inMenuMode(HWND window);
// The left button pressed on the window's caption and the pointer moved by (dx, dy) with it
// held: true once the window's thread is in its move loop and the window has followed.
bool beginCaptionDrag(HWND window, int dx, int dy);
// The left button let go where the pointer is.
void releaseButton();
// The window's thread runs its move or size loop.
bool inMoveLoop(HWND window);
// A visible dropped menu (window class #32768), or null.
HWND openMenu();

// Asks the game to end as a script would (the exit command with lParam 1).
void endGame(HWND window);
