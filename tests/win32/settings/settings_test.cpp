// The settings file on a real folder, the option commands on a real menu and window, and the
// screen and colour-depth requests as a script's thread makes them.
#include "host/settings/settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "tests/harness/test_window.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/file_holder.h"
#include "tests/harness/scope_exit.h"
#include "tests/harness/temp_folder.h"
#include "tests/win32/window/window_kit.h"

namespace {

// The recorder's line for a sound status told to the engine.
std::string statusLine(uint32_t status) {
    char line[48];
    snprintf(line, sizeof line, "OXM_ChangeSoundStatus 0x%08X", unsigned(status));
    return line;
}

constexpr uint64_t kLongAgo = 126000000000000000ull; // a last-write time in 2000

class Settings : public ::testing::Test {
  protected:
    void SetUp() override { game = makeTestGame("settings"); }
    void TearDown() override { endTestGame(game); }
    std::string file() const { return game.folder + "VESK.ID"; }
    std::string stored() const { return readFileBytes(file()); }
    static std::string values(int32_t a, int32_t b, int32_t c, int32_t d) {
        return le32(a) + le32(b) + le32(c) + le32(d);
    }
    TestGame game;
};

// The start writes the file only when it would hold something else: a file that holds valid
// options as they are keeps its bytes and its time.
TEST_F(Settings, LoadValidatesAndRewritesTheFileOnlyWhenItChanges) {
    struct Case {
        const char *what;
        bool present;
        std::string bytes;
        int32_t screen, bgm, voice, depth;
        uint32_t status;
        bool rewritten;
    };
    const Case cases[] = {
        {"no file", false, "", 40030, 40010, 40020, 16, 0x10000007, true},
        {"8 bytes", true, le32(40031) + le32(40011), 40031, 40011, 40020, 16, 0x6, true},
        {"10 bytes", true, le32(40030) + le32(40011) + std::string("\x25\x9C", 2), 40030, 40011, 40020, 16, 0x6, true},
        {"screen 40032", true, values(40032, 40010, 40021, 32), 40030, 40010, 40021, 32, 0x10000003, true},
        {"depth 24", true, values(40030, 40011, 40022, 24), 40030, 40011, 40022, 16, 0x2, true},
        {"all valid", true, values(40031, 40010, 40022, 32), 40031, 40010, 40022, 32, 0x10000003, false},
        {"the defaults", true, values(40030, 40010, 40020, 16), 40030, 40010, 40020, 16, 0x10000007, false},
        {"empty file", true, "", 40030, 40010, 40020, 16, 0x10000007, true},
        {"longer file", true, values(40031, 40011, 40020, 32) + "tail", 40031, 40011, 40020, 32, 0x6, true},
    };
    for (const Case &c : cases) {
        DeleteFileA(file().c_str());
        if (c.present) {
            writeFileBytes(file(), c.bytes);
            ASSERT_TRUE(setLastWrite(file(), kLongAgo)) << c.what;
        }
        resetSettingsState(); // a new start
        LoadSettings();
        EXPECT_EQ(settingsState.screenMode, c.screen) << c.what;
        EXPECT_EQ(settingsState.bgmMode, c.bgm) << c.what;
        EXPECT_EQ(settingsState.voiceMode, c.voice) << c.what;
        EXPECT_EQ(settingsState.colorDepth, c.depth) << c.what;
        EXPECT_EQ(settingsState.SoundStatus, c.status) << c.what;
        EXPECT_EQ(stored(), values(c.screen, c.bgm, c.voice, c.depth)) << c.what;
        EXPECT_EQ(lastWrite(file()) != kLongAgo, c.rewritten) << c.what;
        const std::string temporary = file().substr(0, file().size() - 1) + "~";
        EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
    }
}

TEST_F(Settings, ReadTakesEachKeyFromItsOffset) {
    EXPECT_EQ(ReadSetting("ScreenMode"), -1); // no file
    writeFileBytes(file(), values(40031, 40011, 40022, 32));
    EXPECT_EQ(ReadSetting("ScreenMode"), 40031);
    EXPECT_EQ(ReadSetting("BGM"), 40011);
    EXPECT_EQ(ReadSetting("Voice"), 40022);
    EXPECT_EQ(ReadSetting("BytesPerPixel"), 32);
    EXPECT_EQ(ReadSetting("bgm"), -1);
    EXPECT_EQ(ReadSetting("Missing"), -1);
    // Two bytes of the last value: the missing ones read as 0xFF.
    writeFileBytes(file(), le32(1) + le32(2) + le32(3) + std::string("\x10\x00", 2));
    EXPECT_EQ(ReadSetting("BytesPerPixel"), int32_t(0xFFFF0010));
    EXPECT_EQ(ReadSetting("Voice"), 3);
}

TEST_F(Settings, WriteStoresTheWholeTableOnlyWhenAsked) {
    WriteSetting("ScreenMode", 40031, SettingStore::tableOnly);
    EXPECT_EQ(GetFileAttributesA(file().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(WriteSetting("BGM", 40011, SettingStore::tableAndFile));
    EXPECT_EQ(stored(), values(40031, 40011, 0, 0));
    // An unknown key changes nothing in the table, and a value set again changes nothing: the
    // file that holds the table is not written again.
    ASSERT_TRUE(setLastWrite(file(), kLongAgo));
    EXPECT_TRUE(WriteSetting("Nothing", 5, SettingStore::tableAndFile));
    EXPECT_TRUE(WriteSetting("BGM", 40011, SettingStore::tableAndFile));
    EXPECT_EQ(lastWrite(file()), kLongAgo) << "written again";
    EXPECT_EQ(stored(), values(40031, 40011, 0, 0));
    // A file that cannot be replaced (a folder in its place) is reported, and memory keeps the value.
    DeleteFileA(file().c_str());
    CreateDirectoryA(file().c_str(), nullptr);
    EXPECT_FALSE(WriteSetting("Voice", 40021, SettingStore::tableAndFile));
    EXPECT_EQ(settingsState.SettingsTable[2].value, 40021);
    RemoveDirectoryA(file().c_str());
    // Before Windows ends the process, a table the file does not hold is written again, once.
    EXPECT_TRUE(StoreUnsavedSettings());
    EXPECT_EQ(stored(), values(40031, 40011, 40021, 0));
    writeFileBytes(file(), "kept");
    EXPECT_TRUE(StoreUnsavedSettings());
    EXPECT_EQ(stored(), "kept") << "a table the file already held is not written again";
    resetSaveFailures();
}

TEST_F(Settings, MusicCommandsStoreCheckAndTellTheEngine) {
    writeFileBytes(file(), values(40030, 40011, 40021, 16));
    LoadSettings();
    SetMenuChecks(BGM_GROUP, settingsState.bgmMode);
    SetMenuChecks(VOICE_GROUP, settingsState.voiceMode);
    EXPECT_EQ(settingsState.SoundStatus, 0x2u);
    EXPECT_TRUE(isChecked(40011));
    clearRecordedEngineCalls();

    struct Step {
        int32_t command;
        uint32_t status;
        bool rewritten; // the choice again changes nothing in the file, which is left alone
    };
    const Step steps[] = {
        {CMD_BGM_ON, 0x10000003, true}, {CMD_BGM_OFF, 0x10000002, true}, {CMD_BGM_OFF, 0x10000002, false},
        {CMD_BGM_ON, 0x10000003, true}, {CMD_BGM_ON, 0x10000003, false},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(setLastWrite(file(), kLongAgo));
        DispatchCommand(game.window, WPARAM(s.command), 0);
        EXPECT_EQ(lastWrite(file()) != kLongAgo, s.rewritten) << s.command;
        EXPECT_EQ(settingsState.bgmMode, s.command);
        EXPECT_EQ(isChecked(40010), s.command == CMD_BGM_ON);
        EXPECT_EQ(isChecked(40011), s.command == CMD_BGM_OFF);
        EXPECT_EQ(stored(), values(40030, s.command, 40021, 16));
        const auto told = traceWhere(recordedEngineCalls(), "OXM_ChangeSoundStatus");
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), statusLine(s.status));
    }
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_ChangeSoundStatus *"), 5u);
}

TEST_F(Settings, VoiceCommandsStoreAndCheckButTellTheEngineNothing) {
    LoadSettings();
    SetMenuChecks(VOICE_GROUP, settingsState.voiceMode);
    clearRecordedEngineCalls();
    struct Step {
        int32_t command;
        bool rewritten;
    };
    const Step steps[] = {{CMD_VOICE_2, true}, {CMD_VOICE_3, true}, {CMD_VOICE_3, false}, {CMD_VOICE_1, true}};
    for (const auto [command, rewritten] : steps) {
        ASSERT_TRUE(setLastWrite(file(), kLongAgo));
        DispatchCommand(game.window, WPARAM(command), 0);
        EXPECT_EQ(lastWrite(file()) != kLongAgo, rewritten) << command;
        EXPECT_EQ(settingsState.voiceMode, command);
        for (int32_t member : {40020, 40021, 40022}) EXPECT_EQ(isChecked(UINT(member)), member == command) << member;
        EXPECT_EQ(stored(), values(40030, 40010, command, 16));
        EXPECT_EQ(settingsState.SoundStatus & 4, command == CMD_VOICE_1 ? 4u : 0u);
    }
    EXPECT_TRUE(recordedEngineCalls().empty());
    // The next music command carries the voice bit.
    DispatchCommand(game.window, WPARAM(CMD_VOICE_2), 0);
    DispatchCommand(game.window, WPARAM(CMD_BGM_OFF), 0);
    ASSERT_EQ(traceCount(recordedEngineCalls(), "OXM_ChangeSoundStatus *"), 1u);
    EXPECT_EQ(traceWhere(recordedEngineCalls(), "OXM_ChangeSoundStatus")[0], "OXM_ChangeSoundStatus 0x10000002");
}

TEST_F(Settings, OptionCommandsWhileTheEngineIsBusyChangeNothing) {
    LoadSettings();
    SetMenuChecks(BGM_GROUP, settingsState.bgmMode);
    SetMenuChecks(VOICE_GROUP, settingsState.voiceMode);
    const std::string before = stored();
    const uint32_t status = settingsState.SoundStatus;
    clearRecordedEngineCalls();
    engineState.engineReady = 0;
    for (int32_t command : {CMD_BGM_OFF, CMD_BGM_ON, CMD_VOICE_2, CMD_VOICE_3})
        DispatchCommand(game.window, WPARAM(command), 0);
    EXPECT_EQ(settingsState.bgmMode, CMD_BGM_ON);
    EXPECT_EQ(settingsState.voiceMode, CMD_VOICE_1);
    EXPECT_EQ(settingsState.SoundStatus, status);
    EXPECT_TRUE(isChecked(40010));
    EXPECT_FALSE(isChecked(40011));
    EXPECT_TRUE(isChecked(40020));
    EXPECT_FALSE(isChecked(40021));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(recordedEngineCalls().empty());
    engineState.engineReady = 1;
}

struct Request {
    HostFunction function;
    HLOCAL argument;
    HLOCAL result;
};

DWORD WINAPI callOnEngineThread(LPVOID context) {
    auto *request = static_cast<Request *>(context);
    request->result = request->function(request->argument);
    return 0;
}

// Calls the host function on a thread of its own, as the engine does; the posted commands
// stay in the window's queue.
HLOCAL callFromScript(HostFunction function, HLOCAL argument) {
    Request request{function, argument, nullptr};
    HANDLE thread = CreateThread(nullptr, 0, callOnEngineThread, &request, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return request.result;
}

std::vector<MSG> takePosted(HWND window) {
    std::vector<MSG> posted;
    MSG message;
    while (PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted.push_back(message);
    return posted;
}

TEST_F(Settings, ScreenRequestPostsOnlyAChange) {
    struct Case {
        int32_t mode;
        HLOCAL argument;
        int32_t answer;
        bool posts;
    };
    const Case cases[] = {
        {40030, makeIntBlock(1), 1, true},  {40030, makeIntBlock(0), 1, false}, {40030, nullptr, 1, false},
        {40030, makeIntBlock(2), 1, false}, {40031, makeIntBlock(1), 0, false}, {40031, makeIntBlock(0), 0, true},
        {40031, nullptr, 0, true},          {40031, makeIntBlock(2), 0, false}, {40031, makeIntBlock(-1), 0, false},
    };
    for (const Case &c : cases) {
        // The commands are taken from the queue here, never handled.
        resetSettingsState();
        resetScriptGate();
        settingsState.screenMode = c.mode;
        const HLOCAL argument = c.argument;
        HLOCAL result = callFromScript(screenModeRequest, argument);
        // The result may reuse the released argument's handle, which proves the release too.
        if (argument && argument != result) {
            EXPECT_EQ(LocalSize(argument), 0u) << "argument kept";
        }
        EXPECT_EQ(takeInt(result), c.answer);
        const auto posted = takePosted(game.window);
        ASSERT_EQ(posted.size(), c.posts ? 1u : 0u) << c.mode;
        if (c.posts) {
            // The command carries the mode asked for.
            EXPECT_EQ(posted[0].wParam, WPARAM(CMD_SCREEN_FULL));
            EXPECT_EQ(posted[0].lParam, c.mode == CMD_SCREEN_WINDOW ? CMD_SCREEN_FULL : CMD_SCREEN_WINDOW);
        }
        // Nothing happens until the window handles the command.
        EXPECT_EQ(settingsState.screenMode, c.mode);
    }
    settingsState.screenMode = CMD_SCREEN_WINDOW;
}

TEST_F(Settings, DepthRequestPostsOnlyAChangeAndAnswersNothing) {
    struct Case {
        int32_t depth;
        HLOCAL argument;
        bool posts;
    };
    const Case cases[] = {
        {16, makeIntBlock(32), true},       {32, makeIntBlock(16), true},  {16, makeIntBlock(16), false},
        {32, makeIntBlock(32), false},      {16, makeIntBlock(24), false}, {16, nullptr, false},
        {16, makeStringBlock("32"), false},
    };
    for (const Case &c : cases) {
        settingsState.colorDepth = c.depth;
        const HLOCAL argument = c.argument;
        EXPECT_EQ(callFromScript(colorDepthRequest, argument), nullptr);
        if (argument) {
            EXPECT_EQ(LocalSize(argument), 0u) << "argument kept";
        }
        const auto posted = takePosted(game.window);
        ASSERT_EQ(posted.size(), c.posts ? 1u : 0u) << c.depth;
        if (c.posts) {
            EXPECT_EQ(posted[0].wParam, WPARAM(CMD_COLOR_DEPTH));
            EXPECT_EQ(posted[0].lParam, 0);
        }
        EXPECT_EQ(settingsState.colorDepth, c.depth);
    }
    // The command that it posts has no action: depth, file and screen stay.
    LoadSettings();
    const std::string before = stored();
    DispatchCommand(game.window, WPARAM(CMD_COLOR_DEPTH), 0);
    EXPECT_EQ(settingsState.colorDepth, 16);
    EXPECT_EQ(stored(), before);
}

// A settings file another program holds at the start is waited for; one that stays held is
// not replaced by the defaults, so that the player's options come back at the next start.
TEST_F(Settings, AHeldFileIsWaitedForAndNotReplacedByTheDefaults) {
    const std::string mine = values(40031, 40011, 40022, 32);
    struct Case {
        DWORD holdMs;
        int32_t screen; // what the start then uses
    };
    // The second hold outlasts the read's wait but not the replacing write's retries, so that a
    // rewrite with the defaults would get through.
    for (const Case &c : {Case{1000, 40031}, Case{2400, 40030}}) {
        writeFileBytes(file(), mine);
        {
            FileHolder holder(file(), c.holdMs);
            ASSERT_TRUE(holder.holding());
            LoadSettings();
        }
        EXPECT_EQ(settingsState.screenMode, c.screen) << c.holdMs;
        EXPECT_EQ(stored(), mine) << c.holdMs;
    }
}

BOOL CALLBACK countBoxes(HWND window, LPARAM count) {
    char name[16];
    GetClassNameA(window, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Shown or not yet: a modal box is shown only once its loop first goes idle.
    if (strcmp(name, "#32770") == 0 && process == GetCurrentProcessId()) ++*reinterpret_cast<int *>(count);
    return TRUE;
}

// A window of the game window's thread that notes when a message posted to it is dispatched:
// everything posted to that thread before it has been dispatched by then.
volatile LONG markerSeen;
LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) InterlockedExchange(&markerSeen, 1);
    return DefWindowProcA(window, message, wParam, lParam);
}
HWND makeMarkerWindow() {
    registerTestClass("SettingsTestMarker", MarkerProc);
    return CreateWindowA("SettingsTestMarker", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

// An option that cannot be stored is told to the player, once the window's thread may open a
// box: not inside another host box, but as soon as it closes.
TEST_F(Settings, AnOptionThatCannotBeStoredIsToldAfterTheOpenBox) {
    LoadSettings();
    resetSaveFailures();
    // A folder holding a file at every name the replacement could be written to.
    const TemporaryNamesBlocked blocked(file());
    ASSERT_TRUE(blocked.ready());
    int boxesOpenMeanwhile = -1;
    HWND marker = makeMarkerWindow();
    ASSERT_NE(marker, nullptr);
    const ScopeExit destroyMarker([&] { DestroyWindow(marker); });
    InterlockedExchange(&markerSeen, 0);
    BoxWatcher watcher([&](const BoxSeen &box) {
        if (box.caption == "バージョン情報") {
            // The option fails while the version box is open, and its box must wait: counted
            // once the version box's loop has dispatched the option and what it may have opened.
            PostMessageA(game.window, WM_COMMAND, CMD_BGM_OFF, 0);
            PostMessageA(marker, WM_APP, 0, 0);
            EXPECT_TRUE(waitUntil([] { return InterlockedCompareExchange(&markerSeen, 0, 0) != 0; }));
            boxesOpenMeanwhile = 0;
            EnumWindows(countBoxes, LPARAM(&boxesOpenMeanwhile));
        }
        return IDOK;
    });
    SendMessageA(game.window, WM_COMMAND, CMD_VERSION, 0);
    ASSERT_TRUE(waitUntil([&] {
        pumpMessages(20);
        return watcher.boxes().size() >= 2;
    }));
    EXPECT_EQ(settingsState.bgmMode, CMD_BGM_OFF) << "the option itself took effect";
    EXPECT_EQ(boxesOpenMeanwhile, 1) << "a box inside the version box";
    const std::vector<BoxSeen> boxes = watcher.boxes();
    EXPECT_EQ(boxes[1].caption, "エラー");
    EXPECT_EQ(boxes[1].text.rfind("設定を保存できませんでした。", 0), 0u) << boxes[1].text;
    EXPECT_NE(boxes[1].text.find(blocked.usual()), std::string::npos) << "names the folder: " << boxes[1].text;
    EXPECT_EQ(waitingSaveFailures().count, 0u);
}

} // namespace
