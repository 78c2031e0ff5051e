// The game's window driven from outside its process: every command of the dispatcher with its
// questions answered by the watcher, the wheel and focus reaching the engine, and (in Wine's
// virtual desktop) full screen, its menu-bar rule and the return to the desktop's mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/engine/command_numbers.h"
#include "tests/e2e/window/game_window.h"
#include "tests/harness/test_window.h"
#include "tests/harness/game_test.h"
#include "tests/harness/host_log_check.h"
#include "tests/harness/trace.h"

namespace {

// Loads the system saves (so that restarts and the exit write them), counts its runs in a
// variable that neither system saves nor slots hold, reports the pending slot, draws a picture
// and runs on.
const char kGame[] = "call 0\n"
                     "add v10000 1\n"
                     "trace run v10000\n"
                     "call 1 -> v10\n"
                     "trace pending v10\n"
                     "fill 24 40 96\n"
                     "rect 0 500 800 100 200 120 40\n"
                     "text 40 40 48 255 255 255 \"Zovanna!\"\n"
                     "text 40 120 28 255 255 200 \"試験の画面です\"\n"
                     "label forever\n"
                     "wait 50\n"
                     "goto forever\n";

class Window : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        writeGameFile(folder, "SYSTEM.OXM", kGame);
    }
    std::string storedMode() const { return readGameFile(folder, "VESK.ID").substr(0, 4); }
    // Runs the game, does body once the trace shows started, then ends the game as a script
    // would (also after a failed assertion in body); the run ends by itself with exit code 0.
    GameRun play(const std::function<void(HWND)> &body, BoxAnswer answer = answerOk,
                 const char *started = "trace pending *") {
        GameOptions options;
        options.answer = std::move(answer);
        options.whileRunning = [&](HWND window, DWORD) {
            if (waitForCount(folder, started, 1)) body(window);
            else ADD_FAILURE() << "the script never traced " << started;
            endGame(window);
        };
        GameRun run = runGame(folder, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        return run;
    }
};

// Saves a part of the screen when VESK_SCREENSHOTS names a folder (for the documentation only).
void screenshot(const RECT &area, const char *name) {
    const char *where = getenv("VESK_SCREENSHOTS");
    if (where && *where) saveScreenshot(std::string(where) + "\\" + name, area);
}

// A key pressed and let go as the keyboard does it: to whatever window has the focus.
bool pressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, input, sizeof(INPUT)) == 2;
}

// Another copy of the game started while the first runs; true when it ended by itself at once.
bool secondCopyEnds(const GameFolder &folder) {
    GameProcess second = startGame(folder);
    if (!second.process) return false;
    bool timedOut = false;
    const DWORD code = waitGame(second, 30000, &timedOut);
    return !timedOut && code == 0;
}

TEST_F(Window, ExitAsksAndCancelKeepsTheGame) {
    int asked = 0;
    GameOptions options;
    options.answer = [&](const BoxSeen &) { return ++asked == 1 ? IDCANCEL : IDOK; };
    options.whileRunning = [&](HWND window, DWORD) {
        ASSERT_TRUE(waitForCount(folder, "trace pending *", 1));
        PostMessageA(window, WM_COMMAND, CMD_EXIT, 0);
        ASSERT_TRUE(waitUntil([&] { return asked >= 1; }));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(IsWindow(window)) << "Cancel closed the game";
        PostMessageA(window, WM_COMMAND, CMD_EXIT, 0);
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(sameQuestion(run.boxes, 2, "終了確認", "終了しますか？"));
    EXPECT_EQ(traceCount(run.trace, "OXM_Finalize"), 1u);
}

TEST_F(Window, ScriptExitClosesWithoutAQuestion) {
    GameOptions options;
    options.whileRunning = [&](HWND window, DWORD) {
        ASSERT_TRUE(waitForCount(folder, "trace pending *", 1));
        PostMessageA(window, WM_COMMAND, CMD_EXIT, 1);
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
}

TEST_F(Window, TitleAsksAndOkRestartsWithNoPendingSlot) {
    int asked = 0;
    const GameRun run = play(
        [&](HWND window) {
            PostMessageA(window, WM_COMMAND, CMD_TITLE, 0); // Cancel: nothing happens
            ASSERT_TRUE(waitUntil([&] { return asked >= 1; }));
            ASSERT_TRUE(waitUntilHandled(folder, window));
            EXPECT_EQ(countNow(folder, "OXM_StartScript *"), 1u);
            PostMessageA(window, WM_COMMAND, CMD_TITLE, 0); // OK: the system script starts afresh
            EXPECT_TRUE(waitForCount(folder, "trace run 2", 1));
            PostMessageA(window, WM_COMMAND, CMD_TITLE, 1); // a script's request asks nothing
            EXPECT_TRUE(waitForCount(folder, "trace run 3", 1));
        },
        [&](const BoxSeen &) { return ++asked == 1 ? IDCANCEL : IDOK; });
    ASSERT_EQ(run.boxes.size(), 2u);
    for (const BoxSeen &box : run.boxes) {
        EXPECT_EQ(box.caption, "確認");
        EXPECT_EQ(box.text, "タイトルへ戻りますか？");
        EXPECT_EQ(box.iconStyle, DWORD(MB_ICONQUESTION));
    }
    const TraceEntry runs[] = {{"trace run 1"},      {"trace pending -1"}, {"trace run 2"},
                               {"trace pending -1"}, {"trace run 3"},      {"trace pending -1"}};
    CHECK_TRACE(traceWhere(run.trace, "trace "), runs);
    // Each restart stops the script and registers the archives again before starting it.
    const TraceEntry restart[] = {
        {"OXM_GetExternalVariables 0 256 0 -> *"},
        {"OXM_GetExternalVariables 256 4096 0 -> *"},
        {"OXM_StopScript"},
        {"OXM_RegisterArchive \"DATA9.OXK\""},
        {"OXM_RegisterArchive \"DATA?.OXK\"", TRACE_REPEAT},
        {"OXM_RegisterArchive \"DATA.OXK\""},
        {"OXM_StartScript \"SYSTEM.OXM\""},
    };
    const auto calls = traceWhere(run.trace, "OXM_");
    std::vector<std::string> first = traceFrom(calls, "OXM_GetExternalVariables 0 256 *");
    if (first.size() > 15) first.resize(15);
    CHECK_TRACE(first, restart);
    EXPECT_EQ(traceCount(run.trace, "OXM_StartScript *"), 3u);
}

TEST_F(Window, VersionBoxShowsBothVersions) {
    const GameRun run = play([&](HWND window) {
        SendMessageA(window, WM_COMMAND, CMD_VERSION, 0); // returns once the watcher has pressed OK
    });
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "バージョン情報");
    EXPECT_EQ(run.boxes[0].text,
              "Zovanna!\nVersion " VESK_PROJECT_VERSION "\n\nOXM.DLL\nVersion 1.0.0.1\nVESK stand-in engine");
    EXPECT_EQ(run.boxes[0].iconStyle, DWORD(MB_ICONINFORMATION));
    EXPECT_EQ(traceCount(run.trace, "OXM_GetDLLVersion -> 1 0 0 1 \"VESK stand-in engine\""), 1u);
}

// The built program's version resource carries the project's version, in numbers and text.
TEST_F(Window, VersionResourceHoldsTheProjectsVersion) {
    const std::string program = folder.path + "\\VESK.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    for (const DWORD *pair : {&fixed->dwFileVersionMS, &fixed->dwProductVersionMS}) {
        const std::string numbers = std::to_string(HIWORD(pair[0])) + "." + std::to_string(LOWORD(pair[0])) + "." +
                                    std::to_string(HIWORD(pair[1])) + "." + std::to_string(LOWORD(pair[1]));
        EXPECT_EQ(numbers, VESK_PROJECT_VERSION);
    }
    for (const char *name : {"FileVersion", "ProductVersion"}) {
        char *text = nullptr;
        const std::string key = std::string("\\StringFileInfo\\041104B0\\") + name;
        ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void **>(&text), &length)) << name;
        EXPECT_STREQ(text, VESK_PROJECT_VERSION) << name;
    }
}

