// The player's lasting progress (the system saves) against whatever ends the game: the end of the
// Windows session whatever is open, a suspend, Wine's own end of session, a kill after a slot
// save; a run that changes nothing leaves the files alone; the earlier copies of the pair stand
// in for a damaged one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avi_clip.h"
#include "host/engine/command_numbers.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/game_test.h"
#include "tests/harness/host_log_check.h"
#include "tests/harness/saves_check.h"
#include "tests/harness/scope_exit.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

namespace {

class Lasting : public GameTest {};

constexpr UINT kKilled = 0x5E55; // the exit code the test's TerminateProcess gives
constexpr int32_t kSystemProbe = 5, kSubProbe = 300;

std::string tracePath(const GameFolder &folder) {
    return folder.path + "\\trace.txt";
}

bool traceShows(const GameFolder &folder, const char *pattern, DWORD timeoutMs = 20000) {
    return waitUntil([&] { return traceCount(readTrace(tracePath(folder)), pattern) > 0; }, timeoutMs);
}

// The first line matching pattern, or a note that there was none.
std::string lineOf(const std::vector<std::string> &trace, const char *pattern) {
    const std::vector<std::string> from = traceFrom(trace, pattern);
    return from.empty() ? std::string("no line ") + pattern : from[0];
}

// A run that loads the system saves, sets the two probes and exits by the script's own quit:
// its exit writes them.
std::string storing(int v5, int v300) {
    return "call 0\nset v5 " + std::to_string(v5) + "\nset v300 " + std::to_string(v300) + "\ncall 2\nwait 5000\n";
}

// False, with the failure reported, when the run did not end as asked.
bool store(const GameFolder &folder, int v5, int v300) {
    writeGameFile(folder, "SYSTEM.OXM", storing(v5, v300));
    const GameRun run = runGame(folder);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    return !run.timedOut && run.exitCode == 0 && run.boxes.empty();
}

// What the next start of the game loads: "trace loaded <answer of call 0> <v5> <v300>".
std::string nextStartLoads(const GameFolder &folder) {
    writeGameFile(folder, "SYSTEM.OXM", "call 0 -> v10000\ntrace loaded v10000 v5 v300\ncall 2\nwait 5000\n");
    const GameRun run = runGame(folder);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.size() << " boxes, the first \"" << run.boxes[0].text << "\"";
    return lineOf(run.trace, "trace loaded *");
}

void kill(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, kKilled);
    WaitForSingleObject(process, scaledMs(10000));
    CloseHandle(process);
}

// What the probes of the files on disk hold, "v5 v300", or why they cannot be read.
std::string probesOnDisk(const GameFolder &folder) {
    std::vector<Variable> system, sub;
    bool systemFound = false, subFound = false;
    std::string problem = readSystemVariables(folder, false, &system, &systemFound);
    if (problem.empty()) problem = readSystemVariables(folder, true, &sub, &subFound);
    if (!problem.empty()) return problem;
    if (!systemFound || !subFound) return "missing";
    const Variable &a = system[kSystemProbe], &b = sub[kSubProbe - 256];
    if (a.kind != 1 || b.kind != 1) return "a text";
    return std::to_string(a.number) + " " + std::to_string(b.number);
}

// Left open: the watcher notes every box and answers none.
BoxAnswer leaveOpen(std::atomic<int> *seen) {
    return [seen](const BoxSeen &) {
        ++*seen;
        return 0;
    };
}

HWND movieWindow(HWND main) {
    return FindWindowExA(main, nullptr, "oxm avi", nullptr);
}

