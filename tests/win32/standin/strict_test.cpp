// Strict mode: the engine that helps the host with nothing. Each test sets the strict
// variables just for its OXM_Initialize and shows one behaviour really happening.
#include "tests/win32/standin/engine_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/trace.h"
#include "tests/win32/standin/host_functions.h"

namespace {

// The generator as the README gives it: SplitMix64 seeded with seed * 1000003 + run.
uint64_t splitMix(uint64_t &state) {
    // The state is taken by reference and moves on with each call, so a sequence of calls on one
    // variable gives successive draws. All arithmetic wraps modulo 2^64.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The thread of each call (true: the worker) of a run that executes these statements in
// order, 'c' a call and any other letter another statement: one draw for the delay before
// every statement, and for a call one more, odd for the worker.
std::vector<bool> workerChoices(uint64_t seed, uint32_t run, const std::string &statements) {
    // The product is 64-bit and wraps for large seeds, as the generator needs: seed
    // 18446744073709551615 with run 1 starts from 2^64 - 1000002.
    uint64_t state = seed * 1000003u + run;
    std::vector<bool> choices;
    for (char statement : statements) {
        // This draw stands for the delay. Its value is not needed here, but leaving it out would
        // shift every later draw and so change the predicted threads.
        splitMix(state);
        // The second draw of a call is taken after its delay draw. For "sc" the draws are delay,
        // delay, thread, so the lowest bit of the third one decides.
        if (statement == 'c') choices.push_back((splitMix(state) & 1) != 0);
    }
    return choices;
}

// A seed that sends the first statement of the run, a call, to the wanted thread.
uint64_t seedForFirstCall(uint32_t run, bool onWorker) {
    // The first seed that fits wins. About half of all seeds fit, so the search ends after a few
    // steps. The result holds for this run number alone, because the run is part of the
    // generator's start value.
    uint64_t seed = 1;
    while (workerChoices(seed, run, "c")[0] != onWorker) ++seed;
    return seed;
}

std::string runWords(uint32_t run) {
    // The leading space lets callers append the result directly to a line's text, as in "script
    // stop" + " run 4".
    return " run " + std::to_string(run);
}

// The run number in the line that matches pattern and ends with " run <r>" (0: none).
uint32_t runIn(const std::vector<std::string> &lines, const char *pattern) {
    for (const std::string &line : lines) {
        if (!traceMatches(line, pattern)) continue;
        // The last " run " counts, so the same word earlier in the line, for instance in a traced
        // text, does no harm. In "script end run 12" it is found at 10, and the number is read
        // from 15. Reading stops at the first character that is not a digit, so " on worker" may
        // follow.
        size_t at = line.rfind(" run ");
        if (at != std::string::npos) return uint32_t(strtoul(line.c_str() + at + 5, nullptr, 10));
    }
    // Callers take 0 as failure, which works because run numbers are greater than 0.
    return 0;
}

std::vector<std::string> faults(const std::vector<std::string> &lines) {
    return traceWhere(lines, "strict fault: ");
}

// The lines that begin with any of the prefixes, in order.
std::vector<std::string> linesWith(const std::vector<std::string> &lines,
                                   std::initializer_list<const char *> prefixes) {
    std::vector<std::string> kept;
    for (const std::string &line : lines)
        for (const char *prefix : prefixes)
            if (line.compare(0, strlen(prefix), prefix) == 0) {
                // Leaving the inner loop here keeps a line once even if it begins with more than
                // one of the prefixes.
                kept.push_back(line);
                break;
            }
    return kept;
}

// An expected line whose pattern is built at run time.
struct Expect {
    // Both constructors are needed for lists that mix plain literals with joined strings: a
    // literal would otherwise need two user-defined conversions, to std::string and then to
    // Expect, which the language does not do implicitly. The second parameter allows {text,
    // TRACE_REPEAT}.
    Expect(std::string text, unsigned entryFlags = 0) : pattern(std::move(text)), flags(entryFlags) {}
    Expect(const char *text, unsigned entryFlags = 0) : pattern(text), flags(entryFlags) {}
    std::string pattern;
    unsigned flags;
};

// Takes the caller's file and line so that a mismatch is reported at the test's own check and not
// in this helper.
void checkLines(const char *file, int line, const std::vector<std::string> &lines,
                const std::vector<Expect> &expected) {
    // The table borrows the pattern text of expected. That holds for the whole comparison, since a
    // braced list given by the caller lives until the call has returned.
    std::vector<TraceEntry> table;
    for (const Expect &entry : expected) table.push_back({entry.pattern.c_str(), entry.flags});
    checkTraceTable(file, line, lines, table);
}
// Variadic because the preprocessor splits a braced list at its commas; __VA_ARGS__ puts the
// pieces together again.
#define CHECK_LINES(lines, ...) checkLines(__FILE__, __LINE__, (lines), __VA_ARGS__)

// The order must match that of the values in setStrictVariables, which pairs the two by index.
const char *const kStrictVariables[] = {"OXM_STRICT", "OXM_STRICT_STOP_MS", "OXM_STRICT_DELAY_MS"};

// A null value removes the variable, while "" sets it to an empty text. The tests use both, as
// different cases of a missing setting.
void setStrictVariables(const char *seed, const char *stopMs, const char *delayMs) {
    const char *values[] = {seed, stopMs, delayMs};
    for (size_t i = 0; i < 3; ++i) SetEnvironmentVariableA(kStrictVariables[i], values[i]);
}

void clearStrictVariables() {
    for (const char *name : kStrictVariables) SetEnvironmentVariableA(name, nullptr);
}

// Decodes one integer variable: a type byte 1, then 32 bits with the lowest byte first, so {1, 5,
// 0, 0, 0} gives 5. Any other size or type gives -1, which looks the same as a stored -1.
int32_t integerIn(const Bytes &block) {
    if (block.size() != 5 || block[0] != 1) return -1;
    return int32_t(uint32_t(block[1]) | uint32_t(block[2]) << 8 | uint32_t(block[3]) << 16 | uint32_t(block[4]) << 24);
}

// Carries the question into findBoxOf and the answer back, through the single LPARAM that
// EnumWindows passes on.
struct BoxFind {
    const char *caption;
    HWND box;
};

// Called for each top-level window: TRUE goes on to the next one, FALSE ends the search with the
// box found.
BOOL CALLBACK findBoxOf(HWND window, LPARAM parameter) {
    auto *find = reinterpret_cast<BoxFind *>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {}, caption[256] = {};
    GetClassNameA(window, name, sizeof name);
    // "#32770" is the window class of system dialogs, message boxes included. The process check
    // keeps out a box with the same caption from another program or a parallel test run.
    if (process != GetCurrentProcessId() || strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    // For a window of this process the text is fetched by a message to the window's own thread,
    // which answers because a thread showing a box handles messages. Asking after the filter above
    // avoids waiting on unrelated windows.
    GetWindowTextA(window, caption, sizeof caption);
    if (strcmp(caption, find->caption) != 0) return TRUE;
    find->box = window;
    return FALSE;
}

// A visible message box of this process with the caption, or null.
HWND findBox(const char *caption) {
    BoxFind find = {caption, nullptr};
    // The return value is of no use here, since EnumWindows also returns FALSE when the callback
    // stops it. Whether find.box is still null tells the outcome.
    EnumWindows(findBoxOf, reinterpret_cast<LPARAM>(&find));
    return find.box;
}

// Answers the box with the caption once the trace holds a line matching pattern; answers it
// after 20 s all the same, so that a failing test does not hang.
struct BoxWatch {
    // Lives on the test's stack and is used by the watcher thread, so a test must wait for that
    // thread before the structure goes out of scope. sawLine becomes 1 when the line was there
    // before the answer, and stays 0 when the box was answered for lack of time or never appeared.
    const char *caption;
    std::string tracePath;
    const char *pattern;
    volatile LONG sawLine = 0;
};

DWORD WINAPI watchBox(void *parameter) {
    auto *watch = static_cast<BoxWatch *>(parameter);
    DWORD start = GetTickCount();
    for (;;) {
        // Box and trace are looked at afresh in each round, because either may come first. The box
        // is answered when both are there.
        HWND box = findBox(watch->caption);
        bool seen = traceCount(readTrace(watch->tracePath), watch->pattern) > 0;
        // The difference of two unsigned tick counts stays right even if the counter wraps between
        // them.
        if (box && (seen || GetTickCount() - start > 20000)) {
            InterlockedExchange(&watch->sawLine, seen ? 1 : 0);
            // Posting does not wait for the box's thread. WM_COMMAND with IDOK has the same effect
            // as pressing OK.
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        // Ends the thread when no box ever appears, so that the test's own wait for it can finish.
        if (GetTickCount() - start > 30000) return 0;
        Sleep(10);
    }
}

// Sets event once the trace holds a line matching pattern (30 s at most).
struct LineWatch {
    // Shared with the watcher thread like BoxWatch, so it must outlive that thread. The event
    // belongs to the test, which also closes it.
    std::string tracePath;
    const char *pattern;
    HANDLE event;
};

DWORD WINAPI watchLine(void *parameter) {
    auto *watch = static_cast<LineWatch *>(parameter);
    waitUntil([&] { return traceCount(readTrace(watch->tracePath), watch->pattern) > 0; }, 30000);
    // The event is set after a timeout too. A host function waiting for it is then let go, and the
    // test fails on its trace instead of hanging.
    SetEvent(watch->event);
    return 0;
}

// Fixture for strict mode. It resets the globals through which the test host functions and the
// tests talk to each other, and starts the engine with settings that hold for that one start.
// Helpers find out the next run number, which a test needs before it can choose a seed that sends
// a call to a given thread.
class Strict : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        hostMainWindow = mainWindow;
        // Both events are manual-reset and stay set once signalled. A test that uses them in
        // several passes must reset them itself.
        hostInside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        hostRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        hostCalls = 0;
        keptArgument = nullptr;
        threadCalls.clear();
    }
    void TearDown() override {
        // Needed even though initializeStrict clears the variables: a failed ASSERT can leave a
        // test between setting and clearing, and the environment is shared by all later tests of
        // the process.
        clearStrictVariables();
        EngineTest::TearDown();
        // The argument that a host function kept is owned by the test from then on, so it is freed
        // here and not by the engine.
        if (keptArgument) LocalFree(keptArgument);
        keptArgument = nullptr;
        CloseHandle(hostInside);
        CloseHandle(hostRelease);
    }

    // Initialises with the strict variables set, clears them again and registers the test's
    // host functions; the display window or null.
    HWND initializeStrict(uint64_t seed, DWORD stopMs = 500, DWORD delayMs = 3) {
        std::string seedText = std::to_string(seed), stopText = std::to_string(stopMs),
                    delayText = std::to_string(delayMs);
        setStrictVariables(seedText.c_str(), stopText.c_str(), delayText.c_str());
        // The variables are needed just during this call. The engine keeps the settings it read,
        // so later operations stay strict after they are cleared.
        HWND made = initialize();
        clearStrictVariables();
        // After a failed start nothing may be registered: each registration would itself be an
        // operation while not initialised and would add fault lines to the trace.
        if (made) registerFunctions();
        return made;
    }
    void registerFunctions() {
        registerTestFunctions();
        registerStrictTestFunctions();
    }

    // The number the next started run will get: one more than a script's own.
    uint32_t nextRun() {
        // The probing script uses up a number itself. If it reads 4, the next script gets 5, as
        // long as no other script is started in between.
        runScript("status run -> v0\n");
        // A variable that is not an integer reads as -1 and gives 0 here, the same value that
        // callers treat as failure.
        return uint32_t(integerIn(variables(0, 1))) + 1;
    }

    // The number of the next run, found in a session of its own; 0 when the engine did not start.
    uint32_t nextRunAlone() {
        // The seed is of no importance, since run numbers do not depend on it. A delay limit of 0
        // keeps the extra session short.
        if (!initializeStrict(1, 500, 0)) return 0;
        uint32_t run = nextRun();
        // The session must be closed, because a second OXM_Initialize is refused while the first
        // is in force. Run numbers go on counting in the next session, so the result stays valid.
        oxm.finalize();
        return run;
    }

    // Initialises strictly with a seed that makes the next run's first call on the wanted
    // thread; false when the engine did not start.
    bool initializeWithFirstCallOn(bool onWorker, DWORD stopMs) {
        // The run number comes first because a thread choice depends on seed and run together. The
        // seed then fits just the next script started, so the caller must not run another one
        // before its own.
        uint32_t run = nextRunAlone();
        if (!run || !initializeStrict(seedForFirstCall(run, onWorker), stopMs)) return false;
        // Drops the lines of the probing session and of both starts, so that the test's trace
        // begins with its own OXM_StartScript.
        clearTrace();
        return true;
    }
};

TEST_F(Strict, InitialiseWritesTheSettingsItRead) {
    // An absent, empty, negative, partly numeric or too large limit falls back to its default,
    // 10000 for the stop and 20 for the delay. A 0 is a valid setting and is kept, also as a seed.
    static const struct {
        const char *seed, *stopMs, *delayMs;
        const char *line;
    } cases[] = {
        {"7", "500", "2", "strict seed 7 stop 500 delay 2"},
        {"42", nullptr, nullptr, "strict seed 42 stop 10000 delay 20"},
        {"18446744073709551615", "0", "0", "strict seed 18446744073709551615 stop 0 delay 0"},
        {"0", "", "-5", "strict seed 0 stop 10000 delay 20"},
        {"3", "12ms", "99999999999", "strict seed 3 stop 10000 delay 20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        clearTrace();
        setStrictVariables(c.seed, c.stopMs, c.delayMs);
        ASSERT_NE(initialize(), nullptr);
        // A refused second start reads nothing and writes no settings.
        SetEnvironmentVariableA("OXM_STRICT", "1");
        EXPECT_EQ(initialize(), nullptr);
        clearStrictVariables();
        oxm.finalize();
        std::vector<std::string> lines = trace();
        // Four lines are the whole session: the start with its settings, the refused start without
        // any, and the end. A second settings line would show that the refused start had read the
        // variables.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_TRUE(traceMatches(lines[0], "OXM_Initialize * -> 0x*")) << lines[0];
        EXPECT_EQ(lines[1], c.line);
        EXPECT_TRUE(traceMatches(lines[2], "OXM_Initialize * -> null")) << lines[2];
        EXPECT_EQ(lines[3], "OXM_Finalize");
    }
}

TEST_F(Strict, StopOfAHostFunctionThatSendsToTheWindowThreadTimesOutAndAbandonsTheRun) {
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "call on the worker" : "call on the script's thread");
        ASSERT_TRUE(initializeWithFirstCallOn(onWorker, 500));
        // The counter and the event still hold the first pass's values when the loop comes round.
        // A set event would let the wait below return before the call had begun.
        mainWindowAppMessages = 0;
        ResetEvent(hostInside);
        startScript("call 7 1 -> v0\ntrace v0\n");
        // The script is blocked in SendMessage to this thread, and a stop that handles
        // nothing cannot let it through.
        ASSERT_EQ(WaitForSingleObject(hostInside, 10000), WAIT_OBJECT_0);
        // Returns after its 500 ms although the run is still alive. The call cannot end earlier,
        // because this thread handles no messages while it is in here.
        oxm.stopScript();
        EXPECT_EQ(mainWindowAppMessages, 0) << "the stop handled the message";
        std::vector<std::string> lines = trace();
        uint32_t run = runIn(lines, "script start \"T.OXM\" 2 run *");
        ASSERT_NE(run, 0u);
        // Started while the abandoned run still waits for this thread.
        startScript("trace second\n", "B.OXM");
        lines = trace();
        // The second run takes the next number even though the abandoned one has not finished.
        std::string r = runWords(run), next = runWords(run + 1);
        CHECK_LINES(linesWith(lines, {"OXM_", "script start", "strict"}),
                    {"OXM_StartScript \"T.OXM\"", "script start \"T.OXM\" 2" + r, "OXM_StopScript",
                     "strict fault: stop timed out after 500 ms," + r + " in host function 7",
                     "OXM_StartScript \"B.OXM\"", "script start \"B.OXM\" 1" + next,
                     "strict fault:" + next + " started while" + r + " still runs"});
        EXPECT_EQ(traceCount(lines, ("script stop" + r).c_str()), 0u) << "the abandoned run ended before its call";

        // Handling messages lets the call return; the abandoned run then ends by itself.
        lines = waitTrace(("script stop" + r).c_str());
        waitTrace(("script end" + next).c_str());
        EXPECT_EQ(mainWindowAppMessages, 1);
        std::string where = onWorker ? " on worker" : " on script";
        // "trace 77" is what the second statement would write with the call's result in v0. It is
        // looked for but not expected: the abandoned run ends at its stop before reaching that
        // statement.
        CHECK_LINES(linesWith(lines, {"call", "script stop", "trace 77"}),
                    {"call 7 int 1 -> int 77 freed" + r + where, "script stop" + r});
        // The late end of the abandoned run adds no fault. The two are the timed-out stop and the
        // start beside a living run.
        EXPECT_EQ(faults(trace()).size(), 2u);
        oxm.finalize();
    }
}

TEST_F(Strict, StopOfARunInsideAStatementTimesOutBetweenStatements) {
    ASSERT_NE(initializeStrict(11, 300), nullptr);
    // The sound file is a pipe that this test holds: the plug-in's first read waits for it.
    std::string pipeName = "\\\\.\\pipe\\oxmstrict" + std::to_string(GetCurrentProcessId());
    // Overlapped, so that waiting for the engine to connect does not block this thread, which
    // still has to start the script. Nothing is ever written, so the reader gets no data until the
    // pipe is closed.
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1,
                                   4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OVERLAPPED connect = {};
    connect.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BOOL connected = ConnectNamedPipe(pipe, &connect);
    // Must be read directly after the connect, before another call can change it. An overlapped
    // connect normally fails with ERROR_IO_PENDING; ERROR_PIPE_CONNECTED means that a client was
    // there already.
    DWORD error = GetLastError();
    ASSERT_TRUE(connected || error == ERROR_IO_PENDING || error == ERROR_PIPE_CONNECTED) << error;
    clearTrace();
    startScript("play \"" + pipeName + "\" -> v0\ntrace v0\n");
    // The event is signalled for a pending connect. In the other accepted cases there is nothing
    // to wait for.
    if (!connected && error == ERROR_IO_PENDING) {
        ASSERT_EQ(WaitForSingleObject(connect.hEvent, 10000), WAIT_OBJECT_0) << "the engine did not open the pipe";
    }
    // The pipe is open by now, so the stop meets the run inside its play statement.
    oxm.stopScript();
    std::vector<std::string> lines = trace();
    uint32_t run = runIn(lines, "script start \"T.OXM\" 2 run *");
    ASSERT_NE(run, 0u);
    std::string r = runWords(run);
    // The fault says "between statements" for any moment outside a host function, so also for a
    // play statement that is still reading.
    CHECK_LINES(faults(lines), {"strict fault: stop timed out after 300 ms," + r + " between statements"});
    EXPECT_EQ(traceCount(lines, ("script stop" + r).c_str()), 0u);
    // Closing the pipe ends the read; the run then notices its stop.
    CloseHandle(pipe);
    CloseHandle(connect.hEvent);
    lines = waitTrace(("script stop" + r).c_str());
    // The run sees its stop before the second statement, so "trace v0" never writes its line.
    EXPECT_EQ(traceCount(lines, "trace *"), 0u);
    EXPECT_EQ(faults(lines).size(), 1u);
}

TEST_F(Strict, ADelayHoldsAStatementAndAStopEndsTheDelay) {
    // A seed whose delay before the first statement is at least half of ten minutes.
    const DWORD limit = 600000;
    uint32_t run = nextRunAlone();
    ASSERT_NE(run, 0u);
    uint64_t seed = 1;
    for (;; ++seed) {
        uint64_t state = seed * 1000003u + run;
        // The first draw modulo 600001 gives a delay from 0 to 600000 ms. Accepting 300000 and
        // more makes it at least five minutes, and about every second seed qualifies.
        if (splitMix(state) % (limit + 1) >= limit / 2) break;
    }
    // The stop limit of 5 s is far below the chosen delay. A stop that waited for the delay to run
    // out would leave a timeout fault in the trace.
    ASSERT_NE(initializeStrict(seed, 5000, limit), nullptr);
    clearTrace();
    startScript("trace first\n");
    // Gives the script time to start and enter its delay. Without a delay its trace line would be
    // written here and break the comparison below.
    pumpFor(300);
    oxm.stopScript();
    std::vector<std::string> lines = trace();
    std::string r = runWords(run);
    // Neither the line of "trace first" nor a fault appears: the statement was held back, and the
    // stop cut the delay short.
    CHECK_LINES(lines,
                {"OXM_StartScript \"T.OXM\"", "script start \"T.OXM\" 1" + r, "OXM_StopScript", "script stop" + r});
}

// A loop of 40 calls of ID_THREADS, each with its index.
const char kThreadLoop[] = "set v0 0\nlabel top\ncall 12 v0\nadd v0 1\nif v0 < 40 goto top\n";
// One letter for each statement executed: "s" for the set, then "css" for the call, the add and
// the if of each pass. The label takes no draw and has no letter. That makes 1 + 40 * 3 = 121
// statements.
std::string threadLoopStatements() {
    std::string statements = "s";
    for (int i = 0; i < 40; ++i) statements += "css";
    return statements;
}

// The thread word ("script" or "worker") of each "call 12 int <i>" line, by i.
std::vector<std::string> threadWords(const std::vector<std::string> &lines, uint32_t run) {
    // An index whose call line is missing keeps an empty word, which matches neither "script" nor
    // "worker" and so fails the caller's check.
    std::vector<std::string> words(40);
    for (const std::string &line : lines) {
        int index = -1;
        unsigned got = 0;
        char word[16] = {};
        // All three conversions must succeed and the run must be the wanted one, so lines of other
        // calls and runs are passed over. %15s leaves room for the final zero in word.
        if (sscanf(line.c_str(), "call 12 int %d -> none freed run %u on %15s", &index, &got, word) == 3 &&
            got == run && index >= 0 && index < 40)
            words[size_t(index)] = word;
    }
    return words;
}

TEST_F(Strict, HostFunctionsAreCalledFromTwoThreadsAsTheTraceSays) {
    ASSERT_NE(initializeStrict(7, 500, 2), nullptr);
    std::vector<std::string> lines = runScript(kThreadLoop);
    uint32_t run = runIn(lines, "script start \"T.OXM\" 4 run *");
    ASSERT_NE(run, 0u);
    EXPECT_EQ(traceCount(lines, ("script end" + runWords(run)).c_str()), 1u);
    // The host function records its thread and argument for each call, in the order of the calls,
    // so entry i can be held against the trace word for index i.
    ASSERT_EQ(threadCalls.size(), 40u);
    std::vector<std::string> words = threadWords(lines, run);
    DWORD onScript = 0, onWorker = 0;
    for (size_t i = 0; i < threadCalls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(threadCalls[i].argument, int32_t(i));
        EXPECT_NE(threadCalls[i].thread, GetCurrentThreadId());
        ASSERT_TRUE(words[i] == "script" || words[i] == "worker") << "no call line for " << i;
        // The reference picks the slot for the thread that the trace names. The first call fills
        // the slot and later calls must come from the same thread, so two slots are enough to
        // prove that the words tell the truth.
        DWORD &seen = words[i] == "script" ? onScript : onWorker;
        if (!seen) seen = threadCalls[i].thread;
        EXPECT_EQ(threadCalls[i].thread, seen) << "a call said " << words[i] << " came from another thread";
    }
    EXPECT_NE(onScript, 0u) << "no call on the script's thread";
    EXPECT_NE(onWorker, 0u) << "no call on the worker";
    EXPECT_NE(onScript, onWorker);
    EXPECT_TRUE(faults(lines).empty());
}

TEST_F(Strict, EachRunsChoicesFollowTheDocumentedGenerator) {
    // Two sessions each, so that a choice cannot hang on the session or the timing.
    static const uint64_t seeds[] = {1, 7, 123456789, 18446744073709551615ull};
    for (uint64_t seed : seeds) {
        for (int session = 0; session < 2; ++session) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " session " + std::to_string(session));
            ASSERT_NE(initializeStrict(seed, 500, 1), nullptr);
            std::vector<std::string> lines = runScript(kThreadLoop);
            uint32_t run = runIn(lines, "script start \"T.OXM\" 4 run *");
            ASSERT_NE(run, 0u);
            // The run number is taken from the trace. It differs between the two sessions, so the
            // expected threads are worked out anew for each.
            std::vector<bool> expected = workerChoices(seed, run, threadLoopStatements());
            std::vector<std::string> words = threadWords(lines, run);
            ASSERT_EQ(expected.size(), words.size());
            for (size_t i = 0; i < words.size(); ++i)
                EXPECT_EQ(words[i], expected[i] ? "worker" : "script") << "call " << i;
            oxm.finalize();
        }
    }
}

