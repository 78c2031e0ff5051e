/*
 * Fixes the byte layouts of two kinds of stored value and how their readers behave at the edges. A
 * block has a four-byte tag followed by an integer or a zero-terminated text. A string variable
 * has a one-byte tag, a two-byte length with the low byte first, and text without a terminator.
 * The readers are given the size of the data, and the text readers that of the output buffer too,
 * so that both limits can be tried.
 */
#include "host/engine/value_blocks_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ValueLayout, IntegerBlockBytes) {
    Bytes block(8, 0xCC);
    writeIntBlock(block.data(), -1);
    EXPECT_EQ(block, (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    writeIntBlock(block.data(), 0x12345678);
    EXPECT_EQ(block, (Bytes{1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
}

TEST(ValueLayout, StringBlockBytes) {
    Bytes empty(stringBlockSize(0), 0xCC);
    // Tag and terminator take only 5 bytes, yet the size is 8.
    ASSERT_EQ(empty.size(), 8u);
    writeStringBlock(empty.data(), "", 0);
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 5), (Bytes{2, 0, 0, 0, 0}));

    Bytes abc(stringBlockSize(3), 0xCC);
    writeStringBlock(abc.data(), "abc", 3);
    EXPECT_EQ(Bytes(abc.begin(), abc.begin() + 8), (Bytes{2, 0, 0, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(abc[8], 0xCC); // spare bytes are not written
}

TEST(ValueLayout, TagsAreNotExamined) {
    Bytes text(stringBlockSize(4));
    writeStringBlock(text.data(), "abcd", 4);
    // The text bytes 61 62 63 64 are read as a number, lowest byte first.
    EXPECT_EQ(readBlockInt(text.data(), text.size()), 0x64636261);

    Bytes number(8);
    writeIntBlock(number.data(), 65);
    char out[512];
    // 65 is stored as 41 00 00 00, which reads as "A" and its terminator.
    EXPECT_EQ(readBlockText(number.data(), number.size(), out, sizeof out), 1u);
    EXPECT_STREQ(out, "A");
}

TEST(ValueLayout, TextReadsStopAtTheBlockEndAndTheBuffer) {
    Bytes unterminated = {2, 0, 0, 0, 'x', 'y', 'z'};
    char out[512];
    EXPECT_EQ(readBlockText(unterminated.data(), unterminated.size(), out, sizeof out), 3u);
    EXPECT_STREQ(out, "xyz");

    Bytes longText(4 + 600, 'q');
    // The zero lands on the last byte, index 603, leaving 599 characters for a buffer that holds
    // 511.
    longText[600 + 3] = 0;
    EXPECT_EQ(readBlockText(longText.data(), longText.size(), out, sizeof out), 511u);
    EXPECT_EQ(strlen(out), 511u);
    EXPECT_EQ(readBlockInt(longText.data(), 5), 0); // too short for a value
}

TEST(ValueLayout, StringVariables) {
    Bytes empty(stringVariableSize(0));
    writeStringVariable(empty.data(), "", 0);
    EXPECT_EQ(empty, (Bytes{2, 0, 0}));

    Bytes name(stringVariableSize(5));
    writeStringVariable(name.data(), "Alice", 5);
    EXPECT_EQ(name, (Bytes{2, 5, 0, 'A', 'l', 'i', 'c', 'e'}));

    char out[256] = "junk";
    EXPECT_EQ(readStringVariable(name.data(), name.size(), out, sizeof out), 5);
    EXPECT_STREQ(out, "Alice");
    EXPECT_EQ(readStringVariable(empty.data(), empty.size(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");

    Bytes integer = {1, 7, 0, 0, 0};
    // Here the tag does count: -1 tells a non-string from an empty string, which gives 0.
    EXPECT_EQ(readStringVariable(integer.data(), integer.size(), out, sizeof out), -1);

    // A length field larger than the block never reads past it.
    Bytes lying = {2, 0xFF, 0xFF, 'o', 'k'};
    // Of the 5 bytes, 3 are tag and length, so 2 remain whatever the length claims.
    EXPECT_EQ(readStringVariable(lying.data(), lying.size(), out, sizeof out), 2);
    EXPECT_STREQ(out, "ok");

    // 300 bytes are cut to the 255 the result buffer holds.
    Bytes big(stringVariableSize(300), 'b');
    big[0] = 2;
    big[1] = 300 & 0xFF;
    big[2] = 300 >> 8;
    EXPECT_EQ(readStringVariable(big.data(), big.size(), out, sizeof out), 255);
}

} // namespace
