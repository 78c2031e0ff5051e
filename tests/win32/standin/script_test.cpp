// The script language: host calls with the argument's fate, values and jumps, and faults.
#include "tests/win32/standin/engine_fixture.h"

#include <cstring>

#include "tests/harness/trace.h"
#include "tests/win32/standin/host_functions.h"

namespace {

// Each test starts with an initialised engine and functions 1 to 11 registered. The base SetUp
// comes first because it provides the main window that the start and hostMainWindow need; if the
// start fails, the assertion ends SetUp and the test body is skipped.
class Script : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(initialize(), nullptr);
        hostMainWindow = mainWindow;
        registerTestFunctions();
        keptArgument = nullptr;
        recordedArguments.clear();
    }
    void TearDown() override {
        // A block taken by the keeping function belongs to the test from then on, so it is freed
        // here.
        if (keptArgument) LocalFree(keptArgument);
        keptArgument = nullptr;
        EngineTest::TearDown();
    }
};

// v4 to v6 begin as "keep" to show that calls 3, 5, 6 and 99, which give no usable result, leave
// their variables alone. The last word of a completed call's line tells the argument's fate:
// freed, kept, reused when the same block came back, or noarg.
TEST_F(Script, HostCallsShowArgumentResultAndWhetherTheArgumentWasReleased) {
    std::vector<std::string> lines = runScript("set v4 \"keep\"\nset v5 \"keep\"\nset v6 \"keep\"\n"
                                               "call 1 41 -> v0\n"
                                               "call 2 \"abc\" -> v1\n"
                                               "call 2 -> v2\n"
                                               "call 3 5 -> v4\n"
                                               "call 4 \"same\" -> v3\n"
                                               "call 5 v0 -> v5\n"
                                               "call 6 1 -> v6\n"
                                               "call 99 1 -> v6\n"
                                               "trace v0 v1 v2 v3 v4 v5 v6\n");
    // The call without an argument answers "got " with its final space, which gives the two spaces
    // in the trace of v0 to v6.
    static const TraceEntry expected[] = {
        {"call 1 int 41 -> int 42 freed"},
        {"call 2 str \"abc\" -> str \"got abc\" freed"},
        {"call 2 none -> str \"got \" noarg"},
        {"call 3 int 5 -> none kept"},
        {"call 4 str \"same\" -> str \"same\" reused"},
        {"call 5 int 42 -> none freed"},
        {"call 6 int 1 -> bad 2 freed"},
        {"call 99 int 1 -> unregistered"},
        {"trace 42 got abc got  same keep keep keep"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "call *"), expected);
    ASSERT_NE(keptArgument, nullptr);
    EXPECT_NE(LocalFlags(keptArgument), LMEM_INVALID_HANDLE) << "the engine released a block it had handed over";
}

TEST_F(Script, ArgumentBlocksAreMovableUnlockedValueBlocks) {
    runScript("call 9 -1\ncall 9 \"xy\"\ncall 9 \"\"\ncall 9\nset v7 258\ncall 9 v7\n");
    // Must stop the test on a mismatch, because the loop below indexes the five expected entries
    // by the recorded count.
    ASSERT_EQ(recordedArguments.size(), 5u);
    // The size is that of the whole block, tag included, and start may be shorter: "xy" compares 7
    // bytes of 10. The integer 258 is 0x0102, stored low byte first as 2, 1, 0, 0.
    static const struct {
        bool present;
        Bytes start; // the block's first bytes
        size_t size;
    } expected[] = {
        {true, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 8},
        {true, {2, 0, 0, 0, 'x', 'y', 0}, 10},
        {true, {2, 0, 0, 0, 0}, 8},
        {false, {}, 0},
        {true, {1, 0, 0, 0, 2, 1, 0, 0}, 8},
    };
    for (size_t i = 0; i < recordedArguments.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordedBlock &got = recordedArguments[i];
        EXPECT_EQ(got.present, expected[i].present);
        if (!got.present) continue;
        EXPECT_FALSE(got.locked);
        EXPECT_TRUE(got.movable);
        EXPECT_EQ(got.bytes.size(), expected[i].size);
        EXPECT_EQ(Bytes(got.bytes.begin(), got.bytes.begin() + std::ptrdiff_t(expected[i].start.size())),
                  expected[i].start);
    }
}

TEST_F(Script, ValuesArithmeticComparisonsAndJumps) {
    oxm.changeSoundStatus(0x10000003);
    oxm.changeDisplayStatus(0x1000);
    // A branch that goes the wrong way reaches a "trace wrong" line. After the loop v0 is 10, so
    // the tests for >= 11, > 10 and <= 9 must all fall through.
    std::vector<std::string> lines =
        runScript("# a comment\n"
                  "set v0 0\n"
                  "set v1 1\n"
                  "label loop\n"
                  "  add v0 1\n"
                  "\tmul v1 2\n"
                  "if v0 < 10 goto loop\n"
                  "trace v0 v1\n"
                  "set v2 7\nsub v2 10\ndiv v2 2\nset v3 -7\nmod v3 3\nset v4 0x7FFFFFFF\nadd v4 1\n"
                  "trace v2 v3 v4\n"
                  "set v5 \"abc\"\n"
                  "if v5 == \"abc\" goto same\ntrace wrong 1\nlabel same\n"
                  "if v5 < \"abd\" goto less\ntrace wrong 2\nlabel less\n"
                  "if v5 != 3 goto mixed\ntrace wrong 3\nlabel mixed\n"
                  "if v0 >= 11 goto wrong\nif v0 > 10 goto wrong\nif v0 <= 9 goto wrong\n"
                  "set v6 \"n=\"\nappend v6 42\nset v7 v6\n"
                  "trace v7 word \"two  words\" -5 0x10\n"
                  "status sound -> v8\nstatus display -> v9\ntrace v8 v9\n"
                  "goto skip\n"
                  "label wrong\n"
                  "trace wrong 4\n"
                  "label skip\n"
                  "end\n"
                  "trace wrong 5\n");
    // v1 doubles ten times to 1024. Division and remainder go toward zero: 7 - 10 is -3, halved
    // gives -1, and -7 mod 3 is -1. Adding 1 to 0x7FFFFFFF wraps to the lowest integer. 268435459
    // is 0x10000003, the sound status set above, and 4096 is 0x1000.
    static const TraceEntry expected[] = {
        {"trace 10 1024"}, {"trace -1 -1 -2147483648"}, {"trace n=42 word two  words -5 16"}, {"trace 268435459 4096"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "trace *"), expected);
}