TEST_F(Strict, StopFromAHostFunctionOnEitherThreadOnlyAsks) {
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "call on the worker" : "call on the script's thread");
        ASSERT_TRUE(initializeWithFirstCallOn(onWorker, 500));
        // Host function 11 itself calls OXM_StopScript. Had that stop waited for the run, it would
        // have been waiting for its own caller until the limit.
        std::vector<std::string> lines = runScript("call 11\ntrace after stop\n");
        uint32_t run = runIn(lines, "script start \"T.OXM\" 2 run *");
        ASSERT_NE(run, 0u);
        std::string r = runWords(run);
        // The stop comes before the call's line, which is written when the call returns. No
        // timeout fault follows, and "trace after stop" never runs.
        CHECK_LINES(lines,
                    {"OXM_StartScript \"T.OXM\"", "script start \"T.OXM\" 2" + r, "OXM_StopScript",
                     "call 11 none -> none noarg" + r + (onWorker ? " on worker" : " on script"), "script stop" + r});
        oxm.finalize();
    }
}

TEST_F(Strict, AStopWaitsForACallInProgressOnEitherThread) {
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "call on the worker" : "call on the script's thread");
        // The long limit keeps the stop from timing out while the releaser thread looks for its
        // line in the trace.
        ASSERT_TRUE(initializeWithFirstCallOn(onWorker, 10000));
        ResetEvent(hostInside);
        ResetEvent(hostRelease);
        // After the blocking call the script goes on calling until it sees the stop.
        startScript("call 14\nlabel top\ncall 5\ngoto top\n");
        ASSERT_EQ(WaitForSingleObject(hostInside, 10000), WAIT_OBJECT_0);
        // The call returns only after the stop has begun; the stop returns after the script ended.
        LineWatch watch = {tracePath, "OXM_StopScript", hostRelease};
        // A separate thread is needed because this one is inside stopScript when the line appears
        // and could not release the call itself.
        HANDLE releaser = CreateThread(nullptr, 0, watchLine, &watch, 0, nullptr);
        ASSERT_NE(releaser, nullptr);
        oxm.stopScript();
        // Read directly after the stop returned. That "script stop" is in it already proves that
        // the stop waited for the run's end.
        std::vector<std::string> lines = trace();
        // The releaser uses watch, which lives on this stack, so it must have finished before the
        // pass ends.
        WaitForSingleObject(releaser, 30000);
        CloseHandle(releaser);
        uint32_t run = runIn(lines, "script start \"T.OXM\" 3 run *");
        ASSERT_NE(run, 0u);
        std::string r = runWords(run);
        // How often call 5 runs before the stop is noticed, and on which threads, depends on
        // timing and later draws, so its line is a repeated pattern with an open thread word.
        CHECK_LINES(lines, {"OXM_StartScript \"T.OXM\"",
                            "script start \"T.OXM\" 3" + r,
                            "OXM_StopScript",
                            "call 14 none -> none noarg" + r + (onWorker ? " on worker" : " on script"),
                            {"call 5 none -> none noarg" + r + " on *", TRACE_REPEAT},
                            "script stop" + r});
        oxm.finalize();
    }
}

