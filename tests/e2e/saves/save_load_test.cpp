// Saved games played through VESK.exe and the stand-in engine: a script saves slot 3 and is
// asked before it overwrites, loads it through host function 13 and gets its variables back;
// the lasting variables come back after the restart and after a new start of the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/engine/command_numbers.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/file_holder.h"
#include "tests/harness/game_test.h"
#include "tests/harness/host_log_check.h"
#include "tests/harness/trace.h"

namespace {

class Saves : public GameTest {};

bool waitForLine(const GameFolder &folder, const char *pattern, unsigned timeoutMs = 30000) {
    if (waitUntil([&] { return traceCount(readTrace(folder.path + "\\trace.txt"), pattern) > 0; }, timeoutMs))
        return true;
    ADD_FAILURE() << "the trace never showed " << pattern;
    return false;
}

void click(HWND display) {
    PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
}

// The host's calls from the first start of the script on, without the display and sound status
// that window events may bring at any time.
std::vector<std::string> hostCallsFromStart(const std::vector<std::string> &trace) {
    std::vector<std::string> calls;
    for (const std::string &line : traceFrom(traceWhere(trace, "OXM_"), "OXM_StartScript *"))
        if (!traceMatches(line, "OXM_Change*")) calls.push_back(line);
    return calls;
}

// The number after the last "-> " of a line.
long resultOf(const std::string &line) {
    const size_t arrow = line.rfind("-> ");
    return arrow == std::string::npos ? -1 : strtol(line.c_str() + arrow + 3, nullptr, 10);
}

const char kSaveLoadScript[] =
    "# v10010: 1 once the script asked for the load (kept by the engine across the restart)\n"
    "if v10010 == 1 goto restarted\n"
    "call 0 -> v10000\n"
    "call 1 -> v10001\n"
    "trace start v10000 v10001\n"
    "if v10000 == 0 goto again\n"
    "set v5 77\n"
    "set v300 \"続き\"\n"
    "set v4352 150\n"
    "set v4353 -7\n"
    "set v4354 \"セーブ\"\n"
    "set v9471 42\n"
    "call 10 3 -> v10002\n"
    "trace saved v10002\n"
    "waitclick\n"
    "set v4352 999\n"
    "call 10 3 -> v10003\n"
    "trace cancelled v10003\n"
    "waitclick\n"
    "call 10 3 -> v10004\n"
    "trace overwritten v10004\n"
    "# spoil what the slot holds, then load slot 3\n"
    "set v4352 1\n"
    "set v4354 \"x\"\n"
    "set v9471 0\n"
    "set v10010 1\n"
    "call 13 3 -> v10005\n"
    "wait 20000\n"
    "trace not restarted\n"
    "end\n"
    "label restarted\n"
    "# the engine keeps its variables across a restart: clear them to see what the host brings\n"
    "set v5 0\n"
    "set v300 0\n"
    "set v4352 0\n"
    "set v4353 0\n"
    "set v4354 0\n"
    "set v9471 0\n"
    "call 0 -> v10000\n"
    "call 1 -> v10001\n"
    "call 1 -> v10002\n"
    "call 14 1 -> v10003\n"
    "trace loaded v10000 v10001 v10002 v10003 lasting v5 v300 slot v4352 v4353 v4354 v9471\n"
    "set v5 78\n"
    "call 2\n"
    "wait 5000\n"
    "end\n"
    "label again\n"
    "call 1 -> v10001\n"
    "trace again v10000 v10001 lasting v5 v300 slot v4352\n"
    "call 2\n"
    "wait 5000\n";

TEST_F(Saves, SaveAskCancelOverwriteLoadAndLastingVariables) {
    writeGameFile(folder, "SYSTEM.OXM", kSaveLoadScript);
    // Looked at while each box is up: its buttons and its owner, the main window.
    struct BoxShape {
        bool okAndCancel;
        std::string ownerClass;
    };
    std::vector<BoxShape> shapes;
    GameOptions options;
    options.answer = [&shapes](const BoxSeen &box) {
        char ownerClass[32] = {};
        GetClassNameA(GetWindow(box.window, GW_OWNER), ownerClass, sizeof ownerClass);
        shapes.push_back({GetDlgItem(box.window, IDOK) && GetDlgItem(box.window, IDCANCEL), ownerClass});
        return shapes.size() == 1 ? IDCANCEL : IDOK;
    };
    std::string afterFirst, afterCancel;
    options.whileRunning = [&](HWND main, DWORD) {
        HWND display = engineDisplay(main, 10000);
        ASSERT_NE(display, nullptr);
        if (!waitForLine(folder, "trace saved 0")) return;
        afterFirst = readGameFile(folder, "VESK0003.SAV");
        click(display);
        if (!waitForLine(folder, "trace cancelled 0")) return;
        afterCancel = readGameFile(folder, "VESK0003.SAV");
        click(display);
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);

    // Asked twice, on the second and third save: Cancel, then OK.
    ASSERT_TRUE(sameQuestion(run.boxes, 2, "確認", "上書きしてよろしいですか？"));
    ASSERT_EQ(shapes.size(), 2u);
    for (const BoxShape &shape : shapes) {
        EXPECT_TRUE(shape.okAndCancel);
        EXPECT_EQ(shape.ownerClass, "ZOVA");
    }
    EXPECT_FALSE(afterFirst.empty());
    EXPECT_EQ(afterCancel, afterFirst) << "Cancel changed the slot file";
    EXPECT_NE(readGameFile(folder, "VESK0003.SAV"), afterFirst) << "OK did not overwrite";
    EXPECT_EQ(readGameFile(folder, "VESK0003.BMP").size(), 54u + 22500u);

    EXPECT_EQ(traceCount(run.trace, "trace start 3 -1"), 1u);
    EXPECT_EQ(traceCount(run.trace, "trace overwritten 0"), 1u);
    EXPECT_EQ(traceCount(run.trace, "trace not restarted"), 0u);
    // Host function 1 brought back exactly what was saved; a second call has nothing pending.
    EXPECT_EQ(traceCount(run.trace, "trace loaded 0 0 -1 3 lasting 77 続き slot 999 -7 セーブ 42"), 1u)
        << "loaded line: "
        << (traceFrom(run.trace, "trace loaded*").empty() ? "none" : traceFrom(run.trace, "trace loaded*")[0]);

    const TraceEntry expected[] = {
        {"OXM_StartScript \"SYSTEM.OXM\""},
        // The first save: the slot is free. The lasting variables go with it, from the same
        // suspended engine.
        {"OXM_Suspend"},
        {"OXM_GetExternalVariables 4352 5120 0 -> *"},
        {"OXM_GetScreenSnapshot -16 0 0 0 0 -> 1440054"},
        {"OXM_GetExternalVariables 0 256 0 -> *"},
        {"OXM_GetExternalVariables 256 4096 0 -> *"},
        {"OXM_Resume"},
        // Cancelled: only the resume.
        {"OXM_Resume"},
        {"OXM_Suspend"},
        {"OXM_GetExternalVariables 4352 5120 0 -> *"},
        {"OXM_GetScreenSnapshot -16 0 0 0 0 -> 1440054"},
        {"OXM_GetExternalVariables 0 256 0 -> *"},
        {"OXM_GetExternalVariables 256 4096 0 -> *"},
        {"OXM_Resume"},
        // The load through host function 13: system saves written, script stopped, archives, start.
        {"OXM_GetExternalVariables 0 256 0 -> *"},
        {"OXM_GetExternalVariables 256 4096 0 -> *"},
        {"OXM_StopScript"},
        {"OXM_RegisterArchive \"DATA9.OXK\""},
        {"OXM_RegisterArchive \"DATA8.OXK\""},
        {"OXM_RegisterArchive \"DATA7.OXK\""},
        {"OXM_RegisterArchive \"DATA6.OXK\""},
        {"OXM_RegisterArchive \"DATA5.OXK\""},
        {"OXM_RegisterArchive \"DATA4.OXK\""},
        {"OXM_RegisterArchive \"DATA3.OXK\""},
        {"OXM_RegisterArchive \"DATA2.OXK\""},
        {"OXM_RegisterArchive \"DATA1.OXK\""},
        {"OXM_RegisterArchive \"DATA0.OXK\""},
        {"OXM_RegisterArchive \"DATA.OXK\""},
        {"OXM_StartScript \"SYSTEM.OXM\""},
        // Host functions 0 and 1 of the new script.
        {"OXM_SetExternalVariables 0 256 * 0 -> 256"},
        {"OXM_SetExternalVariables 256 4096 * 0 -> 4096"},
        {"OXM_SetExternalVariables 4352 5120 * 0 -> 5120"},
        // The exit.
        {"OXM_GetExternalVariables 0 256 0 -> *"},
        {"OXM_GetExternalVariables 256 4096 0 -> *"},
        {"OXM_StopScript"},
        {"OXM_Finalize"},
    };
    const std::vector<std::string> calls = hostCallsFromStart(run.trace);
    CHECK_TRACE(calls, expected);
    // The block handed back is as long as the one that was saved.
    if (calls.size() == sizeof expected / sizeof expected[0]) {
        EXPECT_EQ(resultOf(calls[9]),
                  strtol(calls[31].c_str() + strlen("OXM_SetExternalVariables 4352 5120 "), nullptr, 10));
    }

    // A new start of the program: the lasting variables come back, no slot is pending.
    EXPECT_TRUE(gameFileExists(folder, "VESKSYS.SAV"));
    EXPECT_TRUE(gameFileExists(folder, "VESKSUB.SAV"));
    const GameRun again = runGame(folder);
    ASSERT_FALSE(again.timedOut);
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_TRUE(again.boxes.empty());
    EXPECT_EQ(traceCount(again.trace, "trace again 0 -1 lasting 78 続き slot 0"), 1u)
        << "again line: "
        << (traceFrom(again.trace, "trace again*").empty() ? "none" : traceFrom(again.trace, "trace again*")[0]);
}

const char kMenuScript[] = "if v10010 == 1 goto back\n"
                           "set v4352 5\n"
                           "call 10 -1 -> v10002\n"
                           "wait 50\n"
                           "set v4352 7\n"
                           "call 10 -1 -> v10003\n"
                           "call 14 0 -> v10004\n"
                           "call 12 1000 -> v10005\n"
                           "call 11 1000 -> v10006\n"
                           "call 11 1001 -> v10007\n"
                           "call 12 1002 -> v10008\n"
                           "trace autos v10002 v10003 newest v10004 label v10005 picture v10006 v10007 none v10008\n"
                           "set v10010 1\n"
                           "set v4352 9\n"
                           "trace ready\n"
                           "waitclick\n"
                           "call 14 0 -> v10004\n"
                           "trace menu saved newest v10004\n"
                           "wait 20000\n"
                           "trace not restarted\n"
                           "end\n"
                           "label back\n"
                           "set v4352 0\n"
                           "call 1 -> v10001\n"
                           "call 14 1 -> v10002\n"
                           "trace back v10001 v10002 slot v4352\n"
                           "call 2\n"
                           "wait 5000\n";

TEST_F(Saves, MenuCommandsSaveAndLoadFromOutside) {
    writeGameFile(folder, "SYSTEM.OXM", kMenuScript);
    GameOptions options;
    options.whileRunning = [&](HWND main, DWORD) {
        HWND display = engineDisplay(main, 10000);
        ASSERT_NE(display, nullptr);
        if (!waitForLine(folder, "trace ready")) return;
        // The player saves slot 1 from the menu; the slot is free, so nobody is asked.
        PostMessageA(main, WM_COMMAND, (CMD_SAVE_SLOT + 1), 0);
        for (int i = 0; i < 500 && !gameFileExists(folder, "VESK0001.BMP"); ++i) Sleep(20);
        click(display);
        if (!waitForLine(folder, "trace menu saved*")) return;
        // Slot 5 holds no save: nothing happens. Then the oldest automatic save.
        PostMessageA(main, WM_COMMAND, (CMD_LOAD_SLOT + 5), 0);
        PostMessageA(main, WM_COMMAND, CMD_LOAD_AUTO_NTH, 0);
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(gameFileExists(folder, "VESK1000.SAV"));
    EXPECT_TRUE(gameFileExists(folder, "VESK1001.SAV"));
    EXPECT_FALSE(gameFileExists(folder, "VESK1002.SAV"));
    EXPECT_TRUE(gameFileExists(folder, "VESK0001.SAV"));
    // Two automatic saves, no manual one; the oldest is slot 1000 with its picture beside it
    // (saved in the game folder under this Windows version); position 2 holds no save.
    EXPECT_EQ(
        traceCount(run.trace, "trace autos 0 0 newest -1 label   2*/*/* *:* picture VESK1000.BMP VESK1001.BMP none 0"),
        1u)
        << (traceFrom(run.trace, "trace autos*").empty() ? "none" : traceFrom(run.trace, "trace autos*")[0]);
    EXPECT_EQ(traceCount(run.trace, "trace menu saved newest 1"), 1u);
    // The menu's save carries flag 1.
    EXPECT_EQ(traceCount(run.trace, "OXM_GetExternalVariables 4352 5120 1 -> *"), 1u);
    EXPECT_EQ(traceCount(run.trace, "OXM_GetScreenSnapshot -16 0 0 0 1 -> 1440054"), 1u);
    // Exactly one restart, into the oldest automatic slot.
    EXPECT_EQ(traceCount(run.trace, "OXM_StartScript *"), 2u);
    EXPECT_EQ(traceCount(run.trace, "trace back 0 1000 slot 5"), 1u)
        << (traceFrom(run.trace, "trace back*").empty() ? "none" : traceFrom(run.trace, "trace back*")[0]);
    EXPECT_EQ(traceCount(run.trace, "trace not restarted"), 0u);
}

// The lasting variables as one run leaves them: v5 77 in VESKSYS.SAV, a text in VESKSUB.SAV, and
// slot 3 saved.
const char kLeaveLasting[] = "call 0\n"
                             "set v5 77\n"
                             "set v300 \"続き\"\n"
                             "set v4352 150\n"
                             "call 10 3\n"
                             "call 2\n"
                             "wait 5000\n";

// An opening that takes its time before it loads the system saves, then a quit.
const char kSlowOpening[] = "status run -> v10000\n"
                            "wait 3000\n"
                            "call 0 -> v10001\n"
                            "call 1 -> v10002\n"
                            "trace opened v10000 v10001 v10002 lasting v5 v300\n"
                            "call 2\n"
                            "wait 5000\n";

// A close, a return to the title or a load that comes before the script's first host function 0
// leaves both system saves as they were: the engine holds no values from them yet.
TEST_F(Saves, NothingBeforeTheFirstLoadReplacesTheSystemSaves) {
    struct Case {
        const char *what;
        UINT message;
        WPARAM command;
        const char *restarted; // the restarted script's line, or null for a close
    };
    const Case cases[] = {
        {"close", WM_CLOSE, 0, nullptr},
        {"title", WM_COMMAND, CMD_TITLE, "trace opened 2 0 -1 lasting 77 続き"},
        {"load", WM_COMMAND, CMD_LOAD_SLOT + 3, "trace opened 2 0 0 lasting 77 続き"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeGameFile(folder, "SYSTEM.OXM", kLeaveLasting);
        ASSERT_EQ(runGame(folder).exitCode, 0u);
        const std::string system = readGameFile(folder, "VESKSYS.SAV"), sub = readGameFile(folder, "VESKSUB.SAV");
        ASSERT_FALSE(system.empty());
        ASSERT_FALSE(sub.empty());

        writeGameFile(folder, "SYSTEM.OXM", kSlowOpening);
        GameOptions options;
        options.whileRunning = [&](HWND main, DWORD) {
            ASSERT_NE(engineDisplay(main, 10000), nullptr);
            PostMessageA(main, c.message, c.command, c.message == WM_CLOSE ? 0 : 1);
        };
        const GameRun run = runGame(folder, options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        if (!c.restarted) {
            EXPECT_EQ(traceCount(run.trace, "call 0 *"), 0u) << "closed before the load";
            EXPECT_EQ(readGameFile(folder, "VESKSYS.SAV"), system);
            EXPECT_EQ(readGameFile(folder, "VESKSUB.SAV"), sub);
        } else {
            // The restart wrote nothing, so the new script finds what the first run left.
            EXPECT_EQ(traceCount(run.trace, "trace opened 1 *"), 0u) << "restarted before the load";
            EXPECT_EQ(traceCount(run.trace, c.restarted), 1u) << c.restarted;
        }
        EXPECT_FALSE(gameFileExists(folder, "VESKSYS.BAD"));
    }
}

// Once loaded, every restart writes them: each run finds the value the one before stored.
TEST_F(Saves, EveryRestartAfterALoadWritesTheSystemSaves) {
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 0\n"
                  "add v5 1\n"
                  "trace counted v5\n"
                  "if v5 >= 3 goto done\n"
                  "call 13 99\n"
                  "wait 20000\n"
                  "label done\n"
                  "call 2\n"
                  "wait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    const TraceEntry counted[] = {{"trace counted 1"}, {"trace counted 2"}, {"trace counted 3"}};
    CHECK_TRACE(traceWhere(run.trace, "trace counted"), counted);
}

// A folder with a file in it at the slot's usual temporary name blocks nothing: the save goes
// to another name of the same pattern, and the slot loads.
TEST_F(Saves, AFolderAtTheTemporaryNameBlocksNoSave) {
    writeGameFile(folder, "VESK0003.SA~\\inside", "x");
    writeGameFile(folder, "SYSTEM.OXM",
                  "if v10010 == 1 goto restarted\n"
                  "call 0\n"
                  "set v4352 150\n"
                  "set v4353 -7\n"
                  "call 10 3 -> v10000\n"
                  "trace saved v10000\n"
                  "set v4352 1\n"
                  "set v10010 1\n"
                  "call 13 3\n"
                  "wait 20000\n"
                  "trace not restarted\n"
                  "call 2\n"
                  "wait 5000\n"
                  "label restarted\n"
                  "set v4352 0\n"
                  "call 1 -> v10001\n"
                  "trace loaded v10001 slot v4352 v4353\n"
                  "call 2\n"
                  "wait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.size() << " boxes, the first \"" << run.boxes[0].text << "\"";
    EXPECT_EQ(traceCount(run.trace, "trace saved 0"), 1u);
    EXPECT_EQ(traceCount(run.trace, "trace loaded 0 slot 150 -7"), 1u)
        << (traceFrom(run.trace, "trace loaded*").empty() ? "none" : traceFrom(run.trace, "trace loaded*")[0]);
    EXPECT_EQ(readGameFile(folder, "VESK0003.BMP").size(), 54u + 22500u);
    EXPECT_EQ(readGameFile(folder, "VESK0003.SA~\\inside"), "x") << "what was in the way stays as it was";
}

// A save that cannot be written reaches the player once, in a host box, and host function 10
// keeps its answer; the slot gets no picture. A folder in the way is what the box names, with
// the host's words for it. A system save that fails at the exit is told after the window is gone.
TEST_F(Saves, AFailedSaveIsToldToThePlayer) {
    writeGameFile(folder, "VESK0003.SAV\\inside", "x");
    const TemporaryNamesBlocked system(folder.path + "\\VESKSYS.SAV");
    ASSERT_TRUE(system.ready());
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 0\n"
                  "set v4352 150\n"
                  "call 10 3 -> v10000\n"
                  "trace saved v10000\n"
                  "call 2\n"
                  "wait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(traceCount(run.trace, "trace saved 0"), 1u);
    EXPECT_EQ(readGameFile(folder, "VESK0003.SAV\\inside"), "x");
    EXPECT_FALSE(gameFileExists(folder, "VESK0003.BMP")) << "no picture for a save that was not written";
    std::vector<BoxSeen> failures;
    for (const BoxSeen &box : run.boxes)
        if (box.caption == "エラー") failures.push_back(box);
    ASSERT_EQ(failures.size(), 2u);
    const char *expected[] = {"スロット3のセーブデータを保存できませんでした。",
                              "システムデータを保存できませんでした。"};
    const std::string blockers[] = {folder.path + "\\VESK0003.SAV", system.usual()};
    for (size_t i = 0; i < 2; ++i) {
        const BoxSeen &box = failures[i];
        EXPECT_EQ(box.text, std::string(expected[i]) + "\n" + blockers[i] +
                                "\n\n同じ名前のフォルダーがあるため、書き込めません。\n\n"
                                "このフォルダーがある間、このデータは保存されません。このことは今後表示しません。");
        if (box.iconReadable) {
            EXPECT_EQ(box.iconStyle, DWORD(MB_ICONERROR));
        }
    }
    EXPECT_EQ(failures[1].owner, nullptr) << "at the exit, after the window";
    // Every failed write is in the log with its file, its step and the folder in its way.
    const auto events = hostLogEvents(folder);
    const std::string slot = "save not written: " + folder.path + "\\VESK0003.SAV; step folder in the way; " +
                             "a folder of that name is in the way: " + folder.path + "\\VESK0003.SAV; error 183: *";
    const std::string lasting = "save not written: " + folder.path + "\\VESKSYS.SAV; step create; " +
                                "a folder of that name is in the way: " + system.usual() + "; error *";
    EXPECT_TRUE(logHas(events, slot.c_str()));
    EXPECT_TRUE(logHas(events, lasting.c_str()));
}

// What an earlier run's writes left behind is gone by the time the window shows: every scratch
// name of the game's own, but not one that another program (this test) holds open, not a folder
// at such a name, and none of the files that only look like one.
TEST_F(Saves, StrayScratchFilesGoAtStart) {
    const char *strays[] = {"VESK0003.SA~", "VESK1002.S3~", "VESK0004.BM~",     "VESKSYS.SA~",
                            "VESKSUB.S1~",  "VESK.9~",      "VESK0003.SAV.tmp", "VES1A2B.TMP"};
    const std::pair<const char *, const char *> staying[] = {
        {"VESK0005.SA~", "held"}, {"VESK0006.SA~\\inside", "kept"}, {"VESX.TMP", "other"}, {"notes~", "mine"}};
    for (const char *name : strays) writeGameFile(folder, name, "stray");
    for (const auto &[name, bytes] : staying) writeGameFile(folder, name, bytes);
    writeGameFile(folder, "SYSTEM.OXM", "wait 60000\nend\n");
    {
        const FileHolder holder(folder.path + "\\VESK0005.SA~", 0);
        ASSERT_TRUE(holder.holding());
        GameOptions options;
        options.whileRunning = [&](HWND main, DWORD) {
            for (const char *name : strays) EXPECT_FALSE(gameFileExists(folder, name)) << name;
            PostMessageA(main, WM_CLOSE, 0, 0);
        };
        const GameRun run = runGame(folder, options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
    }
    for (const auto &[name, bytes] : staying) EXPECT_EQ(readGameFile(folder, name), bytes) << name;
}

} // namespace