// Menu 101 of the built program, as its window class gets it.
TEST_F(Window, MenuResourceHasItsThreePositions) {
    HMODULE program = LoadLibraryExA((folder.path + "\\VESK.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HMENU bar = LoadMenuA(program, MAKEINTRESOURCEA(101));
    ASSERT_NE(bar, nullptr);
    struct Item {
        HMENU menu;
        int position;
        const char *text;
        UINT id; // 0 for the popup
        bool popup, rightJustified;
    };
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 2);
    const Item items[] = {
        {bar, 0, "ファイル(&F)", 0, true, false},   {file, 0, "タイトルに戻る(&T)", 40300, false, false},
        {file, 1, "終了(&X)", 40001, false, false}, {bar, 1, "画面(&W)", 40031, false, false},
        {bar, 2, "ヘルプ(&H)", 40400, false, true},
    };
    for (const Item &item : items) {
        char text[64] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ASSERT_TRUE(GetMenuItemInfoA(item.menu, UINT(item.position), TRUE, &info)) << item.text;
        EXPECT_STREQ(text, item.text);
        EXPECT_EQ(info.hSubMenu != nullptr, item.popup) << item.text;
        if (!item.popup) {
            EXPECT_EQ(info.wID, item.id) << item.text;
        }
        EXPECT_EQ((info.fType & MFT_RIGHTJUSTIFY) != 0, item.rightJustified) << item.text;
    }
    DestroyMenu(bar);
    FreeLibrary(program);
}

TEST_F(Window, CommandsWithoutActionChangeNothing) {
    const GameRun run = play([&](HWND window) {
        const std::string settings = readGameFile(folder, "VESK.ID");
        const Frame before = frameOf(window);
        const size_t calls = traceWhere(readTrace(tracePath(folder)), "OXM_").size();
        // The colour depth, 40600 and 40601, the window command in windowed mode, and commands
        // of the table with a high word of 1, which only the movie module sees (and ignores).
        for (WPARAM command : {40032u, 40600u, 40601u, 40030u, 0x10000u | 40001, 0x10000u | 40300, 0x10000u | 40400,
                               0x10000u | 40031, 0x10000u | 40010, 0x10000u | 40103})
            EXPECT_EQ(SendMessageA(window, WM_COMMAND, command, 0), 0) << command;
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_EQ(readGameFile(folder, "VESK.ID"), settings);
        EXPECT_EQ(traceWhere(readTrace(tracePath(folder)), "OXM_").size(), calls);
        const Frame after = frameOf(window);
        EXPECT_EQ(after.style, before.style);
        EXPECT_EQ(after.exStyle, before.exStyle);
        EXPECT_TRUE(EqualRect(&after.rect, &before.rect));
        EXPECT_EQ(after.menu, before.menu);
    });
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(traceCount(run.trace, "trace run *"), 1u);
}

TEST_F(Window, SlotCommandsSaveAndLoad) {
    // The first run saves manual slot 3 and the next automatic slot (1000).
    writeGameFile(folder, "SYSTEM.OXM",
                  "add v10000 1\ntrace run v10000\ncall 1 -> v10\ntrace pending v10\n"
                  "if v10000 != 1 goto idle\nset v4352 77\ncall 10 3\ncall 10 -1\ntrace saved\n"
                  "label idle\nwait 50\ngoto idle\n");
    int questions = 0;
    const GameRun run = play(
        [&](HWND window) {
            ASSERT_TRUE(waitForCount(folder, "trace saved", 1));
            ASSERT_TRUE(gameFileExists(folder, "VESK0003.SAV"));
            ASSERT_TRUE(gameFileExists(folder, "VESK1000.SAV"));
            struct Step {
                WPARAM command;
                int runs; // how many runs of the script by then
            };
            const Step steps[] = {
                {40103, 2}, // manual slot 3
                {40105, 2}, // slot 5 holds nothing: ignored
                {40500, 3}, // automatic slot 1000 by its index
                {40501, 3}, // 1001 holds nothing
                {40550, 4}, // the oldest automatic save
                {40551, 4}, // no second automatic save
            };
            for (const Step &s : steps) {
                PostMessageA(window, WM_COMMAND, s.command, 0);
                EXPECT_TRUE(waitForCount(folder, "trace pending *", size_t(s.runs))) << s.command;
                ASSERT_TRUE(waitUntilHandled(folder, window));
                // A restart starts the script before its handler returns.
                EXPECT_EQ(countNow(folder, "OXM_StartScript *"), size_t(s.runs)) << s.command;
            }
            // Saving from the menu: a free slot without a question, a used one asks; Cancel keeps it.
            const std::string slot3 = readGameFile(folder, "VESK0003.SAV");
            SendMessageA(window, WM_COMMAND, (CMD_SAVE_SLOT + 4), 0);
            EXPECT_TRUE(gameFileExists(folder, "VESK0004.SAV"));
            EXPECT_TRUE(gameFileExists(folder, "VESK0004.BMP"));
            EXPECT_EQ(questions, 0);
            SendMessageA(window, WM_COMMAND, (CMD_SAVE_SLOT + 3), 0);
            EXPECT_EQ(questions, 1);
            EXPECT_EQ(readGameFile(folder, "VESK0003.SAV"), slot3);
        },
        [&](const BoxSeen &) { return ++questions, IDCANCEL; });
    const TraceEntry runs[] = {{"trace run 1"},     {"trace pending -1"}, {"trace saved"},
                               {"trace run 2"},     {"trace pending 0"},  {"trace run 3"},
                               {"trace pending 0"}, {"trace run 4"},      {"trace pending 0"}};
    CHECK_TRACE(traceWhere(run.trace, "trace "), runs);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, "上書きしてよろしいですか？");
    // The menu's save hands the engine flag 1; the cancelled one asks the engine nothing.
    EXPECT_EQ(traceCount(run.trace, "OXM_GetExternalVariables 4352 5120 1 -> *"), 1u);
}