// Inside the test's own message box: the operations, once, when the box is up.
HANDLE boxOperationsDone;
// A thread timer, run by the message loop of the box itself. This puts the two operations on the
// very thread that has the box open.
VOID CALLBACK operateInsideTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer may fire before the box is visible. It then stays alive and tries again at the
    // next tick.
    if (!findBox("確認ボックス")) return;
    // Comes before the operations, so that they run once even if one of them handles messages and
    // lets another tick through.
    KillTimer(nullptr, timer);
    oxm.startScript("T.OXM");
    oxm.stopScript();
    SetEvent(boxOperationsDone);
}

TEST_F(Strict, StartOrStopWhileABoxIsOpenOnTheCallingThreadIsAFault) {
    ASSERT_NE(initializeStrict(5, 5000), nullptr);
    ASSERT_TRUE(writeFileBytes(folder + "\\T.OXM", "trace inside\n"));
    clearTrace();
    boxOperationsDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The watcher waits for the fault of the stop, which is the second operation, so both have
    // written their faults before the box closes.
    BoxWatch watch = {"確認ボックス", tracePath, "strict fault: OXM_StopScript *"};
    HANDLE watcher = CreateThread(nullptr, 0, watchBox, &watch, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    // Set before MessageBoxA, which blocks this thread until the watcher answers the box.
    ASSERT_NE(SetTimer(nullptr, 0, 20, operateInsideTheBox), 0u);
    EXPECT_EQ(MessageBoxA(nullptr, "strict test", "確認ボックス", MB_OK), IDOK);
    WaitForSingleObject(watcher, 30000);
    CloseHandle(watcher);
    EXPECT_EQ(WaitForSingleObject(boxOperationsDone, 0), WAIT_OBJECT_0) << "the timer never ran inside the box";
    CloseHandle(boxOperationsDone);
    // Tells an answer given because the fault was seen from one given because 20 s had passed.
    EXPECT_EQ(watch.sawLine, 1);
    std::vector<std::string> lines = trace();
    // The script's own lines are left out, since how far it gets between start and stop is a
    // matter of timing.
    CHECK_LINES(linesWith(lines, {"OXM_", "strict"}),
                {"OXM_StartScript \"T.OXM\"",
                 "strict fault: OXM_StartScript while a box or dialog is open: \"確認ボックス\"", "OXM_StopScript",
                 "strict fault: OXM_StopScript while a box or dialog is open: \"確認ボックス\""});
    // Without the box, the same operations are no fault.
    clearTrace();
    oxm.startScript("T.OXM");
    oxm.stopScript();
    EXPECT_TRUE(faults(trace()).empty());
}

TEST_F(Strict, StopWhileAHostFunctionShowsABoxOnEitherEngineThreadIsAFault) {
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "box on the worker" : "box on the script's thread");
        ASSERT_TRUE(initializeWithFirstCallOn(onWorker, 10000));
        // After the box the script goes on calling until it sees the stop.
        startScript("call 13 \"エンジンの箱\"\nlabel top\ncall 5\ngoto top\n");
        ASSERT_TRUE(pumpUntil([] { return findBox("エンジンの箱") != nullptr; }, 10000));
        // The box is answered once the fault is written; the stop then sees the script end.
        BoxWatch watch = {"エンジンの箱", tracePath, "strict fault: OXM_StopScript *"};
        HANDLE watcher = CreateThread(nullptr, 0, watchBox, &watch, 0, nullptr);
        ASSERT_NE(watcher, nullptr);
        // The fault must be written before the stop starts to wait. Otherwise the watcher would
        // hold back its answer for 20 s, and the stop would run into its limit of 10 s first.
        oxm.stopScript();
        WaitForSingleObject(watcher, 30000);
        CloseHandle(watcher);
        std::vector<std::string> lines = waitScriptEnd();
        uint32_t run = runIn(lines, "script start \"T.OXM\" 3 run *");
        ASSERT_NE(run, 0u);
        std::string r = runWords(run);
        CHECK_LINES(lines, {"OXM_StartScript \"T.OXM\"",
                            "script start \"T.OXM\" 3" + r,
                            "OXM_StopScript",
                            "strict fault: OXM_StopScript while a box or dialog is open: \"エンジンの箱\"",
                            "call 13 str \"エンジンの箱\" -> none freed" + r + (onWorker ? " on worker" : " on script"),
                            {"call 5 none -> none noarg" + r + " on *", TRACE_REPEAT},
                            "script stop" + r});
        oxm.finalize();
    }
}

