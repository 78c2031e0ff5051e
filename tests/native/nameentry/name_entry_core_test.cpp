// Long name texts are cut at a character boundary of code page 932.
#include "host/window/name_entry_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(Cp932, LeadBytes) {
    struct {
        int byte;
        bool lead;
    } cases[] = {{0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false}, {0x81, true},
                 {0x83, true},  {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false},
                 {0xE0, true},  {0xEA, true},  {0xFC, true},  {0xFD, false}, {0xFF, false}};
    for (const auto &c : cases) EXPECT_EQ(isCp932LeadByte(uint8_t(c.byte)), c.lead) << std::hex << c.byte;
}

// "名" is 96 BC, "ア" half-width is B1 (one byte), "ゾ" is 83 5D (its trail byte looks like ']').
const std::string kName = "\x96\xbc";
const std::string kZo = "\x83\x5d";
const std::string kHalfA = "\xb1";

struct KeepCase {
    std::string text;
    std::string kept;
};

TEST(KeepNameText, CutsLongTextsAtACharacterBoundary) {
    const KeepCase cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string(63, 'a'), std::string(63, 'a')},
        {std::string(64, 'a'), std::string(63, 'a')},
        {std::string(255, 'a'), std::string(63, 'a')},
        // 31 double-byte characters and one single byte: 63 bytes, kept whole.
        {[] {
             std::string s;
             for (int i = 0; i < 31; ++i) s += kName;
             return s + "x";
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 31; ++i) s += kName;
             return s + "x";
         }()},
        // 32 double-byte characters: the 32nd would end at byte 64, so 31 stay (62 bytes).
        {[] {
             std::string s;
             for (int i = 0; i < 32; ++i) s += kName;
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 31; ++i) s += kName;
             return s;
         }()},
        // One single byte first shifts the pairs: 1 + 31 × 2 = 63 bytes fit.
        {[] {
             std::string s = "x";
             for (int i = 0; i < 40; ++i) s += kZo;
             return s;
         }(),
         [] {
             std::string s = "x";
             for (int i = 0; i < 31; ++i) s += kZo;
             return s;
         }()},
        // Half-width katakana are single bytes.
        {std::string(70, '\xb1'), std::string(63, '\xb1')},
        // A trail byte in the ASCII range is not taken for a character of its own.
        {std::string(62, 'a') + kZo + "b", std::string(62, 'a')},
        // A text that fits is kept as it stands, even one ending in a lone lead byte.
        {std::string(10, 'a') + "\x83", std::string(10, 'a') + "\x83"},
    };
    for (const KeepCase &c : cases) {
        char out[64];
        memset(out, 0x7E, sizeof out);
        keepNameText(c.text.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.kept) << "length " << c.text.size();
    }
}

TEST(Cp932Prefix, NeverSplitsAPair) {
    const std::string text = kHalfA + kName + "a" + kZo + kZo; // 1, 2, 1, 2, 2 bytes
    const size_t want[] = {0, 1, 1, 3, 4, 4, 6, 6, 8, 8, 8};
    for (size_t limit = 0; limit < std::size(want); ++limit)
        EXPECT_EQ(cp932Prefix(text.data(), text.size(), limit), want[limit]) << "limit " << limit;
    // A lead byte at the very end has no partner and is not counted.
    EXPECT_EQ(cp932Prefix("ab\x83", 3, 10), 2u);
}

// What OK keeps of a field: 31 bytes at most, never half a character.
TEST(KeepNameText, TypedFieldsKeepWholeCharactersInThirtyOneBytes) {
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += kName;
    const KeepCase cases[] = {
        {sixteen, sixteen.substr(0, 30)},             // 32 bytes: the 16th would end at 32
        {"x" + sixteen, "x" + sixteen.substr(0, 30)}, // 1 + 15 pairs = 31 bytes
        {std::string(40, 'a'), std::string(31, 'a')},
        {sixteen.substr(0, 30), sixteen.substr(0, 30)},
    };
    for (const KeepCase &c : cases) {
        char out[32];
        keepNameText(c.text.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.kept) << "length " << c.text.size();
        EXPECT_LE(strlen(out), 31u);
    }
}

TEST(NameEntryIndex, TheLastOfTheThreeVariablesMustExist) {
    EXPECT_TRUE(nameEntryIndexAccepted(0));
    EXPECT_TRUE(nameEntryIndexAccepted(-5));
    EXPECT_TRUE(nameEntryIndexAccepted(INT32_MIN));
    EXPECT_TRUE(nameEntryIndexAccepted(INT32_MAX - 2));
    EXPECT_FALSE(nameEntryIndexAccepted(INT32_MAX - 1));
    EXPECT_FALSE(nameEntryIndexAccepted(INT32_MAX));
}

// The dialog centred on a main window dragged partly off the work area comes back inside it.
TEST(KeepInsideArea, MovesTheLeastDistanceAndKeepsTheSize) {
    const ScreenBox area{0, 0, 1024, 738}; // a desktop above a task bar
    struct {
        ScreenBox box, kept;
    } cases[] = {
        {{100, 100, 432, 300}, {100, 100, 432, 300}},  // inside: left as it is
        {{-432, 80, -100, 280}, {0, 80, 332, 280}},    // off the left edge
        {{900, 80, 1232, 280}, {692, 80, 1024, 280}},  // off the right edge
        {{100, -50, 432, 150}, {100, 0, 432, 200}},    // above the top
        {{100, 700, 432, 900}, {100, 538, 432, 738}},  // over the task bar
        {{-500, 900, -168, 1100}, {0, 538, 332, 738}}, // off a corner
        {{0, 0, 1024, 738}, {0, 0, 1024, 738}},        // exactly the area
        {{-40, -40, 1200, 900}, {0, 0, 1240, 940}},    // larger: at the top-left edge
        {{500, 500, 1700, 600}, {0, 500, 1200, 600}},  // wider only
    };
    for (const auto &c : cases) {
        const ScreenBox kept = keepInsideArea(c.box, area);
        EXPECT_EQ(kept.left, c.kept.left) << c.box.left << "," << c.box.top;
        EXPECT_EQ(kept.top, c.kept.top) << c.box.left << "," << c.box.top;
        EXPECT_EQ(kept.right, c.kept.right) << c.box.left << "," << c.box.top;
        EXPECT_EQ(kept.bottom, c.kept.bottom) << c.box.left << "," << c.box.top;
    }
}

TEST(KeepInsideArea, AnAreaOfASecondMonitorLeftOfTheFirst) {
    const ScreenBox area{-1280, 0, 0, 984};
    const ScreenBox kept = keepInsideArea(ScreenBox{-1500, 10, -1168, 210}, area);
    EXPECT_EQ(kept.left, -1280);
    EXPECT_EQ(kept.right, -948);
    const ScreenBox right = keepInsideArea(ScreenBox{-100, 10, 232, 210}, area);
    EXPECT_EQ(right.left, -332);
    EXPECT_EQ(right.right, 0);
}

} // namespace
