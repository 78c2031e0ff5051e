// Seeded schedules of everything at once, against the stand-in engine's strict mode: a script
// that saves, loads, returns to the title, names the hero, plays movies and asks for screen
// modes at random, while the test posts menu commands and answers every question OK or
// Cancel at random moments, posting more commands while the questions are open and right
// after a name entry closes (over a box that was answered first, too). After each
// schedule: the game ended, the engine saw nothing a real one would not forgive (no stop that
// timed out, one script at a time, no argument kept, no stop inside a question), every run knew
// its own number, every slot file holds what the script that saved it meant to save, the
// settings are whole, and the system saves hold what the script last stored in them before the
// host last wrote them (or are absent when the host never wrote them).
//
// VESK_STRESS_SEEDS chooses the schedules: "7" or "1-40" (default 1-3). A failing seed
// reproduces its script and its choices; the threads' timing is the machine's. The last line
// says how many schedules ran and passed (scripts/stress requires it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// Variables the script stores known values in: one in each system save's range.
constexpr int32_t kSystemProbe = 200, kSubProbe = 4000;
// Runs from this one on may end the game by the script's own exit.
constexpr long kFirstQuittingRun = 8;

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
//
// Working variables live from 10000 on, above the slots (4352 to 9471) and so beyond what host
// function 0 (0 to 4351) and slot loads put back; the engine holds 20480. Only the probes 200
// and 4000, the names (100 to 102) and the slot's signature 4360 are saved.
//   v10001 generator  v10002 step  v10003 answer of call 0  v10004 answer of call 1
//   v10005 action  v10006 slot  v10007 screen mode  v10008 wait  v10009 run  v10010 steps
//   v10100 to v10102 the names that name entries from outside show
//   v10011 answers  v10012 automatic slot  v10013, v10014 probe values  v10021 signature
//
// Before each action and before the final wait a run stores run * 1000 + step in 200 and its
// negation in 4000, between the lines "storing" and "stored", so that the trace dates the
// stores against the host's reads of the variables.
std::string makeScript(unsigned seed, bool withMovie) {
    const char *store = "set v10013 v10009\nmul v10013 1000\nadd v10013 v10002\n"
                        "set v10014 v10013\nmul v10014 -1\n"
                        "trace storing v10013 v10014\nset v200 v10013\nset v4000 v10014\n"
                        "trace stored v10013 v10014\n";
    std::ostringstream s;
    s << "status run -> v10009\n"
         "call 0 -> v10003\n"
         "trace loaded v10003 v200 v4000\n"
         "call 1 -> v10004\n"
         // The names that name entries from outside show (variables 10100 on, never saved); the
         // script's own show "S" (100 on), so that the test knows each dialog's request.
         "set v10100 \"P\"\n"
         "set v10001 "
      << (seed * 2654435761u) % 1000003u
      << "\n"
         "add v10001 v10009\n"
         "mul v10001 7919\n"
         "set v10002 0\n"
         "set v10010 v10009\n"
         "mod v10010 9\n"
         "add v10010 3\n"
         "label step\n"
      << store
      << "mul v10001 1103515245\n"
         "add v10001 12345\n"
         // v10005: the action, v10006: a slot 0..9, v10008: a wait 0..299 ms, v10007: a screen mode 0..1
         "set v10005 v10001\n"
         "div v10005 65536\n"
         "mod v10005 40\n"
         "if v10005 >= 0 goto positive\n"
         "add v10005 40\n"
         "label positive\n"
         "set v10006 v10001\n"
         "div v10006 7\n"
         "mod v10006 10\n"
         "if v10006 >= 0 goto slot\n"
         "add v10006 10\n"
         "label slot\n"
         "set v10008 v10001\n"
         "div v10008 13\n"
         "mod v10008 300\n"
         "if v10008 >= 0 goto waited\n"
         "add v10008 300\n"
         "label waited\n"
         "set v10007 v10006\n"
         "mod v10007 2\n";
    // The actions by bucket of 40: saves, loads, the title, names, movies, screens, queries,
    // waits, and now and then the end of the game.
    const struct {
        int upTo;
        const char *label;
    } buckets[] = {{5, "manual"}, {9, "automatic"}, {12, "load"},    {14, "loadauto"}, {16, "title"}, {20, "names"},
                   {23, "movie"}, {26, "screen"},   {29, "queries"}, {39, "pause"},    {40, "quit"}};
    for (const auto &bucket : buckets) s << "if v10005 < " << bucket.upTo << " goto " << bucket.label << "\n";
    s << "label manual\n"
         "set v10021 \"run \"\nappend v10021 v10009\nappend v10021 \" slot \"\nappend v10021 v10006\n"
         "set v4360 v10021\n"
         "call 10 v10006 -> v10011\n"
         "goto next\n"
         "label automatic\n"
         "set v10021 \"run \"\nappend v10021 v10009\nappend v10021 \" slot -1\"\nset v4360 v10021\n"
         "call 10 -1 -> v10011\n"
         "goto next\n"
         "label load\n"
         "call 13 v10006\n"
         "goto next\n"
         "label loadauto\n"
         "set v10012 v10006\nadd v10012 1000\ncall 13 v10012\n"
         "goto next\n"
         "label title\n"
         "call 13 -1\n"
         "goto next\n"
         "label names\n"
         "set v100 \"S\"\n"
         "call 15 100 -> v10011\n"
         "trace named v10011 v100 v10100\n"
         "goto next\n"
         "label movie\n";
    if (withMovie) s << "call 128 \"0000,0000,0320,0240,MOVIE.AVI\"\nwait v10008\ncall 130 -> v10011\ncall 129\n";
    s << "goto next\n"
         "label screen\n"
         "call 8 v10007 -> v10011\n"
         "goto next\n"
         "label queries\n"
         "call 12 v10006 -> v10011\ncall 11 v10006 -> v10011\ncall 14 0 -> v10011\ncall 7 2 -> v10011\n"
         "goto next\n"
         "label pause\n"
         "wait v10008\n"
         "goto next\n"
         "label quit\n"
         // The game ends by the script's own exit only now and then, late in a schedule.
         "if v10009 < "
      << kFirstQuittingRun
      << " goto next\n"
         "call 2\n"
         "label next\n"
         "add v10002 1\n"
         "if v10002 < v10010 goto step\n"
      << store
      << "trace idle v10009\n"
         "wait 600000\n";
    return s.str();
}

