// Value blocks on the real local heap, with an engine whose variable operations are ours.
#include "host/engine/value_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/engine/oxm_api.h"
#include "tests/harness/blocks.h"
#include "tests/harness/host_process.h"

namespace {

// What the fake engine was handed and what it hands out.
Bytes handedToEngine;
int32_t handedFirst, handedCount;
Bytes engineVariable;
// While set, fakeGet answers null and leaves the size alone. SetUp clears it, since a test that
// turns it on would otherwise spoil the next one.
bool engineGivesNothing;

// Copies the block's bytes during the call, so the tests compare the copy and need not rely on the
// block afterwards.
void WINAPI fakeSet(int32_t first, int32_t count, HLOCAL block, int32_t) {
    handedFirst = first;
    handedCount = count;
    handedToEngine = blockBytes(block);
    EXPECT_EQ(LocalFlags(block) & LMEM_LOCKCOUNT, 0u) << "handed over locked";
}

HLOCAL WINAPI fakeGet(int32_t, int32_t, int32_t *size, int32_t) {
    if (engineGivesNothing) return nullptr;
    *size = int32_t(engineVariable.size());
    return blockOf(engineVariable);
}

class ValueBlocks : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        engine.setExternalVariables = fakeSet;
        engine.getExternalVariables = fakeGet;
        engineGivesNothing = false;
    }
};

TEST_F(ValueBlocks, MadeBlocksAreMovableUnlockedAndLaidOut) {
    HLOCAL number = makeIntBlock(-1);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(LocalFlags(number) & LMEM_LOCKCOUNT, 0u);
    // Tag 1 as a four-byte little-endian number, then the value: -1 is four 0xFF bytes.
    EXPECT_EQ(blockBytes(number), (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(takeInt(number), -1);

    HLOCAL empty = makeStringBlock("");
    // Four tag bytes and the terminator make 5, and the size is 8: the text part takes up whole
    // groups of four bytes. Only the first five bytes are compared below, as the rest is padding.
    EXPECT_EQ(LocalSize(empty), 8u);
    Bytes bytes = blockBytes(empty);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{2, 0, 0, 0, 0}));
    EXPECT_STREQ(takeString(empty).text, "");

    // Shift-JIS text travels as its bytes.
    HLOCAL japanese = makeStringBlock("名前");
    // Two characters of two bytes each and the terminator are 5 bytes, which take 8 after the tag.
    EXPECT_EQ(LocalSize(japanese), 4u + 8u);
    EXPECT_STREQ(takeString(japanese).text, "名前");
}

TEST_F(ValueBlocks, TakingReadsWhateverTheTagAndReleases) {
    // The tag is not checked: the bytes 61 62 63 64 read as a little-endian number give
    // 0x64636261. The other way round, 65 is the bytes 41 00 00 00, which read as "A" and its
    // terminator.
    EXPECT_EQ(takeInt(makeStringBlock("abcd")), 0x64636261);
    EXPECT_STREQ(takeString(makeIntBlock(65)).text, "A");
    EXPECT_EQ(takeInt(nullptr), 0);
    const BlockText none = takeString(nullptr);
    EXPECT_FALSE(none.present);
    EXPECT_STREQ(none.text, "");
    freeBlock(nullptr);

    // A released handle is gone from the heap.
    HLOCAL block = makeIntBlock(5);
    takeInt(block);
    EXPECT_EQ(LocalSize(block), 0u);
}

TEST_F(ValueBlocks, LongTextsAreCutToTheResultBuffer) {
    std::string text(700, 'z');
    const BlockText taken = takeString(makeStringBlock(text.c_str()));
    EXPECT_TRUE(taken.present);
    // The result holds 511 characters and the terminator; the remaining 189 of the 700 are
    // dropped.
    EXPECT_EQ(strlen(taken.text), 511u);
}

TEST_F(ValueBlocks, StringVariablesTravelAsEngineBlocks) {
    putStringVariable(300, "");
    // The engine's own layout differs from the host block's: one tag byte, a 16-bit little-endian
    // length, then the text with neither terminator nor padding.
    EXPECT_EQ(handedToEngine, (Bytes{2, 0, 0}));
    EXPECT_EQ(handedFirst, 300);
    EXPECT_EQ(handedCount, 1);
    putStringVariable(301, "ゾヴ");
    // The length counts bytes, not characters: two characters give 4.
    EXPECT_EQ(handedToEngine, (Bytes{2, 4, 0, 0x83, 0x5D, 0x83, 0x94}));

    engineVariable = {2, 0, 0};
    ASSERT_TRUE(getStringVariable(1).present);
    EXPECT_STREQ(getStringVariable(1).text, "");
    engineVariable = {2, 3, 0, 'a', 'b', 'c'};
    EXPECT_STREQ(getStringVariable(1).text, "abc");
    // Length bytes 0, 1 mean 256, one more than the 255 characters the result keeps.
    engineVariable = {2, 0, 1};
    engineVariable.resize(3 + 256, 'v');
    EXPECT_EQ(strlen(getStringVariable(1).text), 255u);
    // A block with the number tag is no string, so it counts as absent, just as a null block does
    // below.
    engineVariable = {1, 5, 0, 0, 0};
    EXPECT_FALSE(getStringVariable(1).present);
    engineGivesNothing = true;
    EXPECT_FALSE(getStringVariable(1).present);
}

// Host functions run on any engine thread: a text taken is the caller's own, not a buffer that
// the next take overwrites.
TEST_F(ValueBlocks, EveryTakenTextIsTheCallersOwn) {
    const BlockText first = takeString(makeStringBlock("first"));
    const BlockText second = takeString(makeStringBlock("second"));
    // Compared only after both takes: a shared buffer would show "second" in both.
    EXPECT_STREQ(first.text, "first");
    EXPECT_STREQ(second.text, "second");
    engineVariable = {2, 3, 0, 'o', 'n', 'e'};
    const VariableText one = getStringVariable(1);
    engineVariable = {2, 3, 0, 't', 'w', 'o'};
    const VariableText two = getStringVariable(1);
    EXPECT_STREQ(one.text, "one");
    EXPECT_STREQ(two.text, "two");
}

} // namespace
