// Display modes in Wine's virtual desktop, where 800 x 600 can really be set: the mode change
// and its restore, the switch to full screen and back, maximising, and the bar in full screen.
#include "host/window/display.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/startup.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/main_window.h"
#include "tests/harness/host_process.h"
#include "tests/win32/window/window_kit.h"

namespace {

struct Screen {
    int width, height, bits;
};

// The DC of the whole screen reports the mode in force at the moment of the call, so calls before
// and after a change can be compared.
Screen screenNow() {
    HDC dc = GetDC(nullptr);
    const Screen screen{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL)};
    ReleaseDC(nullptr, dc);
    return screen;
}

// Passes only if the variable is exactly "desktop". Unset or with another value the test fails
// instead of being skipped, so a run in the wrong setting is noticed.
void requireDesktop() {
    const char *expect = getenv("VESK_EXPECT_MODES");
    ASSERT_TRUE(expect && strcmp(expect, "desktop") == 0) << "run through CTest, in the virtual desktop";
}

using DisplayModes = FreshHostProcess;

TEST_F(DisplayModes, ChangeToTheGamesSizeAndRestore) {
    requireDesktop();
    const Screen desktop = screenNow();
    ASSERT_EQ(desktop.width, 1024);
    ASSERT_EQ(desktop.height, 768);
    ASSERT_TRUE(ChangeDisplayMode(800, 600, CDS_FULLSCREEN));
    const Screen game = screenNow();
    EXPECT_EQ(game.width, 800);
    EXPECT_EQ(game.height, 600);
    // Only a width and a height are passed, so the colour depth has to stay that of the desktop.
    EXPECT_EQ(game.bits, desktop.bits);
    // Zero for both sizes and the flags is the call that restores the desktop's mode; endTestGame
    // uses the same one.
    EXPECT_TRUE(ChangeDisplayMode(0, 0, 0));
    const Screen back = screenNow();
    EXPECT_EQ(back.width, desktop.width);
    EXPECT_EQ(back.height, desktop.height);
    EXPECT_EQ(back.bits, desktop.bits);
    // A size that no mode has changes nothing.
    EXPECT_FALSE(ChangeDisplayMode(801, 600, CDS_FULLSCREEN));
    // Compared with the desktop as it was at the start, which also shows that the failed change
    // left no half-made mode behind.
    EXPECT_EQ(screenNow().width, desktop.width);
}

// Starts each test in windowed mode with settings loaded. The two expect methods check the same
// state from all sides: the setting, the stored file, the menu check, the display mode, the
// window's style and place, and the menu bar.
class FullScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        requireDesktop();
        game = makeTestGame("display");
        // Has to follow makeTestGame, which points saveFolder at the test's own folder.
        LoadSettings();
        SetMenuChecks(SCREEN_GROUP, settingsState.screenMode);
        // Drops what the setup recorded, so that the first display status seen later belongs to
        // the test's own switch.
        clearRecordedEngineCalls();
        // Read before any switch: this is the mode that expectWindowed wants back and whose depth
        // full screen must keep.
        desktop = screenNow();
    }
    void TearDown() override { endTestGame(game); }
    // The file begins with the screen command as four little-endian bytes: 40031 is 0x9C5F, stored
    // as 5F 9C 00 00.
    std::string storedMode() const { return readFileBytes(game.folder + "VESK.ID").substr(0, 4); }

    void expectFullScreen() {
        EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_FULL);
        EXPECT_EQ(storedMode(), le32(40031));
        EXPECT_TRUE(isChecked(40031));
        const Screen now = screenNow();
        EXPECT_EQ(now.width, 800);
        EXPECT_EQ(now.height, 600);
        EXPECT_EQ(now.bits, desktop.bits);
        // Visibility and sibling clipping are masked out, since they say nothing about the frame.
        // What remains must be WS_POPUP alone, so any leftover caption or border bit fails.
        EXPECT_EQ(GetWindowLongA(game.window, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS), LONG(WS_POPUP));
        EXPECT_TRUE(GetWindowLongA(game.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        RECT rect;
        GetWindowRect(game.window, &rect);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 800);
        EXPECT_EQ(rect.bottom, 600);
        EXPECT_EQ(GetMenu(game.window), nullptr);
        // The flag and the menu really attached are kept separately by the host, so both are
        // checked.
        EXPECT_FALSE(displayState.menuBarShown);
    }

    void expectWindowed() {
        EXPECT_EQ(settingsState.screenMode, CMD_SCREEN_WINDOW);
        EXPECT_EQ(storedMode(), le32(40030));
        EXPECT_TRUE(isChecked(40030));
        const Screen now = screenNow();
        EXPECT_EQ(now.width, desktop.width);
        EXPECT_EQ(now.height, desktop.height);
        // Looks only at the popup bit and the windowed bits: all of the latter must be set and the
        // popup bit gone, while other bits may differ.
        EXPECT_EQ(GetWindowLongA(game.window, GWL_STYLE) & (WS_POPUP | kWindowedStyle), kWindowedStyle);
        EXPECT_FALSE(GetWindowLongA(game.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // The picture is 800 x 600 and the frame comes on top. With an edge of 2 and a border of
        // 1, the width is 800 + 2 * (2 + 1) = 806.
        const int outerW = 800 + 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER));
        const int outerH = 600 + 2 * (GetSystemMetrics(SM_CYEDGE) + 2 * GetSystemMetrics(SM_CYBORDER)) +
                           GetSystemMetrics(SM_CYMENUSIZE) + GetSystemMetrics(SM_CYSIZE);
        RECT rect;
        GetWindowRect(game.window, &rect);
        // Centred in the area that a maximised window's client would have. If that is 1024 wide, a
        // window of 806 starts at (1024 - 806) / 2 = 109.
        EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXFULLSCREEN) - outerW) / 2);
        EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYFULLSCREEN) - outerH) / 2);
        EXPECT_EQ(rect.right - rect.left, outerW);
        EXPECT_EQ(rect.bottom - rect.top, outerH);
        EXPECT_EQ(GetMenu(game.window), displayState.mainMenu);
        EXPECT_TRUE(displayState.menuBarShown);
    }

    // What the engine was told of the display: full screen once, then windowed at every
    // display change that followed (this system reports two per change).
    void expectDisplayStatuses(bool cameBack) {
        const auto calls = traceWhere(recordedEngineCalls(), "OXM_ChangeDisplayStatus");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "OXM_ChangeDisplayStatus 0x00002000");
        if (cameBack) {
            // A lower bound only, because the number of reports per change depends on the system.
            EXPECT_GE(calls.size(), 2u);
        } else {
            EXPECT_EQ(calls.size(), 1u);
        }
        for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i], "OXM_ChangeDisplayStatus 0x00001000") << i;
    }

    TestGame game;
    Screen desktop{};
};

