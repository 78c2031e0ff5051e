// Variable blocks both ways: the bytes the engine hands out and what it takes from the host's blocks.
#include "tests/win32/standin/engine_fixture.h"

#include "tests/harness/trace.h"

namespace {

using Variables = EngineTest;

TEST_F(Variables, ScriptValuesComeOutAsKindBytesAndValues) {
    ASSERT_NE(initialize(), nullptr);
    runScript("set v10 7\nset v11 \"AB\"\nset v12 -1\nset v13 \"\"\nset v20479 0x01020304\n");
    // An integer is kind 1 and four bytes, lowest first. A text is kind 2, a two-byte length and
    // its bytes with no terminator. The five variables take 5 + 5 + 5 + 3 + 5 = 23 bytes; v14 was
    // never set and comes out as integer 0.
    const Bytes expected = {1, 7, 0, 0, 0, 2, 2, 0, 'A', 'B', 1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 1, 0, 0, 0, 0};
    // Starts at a value that no successful call gives, so a size left unwritten would show.
    int32_t size = -1;
    HLOCAL block = oxm.getExternalVariables(10, 5, &size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, int32_t(expected.size()));
    EXPECT_EQ(LocalSize(block), expected.size());
    EXPECT_EQ(LocalFlags(block) & LMEM_LOCKCOUNT, 0u) << "handed out locked";
    // For a movable block the handle and the locked address differ; for a fixed one they are the
    // same.
    EXPECT_NE(LocalLock(block), static_cast<void *>(block)) << "a fixed block, not a movable one";
    LocalUnlock(block);
    EXPECT_EQ(blockBytes(block), expected);
    // The caller owns the block and frees it. LocalFree returns null on success.
    EXPECT_EQ(LocalFree(block), nullptr);
    // 20479 is the last variable, and its four distinct bytes show the order within an integer.
    EXPECT_EQ(variables(20479, 1), (Bytes{1, 4, 3, 2, 1}));
    // All integer 0 at first.
    EXPECT_EQ(variables(0, 2), (Bytes{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(traceCount(trace(), "OXM_GetExternalVariables 10 5 1 -> 23"), 1u);
}

TEST_F(Variables, RangesOutsideTheVariablesGiveNoBlock) {
    ASSERT_NE(initialize(), nullptr);
    // Valid numbers run from 0 to 20479. {20470, 11} goes one past the end, and {0x7FFFFFFF, 2}
    // has a sum that does not fit in 32 bits, so adding first and comparing afterwards would not
    // be enough.
    static const struct {
        int32_t first, count;
    } cases[] = {{0, 0}, {-1, 1}, {20480, 1}, {20470, 11}, {0, -5}, {0x7FFFFFFF, 2}};
    for (const auto &c : cases) {
        // A refused call must still write the size: 99 has to become 0.
        int32_t size = 99;
        EXPECT_EQ(oxm.getExternalVariables(c.first, c.count, &size, 0), nullptr) << c.first << " " << c.count;
        EXPECT_EQ(size, 0);
    }
    // The longest range allowed from 20470: ten integers of 5 bytes each.
    EXPECT_EQ(variables(20470, 10).size(), 50u);
}

TEST_F(Variables, HostBlocksSetWhatTheyHoldAndStopAtTheFirstFault) {
    ASSERT_NE(initialize(), nullptr);
    // Entries before a fault stay set, and nothing after it is tried. In the unknown kind case
    // variable 100 becomes 5, while the valid 6 that follows the bad entry is not stored.
    static const struct {
        const char *what;
        Bytes block;
        int32_t count;
        int32_t set; // variables 100 on that the block sets
        Bytes after; // variables 100 to 102 afterwards
    } cases[] = {
        {"an integer, a text, an empty text",
         {1, 42, 0, 0, 0, 2, 2, 0, 0x93, 0xFA, 2, 0, 0},
         3,
         3,
         {1, 42, 0, 0, 0, 2, 2, 0, 0x93, 0xFA, 2, 0, 0}},
        {"count below the block's entries",
         {1, 1, 0, 0, 0, 1, 2, 0, 0, 0},
         1,
         1,
         {1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"count beyond the block's entries", {1, 9, 0, 0, 0}, 3, 1, {1, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"an unknown kind stops",
         {1, 5, 0, 0, 0, 3, 1, 0, 0, 0, 1, 6, 0, 0, 0},
         3,
         1,
         {1, 5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a cut integer stops", {1, 5, 0, 0, 0, 1, 6, 0}, 2, 1, {1, 5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a text longer than the block stops",
         {2, 9, 0, 'a', 'b'},
         1,
         0,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a cut length stops", {2, 1}, 1, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Three integer zeros put variables 100 to 102 back, since the engine keeps what the
        // previous case set.
        HLOCAL zeros = blockOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
        oxm.setExternalVariables(100, 3, zeros, 0);
        LocalFree(zeros);
        clearTrace();
        HLOCAL block = blockOf(c.block);
        oxm.setExternalVariables(100, c.count, block, 0);
        // The block is still the host's, unlocked and whole.
        EXPECT_NE(LocalFlags(block), LMEM_INVALID_HANDLE);
        EXPECT_EQ(LocalFlags(block) & LMEM_LOCKCOUNT, 0u);
        EXPECT_EQ(blockBytes(block), c.block);
        EXPECT_EQ(LocalFree(block), nullptr);
        EXPECT_EQ(variables(100, 3), c.after);
        char line[96];
        // The traced line gives first, count, block size in bytes and the last argument, then how
        // many variables were set.
        snprintf(line, sizeof line, "OXM_SetExternalVariables 100 %d %u 0 -> %d", int(c.count),
                 unsigned(c.block.size()), int(c.set));
        EXPECT_EQ(trace().at(0), line);
    }
}

TEST_F(Variables, SettingStopsAtTheLastVariable) {
    ASSERT_NE(initialize(), nullptr);
    HLOCAL block = blockOf({1, 1, 0, 0, 0, 1, 2, 0, 0, 0});
    oxm.setExternalVariables(20479, 2, block, 0);
    // A negative first variable refuses the whole call. The second entry would have fallen on
    // variable 0, which the check below finds unchanged.
    oxm.setExternalVariables(-1, 2, block, 0);
    LocalFree(block);
    EXPECT_EQ(variables(20479, 1), (Bytes{1, 1, 0, 0, 0}));
    EXPECT_EQ(variables(0, 1), (Bytes{1, 0, 0, 0, 0}));
    static const TraceEntry expected[] = {
        {"OXM_SetExternalVariables 20479 2 10 0 -> 1"},
        {"OXM_SetExternalVariables -1 2 10 0 -> 0"},
    };
    CHECK_TRACE(traceWhere(trace(), "OXM_SetExternalVariables"), expected);
}

TEST_F(Variables, TheScriptSeesWhatTheHostSet) {
    ASSERT_NE(initialize(), nullptr);
    // 0x93FA 0x967B is Shift-JIS for the two characters of "Japan".
    HLOCAL block = blockOf({1, 0xD6, 0xFF, 0xFF, 0xFF, 2, 4, 0, 0x93, 0xFA, 0x96, 0x7B});
    oxm.setExternalVariables(4352, 2, block, 0);
    LocalFree(block);
    std::vector<std::string> lines = runScript("trace v4352 v4353\nadd v4352 1\nappend v4353 v4352\n");
    EXPECT_EQ(traceCount(lines, "trace -42 \x93\xFA\x96\x7B"), 1u);
    // -42 + 1 gives -41, or 0xFFFFFFD7. Appending it as text adds the three bytes "-41", so the
    // length grows from 4 to 7.
    EXPECT_EQ(variables(4352, 2), (Bytes{1, 0xD7, 0xFF, 0xFF, 0xFF, 2, 7, 0, 0x93, 0xFA, 0x96, 0x7B, '-', '4', '1'}));
}

TEST_F(Variables, TextsLongerThanTheLengthFieldAreCutInBlocks) {
    ASSERT_NE(initialize(), nullptr);
    // Appending the variable to itself doubles 40000 bytes to 80000, more than the 65535 that a
    // two-byte length can express.
    std::string script = "set v0 \"" + std::string(40000, 'x') + "\"\nappend v0 v0\n";
    runScript(script);
    Bytes bytes = variables(0, 1);
    // One kind byte, two length bytes and the 65535 bytes of text that are kept.
    ASSERT_EQ(bytes.size(), 3u + 65535u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xFF);
}

} // namespace