// Whether every name entry's variables hold that request's answer: after the script's own
// (variables 100 on) and in those of the ones from outside (10100 on), the name shown when it
// opened ("S" or "P") or one that the test typed into a dialog of the same request and agreed
// to (the request's letter and a number drawn once per dialog).
std::string nameProblems(const std::vector<std::string> &trace, const std::set<std::string> &agreed) {
    std::ostringstream problems;
    for (size_t i = 0; i < trace.size(); ++i) {
        char script[64] = "", outside[64] = "";
        long answer = 0;
        if (sscanf(trace[i].c_str(), "trace named %ld %63s %63s", &answer, script, outside) != 3) continue;
        const struct { const char *name, *shown; } names[] = {{script, "S"}, {outside, "P"}};
        for (const auto &n : names)
            if (std::string(n.name) != n.shown && (n.name[0] != n.shown[0] || !agreed.count(n.name)))
                problems << "line " << i << ": " << trace[i] << " holds " << n.name << ", not a name given to its "
                         << n.shown << " dialog; ";
    }
    return problems.str();
}

// The run that wrote each line: "script start ... run R" begins run R's lines (strict mode
// runs one script at a time, and the test fails on a fault that says otherwise). Lines before
// the first start belong to no run (0).
std::vector<long> runOfLines(const std::vector<std::string> &trace) {
    std::vector<long> runs;
    long current = 0;
    for (const std::string &line : trace) {
        long run = 0;
        if (sscanf(line.c_str(), "script start %*s %*u run %ld", &run) == 1) current = run;
        runs.push_back(current);
    }
    return runs;
}