std::string longClip() {
    AviClip clip;
    clip.frames = 600; // a minute at ten frames a second: still playing when the session ends
    return makeAviClip(clip, quadrantPainter(clip, {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}},
                                             {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

// WM_QUERYENDSESSION and WM_ENDSESSION(TRUE) as Windows sends them at a log-off: the answer to
// the first, and whether each returned within its bound.
struct SessionEnd {
    bool queryReturned = false;
    DWORD_PTR queryAnswer = 0;
    bool endReturned = false;
};

SessionEnd endSession(HWND main) {
    SessionEnd end;
    end.queryReturned = SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, scaledMs(3000),
                                            &end.queryAnswer);
    DWORD_PTR ignored = 0;
    end.endReturned =
        SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, scaledMs(5000), &ignored);
    return end;
}

const char kSetProbes[] = "call 0\nset v5 2\nset v300 1002\n";

// The session ends, then the process is ended as Windows ends it; the next start finds what the
// script had set, whatever stood open at the time.
TEST_F(Lasting, TheEndOfTheSessionStoresTheLastingVariables) {
    struct Case {
        const char *what;
        std::string script;
        // Opens what is to stand open when the session ends; false when it did not open.
        std::function<bool(HWND main, const GameFolder &folder, const std::atomic<int> &boxes)> open;
        int boxes;          // boxes and dialogs open then (left open by the watcher)
        const char *loaded; // what the next start loads
        bool untouched;     // VESKSYS.SAV keeps its bytes
        bool writesFail = false;
    };
    const auto nothing = [](HWND, const GameFolder &, const std::atomic<int> &) { return true; };
    const auto oneBox = [](HWND, const GameFolder &, const std::atomic<int> &boxes) {
        return waitUntil([&] { return boxes == 1; });
    };
    const Case cases[] = {
        {"nothing open", std::string(kSetProbes) + "trace ready\nwait 600000\n", nothing, 0, "trace loaded 0 2 1002",
         false},
        {"the name entry open, the script inside it",
         std::string(kSetProbes) + "set v100 \"名\"\ntrace ready\ncall 15 100\ntrace returned\nwait 600000\n", oneBox,
         1, "trace loaded 0 2 1002", false},
        {"the exit question open, a return to the title held", std::string(kSetProbes) + "trace ready\nwait 600000\n",
         [](HWND main, const GameFolder &folder, const std::atomic<int> &boxes) {
             PostMessageA(main, WM_CLOSE, 0, 0);
             if (!waitUntil([&] { return boxes == 1; })) return false;
             PostMessageA(main, WM_COMMAND, CMD_TITLE, 1);
             // The box's loop has taken the command (and holds it) once the marker comes back.
             return markerRoundTrip(folder, main);
         },
         1, "trace loaded 0 2 1002", false},
        // The first save stores what it saw; the second waits in its question, the engine held.
        {"the overwrite question open, the script inside its save",
         "call 0\nset v5 9\ncall 10 3\nset v5 2\nset v300 1002\ntrace ready\ncall 10 3\ntrace returned\nwait 600000\n",
         oneBox, 1, "trace loaded 0 2 1002", false},
        {"a movie playing",
         std::string(kSetProbes) + "call 128 \"0000,0000,0320,0240,LONG.AVI\"\ntrace ready\nwait 600000\n",
         [](HWND main, const GameFolder &, const std::atomic<int> &) {
             return waitUntil([&] { return movieWindow(main) && IsWindowVisible(movieWindow(main)); });
         },
         0, "trace loaded 0 2 1002", false},
        // Both writes fail (their temporary names are taken): nothing is stored, and nothing told.
        {"both writes failing", std::string(kSetProbes) + "trace ready\nwait 600000\n", nothing, 0,
         "trace loaded 0 1 1001", true, true},
        // Before its script has loaded them, a run has nothing of its own to store.
        {"before the script's first host function 0", "trace ready\nwait 600000\n" + std::string(kSetProbes), nothing,
         0, "trace loaded 0 1 1001", true},
    };
    const std::string clip = longClip();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolder game = makeGameFolder("session");
        const ScopeExit removal([&] { removeGameFolder(game); });
        // A case of its own: an assertion that fails ends this case only.
        [&] {
            writeGameFile(game, "LONG.AVI", clip);
            ASSERT_TRUE(store(game, 1, 1001));
            const std::string before = readGameFile(game, "VESKSYS.SAV");

            writeGameFile(game, "SYSTEM.OXM", c.script);
            std::vector<std::unique_ptr<TemporaryNamesBlocked>> blocked;
            if (c.writesFail)
                for (const char *name : {"VESKSYS.SAV", "VESKSUB.SAV"}) {
                    blocked.push_back(std::make_unique<TemporaryNamesBlocked>(game.path + "\\" + name));
                    ASSERT_TRUE(blocked.back()->ready());
                }
            std::atomic<int> boxes{0};
            GameOptions options;
            options.answer = leaveOpen(&boxes);
            SessionEnd end;
            bool opened = false;
            options.whileRunning = [&](HWND main, DWORD processId) {
                if (traceShows(game, "trace ready")) {
                    opened = c.open(main, game, boxes);
                    if (opened) end = endSession(main);
                }
                kill(processId);
            };
            const GameRun run = runGame(game, options);
            ASSERT_TRUE(opened) << lineOf(run.trace, "trace ready");
            EXPECT_EQ(run.exitCode, kKilled);
            EXPECT_TRUE(end.queryReturned) << "WM_QUERYENDSESSION was not answered";
            EXPECT_EQ(end.queryAnswer, DWORD_PTR(TRUE));
            EXPECT_TRUE(end.endReturned) << "WM_ENDSESSION did not return";
            EXPECT_EQ(int(run.boxes.size()), c.boxes) << "a box of the end of the session";
            EXPECT_EQ(traceCount(run.trace, "trace returned"), 0u) << "the script came out of its host function";
            if (c.untouched) {
                EXPECT_EQ(readGameFile(game, "VESKSYS.SAV"), before);
            }
            blocked.clear();
            EXPECT_EQ(nextStartLoads(game), c.loaded);
        }();
    }
}