// Every operation but OXM_Initialize, with its name; OXM_Finalize last.
struct Operation {
    // The call is a plain function pointer. Lambdas without captures convert to it, and operations
    // that need more than one step have functions of their own.
    const char *name;
    void (*call)();
};
void getVariables() {
    int32_t size = 0;
    // The engine hands over a local memory block that the caller must free. A null, as may come
    // from an engine that is not initialised, is passed over.
    if (HLOCAL block = oxm.getExternalVariables(0, 1, &size, 0)) LocalFree(block);
}
void setVariables() {
    // The block is the integer 5 in the external form: type 1, then the value with its lowest byte
    // first. It stays the test's property and is freed after the call.
    HLOCAL block = blockOf({1, 5, 0, 0, 0});
    oxm.setExternalVariables(0, 1, block, 0);
    LocalFree(block);
}
void snapshot() {
    int32_t size = 0;
    if (HLOCAL block = oxm.getScreenSnapshot(nullptr, &size, 0)) LocalFree(block);
}
void version() {
    uint8_t record[128];
    oxm.getDLLVersion(record);
}
// The order matters: OXM_Finalize ends the session, so any operation after it would be a fault in
// the pass that expects none.
const Operation kOperations[] = {
    {"OXM_SetSearchPath", [] { oxm.setSearchPath("E:\\DATA\\"); }},
    {"OXM_SetCdromDrive", [] { oxm.setCdromDrive('E'); }},
    {"OXM_RegisterArchive", [] { oxm.registerArchive("DATA.OXK"); }},
    {"OXM_RegisterFunction", [] { oxm.registerFunction(nullptr, 99); }},
    {"OXM_StartScript", [] { oxm.startScript("NONE.OXM"); }},
    {"OXM_StopScript", [] { oxm.stopScript(); }},
    {"OXM_Suspend", [] { oxm.suspend(); }},
    {"OXM_Resume", [] { oxm.resume(); }},
    {"OXM_ChangeSoundStatus", [] { oxm.changeSoundStatus(1); }},
    {"OXM_ChangeDisplayStatus", [] { oxm.changeDisplayStatus(2); }},
    {"OXM_GetExternalVariables", getVariables},
    {"OXM_SetExternalVariables", setVariables},
    {"OXM_GetScreenSnapshot", snapshot},
    {"OXM_GetDLLVersion", version},
    {"OXM_Finalize", [] { oxm.finalize(); }},
};