bool becomesVisible(HWND window, bool visible) {
    for (int i = 0; i < 150; ++i) {
        if (bool(IsWindowVisible(window)) == visible) return true;
        Sleep(20);
    }
    return false;
}

// Numbers that the table does not know, those with a high word of 1 among them, go to the
// movie module, which acts on their low 16 bits: the stop and the play of a stored request.
TEST_F(Window, OtherNumbersReachTheMovieModule) {
    const char *demo = getenv("VESK_GAME_DIR");
    ASSERT_TRUE(demo && *demo) << "VESK_GAME_DIR names the demo's game folder, for its movie";
    ASSERT_TRUE(CopyFileA((std::string(demo) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE));
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 128 \"0000,0000,0320,0240,MOVIE.AVI\"\ntrace movie\nlabel forever\nwait 50\ngoto forever\n");
    const GameRun run = play(
        [&](HWND window) {
            HWND movie = FindWindowExA(window, nullptr, "oxm avi", nullptr);
            ASSERT_NE(movie, nullptr);
            ASSERT_TRUE(becomesVisible(movie, true)) << "the script's movie did not start";
            struct Step {
                WPARAM command;
                bool shown; // the movie window afterwards
            };
            const Step steps[] = {
                {0x10000u | 59001, false}, // stop
                {0x10000u | 40300, false}, // a known number with a high word: the module ignores it
                {0x10000u | 59000, true},  // the stored request plays again
                {0x20000u | 40001, true},  {59001, false}, {59000, true},
            };
            for (const Step &s : steps) {
                EXPECT_EQ(SendMessageA(window, WM_COMMAND, s.command, 0), 0) << std::hex << s.command;
                EXPECT_TRUE(becomesVisible(movie, s.shown)) << std::hex << s.command;
            }
        },
        answerOk, "trace movie");
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(traceCount(run.trace, "trace movie"), 1u);
}

TEST_F(Window, NameEntryCommandOpensTheDialog) {
    const GameRun run = play(
        [&](HWND window) {
            SendMessageA(window, WM_COMMAND, CMD_NAME_ENTRY, 300); // returns once the dialog is closed
        },
        [](const BoxSeen &box) {
            if (box.caption == "「Zovanna!」名前入力") SendMessageA(GetDlgItem(box.window, 50201), BM_CLICK, 0, 0);
            return 0;
        });
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "「Zovanna!」名前入力");
}

// A question or the name entry open, the player in another application starts the game again:
// the open box comes forward, not the main window it disables, and takes the Enter key (which
// agrees to the exit, or presses the name entry's OK).
TEST_F(Window, DesktopSecondStartBringsTheOpenBoxForward) {
    const struct {
        const char *caption;
        WPARAM command;
        LPARAM lParam;
        bool endsGame; // Enter agrees to the end
    } cases[] = {{"終了確認", CMD_EXIT, 0, true}, {"「Zovanna!」名前入力", CMD_NAME_ENTRY, 300, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        removeGameFolder(folder);
        folder = makeGameFolder("second");
        writeGameFile(folder, "SYSTEM.OXM", kGame);
        std::atomic<HWND> box{nullptr};
        GameOptions options;
        options.answer = [&](const BoxSeen &seen) {
            if (seen.caption == c.caption) box = seen.window;
            return 0; // answered by the keyboard below
        };
        options.whileRunning = [&](HWND window, DWORD) {
            ASSERT_TRUE(waitForCount(folder, "trace pending *", 1));
            PostMessageA(window, WM_COMMAND, c.command, c.lParam);
            ASSERT_TRUE(waitUntil([&] { return box.load() != nullptr; }));
            OtherApplication other;
            ASSERT_TRUE(other.inFront());
            ASSERT_TRUE(secondCopyEnds(folder));
            EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == box.load(); }))
                << "in front: " << GetForegroundWindow() << ", the box: " << box.load();
            ASSERT_TRUE(pressKey(VK_RETURN));
            const bool answered = waitUntil([&] { return !IsWindow(c.endsGame ? window : box.load()); });
            EXPECT_TRUE(answered) << "Enter did not answer the box";
            if (!answered && !c.endsGame) SendMessageA(GetDlgItem(box.load(), 50201), BM_CLICK, 0, 0);
            if (IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 1);
        };
        const GameRun run = runGame(folder, options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(traceCount(run.trace, "OXM_Initialize *"), 1u) << "only the first copy starts an engine";
    }
}

