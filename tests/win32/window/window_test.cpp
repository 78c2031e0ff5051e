// The main window procedure and the dispatcher on a real window and menu, with an engine of
// the test's own; message boxes answered by a watcher thread.
#include "host/window/main_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "tests/win32/window/window_kit.h"

namespace {

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override { game = makeTestGame("window"); }
    void TearDown() override { endTestGame(game); }
    TestGame game;
};

TEST_F(MainWindow, ForwardsFocusMenuLoopsAndWheelToTheEngine) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        UINT forwarded;
        WPARAM forwardedW;
        LPARAM forwardedL;
    };
    const Case cases[] = {
        {WM_SETFOCUS, WPARAM(0x1234), 0, WM_SETFOCUS, 0, 0},
        {WM_KILLFOCUS, WPARAM(0x1234), 0, WM_KILLFOCUS, 0, 0},
        {WM_ENTERMENULOOP, TRUE, 0, WM_KILLFOCUS, 0, 0},
        {WM_EXITMENULOOP, TRUE, 0, WM_SETFOCUS, 0, 0},
        {WM_MOUSEWHEEL, WPARAM(0xFF880008), LPARAM(0x00C80064), WM_MOUSEWHEEL, WPARAM(0xFF880008), LPARAM(0x00C80064)},
        // The driver's message: its whole wParam is the distance, which goes to the high word.
        {startupState.wheelMessage, 120, LPARAM(0x00320019), WM_MOUSEWHEEL, WPARAM(120 << 16), LPARAM(0x00320019)},
        {startupState.wheelMessage, WPARAM(-120), 0, WM_MOUSEWHEEL, WPARAM(0xFF880000), 0},
    };
    for (const Case &c : cases) {
        clearEngineMessages();
        SendMessageA(game.window, c.message, c.wParam, c.lParam);
        const auto got = engineMessages();
        ASSERT_EQ(got.size(), 1u) << std::hex << c.message;
        EXPECT_EQ(got[0].message, c.forwarded) << std::hex << c.message;
        EXPECT_EQ(got[0].wParam, c.forwardedW) << std::hex << c.message;
        EXPECT_EQ(got[0].lParam, c.forwardedL) << std::hex << c.message;
    }
    EXPECT_NE(startupState.wheelMessage, 0u);
}

TEST_F(MainWindow, ForwardsNothingBeforeTheEngineHasAWindow) {
    const HWND display = engineState.engineWindow;
    engineState.engineWindow = nullptr;
    for (UINT message : {UINT(WM_SETFOCUS), UINT(WM_KILLFOCUS), UINT(WM_MOUSEWHEEL), startupState.wheelMessage})
        SendMessageA(game.window, message, 120, 0);
    EXPECT_TRUE(engineMessages().empty());
    engineState.engineWindow = display;
}