TEST_F(Script, FaultsWriteAnErrorLineAndEndTheScript) {
    static const struct {
        const char *source;
        const char *error;
        bool ranBefore; // the first line, "trace before", ran
    } cases[] = {
        {"trace before\nfrobnicate 1\n", "script error 2: unknown statement frobnicate", false},
        {"trace before\nset v20480 1\n", "script error 2: no variable v20480", false},
        {"trace before\n\ngoto nowhere\n", "script error 3: no label nowhere", false},
        {"trace before\nlabel a\nlabel a\n", "script error 3: label a defined twice", false},
        {"trace before\nset v0 99999999999\n", "script error 2: bad number 99999999999", false},
        {"trace before\ntrace \"open\n", "script error 2: unterminated text", false},
        {"trace before\nset v0\n", "script error 2: too few words for set", false},
        {"trace before\nset v0 1 2\n", "script error 2: too many words for set", false},
        {"trace before\nif v0 = 1 goto x\nlabel x\n", "script error 2: unknown comparison =", false},
        {"trace before\ncall 1 2 -> 5\n", "script error 2: -> needs a variable", false},
        {"trace before\nset 5 1\n", "script error 2: expected a variable, found 5", false},
        {"trace before\nstatus volume -> v0\n", "script error 2: status takes sound or display", false},
        {"trace before\n\"text\"\n", "script error 2: a line must begin with a statement word", false},
        {"trace before\nset v0 \"a\"\nadd v0 1\n", "script error 3: not an integer: v0", true},
        {"trace before\nset v0 1\ndiv v0 0\n", "script error 3: division by zero", true},
        {"trace before\nif \"a\" < 1 goto x\nlabel x\n", "script error 2: cannot order a text and an integer", true},
        {"trace before\nfill \"red\" 0 0\n", "script error 2: not an integer: \"red\"", true},
        {"trace before\nset v1 \"x\"\ncall v1\n", "script error 3: not an integer: \"x\"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> lines = runScript(std::string(c.source) + "trace after\n");
        EXPECT_EQ(traceCount(lines, c.error), 1u);
        EXPECT_EQ(traceCount(lines, "trace before"), c.ranBefore ? 1u : 0u);
        EXPECT_EQ(traceCount(lines, "trace after"), 0u);
        EXPECT_EQ(traceCount(lines, "script end"), 0u);
        EXPECT_EQ(traceCount(lines, "script start *"), c.ranBefore ? 1u : 0u);
    }
    // The engine goes on as before.
    EXPECT_EQ(traceCount(runScript("trace fine\n"), "trace fine"), 1u);
}

TEST_F(Script, TextsStopGrowingAtAMegabyte) {
    std::vector<std::string> lines = runScript("set v0 \"x\"\nlabel again\nappend v0 v0\ngoto again\n");
    EXPECT_EQ(traceCount(lines, "script error 3: text longer than 1048576 bytes"), 1u);
    Bytes bytes = variables(0, 1);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 2);
    // The block has a tag byte and then a 16-bit length, low byte first, so it can state 65535 at
    // most.
    EXPECT_EQ(bytes[1] | bytes[2] << 8, 65535) << "cut in the block; held whole in the engine";
}

TEST_F(Script, AMissingFileRunsNothing) {
    // Called directly, as the fixture's helpers would write the file. The trace is read without
    // waiting, so the error line has to be there when the call returns.
    oxm.startScript("NONE.OXM");
    static const TraceEntry expected[] = {
        {"OXM_StartScript \"NONE.OXM\""},
        {"script error 0: cannot read \"NONE.OXM\""},
    };
    CHECK_TRACE(traceFrom(trace(), "OXM_StartScript *"), expected);
}

TEST_F(Script, AnEmptyFileEndsAtOnceAndCrLfLinesWork) {
    EXPECT_EQ(traceCount(runScript(""), "script end"), 1u);
    // A carriage return left on the line would become part of its last word, here v0.
    std::vector<std::string> lines = runScript("set v0 5\r\ntrace v0\r\n");
    EXPECT_EQ(traceCount(lines, "trace 5"), 1u);
}

TEST_F(Script, ShiftJisTextsPassThroughUnchanged) {
    // Trail bytes 0x5C and 0x7C of these characters must not end or change the text.
    std::vector<std::string> lines = runScript("call 2 \"表示|ソ\" -> v0\ntrace v0\n");
    EXPECT_EQ(traceCount(lines, "call 2 str \"表示|ソ\" -> str \"got 表示|ソ\" freed"), 1u);
    EXPECT_EQ(traceCount(lines, "trace got 表示|ソ"), 1u);
    // In another encoding these characters might lack the 0x5C byte, a backslash in ASCII, and the
    // test would prove nothing.
    EXPECT_EQ(std::string("表"), "\x95\x5C") << "the test itself is compiled to Shift-JIS";
}

} // namespace
