// A test fixture with a fresh game folder per test, named after the test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/game.h"

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = makeGameFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override {
        removeGameFolder(folder);
        // A game killed in full screen leaves the prefix's desktop in its mode for every later
        // test: put it back here, whatever the test's assertions did.
        restoreDesktopMode();
    }
    GameFolder folder;
};

// The boxes are count times the same question: caption, text, and the question icon wherever
// the screen can be read back.
inline ::testing::AssertionResult sameQuestion(const std::vector<BoxSeen> &boxes, size_t count, const char *caption,
                                               const char *text) {
    if (boxes.size() != count)
        return ::testing::AssertionFailure() << boxes.size() << " boxes where " << count << " were expected";
    for (const BoxSeen &box : boxes) {
        if (box.caption != caption || box.text != text)
            return ::testing::AssertionFailure() << "a box \"" << box.caption << "\": \"" << box.text << "\"";
        if (box.iconReadable && box.iconStyle != MB_ICONQUESTION)
            return ::testing::AssertionFailure() << "\"" << box.text << "\" without the question icon";
    }
    return ::testing::AssertionSuccess();
}

// The run ended with exit code -1 after exactly one "エラー" box with text and icon (an MB_ICON
// style, or 0 for none), the icon checked wherever the screen can be read back.
inline ::testing::AssertionResult refusedWithError(const GameRun &run, const char *text, DWORD icon) {
    if (run.exitCode != DWORD(-1)) return ::testing::AssertionFailure() << "exit code " << int(run.exitCode);
    if (run.boxes.size() != 1) return ::testing::AssertionFailure() << run.boxes.size() << " boxes";
    const BoxSeen &box = run.boxes[0];
    if (box.caption != "エラー" || box.text != text)
        return ::testing::AssertionFailure() << "a box \"" << box.caption << "\": \"" << box.text << "\"";
    if (box.iconReadable && box.iconStyle != icon)
        return ::testing::AssertionFailure() << "\"" << box.text << "\" with icon style " << box.iconStyle;
    return ::testing::AssertionSuccess();
}