TEST_F(MainWindow, NeverErasesTheEnginesPicture) {
    HDC dc = GetDC(game.window);
    EXPECT_EQ(SendMessageA(game.window, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    ReleaseDC(game.window, dc);
}

TEST_F(MainWindow, CloseAsksAndCancelKeepsTheGame) {
    BoxWatcher watcher(answerCancel);
    engineState.quitPosted = 1;
    EXPECT_EQ(SendMessageA(game.window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(game.window));
    EXPECT_EQ(engineState.quitPosted, 0);
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "終了確認");
    EXPECT_EQ(boxes[0].text, "終了しますか？");
    // The exit command from the menu asks too.
    EXPECT_EQ(DispatchCommand(game.window, CMD_EXIT, 0), 0);
    EXPECT_TRUE(IsWindow(game.window));
    EXPECT_EQ(watcher.boxes().size(), 2u);
}

TEST_F(MainWindow, CloseWithOkDestroysTheWindow) {
    BoxWatcher watcher(answerOk);
    SendMessageA(game.window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(game.window));
    EXPECT_EQ(watcher.boxes().size(), 1u);
}

TEST_F(MainWindow, ScriptExitClosesWithoutAQuestion) {
    BoxWatcher watcher(answerCancel);
    engineState.quitPosted = 1;
    EXPECT_EQ(DispatchCommand(game.window, CMD_EXIT, 1), 0);
    EXPECT_FALSE(IsWindow(game.window));
    EXPECT_EQ(engineState.quitPosted, 0);
    EXPECT_TRUE(watcher.boxes().empty());
}

TEST_F(MainWindow, TitleAsksAndOkRestartsWithNoSlot) {
    BoxWatcher watcher([](const BoxSeen &box) { return box.text == "タイトルへ戻りますか？" ? IDOK : IDCANCEL; });
    slotSaveState.pendingSlot = 4;
    EXPECT_EQ(DispatchCommand(game.window, CMD_TITLE, 0), 0);
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "確認");
    EXPECT_EQ(boxes[0].text, "タイトルへ戻りますか？");
    EXPECT_EQ(slotSaveState.pendingSlot, -1);
    EXPECT_EQ(engineState.engineReady, 1);
    ASSERT_EQ(traceCount(recordedEngineCalls(), "OXM_StopScript"), 1u);
    ASSERT_EQ(traceCount(recordedEngineCalls(), "OXM_StartScript *"), 1u);
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_RegisterArchive *"), 11u);
}

TEST_F(MainWindow, TitleCancelChangesNothing) {
    BoxWatcher watcher(answerCancel);
    slotSaveState.pendingSlot = 4;
    DispatchCommand(game.window, CMD_TITLE, 0);
    EXPECT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(slotSaveState.pendingSlot, 4);
    EXPECT_TRUE(recordedEngineCalls().empty());
    slotSaveState.pendingSlot = -1;
}

TEST_F(MainWindow, TitleFromAScriptSkipsTheQuestionAndNeedsTheEngine) {
    BoxWatcher watcher(answerCancel);
    slotSaveState.pendingSlot = 2;
    engineState.engineReady = 0;
    DispatchCommand(game.window, CMD_TITLE, 1);
    EXPECT_TRUE(recordedEngineCalls().empty());
    EXPECT_EQ(slotSaveState.pendingSlot, 2);
    engineState.engineReady = 1;
    DispatchCommand(game.window, CMD_TITLE, 1);
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_StartScript *"), 1u);
    EXPECT_EQ(slotSaveState.pendingSlot, -1);
    EXPECT_TRUE(watcher.boxes().empty());
}

void putInt(uint8_t *at, uint32_t value) {
    for (int b = 0; b < 4; ++b) at[b] = uint8_t(value >> (8 * b));
}

TEST_F(MainWindow, VersionBoxShowsBothVersions) {
    memset(fakeVersionRecord, 0, sizeof fakeVersionRecord);
    putInt(fakeVersionRecord, 3);
    putInt(fakeVersionRecord + 4, 14);
    putInt(fakeVersionRecord + 8, 15);
    putInt(fakeVersionRecord + 12, 926);
    strcpy(reinterpret_cast<char *>(fakeVersionRecord + 16), "試験用エンジン");
    BoxWatcher watcher(answerOk);
    EXPECT_EQ(DispatchCommand(game.window, CMD_VERSION, 0), 0);
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "バージョン情報");
    EXPECT_EQ(boxes[0].text,
              "Zovanna!\nVersion " VESK_PROJECT_VERSION "\n\nOXM.DLL\nVersion 3.14.15.926\n試験用エンジン");

    // A text that fills the record to its end is shown up to there, never past it.
    memset(fakeVersionRecord + 16, 'z', sizeof fakeVersionRecord - 16);
    DispatchCommand(game.window, CMD_VERSION, 0);
    ASSERT_EQ(watcher.boxes().size(), 2u);
    EXPECT_EQ(watcher.boxes()[1].text,
              "Zovanna!\nVersion " VESK_PROJECT_VERSION "\n\nOXM.DLL\nVersion 3.14.15.926\n" + std::string(112, 'z'));
}