// Whether each run knew its own number: the idle line, the probes' values and the script's
// own exit name the run that wrote them. quitters gets the runs that asked for the exit.
std::string runNumberProblems(const std::vector<std::string> &trace, std::set<long> *idle, std::set<long> *quitters) {
    std::ostringstream problems;
    const std::vector<long> runs = runOfLines(trace);
    for (size_t i = 0; i < trace.size(); ++i) {
        const char *line = trace[i].c_str();
        long named = 0;
        long long probe = 0, negated = 0;
        if (sscanf(line, "trace idle %ld", &named) == 1) {
            idle->insert(named);
            if (named != runs[i]) problems << "line " << i << ": run " << runs[i] << " idles as run " << named << "; ";
        } else if (sscanf(line, "trace stored %lld %lld", &probe, &negated) == 2) {
            if (probe / 1000 != runs[i] || negated != -probe)
                problems << "line " << i << ": run " << runs[i] << " stored " << probe << " " << negated << "; ";
        } else if (strncmp(line, "call 2 ", 7) == 0) {
            const char *suffix = strstr(line, " run ");
            if (suffix && sscanf(suffix, " run %ld", &named) == 1) {
                quitters->insert(named);
                if (named < kFirstQuittingRun) problems << "line " << i << ": run " << named << " asked for the exit; ";
            }
        }
    }
    return problems.str();
}

// What a system save's probe variable may hold, in the engine and in the file, as the trace
// goes. The engine's trace puts a read of the variables (OXM_GetExternalVariables) exactly
// where it happened among the script's statements; a store lies somewhere between its
// "storing" and "stored" lines, so a read between them may have either value.
constexpr int64_t kNoFile = INT64_MIN;

struct ProbeWatch {
    const char *file;
    int32_t first, count, probe;
    std::set<int64_t> engine{0};     // the variables start as integer 0
    std::set<int64_t> held{kNoFile}; // the game folder starts empty
};

std::string describe(const std::set<int64_t> &values) {
    std::string text;
    for (int64_t value : values)
        text += (text.empty() ? "" : ", ") + (value == kNoFile ? "no file" : std::to_string(value));
    return "{" + text + "}";
}

// Follows the trace and leaves in watches[k].held what each file may hold at the end. A read of
// the whole range (the host's write of that file) replaces what the file may hold once a call 0
// has answered in this program run; before that the host may leave the files as they were (it
// writes them only once call 0 has loaded them or found none), or write them anyway (as builds
// before that rule do).
// A load (call 0 handing the range to the engine) puts what the file may hold into the engine;
// the script's "loaded" line must then show one of those values.
std::string followSystemSaves(const std::vector<std::string> &trace, ProbeWatch watches[2], bool *answered) {
    std::ostringstream problems;
    *answered = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        const char *line = trace[i].c_str();
        long long values[3] = {0, 0, 0};
        int first = 0, count = 0, done = 0;
        if (sscanf(line, "trace storing %lld %lld", &values[0], &values[1]) == 2) {
            for (int k = 0; k < 2; ++k) watches[k].engine.insert(values[k]);
        } else if (sscanf(line, "trace stored %lld %lld", &values[0], &values[1]) == 2) {
            for (int k = 0; k < 2; ++k) watches[k].engine = {values[k]};
        } else if (sscanf(line, "trace loaded %lld %lld %lld", &values[2], &values[0], &values[1]) == 3) {
            for (int k = 0; k < 2; ++k)
                if (!watches[k].engine.count(values[k]))
                    problems << "line " << i << ": after call 0 answered " << values[2] << ", variable "
                             << watches[k].probe << " is " << values[k] << ", not one of "
                             << describe(watches[k].engine) << "; ";
        } else if (strncmp(line, "call 0 ", 7) == 0 && strstr(line, " -> int ")) {
            *answered = true;
        } else if (sscanf(line, "OXM_GetExternalVariables %d %d %*d -> %d", &first, &count, &done) == 3) {
            for (int k = 0; k < 2; ++k) {
                ProbeWatch &watch = watches[k];
                if (first != watch.first || count != watch.count) continue;
                if (*answered) watch.held = watch.engine;
                else watch.held.insert(watch.engine.begin(), watch.engine.end());
            }
        } else if (sscanf(line, "OXM_SetExternalVariables %d %d %*u %*d -> %d", &first, &count, &done) == 3) {
            for (int k = 0; k < 2; ++k) {
                ProbeWatch &watch = watches[k];
                if (first != watch.first || count != watch.count || done <= watch.probe - watch.first) continue;
                std::set<int64_t> loaded = watch.held;
                loaded.erase(kNoFile);
                if (loaded.empty())
                    problems << "line " << i << ": " << watch.file << " was loaded, but never written; ";
                else watch.engine = loaded;
            }
        }
    }
    return problems.str();
}