// A suspend stores them as the end of a session does, and the game goes on.
TEST_F(Lasting, ASuspendStoresThemAndTheGameGoesOn) {
    ASSERT_TRUE(store(folder, 1, 1001));
    writeGameFile(
        folder, "SYSTEM.OXM",
        std::string(kSetProbes) +
            "trace ready\nwaitclick\nset v5 3\ncall 10 3 -> v10001\ntrace after v5 v10001\ncall 2\nwait 5000\n");
    std::string afterSuspend;
    bool suspendReturned = false;
    GameOptions options;
    options.whileRunning = [&](HWND main, DWORD) {
        HWND display = engineDisplay(main, 10000);
        ASSERT_NE(display, nullptr);
        if (!traceShows(folder, "trace ready")) return;
        DWORD_PTR answer = 0;
        suspendReturned =
            SendMessageTimeoutA(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0, SMTO_NORMAL, scaledMs(5000), &answer);
        afterSuspend = probesOnDisk(folder);
        // The resume that follows a suspend, then the player plays on.
        SendMessageTimeoutA(main, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, SMTO_NORMAL, scaledMs(5000), &answer);
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    };
    const GameRun run = runGame(folder, options);
    EXPECT_TRUE(suspendReturned);
    EXPECT_EQ(afterSuspend, "2 1002") << "what the files held right after the suspend";
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(traceCount(run.trace, "trace after 3 0"), 1u) << lineOf(run.trace, "trace after*");
    EXPECT_TRUE(gameFileExists(folder, "VESK0003.SAV"));
    EXPECT_EQ(nextStartLoads(folder), "trace loaded 0 3 1002");
}