// Runs each operation on a cleared trace; checks that its fault line follows its own line,
// or that there is no fault at all.
void checkOperations(const std::string &tracePath, bool faultExpected) {
    for (const Operation &operation : kOperations) {
        SCOPED_TRACE(operation.name);
        // Done before each operation, so the first line read afterwards is that operation's own.
        DeleteFileA(tracePath.c_str());
        operation.call();
        std::vector<std::string> lines = readTrace(tracePath);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines[0].compare(0, strlen(operation.name), operation.name) == 0) << lines[0];
        if (faultExpected) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], std::string("strict fault: ") + operation.name + " while not initialised");
            EXPECT_EQ(faults(lines).size(), 1u);
        } else {
            // Further lines may follow here, for example about the script that is started, so just
            // the absence of faults is checked.
            EXPECT_TRUE(faults(lines).empty()) << lines.back();
        }
    }
}

TEST_F(Strict, OperationsWhileNotInitialisedAreFaults) {
    // With this file in place the start fails, and once it is deleted the same start succeeds.
    ASSERT_TRUE(writeFileBytes(folder + "\\OXMFAIL.TXT", ""));
    ASSERT_EQ(initializeStrict(3), nullptr);
    // A failed start writes its settings too. The strict mode it read stays in force, which is why
    // the operations after it can be reported at all.
    static const TraceEntry failed[] = {{"OXM_Initialize * -> null"}, {"strict seed 3 stop 500 delay 3"}};
    CHECK_TRACE(trace(), failed);
    {
        SCOPED_TRACE("after a failed start");
        checkOperations(tracePath, true);
    }
    DeleteFileA("OXMFAIL.TXT");
    ASSERT_NE(initializeStrict(3), nullptr);
    {
        SCOPED_TRACE("initialised");
        // This pass ends with OXM_Finalize from the table, so the next block begins with a closed
        // engine and needs no call of its own.
        checkOperations(tracePath, false);
    }
    {
        SCOPED_TRACE("after OXM_Finalize");
        checkOperations(tracePath, true);
    }
}