// The system saves against what the trace allows them to hold; summary says what they hold.
std::string checkSystemSaves(const GameFolder &folder, const std::vector<std::string> &trace, std::string *summary) {
    ProbeWatch watches[2] = {{"VESKSYS.SAV", 0, 256, kSystemProbe}, {"VESKSUB.SAV", 256, 4096, kSubProbe}};
    bool answered = false;
    std::string problems = followSystemSaves(trace, watches, &answered);
    summary->assign(answered ? "call 0 answered" : "call 0 never answered");
    for (int k = 0; k < 2; ++k) {
        const ProbeWatch &watch = watches[k];
        std::vector<Variable> variables;
        bool found = false;
        const std::string problem = readSystemVariables(folder, k == 1, &variables, &found);
        if (!problem.empty()) {
            problems += problem + "; ";
            continue;
        }
        int64_t held = kNoFile;
        if (found) {
            const Variable &probe = variables[size_t(watch.probe - watch.first)];
            if (probe.kind != 1) {
                problems += std::string(watch.file) + ": variable " + std::to_string(watch.probe) + " is a text; ";
                continue;
            }
            held = probe.number;
        }
        *summary += std::string(", ") + watch.file + " " + (found ? std::to_string(held) : "absent");
        if (!watch.held.count(held))
            problems += std::string(watch.file) + " holds " + (found ? std::to_string(held) : "nothing") +
                        " where the trace allows " + describe(watch.held) + "; ";
    }
    return problems;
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
    case 1: return {WM_COMMAND, WPARAM(CMD_SAVE_SLOT + slot), 0}; // save from the menu
    case 2:
    case 3: return {WM_COMMAND, WPARAM(CMD_LOAD_SLOT + slot), 0};     // load
    case 4: return {WM_COMMAND, WPARAM(CMD_LOAD_AUTO + slot), 0};     // load an automatic slot
    case 5: return {WM_COMMAND, WPARAM(CMD_LOAD_AUTO_NTH + slot), 0}; // ... by its age
    case 6:
    case 7: return {WM_COMMAND, CMD_TITLE, 0}; // title, asking
    case 8:
    case 9: return {WM_COMMAND, CMD_TITLE, 1};        // title, as a script asks it
    case 10: return {WM_COMMAND, CMD_VERSION, 0};     // version box
    case 11: return {WM_COMMAND, CMD_SCREEN_FULL, 0}; // screen item
    case 12:
        return random() % 2 ? Command{WM_CLOSE, 0, 0}                   // close, asking
                            : Command{WM_COMMAND, CMD_EXIT, 0};         // exit, asking
    case 13: return {WM_COMMAND, WPARAM(CMD_NAME_ENTRY), 10100};        // the name entry, from outside
    default: return {WM_COMMAND, WPARAM(CMD_BGM_ON + random() % 2), 0}; // music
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

// What each slot file names, "slot=signature", for the log.
std::string slotSummary(const GameFolder &folder) {
    std::string summary;
    for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}) {
        std::vector<Variable> variables;
        if (!readSlotVariables(folder, slot, &variables)) continue;
        const Variable &signature = variables[kSignature];
        summary += (summary.empty() ? "" : ", ") + std::to_string(slot) + "=" +
                   (signature.kind == 2 ? "\"" + signature.text + "\"" : std::to_string(signature.number));
    }
    return summary.empty() ? "none" : summary;
}

class Stress : public GameTest {};

// The system saves' expectations from made-up traces, as the host writes them today and as it
// will once it writes them only after call 0 answered.
std::vector<std::set<int64_t>> heldAfter(const std::vector<std::string> &trace, std::string *problems = nullptr) {
    ProbeWatch watches[2] = {{"VESKSYS.SAV", 0, 256, kSystemProbe}, {"VESKSUB.SAV", 256, 4096, kSubProbe}};
    bool answered = false;
    const std::string found = followSystemSaves(trace, watches, &answered);
    if (problems) *problems = found;
    return {watches[0].held, watches[1].held};
}

