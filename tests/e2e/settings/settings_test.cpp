// The settings file across real starts of the game, the option commands sent from outside,
// and the screen and colour-depth requests of a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/window/game_window.h"
#include "tests/harness/game_test.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

namespace {

const char kQuitAtOnce[] = "call 2\nwait 5000\n";
const char kRunOn[] = "label forever\nwait 50\ngoto forever\n";

class Settings : public GameTest {};

// The start writes the file only when it would change: a valid file keeps its bytes and time.
TEST_F(Settings, StartLeavesTheValidatedFileAndTellsTheEngine) {
    struct Case {
        const char *what;
        bool present;
        std::string bytes;
        std::string after;
        const char *word;
        bool rewritten;
    };
    const Case cases[] = {
        {"no file", false, "", settingsBytes(40030, 40010, 40020, 16), "OXM_ChangeSoundStatus 0x10000007", true},
        {"8 bytes", true, le32(40030) + le32(40011), settingsBytes(40030, 40011, 40020, 16),
         "OXM_ChangeSoundStatus 0x00000006", true},
        {"screen 40032", true, settingsBytes(40032, 40010, 40022, 32), settingsBytes(40030, 40010, 40022, 32),
         "OXM_ChangeSoundStatus 0x10000003", true},
        {"depth 24", true, settingsBytes(40030, 40011, 40021, 24), settingsBytes(40030, 40011, 40021, 16),
         "OXM_ChangeSoundStatus 0x00000002", true},
        {"valid", true, settingsBytes(40030, 40011, 40022, 32), settingsBytes(40030, 40011, 40022, 32),
         "OXM_ChangeSoundStatus 0x00000002", false},
    };
    const std::string file = folder.path + "\\VESK.ID";
    constexpr uint64_t kLongAgo = 126000000000000000ull; // 2000
    for (const Case &c : cases) {
        if (c.present) {
            writeGameFile(folder, "VESK.ID", c.bytes);
            ASSERT_TRUE(setLastWrite(file, kLongAgo)) << c.what;
        } else {
            DeleteFileA(file.c_str());
        }
        writeGameFile(folder, "SYSTEM.OXM", kQuitAtOnce);
        const GameRun run = runGame(folder);
        ASSERT_FALSE(run.timedOut) << c.what;
        EXPECT_EQ(run.exitCode, 0u) << c.what;
        EXPECT_EQ(readGameFile(folder, "VESK.ID"), c.after) << c.what;
        EXPECT_EQ(lastWrite(file) != kLongAgo, c.rewritten) << c.what;
        EXPECT_FALSE(gameFileExists(folder, "VESK.I~")) << c.what;
        // The engine receives the word once, before the script starts.
        const TraceEntry start[] = {{"OXM_RegisterFunction 130 0x*"}, {c.word}, {"OXM_StartScript \"SYSTEM.OXM\""}};
        std::vector<std::string> fromLast = traceFrom(traceWhere(run.trace, "OXM_"), "OXM_RegisterFunction 130 *");
        if (fromLast.size() > 3) fromLast.resize(3);
        CHECK_TRACE(fromLast, start);
        EXPECT_EQ(traceCount(run.trace, "OXM_ChangeSoundStatus *"), 1u) << c.what;
    }
}

TEST_F(Settings, MusicAndVoiceCommandsStoreAndTellTheEngine) {
    writeGameFile(folder, "VESK.ID", settingsBytes(40030, 40011, 40021, 16));
    writeGameFile(folder, "SYSTEM.OXM", kRunOn);
    GameOptions options;
    options.whileRunning = [&](HWND window, DWORD) {
        ASSERT_TRUE(waitForCount(folder, "script start *", 1));
        struct Step {
            WPARAM command;
            std::string file;
            size_t words; // how many sound words the engine has had by then
        };
        const Step steps[] = {
            {40010, settingsBytes(40030, 40010, 40021, 16), 2},
            {40011, settingsBytes(40030, 40011, 40021, 16), 3},
            // The voice changes the file at once but not the word the engine last had.
            {40020, settingsBytes(40030, 40011, 40020, 16), 3},
            {40022, settingsBytes(40030, 40011, 40022, 16), 3},
            {40020, settingsBytes(40030, 40011, 40020, 16), 3},
            {40010, settingsBytes(40030, 40010, 40020, 16), 4},
        };
        for (const Step &s : steps) {
            SendMessageA(window, WM_COMMAND, s.command, 0);
            EXPECT_EQ(readGameFile(folder, "VESK.ID"), s.file) << s.command;
            EXPECT_EQ(countNow(folder, "OXM_ChangeSoundStatus *"), s.words) << s.command;
        }
        endGame(window);
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    // Music off and voice 2 at start: bit 1 alone; music on: 28, 1, 0; off: 28, 1; on again
    // with voice 1 chosen meanwhile: 28, 2, 1, 0.
    EXPECT_EQ(statusWords(run.trace, "OXM_ChangeSoundStatus"),
              (std::vector<uint32_t>{0x00000002, 0x10000003, 0x10000002, 0x10000007}));
}

// While the engine is not ready (here: its start failed, and the error box is still up) the
// option commands change nothing, not even the file that the start has just written.
TEST_F(Settings, OptionCommandsChangeNothingWhileTheEngineIsNotReady) {
    writeGameFile(folder, "SYSTEM.OXM", kQuitAtOnce);
    writeGameFile(folder, "OXMFAIL.TXT", "fail");
    GameOptions options;
    options.answer = [](const BoxSeen &box) {
        // The box's owner is the main window: its modal loop handles these before the OK.
        HWND main = GetWindow(box.window, GW_OWNER);
        for (WPARAM command : {40011, 40021, 40022, 40300})
            PostMessageA(main, WM_COMMAND, command, command == 40300 ? 1 : 0);
        return IDOK;
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, DWORD(-1));
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, "OXM.DLLの初期化に失敗しました");
    EXPECT_EQ(readGameFile(folder, "VESK.ID"), settingsBytes(40030, 40010, 40020, 16));
    EXPECT_EQ(traceCount(run.trace, "OXM_ChangeSoundStatus *"), 0u);
    EXPECT_EQ(traceCount(run.trace, "OXM_StartScript *"), 0u);
}

// Host function 8 in Wine's virtual desktop, where full screen can be entered.
TEST_F(Settings, DesktopScreenRequestsOfAScript) {
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 8 2 -> v0\ntrace ask v0\n"
                  "call 8 0 -> v0\ntrace windowed v0\n"
                  "call 8 1 -> v0\ntrace full v0\n"
                  "wait 2500\n"
                  "call 8 1 -> v0\ntrace again v0\n"
                  "call 8 2 -> v0\ntrace ask v0\n"
                  "call 9 32\ncall 9 24\ncall 9 16\n"
                  "call 8 0 -> v0\ntrace back v0\n"
                  "wait 1500\n"
                  "call 8 3 -> v0\ntrace ask v0\n"
                  "call 2\nwait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    const TraceEntry expected[] = {
        {"trace ask 1"}, {"trace windowed 1"}, {"trace full 1"}, {"trace again 0"},
        {"trace ask 0"}, {"trace back 0"},     {"trace ask 1"},
    };
    CHECK_TRACE(traceWhere(run.trace, "trace "), expected);
    // One switch to full screen, one back; the colour-depth requests change nothing.
    const auto display = statusWords(run.trace, "OXM_ChangeDisplayStatus");
    ASSERT_FALSE(display.empty());
    EXPECT_EQ(display[0], 0x2000u);
    EXPECT_EQ(std::count(display.begin(), display.end(), 0x2000u), 1);
    for (size_t i = 1; i < display.size(); ++i) EXPECT_EQ(display[i], 0x1000u);
    EXPECT_GE(display.size(), 2u);
    EXPECT_EQ(readGameFile(folder, "VESK.ID"), settingsBytes(40030, 40010, 40020, 16));
    EXPECT_EQ(traceCount(run.trace, "call 9 * -> none *"), 3u);
}

} // namespace