struct WindowState {
    LONG style;
    LONG exStyle;
    RECT rect;
    HMENU menu;
    bool barShown;
};

WindowState stateOf(HWND window) {
    WindowState state{GetWindowLongA(window, GWL_STYLE),
                      GetWindowLongA(window, GWL_EXSTYLE),
                      {},
                      GetMenu(window),
                      displayState.menuBarShown};
    GetWindowRect(window, &state.rect);
    return state;
}

bool sameState(const WindowState &a, const WindowState &b) {
    return a.style == b.style && a.exStyle == b.exStyle && EqualRect(&a.rect, &b.rect) && a.menu == b.menu &&
           a.barShown == b.barShown;
}

TEST_F(MainWindow, CommandsWithoutActionChangeNothing) {
    LoadSettings();
    const std::string file = game.folder + "VESK.ID";
    const std::string before = readFileBytes(file);
    const WindowState window = stateOf(game.window);
    BoxWatcher watcher(answerOk);
    // 40032, 40600, 40601, and a high word of 1 on commands of the table, which the movie
    // module ignores.
    const WPARAM commands[] = {40032,           40600,           40601,           0x10000 | 40001,
                               0x10000 | 40031, 0x10000 | 40400, 0x10000 | 40300, 0x10000 | 40010};
    for (WPARAM command : commands) {
        EXPECT_EQ(SendMessageA(game.window, WM_COMMAND, command, 0), 0) << command;
        pumpMessages(30);
        ASSERT_TRUE(IsWindow(game.window)) << command;
    }
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_TRUE(recordedEngineCalls().empty());
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
    EXPECT_EQ(settingsState.bgmMode, CMD_BGM_ON);
    EXPECT_EQ(settingsState.colorDepth, 16);
    EXPECT_TRUE(sameState(window, stateOf(game.window)));
}

