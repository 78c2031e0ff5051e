#include "host/engine/host_text_core.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::u16string widened(const std::string &text, size_t cap = 64) {
    uint16_t out[64];
    widenWithoutTables(text.c_str(), out, cap);
    std::u16string result;
    for (size_t i = 0; out[i]; ++i) result += char16_t(out[i]);
    return result;
}

std::string narrowed(const std::u16string &typed, size_t cap = 64, bool *fitted = nullptr) {
    std::basic_string<uint16_t> units(typed.begin(), typed.end());
    char out[64];
    const bool ok = narrowWithoutTables(units.c_str(), out, cap);
    if (fitted) *fitted = ok;
    return out;
}
} // namespace

TEST(WidenWithoutTables, KeepsAsciiAndHalfWidthKatakanaAndMarksTheRest) {
    EXPECT_EQ(widened("Taro 1.0\n"), u"Taro 1.0\n");
    // ｱ (0xB1) and ﾟ (0xDF) are code page 932's single bytes for U+FF71 and U+FF9F.
    EXPECT_EQ(widened("\xB1\xDF"), u"\uFF71\uFF9F");
    // 太郎 in Shift-JIS: two double-byte characters, two "?".
    EXPECT_EQ(widened("\x91\xBE\x98\x59!"), u"??!");
    // A lead byte at the end has no trail to take.
    EXPECT_EQ(widened("a\x82"), u"a?");
    // 0x80 and 0xA0 are no characters of code page 932.
    EXPECT_EQ(widened("\x80\xA0"), u"??");
}

TEST(WidenWithoutTables, LeavesOffWhatDoesNotFitAndAlwaysEnds) {
    EXPECT_EQ(widened("abcdef", 4), u"abc");
    EXPECT_EQ(widened("abc", 1), u"");
    EXPECT_EQ(widened("\x91\xBE\x98\x59", 2), u"?");
}

TEST(NarrowWithoutTables, KeepsAsciiAndHalfWidthKatakana) {
    EXPECT_EQ(narrowed(u"Hanako"), "Hanako");
    EXPECT_EQ(narrowed(u"\uFF71\uFF9F\uFF61"), "\xB1\xDF\xA1");
}

TEST(NarrowWithoutTables, TakesLatinLettersWithoutTheirMarksAndElseAQuestionMark) {
    EXPECT_EQ(narrowed(u"J\u00FCrgen \u00C9lod\u00EDe \u00D1\u00FF"), "Jurgen Elodie Ny");
    // No letter under them: ×, ß, Æ, þ.
    EXPECT_EQ(narrowed(u"\u00D7\u00DF\u00C6\u00FE"), "????");
    // 太郎, the euro sign, and a character outside the BMP (two units, two marks).
    EXPECT_EQ(narrowed(u"\u592A\u90CE\u20AC\U0001F600"), "?????");
}

TEST(NarrowWithoutTables, FailsWithAnEmptyTextWhenItDoesNotFit) {
    bool fitted = true;
    EXPECT_EQ(narrowed(u"abcd", 4, &fitted), "");
    EXPECT_FALSE(fitted);
    EXPECT_EQ(narrowed(u"abc", 4, &fitted), "abc");
    EXPECT_TRUE(fitted);
}