// A main window dragged partly off the screen: the name entry opens inside the work area.
TEST_F(Window, NameEntryStaysInsideTheWorkArea) {
    std::atomic<HWND> dialog{nullptr};
    RECT place{}, work{};
    play(
        [&](HWND window) {
            RECT main;
            GetWindowRect(window, &main);
            SetWindowPos(window, nullptr, -666, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ASSERT_TRUE(waitUntil([&] {
                GetWindowRect(window, &main);
                return main.left == -666;
            }));
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
            work = monitor.rcWork;
            PostMessageA(window, WM_COMMAND, CMD_NAME_ENTRY, 300);
            ASSERT_TRUE(waitUntil([&] { return dialog.load() != nullptr; }));
            GetWindowRect(dialog.load(), &place);
            SendMessageA(GetDlgItem(dialog.load(), 50201), BM_CLICK, 0, 0);
        },
        [&](const BoxSeen &box) {
            if (box.caption == "「Zovanna!」名前入力") dialog = box.window;
            return 0;
        });
    EXPECT_GE(place.left, work.left) << place.left << ".." << place.right;
    EXPECT_GE(place.top, work.top);
    EXPECT_LE(place.right, work.right) << place.left << ".." << place.right;
    EXPECT_LE(place.bottom, work.bottom);
    EXPECT_GT(place.right - place.left, 0);
}

TEST_F(Window, WheelFocusAndMenuLoopsReachTheEngine) {
    play([&](HWND window) {
        const UINT wheel = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
        struct Step {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
            const char *seen;
        };
        const Step steps[] = {
            {wheel, 120, MAKELPARAM(16, 20), "window WM_MOUSEWHEEL 0x00780000 0x00140010"},
            {wheel, WPARAM(-240), MAKELPARAM(1, 2), "window WM_MOUSEWHEEL 0xFF100000 0x00020001"},
            {WM_MOUSEWHEEL, 0x00780008, MAKELPARAM(5, 6), "window WM_MOUSEWHEEL 0x00780008 0x00060005"},
            {WM_ENTERMENULOOP, FALSE, 0, "window WM_KILLFOCUS 0x00000000 0x00000000"},
            {WM_EXITMENULOOP, FALSE, 0, "window WM_SETFOCUS 0x00000000 0x00000000"},
        };
        for (const Step &s : steps) {
            const size_t before = countNow(folder, s.seen);
            PostMessageA(window, s.message, s.wParam, s.lParam);
            EXPECT_TRUE(waitForCount(folder, s.seen, before + 1, 3000)) << s.seen;
        }
    });
}

// One turn of the wheel reaches the engine once. The engine's display hands a wheel message it
// does not take to its parent, the main window, which used to forward it again, up to the
// system's limit of nested sends: 33 times for one turn.
TEST_F(Window, OneWheelTurnReachesTheEngineOnce) {
    play([&](HWND window) {
        RECT frame{};
        GetWindowRect(window, &frame);
        ASSERT_TRUE(placeCursor((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
        const UINT driver = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
        struct Turn {
            const char *how;
            const char *seen;
            std::function<bool()> turn;
        };
        const Turn turns[] = {
            {"the wheel itself", "window WM_MOUSEWHEEL 0x00780000 *",
             [] {
                 INPUT input{};
                 input.type = INPUT_MOUSE;
                 input.mi.dwFlags = MOUSEEVENTF_WHEEL;
                 input.mi.mouseData = WHEEL_DELTA;
                 return SendInput(1, &input, sizeof input) == 1;
             }},
            {"WM_MOUSEWHEEL posted", "window WM_MOUSEWHEEL 0xFF880000 0x00070003",
             [&] { return PostMessageA(window, WM_MOUSEWHEEL, 0xFF880000, MAKELPARAM(3, 7)) != 0; }},
            {"the wheel driver's message", "window WM_MOUSEWHEEL 0x00F00000 0x00090004",
             [&] { return PostMessageA(window, driver, 240, MAKELPARAM(4, 9)) != 0; }},
        };
        for (const Turn &t : turns) {
            SCOPED_TRACE(t.how);
            const size_t before = countNow(folder, t.seen);
            ASSERT_TRUE(t.turn());
            EXPECT_TRUE(waitForCount(folder, t.seen, before + 1, 3000));
            ASSERT_TRUE(waitUntilHandled(folder, window));
            EXPECT_EQ(countNow(folder, t.seen), before + 1);
        }
    });
}

// A menu opened for real: the engine loses the focus while it is open and gets it back after.
TEST_F(Window, OpenMenuIsALossOfFocusForTheEngine) {
    play([&](HWND window) {
        const char lost[] = "window WM_KILLFOCUS 0x00000000 0x00000000";
        const char back[] = "window WM_SETFOCUS 0x00000000 0x00000000";
        const size_t lostBefore = countNow(folder, lost), backBefore = countNow(folder, back);
        PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 'f'); // Alt+F: the file menu drops down
        EXPECT_TRUE(waitForCount(folder, lost, lostBefore + 1, 3000));
        EXPECT_EQ(countNow(folder, back), backBefore);
        // The drop-down shows before the picture is taken.
        EXPECT_TRUE(waitUntil([] {
            const HWND popup = FindWindowA("#32768", nullptr);
            return popup && IsWindowVisible(popup);
        }));
        RECT frame;
        GetWindowRect(window, &frame);
        screenshot(frame, "window.bmp");
        SendMessageA(window, WM_CANCELMODE, 0, 0);
        EXPECT_TRUE(waitForCount(folder, back, backBefore + 1, 3000));
    });
}

TEST_F(Window, NoFullScreenModeEndsFramed) {
    const GameRun run = play([&](HWND window) {
        const DisplayMode desktop = displayNow();
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40030));
        EXPECT_EQ(displayNow().width, desktop.width);
        // Maximising tries again, with the same end.
        const size_t told = countNow(folder, "OXM_ChangeDisplayStatus *");
        PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", told + 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40030));
    });
    EXPECT_EQ(traceCount(run.trace, "OXM_ChangeDisplayStatus 0x00002000"), 0u);
    // The plain X screen has one mode, the desktop's: each try is logged with what it found.
    const TraceEntry logged[] = {
        {"display switch asked: full screen"},
        {"display modes offered at 800x600 (desktop * bits at * Hz): none; of 1 modes listed"},
        {"display mode chosen: none, full screen cannot be entered"},
        {"display switch asked: window"},
        {"display change: the registry's mode: DISP_CHANGE_SUCCESSFUL"},
    };
    const auto events = hostLogEvents(folder);
    std::vector<TraceEntry> twice(std::begin(logged), std::end(logged));
    twice.insert(twice.end(), std::begin(logged), std::end(logged));
    CHECK_TRACE(traceWhere(events, "display "), twice);
}

TEST_F(Window, StoredFullScreenWithoutTheModeStartsFramed) {
    writeGameFile(folder, "VESK.ID", settingsBytes(40031, 40010, 40020, 16));
    const GameRun run = play([&](HWND window) {
        // The failed switch's window command comes once the message loop runs.
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40030));
    });
    EXPECT_EQ(traceCount(run.trace, "OXM_ChangeDisplayStatus 0x00002000"), 0u);
}