TEST_F(MainWindow, MenuChecksFollowTheGroup) {
    struct Case {
        const int32_t *group;
        int32_t selected;
        UINT checked; // 0: none
    };
    const Case cases[] = {
        {SCREEN_GROUP, 40031, 40031}, {SCREEN_GROUP, 40030, 40030}, {BGM_GROUP, 40011, 40011},
        {BGM_GROUP, 40010, 40010},    {VOICE_GROUP, 40022, 40022},  {VOICE_GROUP, 40021, 40021},
        {VOICE_GROUP, 40020, 40020},  {VOICE_GROUP, 40031, 0},      {SCREEN_GROUP, 0, 0},
        {BGM_GROUP, 40020, 0},
    };
    for (const Case &c : cases) {
        SetMenuChecks(c.group, c.selected);
        for (const int32_t *member = c.group; *member; ++member)
            EXPECT_EQ(isChecked(UINT(*member)), UINT(*member) == c.checked) << c.selected << " " << *member;
        EXPECT_EQ(GetMenu(game.window), displayState.mainMenu);
    }
    // The bar's items are enabled by position after every change.
    EnableMenuItem(displayState.mainMenu, 1, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(displayState.mainMenu, 2, MF_BYPOSITION | MF_GRAYED);
    SetMenuChecks(SCREEN_GROUP, 40030);
    EXPECT_EQ(GetMenuState(displayState.mainMenu, 1, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(displayState.mainMenu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
    // Without the bar attached nothing is attached again.
    SetMenu(game.window, nullptr);
    displayState.menuBarShown = false;
    SetMenuChecks(BGM_GROUP, 40011);
    EXPECT_EQ(GetMenu(game.window), nullptr);
    EXPECT_TRUE(isChecked(40011));
}

void moveTo(HWND window, int32_t y) {
    ASSERT_TRUE(moveCursorTo(window, y)) << "the cursor cannot be placed on row " << y;
}

bool barAttached(HWND window) {
    return GetMenu(window) == displayState.mainMenu && displayState.menuBarShown;
}

bool barDetached(HWND window) {
    return GetMenu(window) == nullptr && !displayState.menuBarShown;
}

TEST_F(MainWindow, WindowedModeLeavesTheBarAlone) {
    for (int32_t y : {5, 0, 1, 0}) {
        moveTo(game.window, y);
        EXPECT_TRUE(barAttached(game.window)) << y;
    }
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, 0);
    EXPECT_TRUE(barAttached(game.window));
    ShowMenuBar(false, game.window);
    EXPECT_TRUE(barAttached(game.window));
    // Minimising a framed window only minimises it.
    const std::string file = game.folder + "VESK.ID";
    SendMessageA(game.window, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
    EXPECT_EQ(readFileBytes(file), "");
    EXPECT_TRUE(recordedEngineCalls().empty());
}

// Full screen as far as the window is concerned, without touching the display: the rule for
// the bar reads only the mode and the cursor.
void pretendFullScreen(HWND window) {
    settingsState.screenMode = CMD_SCREEN_FULL;
    SetWindowLongA(window, GWL_STYLE, WS_POPUP);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 800, 600, SWP_SHOWWINDOW);
    SetMenu(window, nullptr);
    displayState.menuBarShown = false;
}

TEST_F(MainWindow, FullScreenBarFollowsTheTopRow) {
    moveTo(game.window, 0);
    pretendFullScreen(game.window);
    lastCursorY = 0;
    // The cursor starts on row 0: its first move there shows nothing.
    moveTo(game.window, 0);
    EXPECT_TRUE(barDetached(game.window));
    struct Step {
        int32_t y;
        bool shown;
    };
    // Row 1 is on the bar, row 300 is not.
    const Step steps[] = {{5, false}, {0, true}, {0, true}, {1, true}, {300, false}, {0, true}};
    for (const Step &s : steps) {
        clearEngineMessages();
        const bool wasShown = displayState.menuBarShown;
        moveTo(game.window, s.y);
        EXPECT_EQ(barAttached(game.window), s.shown) << "row " << s.y;
        EXPECT_EQ(barDetached(game.window), !s.shown) << "row " << s.y;
        EXPECT_EQ(lastCursorY, s.y);
        RECT rect;
        GetWindowRect(game.window, &rect);
        EXPECT_EQ(rect.top, s.shown ? GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYCAPTION) : 0) << s.y;
        EXPECT_EQ(rect.right - rect.left, 800);
        EXPECT_EQ(rect.bottom - rect.top, 600);
        EXPECT_TRUE(GetWindowLongA(game.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // Each change asks the engine to repaint; no change asks nothing.
        const auto painted = engineMessages();
        EXPECT_EQ(painted.size(), wasShown != s.shown ? 1u : 0u) << s.y;
        if (!painted.empty()) {
            EXPECT_EQ(painted[0].message, UINT(WM_PAINT));
        }
    }
}

TEST_F(MainWindow, FullScreenAltShowsAndHidesTheBar) {
    constexpr LPARAM kAltDown = 0x20380001, kAltUp = LPARAM(0xC0380001);
    pretendFullScreen(game.window);
    moveTo(game.window, 300);
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, kAltDown);
    EXPECT_TRUE(barAttached(game.window));
    EXPECT_EQ(lastCursorY, 300);
    // The bar stays while the cursor stays on that row.
    moveTo(game.window, 300);
    EXPECT_TRUE(barAttached(game.window));
    // Over a shown bar, the press keeps it (for a letter) and the release alone hides it.
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, kAltDown);
    EXPECT_TRUE(barAttached(game.window));
    SendMessageA(game.window, WM_SYSKEYUP, VK_MENU, kAltUp);
    EXPECT_TRUE(barDetached(game.window));
    // Other keys do nothing.
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_F10, 0);
    EXPECT_TRUE(barDetached(game.window));
    // Alt with another key between keeps the bar on the release.
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, kAltDown);
    EXPECT_TRUE(barAttached(game.window));
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, kAltDown);
    SendMessageA(game.window, WM_SYSKEYDOWN, 'Q', kAltDown);
    SendMessageA(game.window, WM_SYSKEYUP, VK_MENU, kAltUp);
    EXPECT_TRUE(barAttached(game.window));
    // Shown by Alt, the bar goes as soon as the cursor moves to another row off the bar.
    moveTo(game.window, 301);
    EXPECT_TRUE(barDetached(game.window));
}

