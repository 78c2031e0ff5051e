// Seeded schedules of everything at once, against the stand-in engine's strict mode: a script
// that saves, loads, returns to the title, names the hero, plays movies and asks for screen
// modes at random, while the test posts menu commands and answers every question OK or
// Cancel at random moments, posting more commands while the questions are open. After each
// schedule: the game ended, the engine saw nothing a real one would not forgive (no stop that
// timed out, one script at a time, no argument kept, no stop inside a question), every slot
// file holds what the script that saved it meant to save, and the settings and the system
// saves are whole.
//
// VESK_STRESS_SEEDS chooses the schedules: "7" or "1-40" (default 1-3). A failing seed
// reproduces its script and its choices; the threads' timing is the machine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine/command_numbers.h"
#include "tests/harness/game_test.h"
#include "tests/harness/saves_check.h"
#include "tests/harness/trace.h"

namespace {

const char kNameEntryCaption[] = "「Zovanna!」名前入力";
constexpr size_t kSignature = 4360 - 4352; // the slot variable that names the saving run

struct SeedRange {
    unsigned first, last;
};

SeedRange seedsToRun() {
    const char *text = getenv("VESK_STRESS_SEEDS");
    SeedRange range{1, 3};
    if (!text || !*text) return range;
    char *end = nullptr;
    range.first = range.last = unsigned(strtoul(text, &end, 10));
    if (end && *end == '-') range.last = unsigned(strtoul(end + 1, nullptr, 10));
    if (range.last < range.first) range.last = range.first;
    return range;
}

// The system script of a schedule. Every run draws its own actions from a generator seeded
// with the schedule's seed and its run number (status run), does a few of them and waits. A
// save first writes "run R slot N" into variable 4360 in one statement, so that the slot file
// says which run meant to save which slot.
std::string makeScript(unsigned seed, bool withMovie) {
    std::ostringstream s;
    s << "status run -> v9\n"
         "call 0 -> v3\n"
         "call 1 -> v4\n"
         "set v1 "
      << (seed * 2654435761u) % 1000003u
      << "\n"
         "add v1 v9\n"
         "mul v1 7919\n"
         "set v2 0\n"
         "set v10 v9\n"
         "mod v10 9\n"
         "add v10 3\n"
         "label step\n"
         "mul v1 1103515245\n"
         "add v1 12345\n"
         // v5: the action, v6: a slot 0..9, v8: a wait 0..299 ms, v7: a screen mode 0..1
         "set v5 v1\n"
         "div v5 65536\n"
         "mod v5 40\n"
         "if v5 >= 0 goto positive\n"
         "add v5 40\n"
         "label positive\n"
         "set v6 v1\n"
         "div v6 7\n"
         "mod v6 10\n"
         "if v6 >= 0 goto slot\n"
         "add v6 10\n"
         "label slot\n"
         "set v8 v1\n"
         "div v8 13\n"
         "mod v8 300\n"
         "if v8 >= 0 goto waited\n"
         "add v8 300\n"
         "label waited\n"
         "set v7 v6\n"
         "mod v7 2\n";
    // The actions by bucket of 40: saves, loads, the title, names, movies, screens, queries,
    // waits, and now and then the end of the game.
    const struct {
        int upTo;
        const char *label;
    } buckets[] = {{5, "manual"}, {9, "automatic"}, {12, "load"}, {14, "loadauto"}, {16, "title"},
                   {20, "names"},  {23, "movie"},    {26, "screen"}, {29, "queries"},  {39, "pause"},
                   {40, "quit"}};
    for (const auto &bucket : buckets) s << "if v5 < " << bucket.upTo << " goto " << bucket.label << "\n";
    s << "label manual\n"
         "set v21 \"run \"\nappend v21 v9\nappend v21 \" slot \"\nappend v21 v6\nset v4360 v21\n"
         "call 10 v6 -> v11\n"
         "goto next\n"
         "label automatic\n"
         "set v21 \"run \"\nappend v21 v9\nappend v21 \" slot -1\"\nset v4360 v21\n"
         "call 10 -1 -> v11\n"
         "goto next\n"
         "label load\n"
         "call 13 v6\n"
         "goto next\n"
         "label loadauto\n"
         "set v12 v6\nadd v12 1000\ncall 13 v12\n"
         "goto next\n"
         "label title\n"
         "call 13 -1\n"
         "goto next\n"
         "label names\n"
         "call 15 100 -> v11\n"
         "goto next\n"
         "label movie\n";
    if (withMovie) s << "call 128 \"0000,0000,0320,0240,MOVIE.AVI\"\nwait v8\ncall 130 -> v11\ncall 129\n";
    s << "goto next\n"
         "label screen\n"
         "call 8 v7 -> v11\n"
         "goto next\n"
         "label queries\n"
         "call 12 v6 -> v11\ncall 11 v6 -> v11\ncall 14 0 -> v11\ncall 7 2 -> v11\n"
         "goto next\n"
         "label pause\n"
         "wait v8\n"
         "goto next\n"
         "label quit\n"
         // The game ends by the script's own exit only now and then, late in a schedule.
         "if v9 < 8 goto next\n"
         "call 2\n"
         "label next\n"
         "add v2 1\n"
         "if v2 < v10 goto step\n"
         "trace idle v9\n"
         "wait 600000\n";
    return s.str();
}

// What the test posts to the main window.
struct Command {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

Command randomCommand(std::mt19937 &random) {
    const int slot = int(random() % 10);
    switch (random() % 16) {
    case 0:
    case 1:
        return {WM_COMMAND, WPARAM(CMD_SAVE_SLOT + slot), 0}; // save from the menu
    case 2:
    case 3:
        return {WM_COMMAND, WPARAM(CMD_LOAD_SLOT + slot), 0}; // load
    case 4:
        return {WM_COMMAND, WPARAM(CMD_LOAD_AUTO + slot), 0}; // load an automatic slot
    case 5:
        return {WM_COMMAND, WPARAM(CMD_LOAD_AUTO_NTH + slot), 0}; // ... by its age
    case 6:
    case 7:
        return {WM_COMMAND, CMD_TITLE, 0}; // title, asking
    case 8:
    case 9:
        return {WM_COMMAND, CMD_TITLE, 1}; // title, as a script asks it
    case 10:
        return {WM_COMMAND, CMD_VERSION, 0}; // version box
    case 11:
        return {WM_COMMAND, CMD_SCREEN_FULL, 0}; // screen item
    case 12:
        return random() % 2 ? Command{WM_CLOSE, 0, 0}           // close, asking
                            : Command{WM_COMMAND, CMD_EXIT, 0}; // exit, asking
    case 13:
        return {WM_COMMAND, WPARAM(CMD_NAME_ENTRY), 100}; // the name entry, from outside
    default:
        return {WM_COMMAND, WPARAM(CMD_BGM_ON + random() % 2), 0}; // music
    }
}

// The manual slots that the test asked to save from the menu (their files may hold any run's
// game), shared by the test's thread and the watcher.
struct Posted {
    std::mutex lock;
    std::set<int> menuSaves;
    void note(const Command &command) {
        if (command.message == WM_COMMAND && command.wParam >= 40200 && command.wParam <= 40209) {
            std::lock_guard<std::mutex> hold(lock);
            menuSaves.insert(int(command.wParam - 40200));
        }
    }
};

// "run R slot N" into R and N.
bool parseSignature(const std::string &text, long *run, long *slot) {
    return sscanf(text.c_str(), "run %ld slot %ld", run, slot) == 2;
}

std::string checkSlots(const GameFolder &folder, const std::set<int> &menuSaves, long runs) {
    std::ostringstream problems;
    for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}) {
        char name[16], picture[16];
        snprintf(name, sizeof name, "VESK%04d.SAV", slot);
        snprintf(picture, sizeof picture, "VESK%04d.BMP", slot);
        if (!gameFileExists(folder, name)) continue;
        std::vector<Variable> variables;
        if (!readSlotVariables(folder, slot, &variables)) {
            problems << name << " does not decode; ";
            continue;
        }
        if (readGameFile(folder, picture).size() != 54 + 22500) problems << picture << " is not a whole thumbnail; ";
        const Variable &signature = variables[kSignature];
        // Saved before any run wrote its signature: the game as the first run began it.
        if (signature.kind == 1 && signature.number == 0) continue;
        long run = 0, named = 0;
        if (signature.kind != 2 || !parseSignature(signature.text, &run, &named) || run < 1 || run > runs) {
            problems << name << " holds \"" << signature.text << "\"; ";
            continue;
        }
        // A script's save names its slot (-1 for the automatic ones); a save from the menu
        // stores whatever the running game last meant.
        const bool fromMenu = slot < 10 && menuSaves.count(slot);
        const long expected = slot < 10 ? slot : -1;
        if (!fromMenu && named != expected)
            problems << name << " holds the game run " << run << " meant for slot " << named << "; ";
    }
    return problems.str();
}

