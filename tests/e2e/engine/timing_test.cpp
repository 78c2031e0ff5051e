// The host against the stand-in engine's strict mode, which helps with nothing: its stop
// handles no message and gives up after a bounded wait, host functions come from a second
// engine thread too, statements are delayed at random, and whatever a real engine would not
// forgive is written to the trace as a "strict fault". Each case posts a command at the moment
// that used to hurt: inside a question, a dialog or the version box, during a stop, twice in a
// row.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/engine/command_numbers.h"
#include "host/settings/settings_core.h"
#include "tests/harness/test_window.h"
#include "tests/harness/game_test.h"
#include "tests/harness/saves_check.h"
#include "tests/harness/trace.h"

namespace {

constexpr size_t kNowhere = size_t(-1);
constexpr WPARAM kTitle = 40300;
constexpr WPARAM kVersion = 40400;
constexpr WPARAM kSaveSlot3 = 40203;
const char kNameEntryCaption[] = "「Zovanna!」名前入力";
const char kOverwrite[] = "上書きしてよろしいですか？";

const std::vector<std::pair<std::string, std::string>> kStrict = {
    {"OXM_STRICT", "11"}, {"OXM_STRICT_STOP_MS", std::to_string(scaledMs(3000))}, {"OXM_STRICT_DELAY_MS", "5"}};

size_t lineOf(const std::vector<std::string> &trace, const char *pattern, size_t from = 0) {
    for (size_t i = from; i < trace.size(); ++i)
        if (traceMatches(trace[i], pattern)) return i;
    return kNowhere;
}

// The end of the trace, for a failure's message.
std::string traceTail(const GameRun &run) {
    std::string tail = "\nthe trace's last lines:\n";
    for (size_t i = run.trace.size() > 40 ? run.trace.size() - 40 : 0; i < run.trace.size(); ++i)
        tail += "  " + run.trace[i] + "\n";
    return tail;
}

::testing::AssertionResult endedCleanly(const GameRun &run) {
    if (run.timedOut) return ::testing::AssertionFailure() << "the game did not end" << traceTail(run);
    if (run.exitCode != 0) return ::testing::AssertionFailure() << "exit code " << int(run.exitCode) << traceTail(run);
    const std::vector<std::string> faults = strictFaults(run.trace);
    if (faults.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string &fault : faults) failure << fault << "\n";
    return failure << traceTail(run);
}

// The text of variable index in a slot's variables, or a note that it is missing.
std::string slotText(const std::vector<Variable> &variables, size_t index) {
    return index < variables.size() ? variables[index].text : "(no variable)";
}

class Timing : public GameTest {
  protected:
    GameRun play(const char *script, GameOptions options) {
        writeGameFile(folder, "SYSTEM.OXM", script);
        options.environment = kStrict;
        options.timeoutMs = 90000;
        return runGame(folder, options);
    }
    std::string tracePath() const { return folder.path + "\\trace.txt"; }
    size_t starts() const { return traceCount(readTrace(tracePath()), "script start *"); }
    bool waitForStarts(size_t count) const {
        for (int i = 0; i < 1000 && starts() < count; ++i) Sleep(20);
        return starts() >= count;
    }
};

TEST_F(Timing, AFailedStartAsksTheEngineNothingMoreAndKeepsTheSystemSaves) {
    writeGameFile(folder, "OXMFAIL.TXT", "fail");
    const std::string system(1300, 'S'), sub(20500, 'U');
    writeGameFile(folder, "VESKSYS.SAV", system);
    writeGameFile(folder, "VESKSUB.SAV", sub);
    GameRun run = play("call 2\n", {});
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(refusedWithError(run, "OXM.DLLの初期化に失敗しました", 0));
    EXPECT_TRUE(strictFaults(run.trace).empty()) << strictFaults(run.trace)[0];
    EXPECT_EQ(readGameFile(folder, "VESKSYS.SAV"), system);
    EXPECT_EQ(readGameFile(folder, "VESKSUB.SAV"), sub);
}

// While the failed start's box is open, its loop dispatches what others post: the version box,
// a name entry, the screen requests and a close that asks. None of them may reach the engine
// whose initialisation failed, or open a box beside the error.
TEST_F(Timing, CommandsPostedDuringAFailedStartsBoxReachNoEngineAndOpenNoBox) {
    writeGameFile(folder, "OXMFAIL.TXT", "fail");
    GameOptions options;
    options.answer = [](const BoxSeen &box) {
        // A name entry that should not have opened: cancelled, so that the run ends.
        if (box.caption == kNameEntryCaption) {
            PostMessageA(box.window, WM_COMMAND, 50201, 0);
            return 0;
        }
        if (box.caption != "エラー") return IDOK;
        PostMessageA(box.owner, WM_COMMAND, CMD_NAME_ENTRY, 100);
        PostMessageA(box.owner, WM_COMMAND, CMD_SCREEN_FULL, CMD_SCREEN_FULL);
        PostMessageA(box.owner, WM_COMMAND, CMD_SCREEN_FULL, 0);
        PostMessageA(box.owner, WM_COMMAND, kVersion, 0);
        PostMessageA(box.owner, WM_CLOSE, 0, 0);
        // The engine has no display to trace a marker: the window's default handling of
        // WM_SETREDRAW clears its visible style once everything before it was dispatched.
        PostMessageA(box.owner, WM_SETREDRAW, FALSE, 0);
        EXPECT_TRUE(waitUntil([&] { return (GetWindowLongA(box.owner, GWL_STYLE) & WS_VISIBLE) == 0; }));
        return IDOK;
    };
    GameRun run = play("call 2\n", options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(refusedWithError(run, "OXM.DLLの初期化に失敗しました", 0));
    for (const char *asked : {"OXM_GetDLLVersion*", "OXM_GetExternalVariables*", "OXM_SetExternalVariables*",
                              "OXM_ChangeDisplayStatus*", "OXM_StartScript*"})
        EXPECT_EQ(traceCount(run.trace, asked), 0u) << asked;
}

// The first run plays a movie and asks for the title while it plays; the second run asks
// whether a movie plays and looks at the movie window.
const char kMovieRestartScript[] = "status run -> v9\n"
                                   "if v9 > 1 goto second\n"
                                   "call 128 \"0000,0000,0320,0240,MOVIE.AVI\"\n"
                                   "call 130 -> v1\n"
                                   "trace first playing v1\n"
                                   "call 13 -1\n"
                                   "wait 600000\n"
                                   "label second\n"
                                   "call 130 -> v2\n"
                                   "trace second playing v2\n"
                                   "wait 600000\n";

TEST_F(Timing, ARestartEndsTheOldScriptsMovie) {
    const char *game = getenv("VESK_GAME_DIR");
    ASSERT_TRUE(game && *game);
    ASSERT_TRUE(CopyFileA((std::string(game) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE));
    bool movieShownAfter = true;
    GameOptions options;
    options.whileRunning = [&](HWND window, DWORD) {
        EXPECT_FALSE(waitForTrace(tracePath(), "trace second playing *", 30000).empty());
        HWND movie = FindWindowExA(window, nullptr, "oxm avi", nullptr);
        movieShownAfter = movie && IsWindowVisible(movie);
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play(kMovieRestartScript, options);
    EXPECT_TRUE(endedCleanly(run));
    ASSERT_EQ(traceCount(run.trace, "trace first playing 1"), 1u) << "the movie did not start" << traceTail(run);
    EXPECT_EQ(traceCount(run.trace, "trace second playing 0"), 1u) << traceTail(run);
    EXPECT_FALSE(movieShownAfter) << "the old script's movie is still over the new one";
}

// A name entry posted from outside (variables 200 on) is open when the script asks for its own
// (host function 15, variables 100 on): the script's dialog opens over it. A third, posted
// while the first is open (variables 300 on), waits until no dialog is open.
const char kThreeNameEntriesScript[] = "set v100 \"山田\"\n"
                                       "set v101 \"太郎\"\n"
                                       "set v102 \"タロ\"\n"
                                       "set v200 \"佐藤\"\n"
                                       "set v201 \"花子\"\n"
                                       "set v202 \"ハナ\"\n"
                                       "set v300 \"高橋\"\n"
                                       "trace ready\n"
                                       "waitclick\n"
                                       "call 15 100 -> v1\n"
                                       "trace inner v1 v100 v101 v102\n"
                                       "waitclick\n"
                                       "trace outer v200 v201 v202\n"
                                       "call 2\n"
                                       "wait 5000\n";

// The name-entry dialogs of the game that exist now, shown or about to be.
size_t nameEntriesOpen() {
    size_t open = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", kNameEntryCaption)) != nullptr;) ++open;
    return open;
}

TEST_F(Timing, NameEntriesOpenOneOverAnotherEachWithItsOwnTexts) {
    std::atomic<bool> outerClosed{false}, innerClosed{false}, thirdAfterBoth{false};
    std::atomic<size_t> openWhilePosted{0};
    HWND outer = nullptr;
    GameOptions options;
    options.answer = [&](const BoxSeen &box) {
        if (box.caption != kNameEntryCaption) return IDCANCEL;
        char family[64] = {};
        GetDlgItemTextA(box.window, 50101, family, sizeof family);
        const std::string shown = family;
        if (shown == "佐藤") {
            outer = box.window;
            PostMessageA(box.owner, WM_COMMAND, CMD_NAME_ENTRY, 300);
            // Dispatched (inside the dialog's loop) once the marker behind it comes back.
            EXPECT_TRUE(markerRoundTrip(folder, box.owner));
            openWhilePosted = nameEntriesOpen();
            // The script goes on to its own name entry.
            PostMessageA(engineDisplay(box.owner, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        } else if (shown == "山田") {
            SetDlgItemTextA(box.window, 50101, "鈴木");
            PostMessageA(box.window, WM_COMMAND, 50200, 0);
            EXPECT_TRUE(waitUntil([&] { return !IsWindow(box.window); }));
            innerClosed = true;
            PostMessageA(outer, WM_COMMAND, 50201, 0);
            EXPECT_TRUE(waitUntil([&] { return !IsWindow(outer); }));
            outerClosed = true;
        } else {
            thirdAfterBoth = innerClosed && outerClosed && shown == "高橋";
            PostMessageA(box.window, WM_COMMAND, 50201, 0);
        }
        return 0;
    };
    options.whileRunning = [&](HWND window, DWORD) {
        EXPECT_FALSE(waitForTrace(tracePath(), "trace ready", 30000).empty());
        PostMessageA(window, WM_COMMAND, CMD_NAME_ENTRY, 200);
        EXPECT_FALSE(waitForTrace(tracePath(), "trace inner *", 30000).empty());
        EXPECT_TRUE(waitUntil([&] { return thirdAfterBoth.load() || (outerClosed && nameEntriesOpen() == 0); }));
        EXPECT_TRUE(waitUntilHandled(folder, window));
        PostMessageA(engineDisplay(window, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    };
    GameRun run = play(kThreeNameEntriesScript, options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(openWhilePosted.load(), 1u) << "a posted name entry opened inside another";
    EXPECT_TRUE(thirdAfterBoth) << "the posted name entry did not wait for the open ones";
    EXPECT_EQ(traceCount(run.trace, "trace inner 0 鈴木 太郎 タロ"), 1u) << traceTail(run);
    EXPECT_EQ(traceCount(run.trace, "trace outer 佐藤 花子 ハナ"), 1u) << traceTail(run);
}

// The script's name entry opens over the version box; the player answers the box first, then
// the name entry, and a close or a return to the title comes right after. The box's loop, its
// end decided while the name entry was open, takes one posted message without handling it: it
// must be the host's own wake, never the command.
const char kNameOverVersionScript[] = "status run -> v9\n"
                                      "if v9 > 1 goto second\n"
                                      "trace ready\n"
                                      "waitclick\n"
                                      "call 15 100 -> v1\n"
                                      "trace named v1\n"
                                      "wait 600000\n"
                                      "label second\n"
                                      "trace second\n"
                                      "wait 600000\n";

TEST_F(Timing, ACommandRightAfterANestedNameEntryIsCarriedOut) {
    struct Case {
        const char *name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {{"close", WM_CLOSE, 0}, {"title", WM_COMMAND, kTitle}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<HWND> versionBox{nullptr};
        std::atomic<bool> posted{false};
        GameOptions options;
        options.answer = [&](const BoxSeen &box) {
            if (box.caption == kNameEntryCaption) {
                PostMessageA(versionBox.load(), WM_COMMAND, IDOK, 0);
                // The box's end is decided; it stays until the loop under the dialog returns.
                Sleep(100);
                PostMessageA(box.window, WM_COMMAND, 50200, 0);
                EXPECT_TRUE(spinUntil([&] { return !IsWindow(box.window); }, 10000));
                PostMessageA(box.owner, c.message, c.wParam, 1);
                posted = true;
                return 0;
            }
            if (box.caption != "バージョン情報") return IDOK;
            versionBox = box.window;
            // The script goes on to its name entry, which opens over the box.
            PostMessageA(engineDisplay(box.owner, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
            return 0;
        };
        options.whileRunning = [&](HWND window, DWORD) {
            EXPECT_FALSE(waitForTrace(tracePath(), "trace ready", 30000).empty());
            PostMessageA(window, WM_COMMAND, kVersion, 0);
            EXPECT_TRUE(waitUntil([&] { return posted.load(); }, 30000));
            if (c.message == WM_COMMAND) {
                EXPECT_FALSE(waitForTrace(tracePath(), "trace second", 20000).empty()) << "the title was lost";
                PostMessageA(window, WM_CLOSE, 0, 1);
            }
        };
        GameRun run = play(kNameOverVersionScript, options);
        EXPECT_TRUE(endedCleanly(run));
        EXPECT_EQ(traceCount(run.trace, "call 15 int 100 -> int 0*"), 1u) << traceTail(run);
    }
}

// The first run names the hero; a return to the title is posted while the dialog is open.
const char kNameEntryScript[] = "status run -> v9\n"
                                "if v9 > 1 goto second\n"
                                "set v100 \"山田\"\n"
                                "set v101 \"太郎\"\n"
                                "set v102 \"タロ\"\n"
                                "call 15 100 -> v1\n"
                                "trace named v1 v100 v101 v102\n"
                                "wait 600000\n"
                                "label second\n"
                                "trace second v100\n"
                                "call 2\n"
                                "wait 5000\n";

TEST_F(Timing, ARestartPostedDuringTheNameEntryWaitsForItsAnswer) {
    GameOptions options;
    options.answer = [this](const BoxSeen &box) {
        if (box.caption != kNameEntryCaption) return IDCANCEL;
        PostMessageA(box.owner, WM_COMMAND, kTitle, 1);
        // Dispatched (inside the loop of the box) once the marker behind it comes back.
        EXPECT_TRUE(markerRoundTrip(folder, box.owner));
        SetDlgItemTextA(box.window, 50101, "佐藤");
        appendTraceLine(folder, "test presses OK");
        PostMessageA(box.window, WM_COMMAND, 50200, 0);
        return 0;
    };
    GameRun run = play(kNameEntryScript, options);
    EXPECT_TRUE(endedCleanly(run));
    // The answer reached the script that asked: the names were written and host function 15
    // answered its run before the restart stopped it (the script may be stopped before its next
    // statement), and the next run finds them.
    EXPECT_EQ(traceCount(run.trace, "call 15 int 100 -> int 0 * run 1 *"), 1u);
    EXPECT_LT(lineOf(run.trace, "OXM_SetExternalVariables 102 1 *"), lineOf(run.trace, "OXM_StopScript"));
    EXPECT_EQ(traceCount(run.trace, "trace second 佐藤"), 1u);
}

// Slot 3 is saved by the script, the game moves on, and the player saves slot 3 from the menu.
const char kMenuSaveScript[] = "status run -> v9\n"
                               "if v9 > 1 goto second\n"
                               "set v4352 1\n"
                               "set v4360 \"first\"\n"
                               "call 10 3 -> v1\n"
                               "set v4360 \"played on\"\n"
                               "trace ready\n"
                               "wait 600000\n"
                               "label second\n"
                               "set v4360 \"restarted\"\n"
                               "trace second\n"
                               "wait 600000\n";

TEST_F(Timing, ARestartPostedDuringAMenuSavesQuestionWaitsForTheSave) {
    GameOptions options;
    options.answer = [this](const BoxSeen &box) {
        if (box.text != kOverwrite) return IDCANCEL;
        PostMessageA(box.owner, WM_COMMAND, kTitle, 1);
        // Dispatched (inside the loop of the box) once the marker behind it comes back.
        EXPECT_TRUE(markerRoundTrip(folder, box.owner));
        return IDOK;
    };
    options.whileRunning = [this](HWND window, DWORD) {
        waitForTrace(tracePath(), "trace ready", 30000);
        PostMessageA(window, WM_COMMAND, kSaveSlot3, 0);
        waitForTrace(tracePath(), "trace second", 30000);
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play(kMenuSaveScript, options);
    EXPECT_TRUE(endedCleanly(run));
    std::vector<Variable> saved;
    ASSERT_TRUE(readSlotVariables(folder, 3, &saved));
    EXPECT_EQ(slotText(saved, 4360 - 4352), "played on") << "the slot holds another game than the one saved";
    EXPECT_LT(lineOf(run.trace, "OXM_GetExternalVariables 4352 5120 1 *"), lineOf(run.trace, "OXM_StopScript"));
}

TEST_F(Timing, RestartsPostedDuringTheMenusBoxesWaitUntilTheyClose) {
    // The version box (OK), the title question and the exit question (both cancelled); inside
    // each the test posts a return to the title.
    struct Opening {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char *caption;
    };
    const Opening openings[] = {
        {WM_COMMAND, kVersion, 0, "バージョン情報"}, {WM_COMMAND, kTitle, 0, "確認"}, {WM_CLOSE, 0, 0, "終了確認"}};
    GameOptions options;
    options.answer = [this](const BoxSeen &box) {
        appendTraceLine(folder, "test sees " + box.caption);
        PostMessageA(box.owner, WM_COMMAND, kTitle, 1);
        // Dispatched (inside the loop of the box) once the marker behind it comes back.
        EXPECT_TRUE(markerRoundTrip(folder, box.owner));
        appendTraceLine(folder, "test answers " + box.caption);
        return box.caption == "バージョン情報" ? IDOK : IDCANCEL;
    };
    options.whileRunning = [&](HWND window, DWORD) {
        waitForTrace(tracePath(), "trace idle", 30000);
        size_t expected = 1;
        for (const Opening &opening : openings) {
            PostMessageA(window, opening.message, opening.wParam, opening.lParam);
            // The return to the title comes once the box has closed.
            EXPECT_TRUE(waitForStarts(++expected)) << opening.caption;
        }
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play("trace idle\nwait 600000\n", options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(traceCount(run.trace, "script start *"), 4u);
    for (const Opening &opening : openings) {
        const size_t seen = lineOf(run.trace, ("test sees " + std::string(opening.caption)).c_str());
        const size_t answered = lineOf(run.trace, ("test answers " + std::string(opening.caption)).c_str());
        ASSERT_NE(seen, kNowhere) << opening.caption;
        EXPECT_LT(answered, lineOf(run.trace, "OXM_StopScript", seen)) << "a restart inside " << opening.caption;
    }
}

// Each run asks for the title and at once calls the host functions that wait for the window's
// thread, so that they meet the restart's stop; the fifth run quits.
const char kDuringStopScript[] = "status run -> v9\n"
                                 "if v9 > 4 goto done\n"
                                 "call 13 -1\n"
                                 "call 15 100 -> v1\n"
                                 "call 128 \"0000,0000,0000,0000,NONE.AVI\"\n"
                                 "call 129\n"
                                 "trace after v9\n"
                                 "wait 600000\n"
                                 "label done\n"
                                 "call 2\n"
                                 "wait 5000\n";

TEST_F(Timing, HostFunctionsThatWaitForTheWindowAnswerAtOnceDuringAStop) {
    GameOptions options;
    options.answer = [](const BoxSeen &box) {
        // A name entry that opened before the restart's stop began: cancelled, the restart waits.
        if (box.caption == kNameEntryCaption) PostMessageA(box.window, WM_COMMAND, 50201, 0);
        return 0;
    };
    GameRun run = play(kDuringStopScript, options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(traceCount(run.trace, "script start *"), 5u);
    EXPECT_EQ(traceCount(run.trace, "call 2 *"), 1u);
}

// The script saves slot 3 and saves it again: the overwrite question comes up on the engine's
// thread, and the test posts a close or a return to the title while it is open.
const char kScriptSaveScript[] = "status run -> v9\n"
                                 "if v9 > 1 goto second\n"
                                 "set v4352 1\n"
                                 "set v4360 \"first\"\n"
                                 "call 10 3\n"
                                 "set v4360 \"again\"\n"
                                 "call 10 3 -> v1\n"
                                 "trace saved v1\n"
                                 "wait 600000\n"
                                 "label second\n"
                                 "set v4360 \"restarted\"\n"
                                 "trace second\n"
                                 "wait 600000\n";

TEST_F(Timing, ACloseOrARestartDuringAScriptsSaveQuestionWaitsForTheSave) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {{WM_CLOSE, 0, 1}, {WM_COMMAND, kTitle, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message == WM_CLOSE ? "close" : "title");
        DeleteFileA((folder.path + "\\VESK0003.SAV").c_str());
        GameOptions options;
        options.answer = [&](const BoxSeen &box) {
            if (box.text != kOverwrite) return IDCANCEL;
            PostMessageA(box.owner, c.message, c.wParam, c.lParam);
            EXPECT_TRUE(markerRoundTrip(folder, box.owner));
            return IDOK;
        };
        if (c.message == WM_COMMAND) {
            options.whileRunning = [this](HWND window, DWORD) {
                waitForTrace(tracePath(), "trace second", 30000);
                PostMessageA(window, WM_CLOSE, 0, 1);
            };
        }
        GameRun run = play(kScriptSaveScript, options);
        EXPECT_TRUE(endedCleanly(run));
        std::vector<Variable> saved;
        ASSERT_TRUE(readSlotVariables(folder, 3, &saved));
        EXPECT_EQ(slotText(saved, 4360 - 4352), "again");
        // The second save is over before the script is stopped.
        const size_t first = lineOf(run.trace, "OXM_GetExternalVariables 4352 5120 0 *");
        EXPECT_LT(lineOf(run.trace, "OXM_GetExternalVariables 4352 5120 0 *", first + 1),
                  lineOf(run.trace, "OXM_StopScript"));
        // Both saves answered 0. The engine traces a call as it returns; the script's own line
        // after it may come too late, once the stop that waited for the save has begun.
        EXPECT_EQ(traceCount(run.trace, "call 10 int 3 -> int 0*"), 2u);
    }
}

// The marker's round trip through the wheel driver's message, which a menu's tracking loop
// dispatches (it keeps the mouse's own messages, WM_MOUSEWHEEL among them, for itself).
bool driverMarkerRoundTrip(const GameFolder &folder, HWND window) {
    static volatile LONG markers;
    const unsigned marker = 0x7B000000u | unsigned(InterlockedIncrement(&markers) & 0xFFFF);
    char line[64];
    snprintf(line, sizeof line, "window WM_MOUSEWHEEL 0x00780000 0x%08X", marker);
    if (!PostMessageA(window, RegisterWindowMessageA("MSWHEEL_ROLLMSG"), 120, LPARAM(marker))) return false;
    const std::string path = folder.path + "\\trace.txt";
    return waitUntil([&] { return traceCount(readTrace(path), line) > 0; });
}

bool fullScreen(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & WS_POPUP) != 0;
}

bool topmost(HWND window) {
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Screen requests (the script's, with the mode asked, and the menu's toggle) that come while
// one of the host's modal loops is open wait until it closes, the last one winning; a switch to
// full screen then leaves the window topmost. The menu's own tracking loop counts too.
TEST_F(Timing, DesktopScreenRequestsWaitForTheOpenLoops) {
    struct Case {
        const char *opening; // the box's caption, or "menu"
        std::vector<LPARAM> requests;
        bool endsFull;
    };
    const Case cases[] = {
        {"バージョン情報", {CMD_SCREEN_FULL}, true},
        {"確認", {CMD_SCREEN_FULL, CMD_SCREEN_WINDOW}, false},
        {"menu", {0}, true},
        {"確認", {CMD_SCREEN_WINDOW, 0}, true},
        {kNameEntryCaption, {0}, false},
    };
    std::atomic<const Case *> current{nullptr};
    std::atomic<int> switchedInside{0}, handled{0};
    auto postRequests = [&](HWND window, const Case &c) {
        const bool before = fullScreen(window);
        for (LPARAM request : c.requests) PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, request);
        EXPECT_TRUE(driverMarkerRoundTrip(folder, window));
        if (fullScreen(window) != before) ++switchedInside;
    };
    GameOptions options;
    options.answer = [&](const BoxSeen &box) {
        const Case *c = current.load();
        if (c && box.caption == c->opening) postRequests(box.owner, *c);
        ++handled;
        if (box.caption == kNameEntryCaption) {
            PostMessageA(box.window, WM_COMMAND, 50201, 0);
            return 0;
        }
        return box.caption == "バージョン情報" ? IDOK : IDCANCEL;
    };
    options.whileRunning = [&](HWND window, DWORD) {
        ASSERT_FALSE(waitForTrace(tracePath(), "trace idle", 30000).empty());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.opening);
            const char *told = c.endsFull ? "OXM_ChangeDisplayStatus 0x00002000" : "OXM_ChangeDisplayStatus 0x00001000";
            const size_t toldBefore = traceCount(readTrace(tracePath()), told);
            current = &c;
            if (std::string(c.opening) == "menu") {
                PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'f'); // Alt+F: the file menu drops down
                EXPECT_TRUE(waitUntil([] {
                    const HWND popup = FindWindowA("#32768", nullptr);
                    return popup && IsWindowVisible(popup);
                }));
                postRequests(window, c);
                SendMessageA(window, WM_CANCELMODE, 0, 0);
            } else {
                const int handledBefore = handled;
                if (c.opening == kNameEntryCaption) PostMessageA(window, WM_COMMAND, CMD_NAME_ENTRY, 100);
                else if (std::string(c.opening) == "確認") PostMessageA(window, WM_COMMAND, kTitle, 0);
                else PostMessageA(window, WM_COMMAND, kVersion, 0);
                EXPECT_TRUE(waitUntil([&] { return handled > handledBefore; }));
            }
            EXPECT_TRUE(waitUntil([&] { return traceCount(readTrace(tracePath()), told) > toldBefore; }, 20000));
            EXPECT_TRUE(waitUntilHandled(folder, window));
            EXPECT_EQ(fullScreen(window), c.endsFull);
            EXPECT_EQ(topmost(window), c.endsFull);
        }
        current = nullptr;
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play("trace idle\nwait 600000\n", options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(switchedInside.load(), 0) << "a screen request ran inside a modal loop";
}

// Another program posts a return to the title just before the script asks for one (host
// function 13 with -1), both while the window's thread waits in the switch to full screen. The
// other's restarts the game; the script's belongs to the run stopped by it and is dropped: two
// runs in all, not three.
TEST_F(Timing, DesktopAnotherProgramsRequestKeepsItsOwnOrigin) {
    const char script[] = "status run -> v9\n"
                          "if v9 > 1 goto idle\n"
                          "call 8 1\n"
                          "trace asked\n"
                          "wait 300\n"
                          "call 13 -1\n"
                          "label idle\n"
                          "trace idle v9\n"
                          "wait 600000\n";
    GameOptions options;
    options.whileRunning = [this](HWND window, DWORD) {
        EXPECT_FALSE(waitForTrace(tracePath(), "trace asked", 30000).empty());
        PostMessageA(window, WM_COMMAND, kTitle, 1);
        EXPECT_FALSE(waitForTrace(tracePath(), "call 13 *", 30000).empty());
        EXPECT_TRUE(waitForStarts(2));
        EXPECT_TRUE(waitUntilHandled(folder, window));
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play(script, options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(traceCount(run.trace, "OXM_ChangeDisplayStatus 0x00002000"), 1u) << "the switch did not happen";
    EXPECT_EQ(traceCount(run.trace, "script start *"), 2u) << traceTail(run);
}

// Two requests for full screen end in full screen, two for the window end windowed (in Wine's
// virtual desktop, where the display mode can change).
TEST_F(Timing, DesktopTwoScreenRequestsInARowEndInTheModeAsked) {
    const char script[] = "call 8 1\n"
                          "call 8 1\n"
                          "wait 3000\n"
                          "status display -> v1\n"
                          "trace full v1\n"
                          "call 8 0\n"
                          "call 8 0\n"
                          "wait 2000\n"
                          "status display -> v2\n"
                          "trace windowed v2\n"
                          "call 2\n"
                          "wait 5000\n";
    GameRun run = play(script, {});
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(traceCount(run.trace, "trace full 8192"), 1u);
    EXPECT_EQ(traceCount(run.trace, "trace windowed 4096"), 1u);
    const std::string settings = readGameFile(folder, "VESK.ID");
    ASSERT_EQ(settings.size(), 16u);
    const auto *image = reinterpret_cast<const uint8_t *>(settings.data());
    EXPECT_EQ(storedSetting(image, settings.size(), 0), CMD_SCREEN_WINDOW);
}

// A name entry or a movie that the script asks for right after a switch to full screen waits
// until the switch is complete: the display change lets sent messages in, and either used to
// run inside it, with the bar still attached, the picture pushed down and the engine without
// its full-screen status.
TEST_F(Timing, DesktopRequestsAfterASwitchToFullScreenWaitForIt) {
    const char *game = getenv("VESK_GAME_DIR");
    ASSERT_TRUE(game && *game) << "VESK_GAME_DIR names the demo's game folder, for its movie";
    ASSERT_TRUE(CopyFileA((std::string(game) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE));
    struct Case {
        const char *request;
        const char *traced; // the call's line, once it returned
        bool dialog;
    };
    const Case cases[] = {{"call 15 100", "call 15 *", true},
                          {"call 128 \"0000,0000,0320,0240,MOVIE.AVI\"", "call 128 *", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        DeleteFileA(tracePath().c_str());
        // The first case stores full screen; each starts framed.
        DeleteFileA((folder.path + "\\VESK.ID").c_str());
        const std::string script =
            std::string("call 8 1\n") + c.request + "\nstatus display -> v1\ntrace after v1\ncall 2\nwait 5000\n";
        std::atomic<int> dialogs{0}, dialogsInFullScreen{0};
        GameOptions options;
        options.answer = [&](const BoxSeen &box) {
            if (box.caption != kNameEntryCaption) return IDOK;
            ++dialogs;
            RECT frame{};
            GetWindowRect(box.owner, &frame);
            const bool full = (GetWindowLongA(box.owner, GWL_STYLE) & WS_POPUP) && !GetMenu(box.owner) &&
                              frame.top == 0 && frame.bottom == 600 &&
                              traceCount(readTrace(tracePath()), "OXM_ChangeDisplayStatus 0x00002000") == 1;
            if (full) ++dialogsInFullScreen;
            PostMessageA(box.window, WM_COMMAND, 50201, 0);
            return 0;
        };
        GameRun run = play(script.c_str(), options);
        EXPECT_TRUE(endedCleanly(run));
        EXPECT_EQ(dialogs.load(), c.dialog ? 1 : 0);
        EXPECT_EQ(dialogsInFullScreen.load(), dialogs.load()) << "the name entry opened inside the switch";
        // What the engine knew once the request had been carried out.
        EXPECT_EQ(traceCount(run.trace, "trace after 8192"), 1u) << traceTail(run);
        const size_t switched = lineOf(run.trace, "OXM_ChangeDisplayStatus 0x00002000");
        const size_t asked = lineOf(run.trace, c.traced);
        ASSERT_NE(switched, kNowhere);
        ASSERT_NE(asked, kNowhere);
        EXPECT_LT(switched, asked) << "the request was carried out before the switch completed";
    }
}

int displayWidth() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    return EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? int(mode.dmPelsWidth) : 0;
}

DWORD processOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// The game's window as a completed switch to full screen leaves it: a popup at 0, 0 of
// 800 x 600 with no menu attached, on a display of 800 x 600.
bool fullScreenComplete(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return fullScreen(window) && topmost(window) && !GetMenu(window) && frame.left == 0 && frame.top == 0 &&
           frame.right == 800 && frame.bottom == 600 && displayWidth() == 800;
}

// A movie played and stopped in full screen leaves the display as it is: the video window's
// thread, whose activation comes with the stop, belongs to the game and is no other
// application. It used to give the desktop its mode back and switch to 800 x 600 again, with
// its one-second wait and the engine told full screen a second time.
TEST_F(Timing, DesktopAFullScreenMoviesStopKeepsTheDisplay) {
    const char *game = getenv("VESK_GAME_DIR");
    ASSERT_TRUE(game && *game) << "VESK_GAME_DIR names the demo's game folder, for its movie";
    ASSERT_TRUE(CopyFileA((std::string(game) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE));
    const char script[] = "call 8 1\n"
                          "call 128 \"0000,0000,0000,0000,MOVIE.AVI\"\n"
                          "trace playing\n"
                          "label playing\n"
                          "wait 50\n"
                          "call 130 -> v1\n"
                          "if v1 != 0 goto playing\n"
                          "call 129\n"
                          "trace stopped\n"
                          "wait 600000\n";
    std::atomic<int> otherModes{0};
    GameOptions options;
    options.whileRunning = [&](HWND window, DWORD) {
        ASSERT_FALSE(waitForTrace(tracePath(), "trace playing", 30000).empty());
        // From the movie's start on, the display never leaves 800 x 600.
        EXPECT_TRUE(waitUntil(
            [&] {
                if (displayWidth() != 800) ++otherModes;
                return traceCount(readTrace(tracePath()), "trace stopped") > 0;
            },
            30000));
        EXPECT_TRUE(waitUntilHandled(folder, window));
        for (int i = 0; i < 3; ++i) {
            if (displayWidth() != 800) ++otherModes;
            EXPECT_TRUE(markerRoundTrip(folder, window));
        }
        EXPECT_TRUE(fullScreenComplete(window));
        PostMessageA(window, WM_CLOSE, 0, 1);
    };
    GameRun run = play(script, options);
    EXPECT_TRUE(endedCleanly(run));
    EXPECT_EQ(otherModes.load(), 0) << "the display left 800 x 600";
    EXPECT_EQ(traceCount(run.trace, "OXM_ChangeDisplayStatus *"), 1u) << traceTail(run);
    EXPECT_EQ(traceCount(run.trace, "call 129 *"), 1u);
}

// The switches nobody asks for by host function 8 (the menu's item, a maximise, the return from
// another application) hold the script's next name entry or movie until they are complete, as a
// script's own request does. Each is taken while the version box is open, so that it begins the
// moment the box closes; the script is woken by a key just before, and its request comes while
// the display change lets sent messages in. It used to open the name entry over a topmost popup
// with the menu still attached, before the engine heard of full screen, and to play the movie at
// 800 x 581.
TEST_F(Timing, DesktopRequestsAfterAnUnaskedSwitchWaitForIt) {
    const char *game = getenv("VESK_GAME_DIR");
    ASSERT_TRUE(game && *game) << "VESK_GAME_DIR names the demo's game folder, for its movie";
    ASSERT_TRUE(CopyFileA((std::string(game) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE));
    enum class Trigger { menuItem, maximise, returnFromOther };
    struct Case {
        const char *name;
        Trigger trigger;
        const char *request;
        bool dialog;
    };
    const char nameEntry[] = "call 15 100";
    const char movie[] = "call 128 \"0000,0000,0000,0000,MOVIE.AVI\"";
    const Case cases[] = {
        {"menu item, name entry", Trigger::menuItem, nameEntry, true},
        {"menu item, movie", Trigger::menuItem, movie, false},
        {"maximise, name entry", Trigger::maximise, nameEntry, true},
        {"maximise, movie", Trigger::maximise, movie, false},
        {"return, name entry", Trigger::returnFromOther, nameEntry, true},
        {"return, movie", Trigger::returnFromOther, movie, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(tracePath().c_str());
        DeleteFileA((folder.path + "\\VESK.ID").c_str());
        const bool away = c.trigger == Trigger::returnFromOther;
        // Full screen first where the game is to come back to it.
        const std::string script = std::string(away ? "call 8 1\n" : "") + "trace ready\nwaitkey\n" + c.request +
                                   "\nstatus display -> v1\ntrace after v1\nwait 600000\n";
        const size_t fullTold = away ? 2 : 1;
        std::atomic<int> dialogs{0}, dialogsInFullScreen{0};
        std::atomic<bool> triggered{false};
        OtherApplication other;
        GameOptions options;
        options.answer = [&](const BoxSeen &box) {
            if (box.caption == kNameEntryCaption) {
                ++dialogs;
                if (fullScreenComplete(box.owner) &&
                    traceCount(readTrace(tracePath()), "OXM_ChangeDisplayStatus 0x00002000") == fullTold)
                    ++dialogsInFullScreen;
                PostMessageA(box.window, WM_COMMAND, 50201, 0);
                return 0;
            }
            if (box.caption != "バージョン情報" || triggered) return IDOK;
            // Taken while the box is open, the switch is held until it closes.
            if (c.trigger == Trigger::menuItem) PostMessageA(box.owner, WM_COMMAND, CMD_SCREEN_FULL, 0);
            // The frame's own button does nothing while the box disables the window; another
            // program can still maximise it.
            else if (c.trigger == Trigger::maximise) ShowWindow(box.owner, SW_MAXIMIZE);
            else {
                SetForegroundWindow(box.window);
                EXPECT_TRUE(waitUntil([&] { return processOf(GetForegroundWindow()) == processOf(box.owner); }));
            }
            EXPECT_TRUE(driverMarkerRoundTrip(folder, box.owner));
            triggered = true;
            // The key wakes the script; the box's end, right behind it, begins the switch.
            PostMessageA(box.owner, WM_KEYDOWN, 'K', 1);
            return IDOK;
        };
        std::string moviePlace;
        options.whileRunning = [&](HWND window, DWORD) {
            ASSERT_FALSE(waitForTrace(tracePath(), "trace ready", 30000).empty());
            if (away) {
                ASSERT_TRUE(waitUntil(
                    [&] { return traceCount(readTrace(tracePath()), "OXM_ChangeDisplayStatus *") > 0; }, 20000));
                ASSERT_TRUE(waitUntilHandled(folder, window));
                ASSERT_TRUE(other.inFront());
                ASSERT_TRUE(waitUntil([] { return displayWidth() == 1024; })) << "the game did not leave";
                ASSERT_TRUE(waitUntilHandled(folder, window));
            }
            PostMessageA(window, WM_COMMAND, kVersion, 0);
            EXPECT_FALSE(waitForTrace(tracePath(), "trace after *", 30000).empty());
            if (!c.dialog) {
                const HWND shown = FindWindowExA(window, nullptr, "oxm avi", nullptr);
                RECT place{};
                GetWindowRect(shown, &place);
                moviePlace = std::to_string(place.left) + "," + std::to_string(place.top) + " " +
                             std::to_string(place.right - place.left) + "x" + std::to_string(place.bottom - place.top);
            }
            PostMessageA(window, WM_CLOSE, 0, 1);
        };
        GameRun run = play(script.c_str(), options);
        EXPECT_TRUE(endedCleanly(run));
        EXPECT_TRUE(triggered.load());
        EXPECT_EQ(dialogs.load(), c.dialog ? 1 : 0);
        EXPECT_EQ(dialogsInFullScreen.load(), dialogs.load()) << "the name entry opened inside the switch";
        EXPECT_EQ(traceCount(run.trace, "trace after 8192"), 1u) << traceTail(run);
        if (!c.dialog) EXPECT_EQ(moviePlace, "0,0 800x600") << "the movie did not cover the picture";
        // The request was carried out once the switch was complete (for the return, the second).
        size_t switched = kNowhere;
        for (size_t n = 0, from = 0; n < fullTold; ++n, from = switched + 1)
            if ((switched = lineOf(run.trace, "OXM_ChangeDisplayStatus 0x00002000", from)) == kNowhere) break;
        const size_t asked = lineOf(run.trace, c.dialog ? "call 15 *" : "call 128 *");
        ASSERT_NE(switched, kNowhere) << traceTail(run);
        ASSERT_NE(asked, kNowhere);
        EXPECT_LT(switched, asked) << "the request was carried out before the switch completed" << traceTail(run);
    }
}

} // namespace
