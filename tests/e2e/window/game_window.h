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

// Asks the game to end as a script would (the exit command with lParam 1).
void endGame(HWND window);