// --- In Wine's virtual desktop ---------------------------------------------------------------

TEST_F(Window, DesktopFullScreenAndBack) {
    DisplayMode desktop{};
    const GameRun run = play([&](HWND window) {
        desktop = displayNow();
        ASSERT_EQ(desktop.width, 1024);
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        const DisplayMode full = displayNow();
        EXPECT_EQ(full.width, 800);
        EXPECT_EQ(full.height, 600);
        EXPECT_EQ(full.bits, desktop.bits);
        EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40031));
        // The engine repaints once the bar is gone.
        EXPECT_GE(countNow(folder, "window WM_PAINT 0x00000000 0x00000000"), 1u);

        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        const DisplayMode back = displayNow();
        EXPECT_EQ(back.width, desktop.width);
        EXPECT_EQ(back.height, desktop.height);
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40030));
    });
    const auto words = statusWords(run.trace, "OXM_ChangeDisplayStatus");
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], 0x2000u);
    for (size_t i = 1; i < words.size(); ++i) EXPECT_EQ(words[i], 0x1000u);
    // Each switch by what was asked, the modes offered and the system's answers by name.
    const TraceEntry logged[] = {
        {"display switch asked: full screen"},
        {"display modes offered at 800x600 (desktop * bits at 60 Hz): *bits at 60 Hz (test passed)*; of * modes "
         "listed"},
        {"display mode chosen: 800x600x* at 60 Hz"},
        {"display change: 800x600x* at 60 Hz, full screen: DISP_CHANGE_SUCCESSFUL"},
        {"display switch asked: window"},
        {"display change: the registry's mode: DISP_CHANGE_SUCCESSFUL"},
    };
    CHECK_TRACE(traceWhere(hostLogEvents(folder), "display "), logged);
}

TEST_F(Window, DesktopStoredFullScreenStartsThereAndRestoresTheDesktopAtTheEnd) {
    writeGameFile(folder, "VESK.ID", settingsBytes(40031, 40010, 40020, 16));
    const GameRun run = play([&](HWND window) {
        EXPECT_EQ(displayNow().width, 800);
        EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
    });
    // Full screen comes after the sound status, just before the script starts.
    const TraceEntry start[] = {{"OXM_ChangeSoundStatus 0x10000007"},
                                {"OXM_ChangeDisplayStatus 0x00002000"},
                                {"OXM_StartScript \"SYSTEM.OXM\""}};
    std::vector<std::string> calls = traceFrom(traceWhere(run.trace, "OXM_"), "OXM_ChangeSoundStatus *");
    if (calls.size() > 3) calls.resize(3);
    CHECK_TRACE(calls, start);
    EXPECT_EQ(displayNow().width, 1024);
    EXPECT_EQ(displayNow().height, 768);
    EXPECT_EQ(storedMode(), le32(40031));
}

// Another program takes the activation from the game in full screen: the desktop gets its own
// mode back and the game's window is no longer topmost, with full screen still stored; when the
// game is active again it is 800 x 600 again and the engine is told so.
TEST_F(Window, DesktopAnotherApplicationHasTheDesktopUntilTheGameIsBack) {
    play([&](HWND window) {
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, CMD_SCREEN_FULL);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        ASSERT_EQ(displayNow().width, 800);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION other{};
        char command[] = "notepad.exe";
        ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &other));
        // The other program ends with the test, whatever fails.
        struct Ender {
            PROCESS_INFORMATION &process;
            ~Ender() {
                TerminateProcess(process.hProcess, 0);
                WaitForSingleObject(process.hProcess, 5000);
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
            }
        } ender{other};
        WaitForInputIdle(other.hProcess, 10000);
        EXPECT_TRUE(waitUntil([] { return displayNow().width == 1024; })) << "the desktop kept 800 x 600";
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_EQ(frameOf(window).exStyle & WS_EX_TOPMOST, 0) << "the game stayed topmost";
        EXPECT_EQ(storedMode(), le32(40031));
        EXPECT_EQ(countNow(folder, "OXM_ChangeDisplayStatus *"), 1u);
        // Back to the game.
        SetForegroundWindow(window);
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 2));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_EQ(displayNow().width, 800);
        EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40031));
    });
    EXPECT_EQ(displayNow().width, 1024);
}

// The player goes to another application right after the menu's full-screen item: the game is
// full screen only while it is the active application. A leave during the switch's display
// change used to be ignored, which left the game at 800 x 600 and topmost over the other
// application; now the game ends behind it on the desktop's own mode, with full screen stored,
// and is 800 x 600 again once it is active again. A leave before the switch has begun may be
// undone by the switch, which activates the game's window: the game is then the active
// application, in full screen.
TEST_F(Window, DesktopAnotherApplicationRightAfterTheFullScreenItem) {
    const DWORD delaysMs[] = {0, 5, 15, 25, 40, 60, 100};
    for (DWORD delay : delaysMs) {
        SCOPED_TRACE(delay);
        DeleteFileA(tracePath(folder).c_str());
        DeleteFileA((folder.path + "\\VESK.ID").c_str());
        // Made before the game, which then takes the activation from it.
        OtherApplication other;
        play([&](HWND window) {
            PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
            Sleep(delay);
            // The switch may take the activation back before the other application is seen in
            // front (when it comes before the switch has begun).
            other.inFront();
            ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
            ASSERT_TRUE(waitUntilHandled(folder, window));
            EXPECT_EQ(storedMode(), le32(40031));
            DWORD foreground = 0;
            GetWindowThreadProcessId(GetForegroundWindow(), &foreground);
            size_t switches = 1;
            if (foreground == GetCurrentProcessId()) {
                EXPECT_EQ(displayNow().width, 1024) << "the game kept 800 x 600 over the other application";
                EXPECT_EQ(frameOf(window).exStyle & WS_EX_TOPMOST, 0) << "the game stayed topmost";
                SetForegroundWindow(window);
                switches = 2;
            }
            EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", switches));
            ASSERT_TRUE(waitUntilHandled(folder, window));
            EXPECT_EQ(displayNow().width, 800);
            EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
            EXPECT_EQ(countNow(folder, "OXM_ChangeDisplayStatus *"), switches);
        });
        EXPECT_EQ(displayNow().width, 1024);
    }
}

