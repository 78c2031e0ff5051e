/*
 * Drives a game window from the outside and reads back what came of it. Keys and mouse go through
 * SendInput, so they act on the whole desktop and reach whatever has the focus or lies under the
 * pointer. Results come from the trace file in the game's folder, the window's styles and
 * rectangle, its thread's GUI state and the display mode. Sending input does not wait for the game
 * to handle it, so a caller follows it with a wait such as waitForCount.
 */
#include "host/engine/command_numbers.h"
#include "tests/e2e/window/game_window.h"

#include <cstdlib>

#include "tests/harness/trace.h"

std::string tracePath(const GameFolder &folder) {
    return folder.path + "\\trace.txt";
}

size_t countNow(const GameFolder &folder, const char *pattern) {
    return traceCount(readTrace(tracePath(folder)), pattern);
}

// Counts from the start of the trace, not from this call: to wait for one more line, take countNow
// before the action and pass that plus 1.
bool waitForCount(const GameFolder &folder, const char *pattern, size_t count, DWORD timeoutMs) {
    return waitUntil([&] { return countNow(folder, pattern) >= count; }, timeoutMs);
}

// Only lines that begin with the operation and " 0x" count, in trace order. strtoul stops at the
// first character that is no hex digit, so "op 0x1F rest" gives 31.
std::vector<uint32_t> statusWords(const std::vector<std::string> &trace, const char *operation) {
    std::vector<uint32_t> words;
    const std::string prefix = std::string(operation) + " 0x";
    for (const std::string &line : trace)
        if (line.compare(0, prefix.size(), prefix) == 0)
            words.push_back(uint32_t(strtoul(line.c_str() + prefix.size(), nullptr, 16)));
    return words;
}

// The rectangle stays zero if the window is gone, which fails both checks below.
Frame frameOf(HWND window) {
    Frame frame{GetWindowLongA(window, GWL_STYLE), GetWindowLongA(window, GWL_EXSTYLE), {}, GetMenu(window) != nullptr};
    GetWindowRect(window, &frame.rect);
    return frame;
}

bool isFullScreenFrame(const Frame &frame) {
    const LONG windowed = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return (frame.style & WS_POPUP) && !(frame.style & windowed) && (frame.exStyle & WS_EX_TOPMOST) &&
           frame.rect.left == 0 && frame.rect.top == 0 && frame.rect.right == 800 && frame.rect.bottom == 600 &&
           !frame.menu;
}

bool isWindowedFrame(const Frame &frame) {
    const LONG windowed = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const int outerW = 800 + 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER));
    const int outerH = 600 + 2 * (GetSystemMetrics(SM_CYEDGE) + 2 * GetSystemMetrics(SM_CYBORDER)) +
                       GetSystemMetrics(SM_CYMENUSIZE) + GetSystemMetrics(SM_CYSIZE);
    // One masked comparison demands every windowed bit and forbids WS_POPUP. With edges of 2 and
    // borders of 1, outerW is 806, so a full-screen width of 1024 puts left at 109.
    return (frame.style & (windowed | WS_POPUP)) == windowed && !(frame.exStyle & WS_EX_TOPMOST) && frame.menu &&
           frame.rect.left == (GetSystemMetrics(SM_CXFULLSCREEN) - outerW) / 2 &&
           frame.rect.top == (GetSystemMetrics(SM_CYFULLSCREEN) - outerH) / 2 &&
           frame.rect.right - frame.rect.left == outerW && frame.rect.bottom - frame.rect.top == outerH;
}

// Presses the keys as one chord: down in the order given, up in reverse. Alt and Enter become Alt
// down, Enter down, Enter up, Alt up.
void pressKeys(const std::vector<WORD> &keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    // One at a time with a pause, as fingers do: the window's thread sees each key in turn.
    for (INPUT &input : inputs) {
        SendInput(1, &input, sizeof input);
        Sleep(30);
    }
}

namespace {
// The mouse put at (x, y) of the screen in one input, with buttons in flags.
void sendMouseAt(int x, int y, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the screen; half the width is added to
    // round. On a screen 800 wide, x 799 gives 65535 and x 400 gives 32809.
    input.mi.dx = LONG((x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = LONG((y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    SendInput(1, &input, sizeof input);
}
} // namespace

bool movePointer(int x, int y) {
    sendMouseAt(x, y, 0);
    return waitUntil(
        [&] {
            POINT cursor{};
            GetCursorPos(&cursor);
            return cursor.x == x && cursor.y == y;
        },
        3000);
}

bool clickAt(int x, int y) {
    if (!placeCursor(x, y)) return false;
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Without MOUSEEVENTF_MOVE the button acts where placeCursor left the pointer.
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &input, sizeof input);
    Sleep(50);
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
    return true;
}

bool inMoveLoop(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && (info.flags & GUI_INMOVESIZE);
}

void releaseButton() {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

// On true the button is still down and the window still in its move loop, so the caller must call
// releaseButton.
bool beginCaptionDrag(HWND window, int dx, int dy) {
    RECT before{};
    GetWindowRect(window, &before);
    // On the caption, left of its buttons.
    const int x = before.left + 60, y = before.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    if (!placeCursor(x, y)) return false;
    // Pressed where it is put in the same input: the display may report a pointer position late.
    sendMouseAt(x, y, MOUSEEVENTF_LEFTDOWN);
    // In steps, as a hand moves it.
    for (int step = 1; step <= 4; ++step) {
        Sleep(30);
        // Multiplying before dividing lands the last step exactly on the offset: a dx of 50 goes
        // 12, 25, 37, 50.
        movePointer(x + dx * step / 4, y + dy * step / 4);
    }
    const bool moved = waitUntil(
        [&] {
            RECT now{};
            GetWindowRect(window, &now);
            return inMoveLoop(window) && now.left == before.left + dx && now.top == before.top + dy;
        },
        3000);
    if (!moved) releaseButton();
    return moved;
}

bool inMenuMode(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && (info.flags & GUI_INMENUMODE);
}

HWND openMenu() {
    // "#32768" is the system's window class for popup menus, whichever process owns them.
    HWND menu = FindWindowA("#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

DisplayMode displayNow() {
    HDC dc = GetDC(nullptr);
    const DisplayMode mode{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL)};
    ReleaseDC(nullptr, dc);
    return mode;
}

std::string le32(int32_t value) {
    std::string bytes(4, '\0');
    // The unsigned cast keeps the shift well defined for negatives: -7 gives F9 FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[i] = char(uint32_t(value) >> (8 * i));
    return bytes;
}

std::string settingsBytes(int32_t screen, int32_t bgm, int32_t voice, int32_t depth) {
    return le32(screen) + le32(bgm) + le32(voice) + le32(depth);
}

// Posted, not sent: the game may still be running on return.
void endGame(HWND window) {
    PostMessageA(window, WM_COMMAND, CMD_EXIT, 1);
}