const char kRun1[] = "script start \"SYSTEM.OXM\" 200 run 1";
const char kStored1000[] = "trace stored 1000 -1000";
const char kAnswered3[] = "call 0 none -> int 3 noarg run 1 on script";
const char kReadSystem[] = "OXM_GetExternalVariables 0 256 0 -> 1280";
const char kReadSub[] = "OXM_GetExternalVariables 256 4096 0 -> 20480";

TEST(StressTrace, AWriteBeforeCallZeroAnsweredMayLeaveTheFilesAsTheyWere) {
    const auto held = heldAfter({kRun1, "trace storing 1000 -1000", kStored1000, kReadSystem, kReadSub});
    EXPECT_EQ(held[0], (std::set<int64_t>{kNoFile, 1000}));
    EXPECT_EQ(held[1], (std::set<int64_t>{kNoFile, -1000}));
}

TEST(StressTrace, WithoutAReadOfTheVariablesTheFilesStayAbsent) {
    const auto held = heldAfter({kRun1, kAnswered3, "trace loaded 3 0 0", kStored1000, "call 13 int -1 -> int 0"});
    EXPECT_EQ(held[0], std::set<int64_t>{kNoFile});
    EXPECT_EQ(held[1], std::set<int64_t>{kNoFile});
}

TEST(StressTrace, OnceCallZeroAnsweredAReadOfTheVariablesIsTheFile) {
    const auto held = heldAfter({kRun1, kAnswered3, kStored1000, kReadSystem, "trace stored 1001 -1001", kReadSub});
    EXPECT_EQ(held[0], std::set<int64_t>{1000});
    EXPECT_EQ(held[1], std::set<int64_t>{-1001});
    // A block the engine did not give writes nothing.
    EXPECT_EQ(heldAfter({kAnswered3, kStored1000, "OXM_GetExternalVariables 0 256 0 -> null"})[0],
              std::set<int64_t>{kNoFile});
}

TEST(StressTrace, AReadInsideAStoreMayHoldEitherValue) {
    const auto held = heldAfter(
        {kAnswered3, kStored1000, "trace storing 2000 -2000", kReadSystem, kReadSub, "trace stored 2000 -2000"});
    EXPECT_EQ(held[0], (std::set<int64_t>{1000, 2000}));
    EXPECT_EQ(held[1], (std::set<int64_t>{-1000, -2000}));
}

