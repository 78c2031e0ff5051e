// VESK.LOG's pure part: the text of a line, its time stamp, the size rule and the names it gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/engine/host_log_core.h"

namespace {

// Builds the result from text and length together, not from the terminator, so a wrong length
// fails the comparison just as wrong bytes do. The zeroed LogLine is an empty line.
std::string appended(const char *text) {
    LogLine line{};
    logAppend(line, text);
    return std::string(line.text, line.length);
}

// The UTF-16 twin of appended: wide units go in, but the line holds bytes, so the expected texts
// are UTF-8 here too.
std::string appendedWide(const wchar_t *text) {
    LogLine line{};
    logAppendWide(line, text);
    return std::string(line.text, line.length);
}

// Two replacement rules hold here. Each control character, 0x7F included, becomes one space, so
// "\r\n" leaves two. Each byte that is no part of a valid UTF-8 sequence becomes its own U+FFFD
// (EF BF BD), so the cut sequence E3 83 gives two marks, not one.
TEST(HostLog, TextStaysOneLineOfUtf8) {
    const struct {
        const char *what;
        const char *text;
        const char *expected;
    } cases[] = {
        {"plain", "save folder: C:\\GAME", "save folder: C:\\GAME"},
        {"Japanese kept", "\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xBC",
         "\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xBC"},
        {"a system message's line breaks", "Access denied.\r\nTry again.\r\n", "Access denied.  Try again.  "},
        {"tabs and other controls",
         "a\tb\x01"
         "c\x7F",
         "a b c "},
        {"a lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"a Shift-JIS byte pair", "\x83\x81", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a sequence cut short", "\xE3\x83", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) EXPECT_EQ(appended(c.text), c.expected) << c.what;
}

// A valid surrogate pair becomes one four-byte character: D83D DE00 is 0x10000 + 0x3D * 0x400 +
// 0x200 = U+1F600, or F0 9F 98 80. A surrogate without its partner becomes one U+FFFD, and the
// unit after it is kept: the 'b' after the lone D800 still comes out.
TEST(HostLog, WideTextBecomesUtf8) {
    const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00), 0};
    const wchar_t lone[] = {L'a', wchar_t(0xD800), L'b', 0};
    const wchar_t trailing[] = {wchar_t(0xDC00), 0};
    const struct {
        const char *what;
        const wchar_t *text;
        const char *expected;
    } cases[] = {
        {"ASCII", L"C:\\users", "C:\\users"},
        {"two bytes", L"\u00e9", "\xC3\xA9"},
        {"three bytes", L"\u30b2\u30fc\u30e0", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
        {"a surrogate pair", pair, "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", lone,
         "a\xEF\xBF\xBD"
         "b"},
        {"a lone low surrogate", trailing, "\xEF\xBF\xBD"},
        {"a line break", L"one\r\ntwo", "one  two"},
    };
    for (const auto &c : cases) EXPECT_EQ(appendedWide(c.text), c.expected) << c.what;
}

TEST(HostLog, ALongEventIsCutWhereACharacterEnds) {
    // Prefixes of 0, 1 and 2 bytes shift the three-byte characters through every alignment against
    // the end of the line, so one run fits exactly and the others leave one or two bytes that no
    // whole character can use.
    for (size_t prefix = 0; prefix < 3; ++prefix) {
        std::string text(prefix, 'x');
        // As many characters as the line has bytes, at three bytes each, overflow it whatever the
        // capacity is.
        for (size_t i = 0; i < kLogLineCapacity; ++i) text += "\xE3\x83\xA1";
        LogLine line{};
        logAppend(line, text.c_str());
        // One or two bytes may still be free after the cut, enough for the start of "more". The
        // line must refuse it all the same, or text would go on after a gap that nobody sees.
        logAppend(line, "more");
        // Strictly below the capacity, because the terminating NUL needs the last byte.
        ASSERT_LT(line.length, kLogLineCapacity) << prefix;
        // At most capacity - 1 bytes hold text and at most two of them stay unused, hence capacity
        // - 3.
        EXPECT_GE(line.length, kLogLineCapacity - 3) << "it fills the line as far as whole characters go";
        EXPECT_EQ(strlen(line.text), line.length);
        EXPECT_EQ((line.length - prefix) % 3, 0u) << "a character cut in half at prefix " << prefix;
        EXPECT_TRUE(line.cut);
        EXPECT_EQ(std::string(line.text + line.length - 3), "\xE3\x83\xA1") << "nothing appended after the cut";
    }
}

TEST(HostLog, NumbersAndHresults) {
    LogLine line{};
    logAppendNumber(line, -1);
    logAppend(line, " ");
    // The largest unsigned 32-bit value must come out positive, so the number may not pass through
    // a signed 32-bit type on its way. The hex form below is padded to eight digits whatever the
    // value.
    logAppendNumber(line, 4294967295LL);
    logAppend(line, " ");
    logAppendHex(line, 0x80040218u);
    logAppend(line, " ");
    logAppendHex(line, 1);
    EXPECT_STREQ(line.text, "-1 4294967295 0x80040218 0x00000001");
}

TEST(HostLog, EachLineHasItsLocalTimeAndEndsForNotepad) {
    LogLine event{};
    logAppend(event, "exit: code 0");
    char out[128];
    // The stamp's fields run year, month, day, hour, minute, second, millisecond, each padded with
    // zeros: 42 ms prints as .042. The returned length counts the final "\r\n" but not the NUL,
    // here 24 + 12 + 2 = 38, so the buffer needs 39 bytes.
    const size_t length = formatLogLine({2027, 1, 3, 9, 5, 7, 42}, event, out, sizeof out);
    EXPECT_STREQ(out, "2027-01-03 09:05:07.042 exit: code 0\r\n");
    EXPECT_EQ(length, strlen(out));
    // One byte short of the NUL: nothing, rather than a line without its end.
    EXPECT_EQ(formatLogLine({2027, 1, 3, 9, 5, 7, 42}, event, out, length), 0u);
    // out still held the line of the first call, so this shows that a refusal empties the buffer.
    EXPECT_STREQ(out, "");
}

// A log that holds something rotates when size + adding is greater than the capacity; reaching it
// exactly is allowed. With capacity - 100, adding 100 just fits; with capacity - 99 it is one byte
// over.
TEST(HostLog, AFullLogMovesAsideBeforeTheLineThatWouldPassItsSize) {
    const struct {
        uint64_t size;
        size_t adding;
        bool rotates;
    } cases[] = {
        {0, 100, false},
        {kLogCapacity - 100, 100, false},
        {kLogCapacity - 99, 100, true},
        {kLogCapacity, 1, true},
        {kLogCapacity * 2, 1, true},
        {0, size_t(kLogCapacity) + 1, false}, // an empty log takes even a line longer than itself
        {1, size_t(kLogCapacity), true},
    };
    for (const auto &c : cases) EXPECT_EQ(logMustRotate(c.size, c.adding), c.rotates) << c.size << " + " << c.adding;
    // The third argument takes the place of the default capacity: 10 + 5 passes 12, while 10 + 2
    // reaches it exactly and stays.
    EXPECT_TRUE(logMustRotate(10, 5, 12));
    EXPECT_FALSE(logMustRotate(10, 2, 12));
}

TEST(HostLog, DisplayResultsByName) {
    const struct {
        int32_t result;
        const char *name;
    } cases[] = {
        {0, "DISP_CHANGE_SUCCESSFUL"},
        {1, "DISP_CHANGE_RESTART"},
        {-1, "DISP_CHANGE_FAILED"},
        {-2, "DISP_CHANGE_BADMODE"},
        {-3, "DISP_CHANGE_NOTUPDATED"},
        {-4, "DISP_CHANGE_BADFLAGS"},
        {-5, "DISP_CHANGE_BADPARAM"},
        {-6, "DISP_CHANGE_BADDUALVIEW"},
        {2, nullptr},
        {-7, nullptr},
    };
    for (const auto &c : cases) {
        // A null pointer marks a result without a name, tried on both sides of the known range
        // with 2 and -7.
        const char *name = displayChangeName(c.result);
        if (c.name) EXPECT_STREQ(name, c.name) << c.result;
        else EXPECT_EQ(name, nullptr) << c.result;
    }
}

// The text "?" counts as a value without words. The lists are written by hand, so a new enumerator
// is checked only once it is added here.
TEST(HostLog, EveryStepSkipAndReasonHasWords) {
    for (WriteStep step : {WriteStep::none, WriteStep::name, WriteStep::folder, WriteStep::create, WriteStep::write,
                           WriteStep::time, WriteStep::flush, WriteStep::move})
        EXPECT_STRNE(writeStepName(step), "?");
    EXPECT_STREQ(writeStepName(WriteStep::move), "move");
    for (FolderSkip skip : {FolderSkip::none, FolderSkip::codePageMissing, FolderSkip::sameAsEarlier,
                            FolderSkip::notNameable, FolderSkip::tooLong, FolderSkip::absent})
        EXPECT_STRNE(folderSkipText(skip), "?");
    for (FolderReason reason :
         {FolderReason::newestSaves, FolderReason::documentsByVersion, FolderReason::programBeforeVista,
          FolderReason::programWithoutDocuments, FolderReason::programDocumentsUnusable})
        EXPECT_STRNE(folderReasonText(reason), "?");
}

} // namespace
