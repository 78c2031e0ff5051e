// The host's start, its teardown and its refusals, watched through the stand-in engine's trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

#include "host/engine/command_numbers.h"
#include "tests/harness/game_test.h"
#include "tests/harness/host_log_check.h"
#include "tests/harness/host_trace.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"
#include "tests/harness/wide_text.h"

namespace {

// The system saves loaded (none here), as a game does first, then the quit.
const char kQuitAtOnce[] = "call 0\ncall 2\nwait 5000\n";

// Everything the host asks of the engine from the window's creation to the running script.
const std::vector<TraceEntry> kStart = traceTable({
    {{"OXM_Initialize 0x* 0x* 48 20480 -> 0x*"}},
    kArchiveRegistrations,
    {{"OXM_RegisterFunction 0 0x*"},   {"OXM_RegisterFunction 1 0x*"},       {"OXM_RegisterFunction 2 0x*"},
     {"OXM_RegisterFunction 4 0x*"},   {"OXM_RegisterFunction 3 0x*"},       {"OXM_RegisterFunction 5 0x*"},
     {"OXM_RegisterFunction 7 0x*"},   {"OXM_RegisterFunction 6 0x*"},       {"OXM_RegisterFunction 8 0x*"},
     {"OXM_RegisterFunction 9 0x*"},   {"OXM_RegisterFunction 10 0x*"},      {"OXM_RegisterFunction 11 0x*"},
     {"OXM_RegisterFunction 12 0x*"},  {"OXM_RegisterFunction 13 0x*"},      {"OXM_RegisterFunction 14 0x*"},
     {"OXM_RegisterFunction 15 0x*"},  {"OXM_RegisterFunction 128 0x*"},     {"OXM_RegisterFunction 129 0x*"},
     {"OXM_RegisterFunction 130 0x*"}, {"OXM_ChangeSoundStatus 0x10000007"}, {"OXM_StartScript \"SYSTEM.OXM\""}},
});

// From the close to the end: the system saves are read from the engine, then it is stopped.
const std::vector<TraceEntry> kTeardown = traceTable({kSystemSavesThenStop, {{"OXM_Finalize"}}});

// Leaves out the lines that the script's own statements wrote, so that the tables are compared
// with engine entry points alone.
std::vector<std::string> hostCalls(const GameRun &run) {
    return traceWhere(run.trace, "OXM_");
}

// Both ends are included: for lines A B C D, first B and last C give B C. Without a match for
// first the result is empty; without one for last it runs to the end, so a missing end shows up as
// a mismatch in the comparison.
std::vector<std::string> between(const std::vector<std::string> &lines, const char *first, const char *last) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string &line : lines) {
        if (!inside && traceMatches(line, first)) inside = true;
        if (inside) out.push_back(line);
        if (inside && traceMatches(line, last)) break;
    }
    return out;
}

// What VESK.LOG holds after a run that started and ended as it should, under XP with no saves.
const TraceEntry kLoggedRun[] = {
    {"start: VESK *"},
    {"Windows reported 5.1.*; actual 5.1.*"},
    {"code pages: ANSI *, OEM *, 932 *"},
    {"program folder: *"},
    {"save folder candidate: Documents under the names of code page ANSI (*): looked at, not there yet"},
    {"save folder candidate: Documents *", TRACE_REPEAT},
    {"save folder candidate: the program folder: looked at, holds no saves"},
    {"save folder: the program folder (the program folder): no saves anywhere yet; the program folder, as before "
     "Vista"},
    {"session end: the game's window closes"},
    {"exit: code 0"},
};

class Game : public GameTest {};

// The system's words for an error as a box of the host shows them, code page 932 bytes.
std::string systemReason(DWORD error) {
    wchar_t words[512] = L"";
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, words,
                                 512, nullptr);
    while (units > 0 && (words[units - 1] == L'\r' || words[units - 1] == L'\n' || words[units - 1] == L' '))
        words[--units] = 0;
    return cp932Of(words);
}

// The engine of the game folder by its full name as the player reads it, code page 932 bytes.
std::string engineName(const GameFolder &folder) {
    if (!folder.longPath.empty()) return cp932Of(folder.longPath) + "\\OXM.DLL";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, folder.path.c_str(), -1, wide, MAX_PATH);
    return cp932Of(wide) + "\\OXM.DLL";
}

TEST_F(Game, StartsTheEngineInOrderAndStopsItAtTheEnd) {
    writeGameFile(folder, "SYSTEM.OXM", kQuitAtOnce);
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << "a script's quit asks nothing";
    const auto calls = hostCalls(run);
    CHECK_TRACE(between(calls, "OXM_Initialize *", "OXM_StartScript *"), kStart);
    CHECK_TRACE(traceFrom(calls, "OXM_GetExternalVariables 0 256 *"), kTeardown);
    const auto logged = hostLogEvents(folder);
    CHECK_TRACE(logged, kLoggedRun);
    EXPECT_TRUE(logHas(logged, ("program folder: " + folder.path).c_str()));
}

