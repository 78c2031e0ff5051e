// The boxes' texts with and without code page 932, the probe replaced to play a system without
// it (this file's narrow literals are Shift-JIS, as the host's are).
#include "host/engine/host_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/host_process.h"

namespace {
// Only the host's own code page is denied. Questions about others still go to the system, so the
// rest of the conversion works as usual.
BOOL WINAPI noCodePage932(UINT codePage) {
    return codePage == kTextCodePage ? FALSE : IsValidCodePage(codePage);
}

// The result ends at the text's null, so the comparisons see the text and not the rest of the
// buffer.
std::wstring box(const char *text) {
    wchar_t out[kWideTextCapacity];
    boxText(text, out, kWideTextCapacity);
    return out;
}

// The engine's folder in Japanese, which no single-byte code page holds, and a system's reason.
const wchar_t *const kRefusal[] = {L"C:\\\u30b2\u30fc\u30e0\\OXM.DLL", L"OXM_Finalize", L"Reason."};

// The count says how many of the three inserts are offered, taken from the front: 1 offers the
// path alone.
std::wstring boxWith(const char *text, size_t count) {
    wchar_t out[kWideTextCapacity];
    boxTextWith(text, kRefusal, count, out, kWideTextCapacity);
    return out;
}

// The reset before each test takes away a probe that the test before installed.
class HostText : public ::testing::Test {
  protected:
    void SetUp() override { resetHostProcess(); }
};
} // namespace

TEST_F(HostText, WithCodePage932BoxesShowTheJapaneseTexts) {
    // The Japanese results below can only come out on a system with the code page, so the test
    // stops here without it.
    ASSERT_TRUE(textCodePageInstalled()) << "Wine has code page 932";
    EXPECT_EQ(box("終了しますか？"), L"終了しますか？");
    EXPECT_EQ(box("OXM.DLLに関数 OXM_StartScript が見つかりません"), L"OXM.DLLに関数 OXM_StartScript が見つかりません");
}

TEST_F(HostText, TheStartsRefusalsNameTheFileWhateverTheCodePage) {
    struct Case {
        const char *text;
        size_t count;
        const wchar_t *japanese, *english;
    };
    // Holes are filled in order and spare inserts are dropped: the first text has two holes, so
    // "Reason." does not appear.
    const Case cases[] = {
        {"%s を読み込めませんでした。\n%s", 3, L"C:\\ゲーム\\OXM.DLL を読み込めませんでした。\nOXM_Finalize",
         L"C:\\ゲーム\\OXM.DLL could not be loaded.\nOXM_Finalize"},
        {"%s に関数 %s が見つかりません。\n%s", 3,
         L"C:\\ゲーム\\OXM.DLL に関数 OXM_Finalize が見つかりません。\nReason.",
         L"C:\\ゲーム\\OXM.DLL has no function OXM_Finalize.\nReason."},
        {"%s に移動できませんでした。\n%s", 3, L"C:\\ゲーム\\OXM.DLL に移動できませんでした。\nOXM_Finalize",
         L"The game could not work in C:\\ゲーム\\OXM.DLL.\nOXM_Finalize"},
        // A hole beyond the inserts stands for nothing.
        {"%s に関数 %s が見つかりません。\n%s", 1, L"C:\\ゲーム\\OXM.DLL に関数  が見つかりません。\n",
         L"C:\\ゲーム\\OXM.DLL has no function .\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(boxWith(c.text, c.count), c.japanese) << c.text;
    // The same cases run again with the probe swapped. The sentence turns English, but the
    // folder's katakana stays, because the inserts are wide already.
    setCodePageProbe(noCodePage932);
    for (const Case &c : cases) EXPECT_EQ(boxWith(c.text, c.count), c.english) << c.text;
}

TEST_F(HostText, WithoutCodePage932TheHostsTextsAreEnglish) {
    setCodePageProbe(noCodePage932);
    ASSERT_FALSE(textCodePageInstalled());
    EXPECT_EQ(box("終了しますか？"), L"Quit the game?");
    EXPECT_EQ(box("終了確認"), L"Quit");
    EXPECT_EQ(box("タイトルへ戻りますか？"), L"Return to the title?");
    EXPECT_EQ(box("上書きしてよろしいですか？"), L"Overwrite this save?");
    EXPECT_EQ(box("確認"), L"Confirm");
    EXPECT_EQ(box("バージョン情報"), L"Version");
    EXPECT_EQ(box("エラー"), L"Error");
    EXPECT_EQ(box("OXM.DLLの初期化に失敗しました"), L"OXM.DLL could not be initialized.");
    // The function's name is carried over from the Japanese text into the English one.
    EXPECT_EQ(box("OXM.DLLに関数 OXM_StartScript が見つかりません"), L"OXM.DLL has no function OXM_StartScript.");
    EXPECT_EQ(box("画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい"),
              L"The game cannot run with 256 colours or fewer. Set the display to 32,768 colours or more in the "
              L"display properties.");
}

TEST_F(HostText, WithoutCodePage932OtherTextsKeepWhatTheRuleCanShow) {
    setCodePageProbe(noCodePage932);
    // The version box: the numbers and names read, the engine's Japanese text becomes "?".
    EXPECT_EQ(box("Zovanna!\nVersion 1.1.0.643\n\nOXM.DLL\nVersion 2.0.0.1\n試作"),
              L"Zovanna!\nVersion 1.1.0.643\n\nOXM.DLL\nVersion 2.0.0.1\n??");
    // Near a host text is not the host text.
    EXPECT_EQ(box("確認!"), L"?\?!");
    // The start of a host text alone is not matched either: the name stays and the three
    // characters after it become three marks.
    EXPECT_EQ(box("OXM.DLLに関数"), L"OXM.DLL???");
}

TEST_F(HostText, WithoutCodePage932NamesGoBackByRule) {
    setCodePageProbe(noCodePage932);
    char bytes[16];
    // The accented letter falls back to its base letter, and the half-width katakana U+FF71
    // becomes its single Shift-JIS byte, B1. Kanji have no single byte and become "?".
    ASSERT_TRUE(narrowText(L"J\u00FCrgen \uFF71", bytes, sizeof bytes));
    EXPECT_STREQ(bytes, "Jurgen \xB1");
    ASSERT_TRUE(narrowText(L"太郎", bytes, sizeof bytes));
    EXPECT_STREQ(bytes, "??");
    wchar_t wide[16];
    // On the way back the two bytes 91 BE are read as one character, so they give a single "?".
    widenText("Taro \x91\xBE", wide, 16);
    EXPECT_STREQ(wide, L"Taro ?");
}