class Stress : public GameTest {};

TEST_F(Stress, SchedulesOfScriptsMenusAndQuestionsEndWhole) {
    const SeedRange seeds = seedsToRun();
    const char *demo = getenv("VESK_GAME_DIR");
    for (unsigned seed = seeds.first; seed <= seeds.last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (VESK_STRESS_SEEDS=" + std::to_string(seed) + " repeats it)");
        removeGameFolder(folder);
        folder = makeGameFolder(("stress" + std::to_string(seed)).c_str());
        const bool withMovie =
            demo && *demo &&
            CopyFileA((std::string(demo) + "\\MOVIE.AVI").c_str(), (folder.path + "\\MOVIE.AVI").c_str(), FALSE);
        writeGameFile(folder, "SYSTEM.OXM", makeScript(seed, withMovie));

        std::mt19937 commands(seed), answers(seed * 31 + 7);
        Posted posted;
        size_t commandsPosted = 0;
        const DWORD started = GetTickCount();
        GameOptions options;
        options.environment = {{"OXM_STRICT", std::to_string(seed)}, {"OXM_STRICT_STOP_MS", "5000"},
                               {"OXM_STRICT_DELAY_MS", "10"}};
        options.timeoutMs = 120000;
        options.answer = [&](const BoxSeen &box) {
            Sleep(DWORD(answers() % 250));
            // More commands while the question is open.
            if (answers() % 2) {
                const Command inside = randomCommand(answers);
                posted.note(inside);
                PostMessageA(box.owner ? box.owner : box.window, inside.message, inside.wParam, inside.lParam);
                Sleep(DWORD(answers() % 150));
            }
            if (box.caption == kNameEntryCaption) {
                const bool ok = answers() % 5 < 3;
                if (ok) SetDlgItemTextA(box.window, 50101, ("名" + std::to_string(answers() % 100)).c_str());
                PostMessageA(box.window, WM_COMMAND, ok ? 50200 : 50201, 0);
                return 0;
            }
            // The player quits now and then, but not in the schedule's first seconds.
            if (box.caption == "終了確認") return GetTickCount() - started > 5000 && answers() % 4 == 0 ? IDOK : IDCANCEL;
            if (box.caption == "バージョン情報") return IDOK;
            return answers() % 5 < 3 ? IDOK : IDCANCEL;
        };
        options.whileRunning = [&](HWND window, DWORD processId) {
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
            const DWORD until = GetTickCount() + 8000;
            while (int32_t(GetTickCount() - until) < 0) {
                if (WaitForSingleObject(process, 30 + commands() % 370) == WAIT_OBJECT_0) break;
                const Command command = randomCommand(commands);
                posted.note(command);
                PostMessageA(window, command.message, command.wParam, command.lParam);
                ++commandsPosted;
            }
            // The end: a close that asks nothing (held while a question is open).
            PostMessageA(window, WM_CLOSE, 0, 1);
            if (process) CloseHandle(process);
        };
        GameRun run = runGame(folder, options);

        const long runs = long(traceCount(run.trace, "script start *"));
        printf("seed %u: %ld script runs, %zu commands posted, %zu boxes answered\n", seed, runs, commandsPosted,
               run.boxes.size());
        EXPECT_FALSE(run.timedOut) << "the game did not end";
        EXPECT_EQ(run.exitCode, 0u);
        for (const std::string &fault : strictFaults(run.trace)) ADD_FAILURE() << fault;
        EXPECT_EQ(traceCount(run.trace, "script error*"), 0u);
        EXPECT_EQ(traceCount(run.trace, "OXM_Finalize"), 1u);
        std::set<int> menuSaves;
        {
            std::lock_guard<std::mutex> hold(posted.lock);
            menuSaves = posted.menuSaves;
        }
        EXPECT_EQ(checkSlots(folder, menuSaves, runs), "");
        EXPECT_EQ(savesProblem(folder), "");
        if (HasFailure()) {
            for (const std::string &window : run.windowsLeft) printf("left open: %s\n", window.c_str());
            for (size_t i = run.boxes.size() > 8 ? run.boxes.size() - 8 : 0; i < run.boxes.size(); ++i)
                printf("answered: %p \"%s\" \"%s\"\n", static_cast<void *>(run.boxes[i].window),
                       run.boxes[i].caption.c_str(), run.boxes[i].text.c_str());
            printf("the trace's last lines of seed %u:\n", seed);
            for (size_t i = run.trace.size() > 60 ? run.trace.size() - 60 : 0; i < run.trace.size(); ++i)
                printf("  %s\n", run.trace[i].c_str());
            break;
        }
    }
}

} // namespace
