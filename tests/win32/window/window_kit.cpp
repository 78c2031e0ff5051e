/*
 * Builds and tears down the small world in which the window tests run: a recording engine, a main
 * window driven by the host's real procedure, and a child window in place of the engine's display.
 * What the host sends to that child is collected in a list under a lock, which tests read and
 * clear between steps. Much of the set-up lives in the host's globals, so makeTestGame must come
 * first and endTestGame last. Queued messages move only while pumpMessages runs, whereas sent ones
 * reach the windows directly.
 */
#include "tests/win32/window/window_kit.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/script_gate.h"
#include "tests/harness/test_window.h"
#include "tests/harness/game.h"
#include "host/engine/startup.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "host/window/main_window.h"
#include "tests/harness/host_process.h"
#include "tests/harness/temp_folder.h"

uint8_t fakeVersionRecord[128];
bool swallowDisplayChanges;

namespace {
// Guards messages: hold it for every access to the list.
std::mutex callsLock;
std::vector<EngineMessage> messages;
// Set while pumpMessages hands the system's own WM_PAINT to a window.
bool dispatchingPaint;

void WINAPI fakeGetDLLVersion(void *out) {
    recordEngineCall("OXM_GetDLLVersion");
    // Copies the whole record, so out must have room for all 128 bytes.
    memcpy(out, fakeVersionRecord, sizeof fakeVersionRecord);
}

LRESULT CALLBACK FakeDisplayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MOUSEWHEEL: {
        std::lock_guard<std::mutex> hold(callsLock);
        messages.push_back({message, wParam, lParam});
        return 0;
    }
    case WM_PAINT: {
        // Only the host's own (sent) paints are of interest; the system's are validated.
        if (!dispatchingPaint) {
            std::lock_guard<std::mutex> hold(callsLock);
            messages.push_back({message, wParam, lParam});
        }
        PAINTSTRUCT paint;
        // Validates the window. Without this pair the system would keep producing WM_PAINT and the
        // pump's inner loop would not run dry.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The main window's procedure without the engine's start and stop, which the tests do
// themselves.
LRESULT CALLBACK TestMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE || message == WM_DESTROY) return DefWindowProcA(window, message, wParam, lParam);
    // The default procedure takes the message, so the host has to restore its frame without this
    // notice.
    if (message == WM_DISPLAYCHANGE && swallowDisplayChanges) return DefWindowProcA(window, message, wParam, lParam);
    return MainWindowProc(window, message, wParam, lParam);
}

// Classes last for the whole process and a name can be registered only once, while makeTestGame
// runs for every test.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerTestClass("ZOVA_TEST", TestMainProc);
    registerTestClass("FAKE_DISPLAY", FakeDisplayProc, HBRUSH(GetStockObject(BLACK_BRUSH)));
}

} // namespace

std::vector<EngineMessage> engineMessages() {
    std::lock_guard<std::mutex> hold(callsLock);
    // Returns a copy made under the lock, so a caller can walk through it while new messages
    // arrive.
    return messages;
}

void clearEngineMessages() {
    std::lock_guard<std::mutex> hold(callsLock);
    messages.clear();
}

HMENU makeTestMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 40300, "タイトルに戻る(&T)");
    AppendMenuA(file, MF_STRING, 40001, "終了(&X)");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "ファイル(&F)");
    AppendMenuA(bar, MF_STRING, 40031, "画面(&W)");
    AppendMenuA(bar, MF_STRING | MF_RIGHTJUSTIFY, 40400, "ヘルプ(&H)");
    HMENU options = CreatePopupMenu();
    // The windowed command 40030 sits here, while 40031 is an item of the bar itself; isChecked
    // finds both, as a search by command also covers the popups.
    for (UINT command : {40010u, 40011u, 40020u, 40021u, 40022u, 40030u})
        AppendMenuA(options, MF_STRING, command, "option");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(options), "options");
    return bar;
}

bool isChecked(UINT command) {
    const UINT state = GetMenuState(displayState.mainMenu, command, MF_BYCOMMAND);
    // A command that is not in the menu gives -1, which has every bit set and would otherwise
    // count as checked.
    return state != UINT(-1) && (state & MF_CHECKED);
}

TestGame makeTestGame(const char *tag) {
    // Comes first, because it resets the host's globals that the lines below fill in.
    resetHostProcess();
    registerClasses();
    engine = recordingEngine();
    engine.getDLLVersion = fakeGetDLLVersion;
    TestGame game;
    game.folder = makeTempFolder(tag) + "\\";
    // The folder keeps its closing backslash, so a file name can be appended directly.
    snprintf(saveFolder, sizeof saveFolder, "%s", game.folder.c_str());

    settingsState.screenMode = CMD_SCREEN_WINDOW;
    settingsState.bgmMode = CMD_BGM_ON;
    settingsState.voiceMode = CMD_VOICE_1;
    settingsState.colorDepth = 16;
    settingsState.SoundStatus = 0x10000007;
    swallowDisplayChanges = false;
    startupState.wheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");

    HMENU menu = makeTestMenu();
    // The size given here is provisional; applyWindowedPlacement sets the real one once the host's
    // globals know the window and its menu.
    game.window = CreateWindowExA(0, "ZOVA_TEST", "Zovanna!", kWindowedStyle, 0, 0, 100, 100, nullptr, menu,
                                  GetModuleHandleA(nullptr), nullptr);
    startupState.mainWindow = game.window;
    displayState.mainMenu = menu;
    displayState.menuBarShown = true;
    applyWindowedPlacement(game.window, HWND_TOP);
    engineState.engineWindow = CreateWindowExA(0, "FAKE_DISPLAY", "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600,
                                               game.window, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Lets the messages caused by creating the windows arrive now, so that the two clears below
    // remove their traces and a test starts with empty records.
    pumpMessages(50);
    clearRecordedEngineCalls();
    clearEngineMessages();
    engineState.engineReady = 1;
    return game;
}

void endTestGame(TestGame &game) {
    // A test that ends or fails in full screen must not leave its mode to the next one.
    if (settingsState.screenMode == CMD_SCREEN_FULL) ChangeDisplayMode(0, 0, 0);
    if (IsWindow(game.window)) {
        // DestroyWindow also destroys an attached menu. Detaching it first leaves it to the
        // DestroyMenu below, which also covers a bar that was hidden and so not attached.
        SetMenu(game.window, nullptr);
        DestroyWindow(game.window);
    }
    if (displayState.mainMenu) DestroyMenu(displayState.mainMenu);
    pumpMessages(20);
    game.window = nullptr;
    removeTree(game.folder);
}

void pumpMessages(DWORD ms) {
    const DWORD start = GetTickCount();
    // The queue is emptied at least once, even for 0 ms.
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            // Set only around the dispatch of a queued paint, which is how FakeDisplayProc tells
            // the system's paints from the host's.
            dispatchingPaint = message.message == WM_PAINT;
            DispatchMessageA(&message);
            dispatchingPaint = false;
        }
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

bool moveCursorTo(HWND window, int32_t y) {
    // The test's windows are its own: their messages are handled while the pointer settles.
    const bool steady = placeCursor(400, y, [](DWORD ms) { pumpMessages(ms); });
    // Sent in any case, so the window handles a move to this row even if the system delivered none
    // of its own.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(400, y));
    return steady;
}

std::string le32(int32_t value) {
    std::string bytes(4, '\0');
    // The cast makes the shift work on plain bits for negative values too: -1 gives four FF bytes,
    // and 40030 gives 5E 9C 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = char(uint32_t(value) >> (8 * i));
    return bytes;
}