TEST_F(Strict, OperationsBeforeAnyInitialiseAreFaults) {
    // A fresh copy of the engine, never initialised; strict is what OXM_STRICT says meanwhile.
    std::string copy = folder + "\\OXMFRESH.DLL";
    // A module loaded from another path has its own global state. Loading the original path again
    // would just return the engine that the fixture already holds.
    ASSERT_TRUE(CopyFileA((binFolder() + "\\OXM.DLL").c_str(), copy.c_str(), FALSE));
    HMODULE fresh = LoadLibraryA(copy.c_str());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, oxm.module);
    auto getVersion =
        reinterpret_cast<OxmGetDLLVersion>(reinterpret_cast<void *>(GetProcAddress(fresh, "OXM_GetDLLVersion")));
    auto suspend = reinterpret_cast<OxmNoArgument>(reinterpret_cast<void *>(GetProcAddress(fresh, "OXM_Suspend")));
    ASSERT_NE(getVersion, nullptr);
    ASSERT_NE(suspend, nullptr);
    uint8_t record[128];
    clearTrace();
    setStrictVariables("9", nullptr, nullptr);
    getVersion(record);
    suspend();
    clearStrictVariables();
    // The same call now leaves no fault: before any initialise the engine looks at OXM_STRICT at
    // the time of each operation and remembers nothing from the earlier ones.
    getVersion(record);
    FreeLibrary(fresh);
    static const TraceEntry expected[] = {
        {"OXM_GetDLLVersion -> 1 0 0 1 \"VESK stand-in engine\""},
        {"strict fault: OXM_GetDLLVersion while not initialised"},
        {"OXM_Suspend"},
        {"strict fault: OXM_Suspend while not initialised"},
        {"OXM_GetDLLVersion -> 1 0 0 1 \"VESK stand-in engine\""},
    };
    CHECK_TRACE(trace(), expected);
}