// Another program maximises the window while the version box is open: the switch waits for the
// box and is carried out once, ending full screen with the engine told so once. One maximise
// brings two maximised sizes here, and as toggles the second undid the first: the game ended
// framed after the engine was told full screen and then windowed.
TEST_F(Window, DesktopAMaximiseBehindTheVersionBoxEndsFullScreen) {
    std::atomic<bool> maximised{false};
    BoxAnswer answer = [&](const BoxSeen &box) {
        if (box.caption == "バージョン情報" && !maximised) {
            // The frame's own button does nothing while the box disables the window.
            ShowWindow(box.owner, SW_MAXIMIZE);
            EXPECT_TRUE(markerRoundTrip(folder, box.owner));
            EXPECT_EQ(countNow(folder, "OXM_ChangeDisplayStatus *"), 0u) << "the switch ran inside the box";
            maximised = true;
        }
        return IDOK;
    };
    play(
        [&](HWND window) {
            PostMessageA(window, WM_COMMAND, 40400, 0);
            ASSERT_TRUE(waitUntil([&] { return maximised.load(); }));
            ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
            ASSERT_TRUE(waitUntilHandled(folder, window));
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(markerRoundTrip(folder, window));
            EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
            EXPECT_EQ(displayNow().width, 800);
            EXPECT_EQ(storedMode(), le32(40031));
            const std::vector<uint32_t> told = statusWords(readTrace(tracePath(folder)), "OXM_ChangeDisplayStatus");
            EXPECT_EQ(told, std::vector<uint32_t>{0x2000});
        },
        answer);
    EXPECT_EQ(displayNow().width, 1024);
}

TEST_F(Window, DesktopMaximiseSwitchesAndMinimiseComesBack) {
    play([&](HWND window) {
        PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(isFullScreenFrame(frameOf(window)));
        EXPECT_EQ(storedMode(), le32(40031));
        EXPECT_EQ(displayNow().width, 800);
        // Minimised in full screen, the game returns to windowed mode and stays minimised;
        // restored, it comes back in its frame at the windowed place.
        PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(IsIconic(window));
        EXPECT_EQ(storedMode(), le32(40030));
        EXPECT_EQ(displayNow().width, 1024);
        PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_FALSE(IsIconic(window));
        EXPECT_TRUE(isWindowedFrame(frameOf(window)));
        EXPECT_EQ(displayNow().width, 1024);
    });
}