// Wine's log-off, as its ExitWindowsEx starts it: wineboot sends both messages to every
// top-level window and then ends the process that is left.
TEST_F(Lasting, WinesOwnEndOfTheSessionStoresThem) {
    ASSERT_TRUE(store(folder, 1, 1001));
    writeGameFile(folder, "SYSTEM.OXM", std::string(kSetProbes) + "trace ready\nwait 600000\n");
    DWORD wineboot = DWORD(-1);
    bool gameEnded = false;
    GameOptions options;
    options.timeoutMs = 60000;
    options.whileRunning = [&](HWND, DWORD processId) {
        if (!traceShows(folder, "trace ready")) return;
        HANDLE game = OpenProcess(SYNCHRONIZE, FALSE, processId);
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof system);
        std::string commandLine = std::string(system) + "\\wineboot.exe --end-session --shutdown";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                   nullptr, &startup, &info))
            << GetLastError();
        CloseHandle(info.hThread);
        // wineboot waits 5 s for a window that does not answer, then opens its own box and waits
        // for the player.
        if (WaitForSingleObject(info.hProcess, scaledMs(20000)) == WAIT_OBJECT_0) {
            GetExitCodeProcess(info.hProcess, &wineboot);
        } else {
            TerminateProcess(info.hProcess, 1);
        }
        CloseHandle(info.hProcess);
        gameEnded = WaitForSingleObject(game, scaledMs(10000)) == WAIT_OBJECT_0;
        CloseHandle(game);
    };
    const GameRun run = runGame(folder, options);
    EXPECT_EQ(wineboot, 0u) << "wineboot's exit code";
    EXPECT_TRUE(gameEnded) << "wineboot left the game running";
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(nextStartLoads(folder), "trace loaded 0 2 1002");
}

