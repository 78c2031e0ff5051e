// The colour depth the program accepts, and the single copy; run once per screen depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/harness/game_test.h"
#include "tests/harness/trace.h"

namespace {

// GetDC with a null window yields the DC of the whole screen, so BITSPIXEL is the depth of the
// display itself and not of the game's window.
int screenDepth() {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

class Depth : public GameTest {};

// One run sees one depth, so just one branch below is exercised each time. The depth is first
// checked against the variable, so that a display at the wrong depth fails here instead of passing
// the other branch.
TEST_F(Depth, OnlyHighColourScreensStartTheGame) {
    const char *expected = getenv("VESK_EXPECT_DEPTH");
    ASSERT_NE(expected, nullptr) << "run by CTest with a screen depth";
    ASSERT_EQ(screenDepth(), atoi(expected)) << "the X server was not started at that depth";
    // The script asks for the quit at once; the wait gives the host time to close while the script
    // is still running.
    writeGameFile(folder, "SYSTEM.OXM", "call 2\nwait 5000\n");
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    // 8 bits per pixel make 256 colours, the highest depth that is still refused; at 16 the else
    // branch applies.
    if (screenDepth() <= 8) {
        EXPECT_TRUE(refusedWithError(
            run, "画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい",
            MB_ICONERROR));
        if (!run.boxes.empty() && !run.boxes[0].iconReadable)
            printf("note: the screen cannot be read back at this depth; the icon was not checked\n");
        EXPECT_EQ(traceCount(run.trace, "OXM_Initialize *"), 0u) << "no window, no engine";
    } else {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(traceCount(run.trace, "OXM_Initialize * -> 0x*"), 1u);
    }
}

// The first copy is minimized before the second starts, so that its return to the foreground can
// only be seen as a change from that state.
TEST_F(Depth, ASecondCopyBringsTheFirstForwardAndEnds) {
    if (screenDepth() <= 8) GTEST_SKIP() << "the game does not start at this depth";
    // An endless script keeps the first copy alive until the test itself closes it.
    writeGameFile(folder, "SYSTEM.OXM", "label forever\nwait 100\ngoto forever\n");
    GameProcess first = startGame(folder);
    ASSERT_NE(first.process, nullptr);
    HWND window = findMainWindow(first.processId, 30000);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    // Minimizing may take effect late, so this polls up to 100 times 20 ms, about two seconds,
    // before the assertion.
    for (int i = 0; i < 100 && !IsIconic(window); ++i) Sleep(20);
    ASSERT_TRUE(IsIconic(window));

    // Both copies start in the same folder and so share one trace.txt, which lets the count
    // further down cover the two together.
    GameProcess second = startGame(folder);
    ASSERT_NE(second.process, nullptr);
    bool timedOut = false;
    EXPECT_EQ(waitGame(second, 30000, &timedOut), 0u);
    EXPECT_FALSE(timedOut);
    for (int i = 0; i < 100 && IsIconic(window); ++i) Sleep(20);
    EXPECT_FALSE(IsIconic(window)) << "the first copy was not restored";
    EXPECT_EQ(GetForegroundWindow(), window);
    // Only one engine ever started.
    EXPECT_EQ(traceCount(readTrace(folder.path + "\\trace.txt"), "OXM_Initialize *"), 1u);

    PostMessageA(window, WM_CLOSE, 0, 1); // a close that does not ask
    EXPECT_EQ(waitGame(first, 30000, &timedOut), 0u);
    EXPECT_FALSE(timedOut);
}

} // namespace