// The real pointer moves over the engine's display, which covers the client area and hears the
// moves itself: the bar comes on the top row and stays while the pointer is over any of it (its
// items are lower, the window having moved down for it) or in one of its menus, and goes once
// the pointer has left both. A player with only a mouse leaves full screen through it; Alt and
// a letter open that menu whether the bar was shown or not.
TEST_F(Window, DesktopMenuBarOnTheTopRowAndWithAlt) {
    play([&](HWND window) {
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        const HWND display = engineDisplay(window, 5000);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(placeCursor(400, 300));
        ASSERT_EQ(WindowFromPoint(POINT{400, 300}), display) << "the engine's display does not cover the game";
        const int32_t shownTop = GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYCAPTION);
        struct Step {
            int32_t y;
            bool shown;
        };
        // Row 1 is on the bar; row 300 is the game.
        const Step steps[] = {{5, false}, {0, true}, {1, true}, {300, false}, {0, true}};
        for (const Step &s : steps) {
            const size_t paints = countNow(folder, "window WM_PAINT *");
            ASSERT_TRUE(placeCursor(400, s.y)) << s.y;
            if (s.y == 1) Sleep(300); // the timer's rule has looked at the row many times
            EXPECT_TRUE(waitUntil([&] { return frameOf(window).menu == s.shown; })) << "row " << s.y;
            const Frame frame = frameOf(window);
            EXPECT_EQ(frame.rect.top, s.shown ? shownTop : 0) << "row " << s.y;
            EXPECT_EQ(frame.rect.bottom - frame.rect.top, 600);
            EXPECT_TRUE(frame.exStyle & WS_EX_TOPMOST);
            if (s.y == 0 || s.y == 300) {
                EXPECT_GT(countNow(folder, "window WM_PAINT *"), paints) << "row " << s.y;
            }
        }
        screenshot(RECT{0, 0, 800, 600}, "fullscreen-menu.bmp");
        SetForegroundWindow(window);
        // The bar's rows: from the window's top to its client area's. Its menu handle is the
        // game's own, so the items are found with the pointer: the file item is the first, at
        // the left; the screen item is where, with the file menu open, the pointer going right
        // closes that menu (the screen item has none).
        POINT clientTop{0, 0};
        ASSERT_TRUE(ClientToScreen(window, &clientTop));
        EXPECT_GT(clientTop.y, shownTop + 1);
        const int32_t itemRow = (shownTop + clientTop.y) / 2;
        EXPECT_GT(itemRow, 0) << "the items are on the top row: nothing to test";
        const int32_t fileX = 12;
        // The pointer from the top row onto the file item: the bar stays, a click opens its menu.
        ASSERT_TRUE(placeCursor(fileX, itemRow));
        Sleep(300);
        EXPECT_TRUE(frameOf(window).menu) << "the bar went under the pointer";
        ASSERT_TRUE(clickAt(fileX, itemRow));
        EXPECT_TRUE(waitUntil([] { return openMenu() != nullptr; }, 3000)) << "a click on the bar opened no menu";
        RECT dropped{};
        if (HWND menu = openMenu()) GetWindowRect(menu, &dropped);
        fprintf(stderr, "dropped %ld %ld %ld %ld row %d client %ld\n", dropped.left, dropped.top, dropped.right,
                dropped.bottom, itemRow, clientTop.y);
        // In the dropped menu, below the bar: the bar and the menu stay.
        const bool moved = movePointer((dropped.left + dropped.right) / 2, dropped.bottom - 4);
        if (!moved) pressKeys({VK_ESCAPE, VK_ESCAPE});
        ASSERT_TRUE(moved);
        Sleep(300);
        EXPECT_TRUE(openMenu() != nullptr) << "the menu closed under the pointer";
        EXPECT_TRUE(frameOf(window).menu) << "the bar went under an open menu";
        // Along the bar to the screen item, which closes the file menu.
        int32_t screenX = fileX;
        while (openMenu() && screenX < 400) {
            screenX += 4;
            ASSERT_TRUE(movePointer(screenX, itemRow));
            Sleep(60);
        }
        ASSERT_LT(screenX, 400) << "no item without a menu beside the file item";
        screenX += 8;
        // Esc leaves the bar's menu loop, the bar staying under the pointer; off it, the bar goes.
        EXPECT_TRUE(inMenuMode(window));
        pressKeys({VK_ESCAPE});
        EXPECT_TRUE(waitUntil([&] { return !inMenuMode(window); }));
        ASSERT_TRUE(placeCursor(screenX, itemRow));
        Sleep(300);
        EXPECT_TRUE(frameOf(window).menu) << "the bar went under the pointer after its menu loop";
        ASSERT_TRUE(placeCursor(400, 300));
        EXPECT_TRUE(waitUntil([&] { return !frameOf(window).menu; })) << "the bar stayed with the pointer off it";
        // Through the bar onto the screen item and a click: windowed, with the mouse alone.
        ASSERT_TRUE(placeCursor(400, 300));
        ASSERT_TRUE(placeCursor(400, 0));
        ASSERT_TRUE(waitUntil([&] { return frameOf(window).menu; }));
        ASSERT_TRUE(placeCursor(screenX, itemRow));
        Sleep(300);
        EXPECT_TRUE(frameOf(window).menu) << "the bar went under the pointer";
        ASSERT_TRUE(clickAt(screenX, itemRow));
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1, 5000))
            << "the click left no full screen";
        EXPECT_TRUE(waitUntil([&] { return isWindowedFrame(frameOf(window)); }));

        // Alt and a letter with the bar that the pointer showed: the file menu opens, and then
        // Alt+W leaves full screen.
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 2));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        ASSERT_TRUE(placeCursor(400, 300));
        ASSERT_TRUE(placeCursor(400, 0));
        ASSERT_TRUE(waitUntil([&] { return frameOf(window).menu; }));
        SetForegroundWindow(window);
        pressKeys({VK_MENU, 'F'});
        EXPECT_TRUE(waitUntil([] { return openMenu() != nullptr; }, 3000)) << "Alt+F opened no menu";
        pressKeys({VK_ESCAPE});
        pressKeys({VK_ESCAPE});
        EXPECT_TRUE(waitUntil([] { return openMenu() == nullptr; }, 3000));
        EXPECT_TRUE(frameOf(window).menu) << "the bar went with the pointer on it";
        pressKeys({VK_MENU, 'W'});
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 2, 5000)) << "Alt+W, bar by the pointer";
        EXPECT_TRUE(waitUntil([&] { return isWindowedFrame(frameOf(window)); }));

        // Alt alone toggles: shown on the game's rows, then hidden (the second press ends the
        // keyboard menu loop that the first one's release opened).
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 3));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        ASSERT_TRUE(placeCursor(400, 300));
        SetForegroundWindow(window);
        pressKeys({VK_MENU});
        EXPECT_TRUE(waitUntil([&] { return frameOf(window).menu; })) << "Alt showed no bar";
        pressKeys({VK_MENU});
        EXPECT_TRUE(waitUntil([&] { return !frameOf(window).menu; })) << "Alt again kept the bar";
        EXPECT_EQ(frameOf(window).rect.top, 0);
        pressKeys({VK_MENU});
        EXPECT_TRUE(waitUntil([&] { return frameOf(window).menu; })) << "Alt showed no bar";
        // Its release opened the bar's keyboard menu loop; Esc leaves it, and the bar goes once
        // the pointer leaves its row.
        EXPECT_TRUE(waitUntil([&] { return inMenuMode(window); }));
        pressKeys({VK_ESCAPE});
        EXPECT_TRUE(waitUntil([&] { return !inMenuMode(window); }));
        Sleep(300);
        EXPECT_TRUE(frameOf(window).menu);
        ASSERT_TRUE(placeCursor(400, 200));
        EXPECT_TRUE(waitUntil([&] { return !frameOf(window).menu; })) << "the bar shown with Alt stayed";
        EXPECT_EQ(frameOf(window).rect.top, 0);
        EXPECT_EQ(displayNow().width, 800);
    });
    EXPECT_EQ(displayNow().width, 1024);
}

// Alt+H shows the bar and opens the version box; answered, the box leaves the bar shown, and
// Alt+W must then reach the screen item instead of hiding the bar.
TEST_F(Window, DesktopAltLetterAfterTheVersionBox) {
    const GameRun run = play([&](HWND window) {
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0);
        ASSERT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        ASSERT_TRUE(placeCursor(400, 300));
        SetForegroundWindow(window);
        pressKeys({VK_MENU, 'H'});
        ASSERT_TRUE(waitForCount(folder, "OXM_GetDLLVersion *", 1, 5000)) << "Alt+H opened no version box";
        ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(window) && GetForegroundWindow() == window; }));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_FALSE(inMenuMode(window));
        EXPECT_TRUE(frameOf(window).menu) << "the bar went with the box";
        // Shortly after an activation Wine sets its key state to the X server's, which knows
        // nothing of keys put in by SendInput: an Alt pressed before that is up for the W.
        Sleep(300);
        pressKeys({VK_MENU, 'W'});
        EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00001000", 1, 5000)) << "Alt+W after the box";
        EXPECT_TRUE(waitUntil([&] { return isWindowedFrame(frameOf(window)); }));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_FALSE(inMenuMode(window)) << "a menu loop stayed open after Alt+W";
    });
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "バージョン情報");
    EXPECT_EQ(displayNow().width, 1024);
}