TEST_F(Strict, AHostFunctionThatKeepsItsArgumentIsAFault) {
    ASSERT_NE(initializeStrict(4), nullptr);
    // Host function 3 keeps its argument while 1 and 5 free theirs, so a single fault is expected,
    // directly after the line of call 3. The script goes on to its end all the same.
    std::vector<std::string> lines = runScript("call 3 5\ncall 1 5\ncall 5 \"x\"\n");
    uint32_t run = runIn(lines, "script start \"T.OXM\" 3 run *");
    ASSERT_NE(run, 0u);
    std::string r = runWords(run);
    CHECK_LINES(traceFrom(lines, "script start *"),
                {"script start \"T.OXM\" 3" + r, "call 3 int 5 -> none kept" + r + " on *",
                 "strict fault: host function 3 kept its argument", "call 1 int 5 -> int 6 freed" + r + " on *",
                 "call 5 str \"x\" -> none freed" + r + " on *", "script end" + r});
}

TEST_F(Strict, ARunFaultCarriesItsRunNumber) {
    ASSERT_NE(initializeStrict(6), nullptr);
    // The add fails because v0 holds a text. The error names statement 2 and ends the run, so no
    // "script end" line follows.
    std::vector<std::string> lines = runScript("set v0 \"x\"\nadd v0 1\n");
    uint32_t run = runIn(lines, "script start \"T.OXM\" 2 run *");
    ASSERT_NE(run, 0u);
    CHECK_LINES(traceFrom(lines, "script start *"),
                {"script start \"T.OXM\" 2" + runWords(run), "script error 2: not an integer: v0" + runWords(run)});
}