TEST_F(FullScreen, ScreenCommandSwitchesAndComesBack) {
    clearEngineMessages();
    // SendMessage returns after the window has handled the command, so the switch can be checked
    // at once without pumping.
    SendMessageA(game.window, WM_COMMAND, CMD_SCREEN_FULL, 0);
    expectFullScreen();
    expectDisplayStatuses(false);
    // The engine repaints after the change.
    const auto painted = engineMessages();
    ASSERT_FALSE(painted.empty());
    // Only the last message counts; focus messages may come before the repaint.
    EXPECT_EQ(painted.back().message, UINT(WM_PAINT));

    // The same command sent in full screen acts as a toggle and leads back to windowed mode.
    SendMessageA(game.window, WM_COMMAND, CMD_SCREEN_FULL, 0);
    pumpMessages(200); // the display change may also be reported later
    expectWindowed();
    expectDisplayStatuses(true);
}

TEST_F(FullScreen, MaximiseSwitchesAndTheWindowCommandComesBack) {
    ShowWindow(game.window, SW_MAXIMIZE);
    pumpMessages(100);
    expectFullScreen();
    // The window command, as a failed switch or a minimise would send it, returns to windowed mode.
    SendMessageA(game.window, WM_COMMAND, CMD_SCREEN_WINDOW, 0);
    pumpMessages(200);
    expectWindowed();
    expectDisplayStatuses(true);
}

TEST_F(FullScreen, MinimiseReturnsToWindowedMode) {
    SendMessageA(game.window, WM_COMMAND, CMD_SCREEN_FULL, 0);
    expectFullScreen();
    // Only the notice of a minimise is sent; the window is not really minimised, so its restored
    // rectangle can be measured afterwards.
    SendMessageA(game.window, WM_SIZE, SIZE_MINIMIZED, 0);
    pumpMessages(200);
    expectWindowed();
}

TEST_F(FullScreen, BarOnTheTopRowAndWithAlt) {
    SendMessageA(game.window, WM_COMMAND, CMD_SCREEN_FULL, 0);
    expectFullScreen();
    struct Step {
        int32_t y;
        bool shown;
    };
    // Rows 1 and 3 are on the bar; row 300 is not.
    const Step steps[] = {{5, false}, {0, true}, {1, true}, {300, false}, {0, true}, {300, false}};
    // The order matters, as each step starts from the bar left by the one before. Row 5 shows
    // nothing because only reaching row 0 brings the bar; row 1 then keeps it, and row 300 hides
    // it.
    for (const Step &s : steps) {
        ASSERT_TRUE(moveCursorTo(game.window, s.y)) << s.y;
        EXPECT_EQ(GetMenu(game.window) == displayState.mainMenu, s.shown) << s.y;
        EXPECT_EQ(displayState.menuBarShown, s.shown) << s.y;
        RECT rect;
        GetWindowRect(game.window, &rect);
        // With the bar attached the window is moved so that the menu lies at the top of the
        // screen. A menu height of 20 and a caption of 23 would give a top of -3.
        EXPECT_EQ(rect.top, s.shown ? GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYCAPTION) : 0) << s.y;
        EXPECT_TRUE(GetWindowLongA(game.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    // The last step left the bar hidden with the cursor on row 300, so here Alt alone shows it.
    // The row is recorded too, as later moves are judged against it.
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    EXPECT_EQ(GetMenu(game.window), displayState.mainMenu);
    EXPECT_EQ(lastCursorY, 300);
    // Over the shown bar Alt alone hides it on the release.
    SendMessageA(game.window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    EXPECT_EQ(GetMenu(game.window), displayState.mainMenu);
    SendMessageA(game.window, WM_SYSKEYUP, VK_MENU, LPARAM(0xC0380001));
    EXPECT_EQ(GetMenu(game.window), nullptr);
    // The display mode stays 800 x 600 throughout.
    EXPECT_EQ(screenNow().width, 800);
}

} // namespace