TEST_F(MainWindow, ShowMenuBarDoesNothingTwice) {
    pretendFullScreen(game.window);
    clearEngineMessages();
    ShowMenuBar(false, game.window);
    EXPECT_TRUE(barDetached(game.window));
    ShowMenuBar(true, game.window);
    ShowMenuBar(true, game.window);
    EXPECT_TRUE(barAttached(game.window));
    EXPECT_EQ(engineMessages().size(), 1u);
}

// A screen that offers no 800 x 600 mode: the switch fails, and the command it posts brings
// the game back framed with windowed mode stored.
TEST_F(MainWindow, NoFullScreenModeEndsFramed) {
    const char *expect = getenv("VESK_EXPECT_MODES");
    ASSERT_TRUE(expect && strcmp(expect, "none") == 0) << "run through CTest, on the plain X screen";
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    LoadSettings();
    SetMenuChecks(SCREEN_GROUP, settingsState.screenMode);
    const std::string file = game.folder + "VESK.ID";
    // Maximising is the player's way to full screen.
    ShowWindow(game.window, SW_MAXIMIZE);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_FULL);
    EXPECT_EQ(readFileBytes(file).substr(0, 4), le32(40031));
    pumpMessages(200);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
    EXPECT_EQ(readFileBytes(file).substr(0, 4), le32(40030));
    EXPECT_TRUE(isChecked(40030));
    EXPECT_FALSE(isChecked(40031));
    const WindowState state = stateOf(game.window);
    EXPECT_EQ(state.style & (WS_POPUP | kWindowedStyle), kWindowedStyle);
    EXPECT_FALSE(state.exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(barAttached(game.window));
    const int outerW = 800 + 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER));
    const int outerH = 600 + 2 * (GetSystemMetrics(SM_CYEDGE) + 2 * GetSystemMetrics(SM_CYBORDER)) +
                       GetSystemMetrics(SM_CYMENUSIZE) + GetSystemMetrics(SM_CYSIZE);
    EXPECT_EQ(state.rect.left, (GetSystemMetrics(SM_CXFULLSCREEN) - outerW) / 2);
    EXPECT_EQ(state.rect.top, (GetSystemMetrics(SM_CYFULLSCREEN) - outerH) / 2);
    EXPECT_EQ(state.rect.right - state.rect.left, outerW);
    EXPECT_EQ(state.rect.bottom - state.rect.top, outerH);
    // The engine heard of the windowed state, never of full screen. (This system reports a
    // display change even for a restore that changes nothing, and each report tells it.)
    const auto display = traceWhere(recordedEngineCalls(), "OXM_ChangeDisplayStatus");
    ASSERT_FALSE(display.empty());
    for (const std::string &call : display) EXPECT_EQ(call, "OXM_ChangeDisplayStatus 0x00001000");
    // The desktop kept its mode.
    screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), height);
    ReleaseDC(nullptr, screen);
    // And a second window command, now in windowed mode, does nothing.
    clearRecordedEngineCalls();
    DispatchCommand(game.window, CMD_SCREEN_WINDOW, 0);
    EXPECT_TRUE(recordedEngineCalls().empty());
}