// A kill right after a slot save loses nothing of the lasting variables: every slot save that
// was written is followed by the system saves.
TEST_F(Lasting, AKillAfterASlotSaveKeepsThem) {
    struct Case {
        const char *what;
        const char *tail;  // what the script does after setting the probes
        WPARAM menuSave;   // a save that the test sends from the menu, else 0
        const char *saved; // the slot file written
    };
    const Case cases[] = {
        {"a manual slot saved by the script", "call 10 3 -> v10001\ntrace saved v10001\nwait 600000\n", 0,
         "VESK0003.SAV"},
        {"the next automatic slot saved by the script", "call 10 -1 -> v10001\ntrace saved v10001\nwait 600000\n", 0,
         "VESK1000.SAV"},
        {"a slot saved from the menu", "trace saved 0\nwait 600000\n", WPARAM(CMD_SAVE_SLOT + 5), "VESK0005.SAV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolder game = makeGameFolder("killed");
        const ScopeExit removal([&] { removeGameFolder(game); });
        [&] {
            ASSERT_TRUE(store(game, 1, 1001));
            writeGameFile(game, "SYSTEM.OXM", std::string(kSetProbes) + c.tail);
            bool saved = false;
            GameOptions options;
            options.whileRunning = [&](HWND main, DWORD processId) {
                saved = traceShows(game, "trace saved 0");
                if (saved && c.menuSave) {
                    PostMessageA(main, WM_COMMAND, c.menuSave, 0);
                    saved = waitUntilHandled(game, main);
                }
                kill(processId);
            };
            const GameRun run = runGame(game, options);
            ASSERT_TRUE(saved) << lineOf(run.trace, "trace saved*");
            EXPECT_EQ(run.exitCode, kKilled);
            EXPECT_TRUE(run.boxes.empty());
            EXPECT_TRUE(gameFileExists(game, c.saved));
            EXPECT_EQ(nextStartLoads(game), "trace loaded 0 2 1002");
        }();
    }
}

struct Stamped {
    bool present = false;
    std::string bytes;
    uint64_t written = 0; // the last-write time
};

uint64_t ticksOf(const FILETIME &time) {
    return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FILETIME fileTimeOf(uint64_t ticks) {
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

Stamped stamped(const GameFolder &folder, const char *name) {
    Stamped file;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA((folder.path + "\\" + name).c_str(), GetFileExInfoStandard, &data)) return file;
    file.present = true;
    file.bytes = readGameFile(folder, name);
    file.written = ticksOf(data.ftLastWriteTime);
    return file;
}

bool operator==(const Stamped &a, const Stamped &b) {
    return a.present == b.present && a.bytes == b.bytes && a.written == b.written;
}

std::ostream &operator<<(std::ostream &out, const Stamped &file) {
    if (!file.present) return out << "(missing)";
    return out << file.bytes.size() << " bytes written at " << file.written;
}

bool setWritten(const GameFolder &folder, const char *name, uint64_t ticks) {
    HANDLE file =
        CreateFileA((folder.path + "\\" + name).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME time = fileTimeOf(ticks);
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return set;
}

constexpr uint64_t kTicksPerMinute = 600000000ull;

// Now less some minutes, on a whole minute.
uint64_t minutesAgo(uint64_t minutes) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (ticksOf(now) / kTicksPerMinute - minutes) * kTicksPerMinute;
}

// A run that loads the files, saves slots, goes back to the title (loading again) and exits,
// changing no lasting variable and no option, writes neither file nor any earlier copy, nor the
// settings.
TEST_F(Lasting, ARunThatChangesNothingWritesNothing) {
    ASSERT_TRUE(store(folder, 7, 1007));
    const uint64_t dayAgo = minutesAgo(24 * 60);
    for (const char *name : {"VESKSYS.SAV", "VESKSUB.SAV", "VESK.ID"}) ASSERT_TRUE(setWritten(folder, name, dayAgo));
    const Stamped system = stamped(folder, "VESKSYS.SAV"), sub = stamped(folder, "VESKSUB.SAV"),
                  settings = stamped(folder, "VESK.ID");
    ASSERT_EQ(system.written, dayAgo);

    writeGameFile(folder, "SYSTEM.OXM",
                  "if v10010 == 1 goto title\n"
                  "call 0 -> v10000\n"
                  "set v4352 150\n"
                  "call 10 3 -> v10001\n"
                  "call 10 -1 -> v10002\n"
                  "trace saved v10000 v10001 v10002 lasting v5 v300\n"
                  "set v10010 1\n"
                  "call 13 -1\n"
                  "wait 20000\n"
                  "trace not restarted\n"
                  "end\n"
                  "label title\n"
                  "call 0 -> v10000\n"
                  "trace title v10000 lasting v5 v300\n"
                  "call 2\n"
                  "wait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(traceCount(run.trace, "trace saved 0 0 0 lasting 7 1007"), 1u) << lineOf(run.trace, "trace saved*");
    EXPECT_EQ(traceCount(run.trace, "trace title 0 lasting 7 1007"), 1u) << lineOf(run.trace, "trace title*");
    EXPECT_TRUE(gameFileExists(folder, "VESK0003.SAV"));
    EXPECT_TRUE(gameFileExists(folder, "VESK1000.SAV"));
    EXPECT_EQ(stamped(folder, "VESKSYS.SAV"), system);
    EXPECT_EQ(stamped(folder, "VESKSUB.SAV"), sub);
    EXPECT_EQ(stamped(folder, "VESK.ID"), settings);
    for (const char *copy : {"VESKSYS.SA1", "VESKSUB.SA1"}) EXPECT_FALSE(gameFileExists(folder, copy)) << copy;
}

// "YYYY/MM/DD hh:mm" of a file time in local time.
std::string localMinute(uint64_t ticks) {
    const FILETIME utc = fileTimeOf(ticks);
    FILETIME local;
    SYSTEMTIME t;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    char text[32];
    snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

struct Generations {
    Stamped system[3], sub[3]; // what VESKSYS.SAV and VESKSUB.SAV were after the first, second, third run
};

// Three runs that set v5 to 1, 2 and 3, each stored at its exit; the files of the first two are
// dated back, three days and two days less 67 minutes, so that the copies show whose they are.
bool threeWrites(const GameFolder &folder, Generations *generations) {
    Generations &g = *generations;
    const uint64_t back[] = {minutesAgo(3 * 24 * 60), minutesAgo(2 * 24 * 60 - 67), 0};
    for (int i = 0; i < 3; ++i) {
        if (!store(folder, i + 1, 1001 + i)) return false;
        if (back[i] && !(setWritten(folder, "VESKSYS.SAV", back[i]) && setWritten(folder, "VESKSUB.SAV", back[i]))) {
            ADD_FAILURE() << "could not date the files back";
            return false;
        }
        g.system[i] = stamped(folder, "VESKSYS.SAV");
        g.sub[i] = stamped(folder, "VESKSUB.SAV");
    }
    return true;
}

// The two writes before the current one stay as byte copies with their times.
TEST_F(Lasting, TheTwoWritesBeforeTheLastAreKept) {
    Generations g;
    ASSERT_TRUE(threeWrites(folder, &g));
    EXPECT_EQ(stamped(folder, "VESKSYS.SA1"), g.system[1]);
    EXPECT_EQ(stamped(folder, "VESKSUB.SA1"), g.sub[1]);
    EXPECT_EQ(stamped(folder, "VESKSYS.SA2"), g.system[0]);
    EXPECT_EQ(stamped(folder, "VESKSUB.SA2"), g.sub[0]);
    EXPECT_EQ(probesOnDisk(folder), "3 1003");
}

// A present system save that cannot be used gives way to the newest usable earlier pair, told
// once; a missing one is no damage.
TEST_F(Lasting, ADamagedSystemSaveGivesWayToTheEarlierPair) {
    struct Case {
        const char *what;
        const char *damaged; // the file damaged, or deleted
        std::function<void(const GameFolder &)> damage;
        int from;             // the earlier pair loaded (1 or 2), or 0 for none and no box
        const char *why = ""; // what the log says of the damaged file
    };
    const auto cut = [](std::vector<const char *> names) {
        return [names](const GameFolder &folder) {
            for (const char *name : names) writeGameFile(folder, name, readGameFile(folder, name).substr(0, 600));
        };
    };
    const Case cases[] = {
        {"VESKSYS.SAV cut to 600 bytes", "VESKSYS.SAV", cut({"VESKSYS.SAV"}), 1, "it is shorter than a save"},
        {"VESKSYS.SAV zeroed", "VESKSYS.SAV",
         [](const GameFolder &folder) {
             writeGameFile(folder, "VESKSYS.SAV", std::string(readGameFile(folder, "VESKSYS.SAV").size(), '\0'));
         },
         1, "its contents are no variables (damaged)"},
        {"a folder named VESKSYS.SAV", "VESKSYS.SAV",
         [](const GameFolder &folder) {
             DeleteFileA((folder.path + "\\VESKSYS.SAV").c_str());
             CreateDirectoryA((folder.path + "\\VESKSYS.SAV").c_str(), nullptr);
         },
         1, "it cannot be read, error 5: *"},
        {"VESKSUB.SAV cut to 600 bytes", "VESKSUB.SAV", cut({"VESKSUB.SAV"}), 1, "it is shorter than a save"},
        {"VESKSYS.SAV and its first copy cut", "VESKSYS.SAV", cut({"VESKSYS.SAV", "VESKSYS.SA1"}), 2,
         "it is shorter than a save"},
        {"VESKSYS.SAV deleted", "VESKSYS.SAV",
         [](const GameFolder &folder) { DeleteFileA((folder.path + "\\VESKSYS.SAV").c_str()); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolder game = makeGameFolder("damaged");
        const ScopeExit removal([&] { removeGameFolder(game); });
        [&] {
            Generations g;
            ASSERT_TRUE(threeWrites(game, &g));
            // The first run's write is the second copy, the second run's the first.
            const std::string probes =
                c.from == 0 ? "" : std::to_string(3 - c.from) + " " + std::to_string(1003 - c.from);
            const std::string loaded = c.from == 0 ? "trace loaded 3 0 0" : "trace loaded 0 " + probes;
            const std::string copyName = "VESKSYS.SA" + std::to_string(c.from == 0 ? 1 : c.from);
            const Stamped earlier = stamped(game, copyName.c_str());
            EXPECT_EQ(earlier, g.system[c.from == 2 ? 0 : 1]) << copyName;
            c.damage(game);
            const std::string damagedBytes = readGameFile(game, c.damaged);
            const bool damagedIsFolder =
                (GetFileAttributesA((game.path + "\\" + c.damaged).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;

            // After the load the script waits for a click, then goes to the title and loads again.
            writeGameFile(game, "SYSTEM.OXM",
                          "if v10010 == 1 goto title\n"
                          "call 0 -> v10000\n"
                          "trace loaded v10000 v5 v300\n"
                          "waitclick\n"
                          "set v10010 1\n"
                          "call 13 -1\n"
                          "wait 20000\n"
                          "end\n"
                          "label title\n"
                          "call 0 -> v10000\n"
                          "trace title v10000 v5 v300\n"
                          "call 2\n"
                          "wait 5000\n");
            std::atomic<int> boxes{0};
            std::string onDisk;
            bool systemBackAfterLoad = false;
            GameOptions options;
            options.answer = [&](const BoxSeen &) {
                ++boxes;
                return IDOK;
            };
            options.whileRunning = [&](HWND main, DWORD) {
                HWND display = engineDisplay(main, 10000);
                ASSERT_NE(display, nullptr);
                if (!traceShows(game, "trace loaded *")) return;
                if (c.from) {
                    waitUntil([&] { return boxes > 0; });
                    waitUntil([&] { return probesOnDisk(game) == probes; });
                }
                EXPECT_TRUE(waitUntilHandled(game, main));
                onDisk = probesOnDisk(game);
                systemBackAfterLoad = gameFileExists(game, "VESKSYS.SAV");
                PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
                PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
            };
            const GameRun run = runGame(game, options);
            ASSERT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(lineOf(run.trace, "trace loaded *"), loaded);
            if (!c.from) {
                EXPECT_TRUE(run.boxes.empty()) << run.boxes.size() << " boxes";
                EXPECT_FALSE(systemBackAfterLoad) << "a VESKSYS.SAV was put back";
                return;
            }
            EXPECT_EQ(onDisk, probes) << "the earlier pair written back";
            EXPECT_EQ(lineOf(run.trace, "trace title *"), "trace title 0 " + probes);
            // Kept aside, as every unusable system save is.
            const std::string bad = std::string(c.damaged).substr(0, 8) + "BAD";
            if (damagedIsFolder) {
                const DWORD attributes = GetFileAttributesA((game.path + "\\" + bad).c_str());
                EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << bad;
            } else {
                EXPECT_EQ(readGameFile(game, bad.c_str()), damagedBytes) << bad;
            }
            ASSERT_EQ(run.boxes.size(), 1u) << "told once";
            const BoxSeen &box = run.boxes[0];
            EXPECT_EQ(box.caption, "エラー");
            if (box.iconReadable) {
                EXPECT_EQ(box.iconStyle, DWORD(MB_ICONWARNING));
            }
            const std::string first = "システムデータを読み込めませんでした。";
            const std::string path = game.path + "\\" + c.damaged;
            const std::string restored = localMinute(earlier.written) + " に保存したシステムデータを読み込みました。";
            EXPECT_EQ(box.text.rfind(first, 0), 0u) << box.text;
            const size_t pathAt = box.text.find(path, first.size());
            EXPECT_NE(pathAt, std::string::npos) << "names " << path << ": " << box.text;
            EXPECT_NE(box.text.find(restored, pathAt == std::string::npos ? 0 : pathAt + path.size()),
                      std::string::npos)
                << "names " << restored << ": " << box.text;
            // The log says which file went aside, why, and which pair took its place.
            const auto events = hostLogEvents(game);
            const std::string aside = "system save set aside: " + path + " as " + bad + "; " + c.why;
            const std::string generation = std::to_string(c.from);
            const std::string back = "system saves restored: VESKSYS.SA" + generation + " and VESKSUB.SA" + generation +
                                     " in place of the unusable " + c.damaged;
            EXPECT_TRUE(logHas(events, aside.c_str()));
            EXPECT_TRUE(logHas(events, back.c_str()));
        }();
    }
}

} // namespace