// The files of a game folder, but the log and the engine's trace.
std::vector<std::string> savedFiles(const GameFolder &game) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((game.path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != ".." && name != "VESK.LOG" && name != "trace.txt") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// A log that cannot be written (a folder at its name) changes nothing: the same start and end,
// the same saves, no box.
TEST_F(Game, ALogThatCannotBeWrittenChangesNothing) {
    const char script[] = "call 0\nset v4352 150\ncall 10 3 -> v10000\ntrace saved v10000\ncall 2\nwait 5000\n";
    std::vector<std::string> files[2], asked[2];
    const std::regex handle("0x[0-9A-Fa-f]+");
    for (int blocked = 0; blocked < 2; ++blocked) {
        SCOPED_TRACE(blocked ? "a folder named VESK.LOG" : "a log written");
        GameFolder game = makeGameFolder(blocked ? "logblocked" : "logwritten");
        if (blocked) writeGameFile(game, "VESK.LOG\\inside", "kept");
        writeGameFile(game, "SYSTEM.OXM", script);
        GameRun run = runGame(game);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << run.boxes.size() << " boxes";
        EXPECT_EQ(traceCount(run.trace, "trace saved 0"), 1u);
        const auto calls = hostCalls(run);
        CHECK_TRACE(between(calls, "OXM_Initialize *", "OXM_StartScript *"), kStart);
        // The engine is asked the same in both runs, but for the handles it gave.
        for (const std::string &call : calls) asked[blocked].push_back(std::regex_replace(call, handle, "0x*"));
        files[blocked] = savedFiles(game);
        if (blocked) {
            EXPECT_EQ(readGameFile(game, "VESK.LOG\\inside"), "kept");
        } else {
            EXPECT_TRUE(logHas(hostLogEvents(game), "exit: code 0"));
        }
        removeGameFolder(game);
    }
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_EQ(files[1], files[0]);
    EXPECT_NE(std::find(files[1].begin(), files[1].end(), "VESK0003.SAV"), files[1].end());
}

// Both requests come while the version box is open, which holds the first: however the threads
// run, the second is made before the first is carried out.
TEST_F(Game, TwoQuitRequestsCloseOnceWithoutAQuestion) {
    // waitclick holds the script until the answer callback clicks the display. The first call 2
    // does not stop the script, so it goes on to the second.
    writeGameFile(folder, "SYSTEM.OXM", "waitclick\ncall 2\ncall 2\nwait 5000\n");
    GameOptions options;
    // The box stays open until this callback returns, so the click and the wait for both requests
    // happen while it still holds up the close.
    options.answer = [&](const BoxSeen &box) {
        if (box.caption == "バージョン情報") {
            PostMessageA(engineDisplay(box.owner, 5000), WM_LBUTTONDOWN, MK_LBUTTON, 0);
            // The run's own trace is available only after runGame returns, so the file is read
            // while the game is still writing it.
            EXPECT_TRUE(waitUntil(
                [&] { return traceCount(readTrace(folder.path + "\\trace.txt"), "call 2 none -> none noarg") == 2; }));
        }
        return IDOK;
    };
    options.whileRunning = [&](HWND window, DWORD) { PostMessageA(window, WM_COMMAND, CMD_VERSION, 0); };
    GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    // The version box is the only one expected; a second entry would be a question that the quit
    // should not have asked.
    ASSERT_EQ(run.boxes.size(), 1u) << "a script's quit asks nothing";
    EXPECT_EQ(run.boxes[0].caption, "バージョン情報");
    EXPECT_EQ(traceCount(run.trace, "call 2 none -> none noarg"), 2u);
    EXPECT_EQ(traceCount(run.trace, "OXM_Finalize"), 1u);
}

// The caption's close is sent twice: the first question is cancelled and must leave the game
// running, the second is agreed to and must end it.
TEST_F(Game, ClosingByTheCaptionAsksAndCancelKeepsItRunning) {
    writeGameFile(folder, "SYSTEM.OXM", "label forever\nwait 100\ngoto forever\n");
    int asked = 0;
    GameOptions options;
    // The counter is raised before the comparison: the first box makes it 1 and gets IDCANCEL, the
    // second makes it 2 and gets IDOK.
    options.answer = [&](const BoxSeen &) { return ++asked == 1 ? IDCANCEL : IDOK; };
    options.whileRunning = [&](HWND window, DWORD) {
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The counter rises before the answer has reached the box. Waiting for it alone would let
        // IsWindow succeed before Cancel had any effect, hence the second wait, until the host has
        // handled it.
        ASSERT_TRUE(waitUntil([&] { return asked >= 1; }));
        ASSERT_TRUE(waitUntilHandled(folder, window));
        EXPECT_TRUE(IsWindow(window)) << "Cancel closed the game";
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(sameQuestion(run.boxes, 2, "終了確認", "終了しますか？"));
    EXPECT_EQ(traceCount(run.trace, "OXM_Finalize"), 1u);
}

TEST_F(Game, AFailedEngineStartIsReportedAndTornDown) {
    writeGameFile(folder, "SYSTEM.OXM", kQuitAtOnce);
    writeGameFile(folder, "OXMFAIL.TXT", "fail");
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(refusedWithError(run, "OXM.DLLの初期化に失敗しました", 0));
    // The teardown undoes only what the start got done: the engine is asked nothing more.
    const TraceEntry failed[] = {
        {"OXM_Initialize 0x* 0x* 48 20480 -> null"},
    };
    CHECK_TRACE(hostCalls(run), failed);
    const auto logged = hostLogEvents(folder);
    EXPECT_TRUE(logHas(logged, "engine start failed: OXM_Initialize gave no display window; last error *"));
    EXPECT_TRUE(logHas(logged, "exit: code -1"));
}

TEST_F(Game, AnEngineWithoutAnEntryPointIsRefusedByItsName) {
    const char *partial = getenv("VESK_PARTIAL_OXM");
    if (!partial) GTEST_SKIP() << "run by CTest, which names the partial engine";
    ASSERT_TRUE(CopyFileA(partial, (folder.path + "\\OXM.DLL").c_str(), FALSE));
    writeGameFile(folder, "SYSTEM.OXM", kQuitAtOnce);
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    // The first one missing in the order of the look-up.
    const std::string text =
        engineName(folder) + " に関数 OXM_GetScreenSnapshot が見つかりません。\n" + systemReason(ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(refusedWithError(run, text.c_str(), MB_ICONERROR));
    EXPECT_TRUE(run.trace.empty()) << "the partial engine writes no trace";
    // Before the save folder is fixed: the log is the program folder's.
    const auto logged = hostLogEvents(folder);
    EXPECT_TRUE(logHas(logged, "start refused: the engine lacks the entry point OXM_GetScreenSnapshot; error 127*"));
    EXPECT_TRUE(logHas(logged, "exit: code -1"));
}

// A shortcut (or a dropped file) may start the game in a folder holding an OXM.DLL of someone
// else's: only the game folder's own engine is ever loaded, and without one the start is refused.
TEST_F(Game, AnEngineInTheWorkingFolderIsNeverLoaded) {
    const char *marker = getenv("VESK_MARKER_OXM");
    if (!marker) GTEST_SKIP() << "run by CTest, which names the marker engine";
    struct Case {
        const char *what;
        bool gameHasEngine;
    };
    const Case cases[] = {{"the game folder without an engine", false}, {"the game folder with its engine", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string working = makeTempFolder("planted");
        ASSERT_TRUE(CopyFileA(marker, (working + "\\OXM.DLL").c_str(), FALSE));
        GameFolder game = makeGameFolder("plantedgame");
        if (!c.gameHasEngine) ASSERT_TRUE(DeleteFileA((game.path + "\\OXM.DLL").c_str()));
        writeGameFile(game, "SYSTEM.OXM", kQuitAtOnce);
        GameOptions options;
        options.workingFolder = working;
        GameRun run = runGame(game, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(GetFileAttributesA((working + "\\OXM.DLL.loaded").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the working folder's OXM.DLL was loaded";
        if (c.gameHasEngine) {
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(traceCount(run.trace, "OXM_StartScript \"SYSTEM.OXM\""), 1u) << "the game's own engine ran";
        } else {
            const std::string text =
                engineName(game) + " を読み込めませんでした。\n" + systemReason(ERROR_MOD_NOT_FOUND);
            EXPECT_TRUE(refusedWithError(run, text.c_str(), MB_ICONERROR));
            EXPECT_TRUE(
                logHas(hostLogEvents(game), "start refused: the engine cannot be loaded: *\\OXM.DLL; error 126*"));
        }
        removeGameFolder(game);
        removeTree(working);
    }
}

// A game folder whose name the ANSI code page cannot hold (Japanese under code page 1252),
// started from another working folder, alone or with a file dropped on it: the engine reads the
// game's script and the settings go to the save folder, nothing to the working folder.
TEST_F(Game, AGameInAFolderTheCodePageCannotNameStartsWhereverItIsStartedFrom) {
    struct Case {
        const char *what;
        const wchar_t *arguments;
    };
    const Case cases[] = {{"started alone", L""}, {"with a dropped file", L"\"C:\\somewhere\\file.txt\""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string parent = makeTempFolder("namedgame");
        wchar_t wideParent[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, parent.c_str(), -1, wideParent, MAX_PATH);
        GameFolder game = makeGameFolderNamed(std::wstring(wideParent) + L"\\\u30b2\u30fc\u30e0");
        ASSERT_FALSE(game.path.empty()) << "no short name for the folder";
        writeGameFile(game, "SYSTEM.OXM", "trace started\ncall 0\ncall 2\nwait 5000\n");
        const std::string working = makeTempFolder("namedwork");
        GameOptions options;
        options.workingFolder = working;
        options.arguments = c.arguments;
        GameRun run = runGame(game, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(traceCount(run.trace, "trace started"), 1u) << "the engine read the game's SYSTEM.OXM";
        EXPECT_EQ(GetFileAttributesA((working + "\\VESK.ID").c_str()), INVALID_FILE_ATTRIBUTES);
        OSVERSIONINFOA version{sizeof version};
        GetVersionExA(&version);
        // Before Vista the save folder is the program folder.
        if (version.dwMajorVersion < 6) EXPECT_TRUE(gameFileExists(game, "VESK.ID"));
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((working + "\\*").c_str(), &found);
        size_t entries = 0;
        if (search != INVALID_HANDLE_VALUE) {
            do entries += strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0;
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        EXPECT_EQ(entries, 0u) << "the working folder is left as it was";
        removeGameFolder(game);
        removeTree(parent);
        removeTree(working);
    }
}

// Three setups share this test: no drive to be found, a drive with WAVE2.OXK in the game folder,
// and a drive without it. The drive is announced in both of the latter, the search path only in
// the last.
TEST_F(Game, ACdromWithTheMarkerGivesTheEngineItsDrive) {
    // An unset variable becomes an empty text and skips the test, while "none" is a real
    // expectation: that no drive is found.
    const std::string expected = getenv("VESK_EXPECT_DRIVE") ? getenv("VESK_EXPECT_DRIVE") : "";
    if (expected.empty()) GTEST_SKIP() << "run by CTest in the CD-ROM prefixes";
    // Only the variable's presence counts, here and below, so even an empty or "0" value selects
    // this setup where the platform keeps it set.
    if (getenv("VESK_WITH_WAVE2")) writeGameFile(folder, "WAVE\\WAVE2.OXK", "archive");
    // Function 3 is called without an argument and then with 77, to show that the argument does
    // not alter the drive it answers.
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 3 -> v0\ntrace drive v0\ncall 3 77 -> v1\ntrace again v1\ncall 2\nwait 5000\n");
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    const auto calls = hostCalls(run);
    // Without a drive the engine must be told neither a path nor a drive, and the script gets -1.
    if (expected == "none") {
        EXPECT_EQ(traceCount(calls, "OXM_SetSearchPath *"), 0u);
        EXPECT_EQ(traceCount(calls, "OXM_SetCdromDrive *"), 0u);
        EXPECT_EQ(traceCount(run.trace, "trace drive -1"), 1u);
        return;
    }
    // The drive travels as its character code: "D" becomes 68, which gives "OXM_SetCdromDrive 68"
    // and the path "D:\DATA\".
    const int letter = expected[0];
    const std::string drive = "OXM_SetCdromDrive " + std::to_string(letter);
    const std::string path = "OXM_SetSearchPath \"" + expected.substr(0, 1) + ":\\DATA\\\"";
    if (getenv("VESK_WITH_WAVE2")) {
        const TraceEntry media[] = {{"OXM_Initialize *"}, {drive.c_str()}, {"OXM_RegisterArchive \"DATA9.OXK\""}};
        // The stretch runs from the initialization to the first archive, so this also proves that
        // the drive is set before any archive is registered and that no search path call slips in.
        CHECK_TRACE(between(calls, "OXM_Initialize *", "OXM_RegisterArchive \"DATA9.OXK\""), media);
    } else {
        // Here the path must come before the drive; the comparison is by order, so swapping the
        // two calls in the host would fail.
        const TraceEntry media[] = {
            {"OXM_Initialize *"}, {path.c_str()}, {drive.c_str()}, {"OXM_RegisterArchive \"DATA9.OXK\""}};
        CHECK_TRACE(between(calls, "OXM_Initialize *", "OXM_RegisterArchive \"DATA9.OXK\""), media);
    }
    EXPECT_EQ(traceCount(run.trace, ("trace drive " + std::to_string(letter)).c_str()), 1u);
    // The argument's block may be reported as freed or as reused, and either is accepted. The two
    // counts are added, and a sum of 1 means that the call was traced exactly once with one of
    // these endings.
    EXPECT_EQ(traceCount(run.trace, ("call 3 int 77 -> int " + std::to_string(letter) + " freed").c_str()) +
                  traceCount(run.trace, ("call 3 int 77 -> int " + std::to_string(letter) + " reused").c_str()),
              1u);
}

} // namespace