TEST(StressTrace, ALoadBringsBackWhatTheFileMayHold) {
    const std::vector<std::string> written = {kAnswered3,
                                              kStored1000,
                                              kReadSystem,
                                              kReadSub,
                                              "script start \"SYSTEM.OXM\" 200 run 2",
                                              "call 0 none -> int 0 noarg run 2 on worker",
                                              "OXM_SetExternalVariables 0 256 1280 0 -> 256",
                                              "OXM_SetExternalVariables 256 4096 20480 0 -> 4096"};
    std::string problems;
    std::vector<std::string> trace = written;
    trace.push_back("trace loaded 0 1000 -1000");
    heldAfter(trace, &problems);
    EXPECT_EQ(problems, "");
    trace.back() = "trace loaded 0 1000 0";
    heldAfter(trace, &problems);
    EXPECT_NE(problems.find("variable 4000 is 0, not one of {-1000}"), std::string::npos) << problems;
    // A load of a file that no write made.
    heldAfter({kAnswered3, "OXM_SetExternalVariables 0 256 1280 0 -> 256"}, &problems);
    EXPECT_NE(problems.find("VESKSYS.SAV was loaded, but never written"), std::string::npos) << problems;
}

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
        bool endedByItself = false;      // before the test's closing WM_CLOSE
        std::atomic<int> exitsAgreed{0}; // exit questions answered OK
        std::atomic<int> namesGiven{0};
        std::set<std::string> agreedNames; // under posted.lock
        const DWORD started = GetTickCount();
        GameOptions options;
        options.environment = {{"OXM_STRICT", std::to_string(seed)},
                               {"OXM_STRICT_STOP_MS", std::to_string(scaledMs(5000))},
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
                // The dialog's request, by the name it shows: "S" the script's, "P" one from outside.
                char shown[64] = "";
                GetDlgItemTextA(box.window, 50101, shown, sizeof shown);
                const bool ok = answers() % 5 < 3 && (shown == std::string("S") || shown == std::string("P"));
                if (ok) {
                    const std::string name = shown + std::to_string(++namesGiven);
                    {
                        std::lock_guard<std::mutex> hold(posted.lock);
                        agreedNames.insert(name);
                    }
                    SetDlgItemTextA(box.window, 50101, name.c_str());
                }
                PostMessageA(box.window, WM_COMMAND, ok ? 50200 : 50201, 0);
                // Now and then a command right after the dialog is gone: one that opened over a
                // box answered first has that box's ended loop under it, which takes one posted
                // message without handling it.
                if (answers() % 2) {
                    spinUntil([&] { return !IsWindow(box.window); }, 2000);
                    const Command after = randomCommand(answers);
                    posted.note(after);
                    PostMessageA(box.owner, after.message, after.wParam, after.lParam);
                }
                return 0;
            }
            // The player quits now and then, but not in the schedule's first seconds.
            if (box.caption == "終了確認") {
                const bool agreed = GetTickCount() - started > 5000 && answers() % 4 == 0;
                if (agreed) ++exitsAgreed;
                return agreed ? IDOK : IDCANCEL;
            }
            if (box.caption == "バージョン情報") return IDOK;
            return answers() % 5 < 3 ? IDOK : IDCANCEL;
        };
        options.whileRunning = [&](HWND window, DWORD processId) {
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
            const DWORD until = GetTickCount() + 8000;
            while (int32_t(GetTickCount() - until) < 0) {
                if (WaitForSingleObject(process, 30 + commands() % 370) == WAIT_OBJECT_0) {
                    endedByItself = true;
                    break;
                }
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
        std::set<long> idle, quitters;
        const std::string runProblems = runNumberProblems(run.trace, &idle, &quitters);
        std::string held;
        const std::string systemProblems = checkSystemSaves(folder, run.trace, &held);
        std::string idleRuns, quitRuns;
        for (long r : idle) idleRuns += (idleRuns.empty() ? "" : ",") + std::to_string(r);
        for (long r : quitters) quitRuns += (quitRuns.empty() ? "" : ",") + std::to_string(r);
        printf("seed %u: %ld script runs, %zu commands posted, %zu boxes answered; idle runs {%s}; exit asked by runs "
               "{%s}; %s; exit questions agreed to %d\n",
               seed, runs, commandsPosted, run.boxes.size(), idleRuns.c_str(), quitRuns.c_str(),
               endedByItself ? "ended by itself" : "closed by the test", exitsAgreed.load());
        printf("  system saves: %s\n  slots: %s\n", held.c_str(), slotSummary(folder).c_str());
        fflush(stdout);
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
        EXPECT_EQ(runProblems, "");
        {
            std::lock_guard<std::mutex> hold(posted.lock);
            EXPECT_EQ(nameProblems(run.trace, agreedNames), "");
        }
        EXPECT_EQ(checkSlots(folder, menuSaves, runs), "");
        EXPECT_EQ(savesProblem(folder), "");
        EXPECT_EQ(systemProblems, "");
        if (HasFailure()) {
            for (const std::string &window : run.windowsLeft) printf("left open: %s\n", window.c_str());
            for (size_t i = run.boxes.size() > 8 ? run.boxes.size() - 8 : 0; i < run.boxes.size(); ++i)
                printf("answered: %p \"%s\" \"%s\"\n", static_cast<void *>(run.boxes[i].window),
                       run.boxes[i].caption.c_str(), run.boxes[i].text.c_str());
            printf("the trace's last lines of seed %u:\n", seed);
            for (size_t i = run.trace.size() > 60 ? run.trace.size() - 60 : 0; i < run.trace.size(); ++i)
                printf("  %s\n", run.trace[i].c_str());
            printf("stress: seed %u FAILED; %u schedules from seed %u ran\n", seed, seed - seeds.first + 1,
                   seeds.first);
            return;
        }
    }
    // The closing line: scripts/stress takes a run without it as failed.
    printf("stress: %u schedules passed, seeds %u to %u\n", seeds.last - seeds.first + 1, seeds.first, seeds.last);
}

} // namespace