// Where no display change is reported because the mode never changed, the window command
// puts the frame back itself.
TEST_F(MainWindow, WindowCommandRestoresTheFrameWithoutADisplayChange) {
    pretendFullScreen(game.window);
    swallowDisplayChanges = true;
    clearEngineMessages();
    DispatchCommand(game.window, CMD_SCREEN_WINDOW, 0);
    pumpMessages(100);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
    EXPECT_EQ(readFileBytes(game.folder + "VESK.ID").substr(0, 4), le32(40030));
    const WindowState state = stateOf(game.window);
    EXPECT_EQ(state.style & (WS_POPUP | kWindowedStyle), kWindowedStyle);
    EXPECT_FALSE(state.exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(barAttached(game.window));
    const auto display = traceWhere(recordedEngineCalls(), "OXM_ChangeDisplayStatus");
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(display[0], "OXM_ChangeDisplayStatus 0x00001000");
    swallowDisplayChanges = false;
}

// A screen request that comes during a restart's stop waits for the stop's end. A release of
// the held commands inside the stop (a loop of the engine's that dispatches it) leaves it held;
// it used to take it, hold it again and take it again, for good.
TEST_F(MainWindow, ScreenRequestDuringAStopWaitsForTheStopsEnd) {
    ASSERT_EQ(beginStop(), StopStart::begun);
    struct StopEnder {
        ~StopEnder() {
            if (stopUnderWay()) endStop();
        }
    } ender;
    clearRecordedEngineCalls();
    DispatchCommand(game.window, CMD_SCREEN_FULL, CMD_SCREEN_FULL);
    releaseHeldCommands(game.window);
    pumpMessages(100);
    EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
    EXPECT_TRUE(traceWhere(recordedEngineCalls(), "OXM_ChangeDisplayStatus").empty());
    endStop();
    // Carried out now: this screen has no full-screen mode, so the switch fails and comes back
    // framed, which the engine hears of.
    pumpMessages(300);
    EXPECT_EQ(readFileBytes(game.folder + "VESK.ID").substr(0, 4), le32(40030));
    EXPECT_FALSE(traceWhere(recordedEngineCalls(), "OXM_ChangeDisplayStatus").empty());
}

// Some engine's loop inside a restart's stop lets a menu open and dispatches a close that
// another program posted meanwhile: the menu counts as one of the host's loops, and the close
// waits for the stop's end and for the menu, then asks as a close does.
TEST_F(MainWindow, ACloseDuringAStopIsCarriedOutWhenTheStopEnds) {
    struct Case {
        const char *name;
        bool menuOpen;
    };
    for (const Case &c : {Case{"menu open", true}, Case{"no menu", false}}) {
        SCOPED_TRACE(c.name);
        if (!IsWindow(game.window)) {
            endTestGame(game);
            game = makeTestGame("window");
        }
        BoxWatcher watcher(answerOk);
        ASSERT_EQ(beginStop(), StopStart::begun);
        struct StopEnder {
            ~StopEnder() {
                if (stopUnderWay()) endStop();
            }
        } ender;
        if (c.menuOpen) {
            SendMessageA(game.window, WM_ENTERMENULOOP, FALSE, 0);
            EXPECT_TRUE(modalLoopOpen()) << "the menu was not counted";
        }
        SendMessageA(game.window, WM_CLOSE, 0, 0);
        pumpMessages(100);
        EXPECT_TRUE(IsWindow(game.window));
        endStop();
        pumpMessages(100);
        if (c.menuOpen) {
            EXPECT_TRUE(IsWindow(game.window)) << "the close ran inside the menu";
            SendMessageA(game.window, WM_EXITMENULOOP, FALSE, 0);
            pumpMessages(100);
        }
        EXPECT_FALSE(IsWindow(game.window)) << "the close was lost";
        EXPECT_TRUE(watcher.boxes().size() == 1 && watcher.boxes()[0].caption == "終了確認")
            << "the close did not ask once";
    }
}

} // namespace
