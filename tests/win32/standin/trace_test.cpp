// The trace reader and comparison that the end-to-end tests rely on.
#include "tests/harness/trace.h"

#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A pattern must cover the whole line: a star takes a run of bytes, which may be empty, and a
// question mark takes exactly one. The last case checks that matching goes by bytes, because 0x5C
// there is the second byte of a two-byte character and also the code of a backslash.
TEST(TraceMatch, PatternsWithStarsAndQuestionMarks) {
    static const struct {
        const char *line, *pattern;
        bool matches;
    } cases[] = {
        {"OXM_Finalize", "OXM_Finalize", true},
        {"OXM_Finalize", "OXM_Finalize ", false},
        {"OXM_Finalize x", "OXM_Finalize", false},
        {"OXM_Initialize 0x00010020 0x00400000 48 20480 -> 0x00010024", "OXM_Initialize * * 48 20480 -> 0x*", true},
        {"OXM_Initialize 0x00010020 0x00400000 48 20480 -> null", "OXM_Initialize * * 48 20480 -> 0x*", false},
        {"call 7 int 2 -> int 1 freed", "call 7 * freed", true},
        {"call 7 int 2 -> int 1 kept", "call 7 * freed", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"aXbXc", "*X*X*", true},
        {"aXb", "*X*X*", false},
        {"trace \x95\x5C", "trace \x95?", true},
    };
    for (const auto &c : cases) EXPECT_EQ(traceMatches(c.line, c.pattern), c.matches) << c.line << " / " << c.pattern;
}

TEST(TraceCompare, OptionalAndRepeatedEntries) {
    const std::vector<std::string> lines = {"a 1", "b", "b", "c"};
    static const TraceEntry exact[] = {{"a *"}, {"b"}, {"b"}, {"c"}};
    static const TraceEntry optionalMissing[] = {{"a *"}, {"x", TRACE_OPTIONAL}, {"b"}, {"b"}, {"c"}};
    // A repeated entry may match several lines or none: "b" takes two lines here and "d" takes
    // none at the end.
    static const TraceEntry repeated[] = {{"a *"}, {"b", TRACE_REPEAT}, {"c"}, {"d", TRACE_REPEAT}};
    // The optional entry could take the first "b", but then the table would not end at "c".
    static const TraceEntry optionalGreedy[] = {{"a *"}, {"b", TRACE_OPTIONAL}, {"b"}, {"b"}, {"c"}};
    static const TraceEntry tooShort[] = {{"a *"}, {"b"}};
    static const TraceEntry tooLong[] = {{"a *"}, {"b"}, {"b"}, {"c"}, {"d"}};
    static const TraceEntry wrong[] = {{"a *"}, {"b"}, {"c"}};
    EXPECT_EQ(compareTrace(lines, exact, 4), "");
    EXPECT_EQ(compareTrace(lines, optionalMissing, 5), "");
    EXPECT_EQ(compareTrace(lines, repeated, 4), "");
    EXPECT_EQ(compareTrace(lines, optionalGreedy, 5), "");
    // The one entry passed is the repeated "d", which an empty trace satisfies.
    EXPECT_EQ(compareTrace({}, repeated + 3, 1), "");
    EXPECT_EQ(compareTrace(lines, tooShort, 2).substr(0, 38), "table ended, line 2 of 4 is \"b\"\ntrace:");
    EXPECT_EQ(compareTrace(lines, tooLong, 5).substr(0, 48), "entry 4 of 5 expected \"d\", trace ended\ntrace:\n  ");
    EXPECT_EQ(compareTrace(lines, wrong, 3).substr(0, 45), "entry 2 of 3 expected \"c\", line 2 of 4 is \"b\"");
}

const std::vector<std::string> twoLines = {"OXM_Finalize", "script end"};
// Agrees with twoLines at entry 0 and differs at entry 1, so the report has to name the second
// entry.
const TraceEntry notThese[] = {{"OXM_Finalize"}, {"script stop"}};

TEST(TraceCompare, AFailureIsReportedAtTheCheckWithTheLinesSeen) {
    ::testing::TestPartResultArray results;
    int line;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The check must stay on the very next line. Anything put between the two makes the line
        // number comparison below fail.
        line = __LINE__ + 1;
        CHECK_TRACE(twoLines, notThese);
    }
    // The reporter's scope has closed by now, so failures from here on reach the real test result
    // again. The size is asserted before element 0 is read.
    ASSERT_EQ(results.size(), 1);
    const ::testing::TestPartResult &failure = results.GetTestPartResult(0);
    EXPECT_TRUE(failure.nonfatally_failed());
    EXPECT_EQ(failure.line_number(), line);
    // Only the end of the name is looked for, as the compiler may put a path in front of it.
    EXPECT_NE(std::string(failure.file_name()).find("trace_test.cpp"), std::string::npos);
    EXPECT_NE(
        std::string(failure.message()).find("entry 1 of 2 expected \"script stop\", line 1 of 2 is \"script end\""),
        std::string::npos)
        << failure.message();
    EXPECT_NE(std::string(failure.message()).find("  0: OXM_Finalize"), std::string::npos);
}

TEST(TraceRead, LinesSelectionsAndCounts) {
    char temp[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // With 0 as the number, Windows picks an unused name and creates the file, so it has to be
    // deleted at the end.
    GetTempFileNameA(temp, "trc", 0, path);
    // Binary mode keeps the line ends as written. The text mixes both kinds and leaves the last
    // line without one.
    FILE *file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fputs("OXM_Initialize 1\nscript start \"A\" 2\r\ncall 1 none -> none noarg\nOXM_StopScript\nlast", file);
    fclose(file);
    std::vector<std::string> lines = readTrace(path);
    EXPECT_EQ(lines, (std::vector<std::string>{"OXM_Initialize 1", "script start \"A\" 2", "call 1 none -> none noarg",
                                               "OXM_StopScript", "last"}));
    // traceWhere takes the start of a line, whereas traceFrom and traceCount take a pattern for
    // the whole line.
    EXPECT_EQ(traceWhere(lines, "OXM_"), (std::vector<std::string>{"OXM_Initialize 1", "OXM_StopScript"}));
    EXPECT_EQ(traceFrom(lines, "call *"),
              (std::vector<std::string>{"call 1 none -> none noarg", "OXM_StopScript", "last"}));
    EXPECT_TRUE(traceFrom(lines, "nothing").empty());
    // Lines are counted, not occurrences: only the "call 1" line has no small t, which leaves four
    // of five.
    EXPECT_EQ(traceCount(lines, "*t*"), 4u);
    // The wait returns the whole trace, not just the line it waited for.
    EXPECT_EQ(waitForTrace(path, "last", 1000).size(), 5u);
    DeleteFileA(path);
    // A file that does not exist reads as an empty trace.
    EXPECT_TRUE(readTrace(path).empty());
}

} // namespace