TEST_F(Strict, StatusRunGivesIncreasingRunNumbersAcrossSessionsInBothModes) {
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "normal");
        std::vector<int32_t> numbers;
        for (int session = 0; session < 2; ++session) {
            ASSERT_NE(strict ? initializeStrict(8) : initialize(), nullptr);
            for (int i = 0; i < 3; ++i) {
                std::vector<std::string> lines = runScript("status run -> v0\nstatus run -> v1\n");
                Bytes values = variables(0, 2);
                // Two integers of 5 bytes each: v0 in bytes 0 to 4 and v1 in bytes 5 to 9.
                ASSERT_EQ(values.size(), 10u);
                int32_t number = integerIn(Bytes(values.begin(), values.begin() + 5));
                EXPECT_EQ(integerIn(Bytes(values.begin() + 5, values.end())), number);
                // The trace names the same run, in strict mode only.
                EXPECT_EQ(runIn(lines, "script start *"), strict ? uint32_t(number) : 0u);
                numbers.push_back(number);
            }
            oxm.finalize();
        }
        // The list holds three runs from each of two sessions, so the step from the third to the
        // fourth number also crosses an OXM_Finalize and a new start.
        for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << i;
        EXPECT_GT(numbers[0], 0);
    }
}

TEST_F(Strict, WithoutASeedTheEngineWritesNoStrictLinesAndUsesOneThread) {
    static const struct {
        const char *value; // of OXM_STRICT
        const char *what;
    } cases[] = {{nullptr, "absent"}, {"", "empty"}, {"seven", "not a number"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearTrace();
        threadCalls.clear();
        // The stop and delay settings are valid in each case, which shows that they have no effect
        // without a numeric seed.
        setStrictVariables(c.value, "500", "3");
        ASSERT_NE(initialize(), nullptr);
        clearStrictVariables();
        registerFunctions();
        // Contains what strict mode would report or change: a kept argument, several calls that
        // could use two threads, and an error that would carry a run number.
        runScript("call 3 5\ncall 12 1\ncall 12 2\ncall 12 3\nset v0 \"x\"\nadd v0 1\n");
        // The long wait keeps the run alive until the stop. Waiting for its trace line first makes
        // sure that the stop meets a running script.
        startScript("trace waiting\nwait 600000\n");
        waitTrace("trace waiting");
        oxm.stopScript();
        oxm.finalize();
        // In strict mode a stop after OXM_Finalize is a fault; here it leaves nothing but its own
        // line.
        oxm.stopScript();
        std::vector<std::string> lines = trace();
        static const TraceEntry expected[] = {
            {"OXM_StartScript \"T.OXM\""},
            {"script start \"T.OXM\" 6"},
            {"call 3 int 5 -> none kept"},
            {"call 12 int 1 -> none freed"},
            {"call 12 int 2 -> none freed"},
            {"call 12 int 3 -> none freed"},
            {"script error 6: not an integer: v0"},
            {"OXM_StartScript \"T.OXM\""},
            {"script start \"T.OXM\" 2"},
            {"trace waiting"},
            {"OXM_StopScript"},
            {"script stop"},
            {"OXM_Finalize"},
            {"OXM_StopScript"},
        };
        CHECK_TRACE(traceFrom(lines, "OXM_StartScript *"), expected);
        EXPECT_EQ(traceCount(lines, "strict*"), 0u);
        ASSERT_EQ(threadCalls.size(), 3u);
        EXPECT_EQ(threadCalls[1].thread, threadCalls[0].thread);
        EXPECT_EQ(threadCalls[2].thread, threadCalls[0].thread);
        // Each pass keeps a new argument, so the old one is freed here before the next pass
        // replaces the pointer. The null keeps TearDown from freeing it a second time.
        if (keptArgument) LocalFree(keptArgument);
        keptArgument = nullptr;
    }
}

} // namespace