// The player holds the caption while something asks for a box, a dialog, a switch or the end.
// The system's move loop takes the button's release from the queue itself; nothing may open
// inside it (a box's loop would take the release, and the window would follow the pointer after
// the drop) and no teardown may run there (the loop would take its WM_QUIT). Each waits for the
// drop; after it the window stays put when the pointer moves on.
// The script waits for a click on its display, then does what is asked, and runs on.
std::string onClickGame(const char *asked) {
    return std::string("call 0\n"
                       "call 1 -> v10\n"
                       "trace pending v10\n"
                       "fill 24 40 96\n"
                       "waitclick\n") +
           asked +
           "label forever\n"
           "wait 50\n"
           "goto forever\n";
}

TEST_F(Window, DesktopWhatComesDuringADragWaitsForTheDrop) {
    enum class Ask { exit, nameEntry, scriptsNameEntry, scriptsMovie, failedSave, fullScreen };
    const struct {
        const char *name;
        Ask ask;
        const char *onClick; // what the script does once its display is clicked, if anything
        const char *after;   // the script's trace line once it has done it
    } cases[] = {
        {"the script's exit", Ask::exit, nullptr, nullptr},
        {"a posted name entry", Ask::nameEntry, nullptr, nullptr},
        {"the script's name entry", Ask::scriptsNameEntry, "call 15 100 -> v1\ntrace named v1\n", "trace named 0"},
        // A movie that is not there still builds its graph in the movie window, the main
        // window's thread's.
        {"the script's movie", Ask::scriptsMovie, "call 128 \"0000,0000,0320,0240,NONE.AVI\"\ntrace played\n",
         "trace played"},
        {"a failed save's box", Ask::failedSave, "set v4352 1\ncall 10 3 -> v1\ntrace saved v1\n", nullptr},
        {"full screen", Ask::fullScreen, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeGameFolder(folder);
        folder = makeGameFolder("drag");
        writeGameFile(folder, "SYSTEM.OXM", c.onClick ? onClickGame(c.onClick) : std::string(kGame));
        // A folder where the slot's file goes: the save fails and the player is told.
        if (c.ask == Ask::failedSave) CreateDirectoryA((folder.path + "\\VESK0003.SAV").c_str(), nullptr);
        std::atomic<bool> dropped{false}, boxDuringDrag{false};
        std::atomic<int> boxes{0};
        GameOptions options;
        options.answer = [&](const BoxSeen &box) {
            ++boxes;
            if (!dropped) boxDuringDrag = true;
            if (box.caption == "「Zovanna!」名前入力") {
                PostMessageA(box.window, WM_COMMAND, 50200, 0); // the name entry's OK
                return 0;
            }
            return IDOK;
        };
        options.timeoutMs = 30000;
        options.whileRunning = [&](HWND window, DWORD) {
            ASSERT_TRUE(waitForCount(folder, "trace pending *", 1));
            RECT start{};
            GetWindowRect(window, &start);
            ASSERT_TRUE(beginCaptionDrag(window, 40, 30)) << "no drag";
            switch (c.ask) {
            case Ask::exit: PostMessageA(window, WM_COMMAND, CMD_EXIT, 1); break;
            case Ask::nameEntry: PostMessageA(window, WM_COMMAND, CMD_NAME_ENTRY, 100); break;
            case Ask::scriptsNameEntry:
            case Ask::scriptsMovie:
                PostMessageA(engineDisplay(window, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
                Sleep(300); // the script has asked by now (a call is traced when it returns)
                break;
            case Ask::failedSave:
                PostMessageA(engineDisplay(window, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
                EXPECT_TRUE(waitForCount(folder, "trace saved *", 1));
                break;
            case Ask::fullScreen: PostMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, 0); break;
            }
            // Dispatched inside the move loop by now.
            EXPECT_TRUE(markerRoundTrip(folder, window));
            Sleep(200);
            EXPECT_TRUE(inMoveLoop(window)) << "the drag ended under the player's hand";
            EXPECT_FALSE(boxDuringDrag) << "a box opened inside the drag";
            EXPECT_EQ(countNow(folder, "OXM_Finalize"), 0u) << "the teardown ran inside the drag";
            EXPECT_EQ(countNow(folder, "OXM_ChangeDisplayStatus *"), 0u) << "the switch ran inside the drag";
            if (c.after) EXPECT_EQ(countNow(folder, c.after), 0u) << "the script's call ran inside the drag";
            dropped = true;
            releaseButton();
            EXPECT_TRUE(waitUntil([&] { return !inMoveLoop(window); }, 3000)) << "the drop did not end the drag";
            if (c.ask == Ask::exit) return; // the game ends by itself
            if (c.after)
                EXPECT_TRUE(waitForCount(folder, c.after, 1)) << "the script's call did not come after the drop";
            if (c.ask == Ask::fullScreen) {
                EXPECT_TRUE(waitForCount(folder, "OXM_ChangeDisplayStatus 0x00002000", 1));
                EXPECT_TRUE(waitUntil([&] { return isFullScreenFrame(frameOf(window)); }));
                EXPECT_EQ(frameOf(window).rect.left, 0);
                EXPECT_EQ(frameOf(window).rect.top, 0);
            } else {
                const int opened = c.ask == Ask::scriptsMovie ? 0 : 1;
                EXPECT_TRUE(waitUntil([&] { return boxes.load() == opened; })) << "nothing opened after the drop";
                EXPECT_TRUE(waitUntilHandled(folder, window));
                RECT placed{};
                GetWindowRect(window, &placed);
                EXPECT_EQ(placed.left, start.left + 40);
                EXPECT_EQ(placed.top, start.top + 30);
                ASSERT_TRUE(movePointer(placed.left + 200, placed.top + 200));
                Sleep(200);
                RECT after{};
                GetWindowRect(window, &after);
                EXPECT_TRUE(EqualRect(&after, &placed)) << "the window followed the pointer after the drop";
            }
            endGame(window);
        };
        const GameRun run = runGame(folder, options);
        EXPECT_FALSE(run.timedOut) << "the game did not end";
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(traceCount(run.trace, "OXM_Finalize"), 1u);
    }
}

} // namespace
