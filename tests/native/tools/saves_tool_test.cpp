// vesk-saves' pure part: file times, the variables of a block, texts, arguments, and what list,
// show and verify make of folders built from the saves' fixed file images.
#include "tools/saves/saves_tool_core.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/system_save_core.h"
#include "tests/harness/slot_image.h"
#include "tools/saves/tool_platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads one of the fixed save images whole. A path that does not open gives an empty vector
// instead of an error here, so a wrong VESK_SAVE_IMAGES shows up later as failed sizes and report
// lines in the tests that use it.
Bytes fixture(const char *name) {
    // Binary mode matters: in text mode Windows would turn CR LF pairs into LF and end the read at
    // a 0x1A byte, both of which may occur in scrambled data.
    std::ifstream in(std::string(VESK_SAVE_IMAGES) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// From C++20 a u8 literal is an array of char8_t, which does not convert to std::string. Viewing
// its bytes as char leaves them unchanged, and char may alias any object, so the cast is well
// defined.
std::string utf8(const char8_t *text) {
    return reinterpret_cast<const char *>(text);
}

// File times count steps of 100 ns from the start of 1601. The rows test the leap rules from both
// sides: 2000 has a 29 February, 2100 has none, so one step before 2100-03-01 is still 28 February
// 23:59.
TEST(FileTimes, SplitAsWindowsSplitsThem) {
    struct Case {
        uint64_t time;
        CivilTime civil;
    };
    // Seconds are dropped, not rounded. The 2000 row is 12596301296 seconds, which leaves 45296 in
    // its day, that is 12:34:56, expected as 12:34. The 2026 row stands at 17:05:59 and must not
    // become 17:06.
    const Case cases[] = {
        {0, {1601, 1, 1, 0, 0}},
        {116444736000000000ull, {1970, 1, 1, 0, 0}},
        {125963012960000000ull, {2000, 2, 29, 12, 34}},
        {134426055590000000ull, {2026, 12, 24, 17, 5}},
        {157520160000000000ull, {2100, 3, 1, 0, 0}},
        {157520160000000000ull - 1, {2100, 2, 28, 23, 59}},
        {2650467743990000000ull, {9999, 12, 31, 23, 59}},
    };
    for (const Case &c : cases) {
        const CivilTime t = civilOfFileTime(c.time);
        // The five fields are compared as one vector so that a failure prints the whole date, not
        // just the first field that differs.
        EXPECT_EQ((std::vector<int32_t>{t.year, t.month, t.day, t.hour, t.minute}),
                  (std::vector<int32_t>{c.civil.year, c.civil.month, c.civil.day, c.civil.hour, c.civil.minute}))
            << c.time;
    }
}

// A variable is a kind byte and its value: 1 is followed by four little-endian bytes, 2 by a
// two-byte length and that many bytes of text. Numbers count up from the third argument, here
// 4352, and the fourth is the most variables the block may hold.
TEST(Variables, ReadInOrderUntilTheBlockEndsOrCannotBeRead) {
    // The last two fields describe an incomplete listing. They are compared only when complete is
    // false, so the 0 and "" of the complete rows are fillers.
    struct Case {
        Bytes block;
        int32_t count;
        size_t variables;
        bool complete;
        size_t stopOffset;
        const char *reason;
    };
    // Ending early between two variables is complete, even with fewer than count. In a cut
    // variable stopOffset is where that variable starts: {1, 1, 0, 0, 0, 7, 0} reads one integer
    // from bytes 0 to 4, then stops at 5 on kind 7. The last row uses its two variables up at byte
    // 10 and has one byte over.
    const Case cases[] = {
        {{}, 5, 0, true, 0, ""},
        {{1, 0x96, 0, 0, 0, 2, 2, 0, 'h', 'i', 1, 0xFF, 0xFF, 0xFF, 0xFF}, 5, 3, true, 0, ""},
        {{2, 0, 0}, 5, 1, true, 0, ""},
        {{1, 1, 0, 0, 0, 7, 0}, 5, 1, false, 5, "variable 4353: unknown kind 7"},
        {{1, 1, 0, 0}, 5, 0, false, 0, "variable 4352: an integer cut short"},
        {{2, 5, 0, 'a', 'b'}, 5, 0, false, 0, "variable 4352: a text cut short"},
        {{2, 1}, 5, 0, false, 0, "variable 4352: a text cut short"},
        {{1, 1, 0, 0, 0, 1, 2, 0, 0, 0, 9}, 2, 2, false, 10, "1 bytes past the last of the 2 variables"},
    };
    for (const Case &c : cases) {
        const VariableListing listing = listVariables(c.block.data(), c.block.size(), 4352, c.count);
        EXPECT_EQ(listing.variables.size(), c.variables) << c.reason;
        EXPECT_EQ(listing.complete, c.complete) << c.reason;
        if (!c.complete) {
            EXPECT_EQ(listing.stopOffset, c.stopOffset) << c.reason;
            EXPECT_EQ(listing.stopReason, c.reason);
        }
    }
    const Bytes mixed{1, 0x96, 0, 0, 0, 2, 2, 0, 'h', 'i', 1, 0xFF, 0xFF, 0xFF, 0xFF};
    const VariableListing listing = listVariables(mixed.data(), mixed.size(), 4352, 5);
    // A fatal check, because the lines below index the vector and would read past its end if fewer
    // variables had come back.
    ASSERT_EQ(listing.variables.size(), 3u);
    // 0x96 is 150. The four 0xFF bytes of the third variable must come back as -1, so integers are
    // signed.
    EXPECT_EQ(listing.variables[0].integer, 150);
    EXPECT_EQ(listing.variables[1].number, 4353);
    EXPECT_EQ(listing.variables[1].text, "hi");
    EXPECT_EQ(listing.variables[2].integer, -1);
}

// One decoder for both builds, from a table of code page 932 made at build time.
TEST(Texts, CodePage932BecomesUtf8CharacterByCharacter) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. The rows with bad bytes fix
    // how much each one uses up: a lead byte with a wrong trail is replaced alone and the next
    // byte is decoded afresh, while an unassigned pair of valid bytes becomes one replacement for
    // both.
    const Case cases[] = {
        {"abc", "abc"},
        {"\x5c~", "\\~"}, // ASCII, not the yen sign or overline
        {"\x8e\x52\x93\x63", utf8(u8"山田")},
        {"\xb1\xdd", utf8(u8"ｱﾝ")},         // half-width kana
        {"\x87\x54\xfa\x4a", utf8(u8"ⅠⅠ")}, // NEC and IBM forms of one character
        {"\xed\x40\xfa\x5c", utf8(u8"纊纊")},
        {"\x81\x60", utf8(u8"～")}, // the wave dash as code page 932 has it
        {"a\x82", "a\xEF\xBF\xBD"}, // a lead byte without its trail
        {"\x85\x40z", "\xEF\xBF\xBD"
                      "z"},                              // an unassigned code
        {"x\x81 y", "x\xEF\xBF\xBD y"},                  // a lead byte whose next byte is no trail takes only itself
        {"\x81\x7f", "\xEF\xBF\xBD\x7f"},                // nor does DEL count as a trail
        {"\x80\xa0\xfd\xfe\xff", std::string(5 * 3, 0)}, // single bytes without a character
    };
    // Each case is copied, not taken by reference, because the loop rewrites its expected text
    // below and the array is const.
    for (Case c : cases) {
        // Fifteen zero bytes mark the row of five single bytes without a character. Each group of
        // three is overwritten by one replacement character, and since old and new are both three
        // bytes long, the offsets 0, 3, 6, 9 and 12 stay right.
        if (c.utf8 == std::string(15, 0))
            for (int i = 0; i < 5; ++i) c.utf8.replace(size_t(i) * 3, 3, "\xEF\xBF\xBD");
        EXPECT_EQ(utf8OfCp932(c.cp932), c.utf8) << c.cp932;
    }
}

// A macro and not a constant, since the rows below join it to a literal such as "no slot 10" by
// placing the two side by side, which the compiler does only for string literals.
#define kSlots                                                                                                         \
    " (files 0 to 9 and 1000 to 1009, or auto:0 to auto:9 for the game's automatic numbers 1000 to 1009, "             \
    "oldest first)"

// Options may stand before or after the command, and the words are judged without looking at a
// folder. A well-formed slot number is therefore accepted here even if no such save exists;
// showReport deals with that later.
TEST(Arguments, CommandsTheirArgumentsAndErrors) {
    // The kind is compared only in rows without an error. In the others it merely fills the field,
    // so those rows say nothing about what kind a refused command line has.
    struct Case {
        std::vector<std::string> words;
        CommandKind kind;
        const char *error; // empty: accepted
    };
    // Slot words must be whole numbers in range, without sign, spaces or trailing letters.
    // 4294967299 is 2^32 + 3: a parser that kept only 32 bits would take it for slot 3, so the row
    // makes sure that it is refused.
    const Case cases[] = {
        {{"list"}, CommandKind::list, ""},
        {{"--folder", "/x", "list"}, CommandKind::list, ""},
        {{"list", "--folder", "/x"}, CommandKind::list, ""},
        {{"show", "3", "--json"}, CommandKind::show, ""},
        {{"show", "1009"}, CommandKind::show, ""},
        {{"verify"}, CommandKind::verify, ""},
        {{"backup", "/b"}, CommandKind::backup, ""},
        {{"restore", "/b"}, CommandKind::restore, ""},
        {{"--help"}, CommandKind::help, ""},
        {{}, CommandKind::help, "no command given"},
        {{"show"}, CommandKind::show, "show needs a slot"},
        {{"show", "10"}, CommandKind::show, "no slot 10" kSlots},
        {{"show", "-1"}, CommandKind::show, "no slot -1" kSlots},
        {{"show", "3x"}, CommandKind::show, "no slot 3x" kSlots},
        {{"show", "4294967299"}, CommandKind::show, "no slot 4294967299" kSlots},
        {{"list", "extra"}, CommandKind::list, "too many arguments for list"},
        {{"list", "--json"}, CommandKind::list, ""},
        {{"verify", "--json"}, CommandKind::verify, ""},
        {{"backup", "/b", "--json"}, CommandKind::backup, "--json goes with list, show and verify"},
        {{"--folder=/x", "list"}, CommandKind::list, ""},
        {{"--folder=", "list"}, CommandKind::list, "--folder needs a folder"},
        {{"--version"}, CommandKind::version, ""},
        {{"restore", "/b", "--dry-run", "--force"}, CommandKind::restore, ""},
        {{"list", "--dry-run"}, CommandKind::list, "--dry-run goes with restore only"},
        {{"verify", "--force"}, CommandKind::verify, "--force goes with restore only"},
        {{"show", "auto:9"}, CommandKind::show, ""},
        {{"show", "auto:10"}, CommandKind::show, "no slot auto:10" kSlots},
        {{"show", "auto:"}, CommandKind::show, "no slot auto:" kSlots},
        {{"show", " 3"}, CommandKind::show, "no slot  3" kSlots},
        {{"--", "backup", "--json"}, CommandKind::backup, ""}, // a folder named "--json"
        {{"/?"}, CommandKind::list, "unknown command /?"},     // only Windows takes it
        {{"backup"}, CommandKind::backup, "backup needs a folder"},
        {{"list", "--folder"}, CommandKind::list, "--folder needs a folder"},
        {{"list", "--fast"}, CommandKind::list, "unknown option --fast"},
        {{"import", "x"}, CommandKind::list, "unknown command import"},
    };
    for (const Case &c : cases) {
        const ToolCommand command = parseArguments(c.words);
        // The error is compared even when it should be empty, so an accepted line must leave no
        // message. The first word labels a failure, with a guard because one row has no words at
        // all.
        EXPECT_EQ(command.error, c.error) << (c.words.empty() ? "" : c.words[0]);
        if (!*c.error) {
            EXPECT_EQ(command.kind, c.kind) << c.words[0];
        }
    }
    const ToolCommand show = parseArguments({"--folder", "/saves", "show", "1003", "--json"});
    EXPECT_EQ(show.folder, "/saves");
    EXPECT_EQ(show.slot, 1003);
    EXPECT_TRUE(show.json);
    // An auto:K word sets autoIndex and leaves slot at -1, because which file has that number
    // depends on the ages of the files in the folder. autoSlotAt works that out once the folder
    // has been read.
    EXPECT_EQ(parseArguments({"show", "auto:3"}).autoIndex, 3);
    EXPECT_EQ(parseArguments({"show", "auto:3"}).slot, -1);
    // After "--" a word is an operand even if it starts with dashes. That is how a folder named
    // "--json" can be given to backup, which otherwise refuses the option.
    EXPECT_EQ(parseArguments({"--", "backup", "--json"}).dir, "--json");
    // The second argument turns on the Windows form of the help option. Left out, as in the table
    // above, the same word is an unknown command.
    EXPECT_EQ(parseArguments({"/?"}, true).kind, CommandKind::help);
}

// Builds a file as if it had been read without trouble. The time that sets its age and the civil
// date that is printed are separate arguments and nothing ties them together, so a test must
// choose both to agree when it checks order and labels at once.
FolderFile file(const char *name, Bytes bytes, CivilTime civil, uint64_t time) {
    FolderFile f;
    f.name = name;
    f.bytes = std::move(bytes);
    // Taken from f.bytes, since the parameter has just been moved from. Tests that later cut or
    // replace the bytes must set size themselves, as it does not follow.
    f.size = f.bytes.size();
    f.timeRead = true;
    f.writeTime = time;
    // 36000000000 steps of 100 ns are one hour, so the local time is nine hours ahead of
    // writeTime, whatever zone the machine running the test is in.
    f.localTime = time + 9 * 36000000000ull;
    f.civil = civil;
    return f;
}

// An entry of that name that is a folder, as the platform layers find one.
FolderFile folderEntry(const char *name) {
    // Unlike a file that is merely held or denied, which has only a problem text, this entry also
    // sets notFile. Verify reports the one as blocking its name and the other as unreadable.
    // Bytes, size and times keep their defaults.
    FolderFile f;
    f.name = name;
    f.problem = "it is a folder";
    f.notFile = true;
    return f;
}

// A settings file of four stored values.
Bytes settingsImage(const std::vector<int32_t> &values) {
    // Four bytes for each value, so the length of the list sets the size of the file: two values
    // make a short one of 8 bytes, five a long one of 20. Negative values go through uint32_t,
    // which stores -1 as four 0xFF bytes.
    Bytes image(4 * values.size());
    for (size_t i = 0; i < values.size(); ++i) storeU32(image.data() + 4 * i, uint32_t(values[i]));
    return image;
}

// The automatic slots are ordered by write time: 1007 was written at 50 and 1002 at 100, so they
// are auto:0 and auto:1. Names without a file come after them, 1009 first here, and the next
// automatic save goes to 1000.
TEST(Reports, ListGivesTheGamesLabelsAndAgeOrder) {
    FolderImage folder;
    folder.files.push_back(file("VESK0000.SAV", fixture("slot.sav"), {2026, 12, 24, 17, 5}, 5000));
    folder.files.push_back(file("VESK0000.BMP", fixture("thumbnail.bmp"), {2026, 12, 24, 17, 5}, 5000));
    // Three bytes cannot hold a header, so the slot is listed as having no save. Its write time of
    // 7000 is still the latest among the numbered slots, which is why it is reported as the
    // newest.
    folder.files.push_back(file("VESK0004.SAV", {1, 2, 3}, {2026, 12, 25, 9, 0}, 7000));
    // slotImageOf puts 16 bytes in front of the block: ten bytes of variables give the 26 bytes
    // listed. The two value columns show its first two integers, 5 and 6. The next image holds one
    // integer, so it has 21 bytes and its second column is 0.
    folder.files.push_back(
        file("VESK1002.SAV", slotImageOf({1, 5, 0, 0, 0, 1, 6, 0, 0, 0}, 77), {2026, 1, 2, 3, 4}, 100));
    folder.files.push_back(file("VESK1007.SAV", slotImageOf({1, 101, 0, 0, 0}, 78), {2025, 6, 7, 8, 9}, 50));
    folder.files.push_back(file("VESKSYS.SAV", fixture("system.sav"), {2026, 12, 24, 17, 6}, 6000));
    const Report report = listReport(folder, false);
    EXPECT_EQ(report.exitCode, 0);
    // The lines are looked for one by one, so their order among each other is not checked. The
    // three auto lines are one literal on purpose: they must follow each other directly, which is
    // what fixes the order by age.
    const char *lines[] = {
        "  0     * 2026/12/24 17:05          150          -9         66 bytes  thumbnail\n",
        "  4     (no save: 3 bytes, less than a header)\n",
        "  newest: slot 4\n", // the latest write, even without a whole header
        "Automatic slots, oldest first: the game's number auto:K is its 1000+K\n",
        "  auto:0  1007  * 2025/06/07 08:09          101           0         21 bytes  no thumbnail\n"
        "  auto:1  1002    2026/01/02 03:04            5           6         26 bytes  no thumbnail\n"
        "  auto:2  1009  (empty)\n",
        "  the next automatic save goes to slot 1000\n",
        "  VESKSYS.SAV       1288 bytes  trailer - checksum 0\n",
        "  VESKSUB.SAV  (missing)\n",
    };
    for (const char *line : lines)
        EXPECT_NE(report.out.find(line), std::string::npos) << line << "\nin\n" << report.out;
    // The game's automatic numbers name the slots by age: auto:0 is the oldest.
    EXPECT_EQ(autoSlotAt(folder, 0), 1007);
    EXPECT_EQ(autoSlotAt(folder, 1), 1002);
    EXPECT_EQ(autoSlotAt(folder, 2), 1009);
    const Report json = listReport(folder, true);
    EXPECT_NE(json.out.find("\"file\": \"VESK1007.SAV\",\n      \"slot\": 1007,\n      \"present\": true,\n      "
                            "\"saved\": true,\n      \"label\": \"* 2025/06/07 08:09\""),
              std::string::npos)
        << json.out;
    // The number 1000 belongs to slot 1007: the oldest automatic save has K = 0, and the game's
    // number is 1000 + K.
    EXPECT_NE(json.out.find("\"thumbnail\": false,\n      \"auto\": 1000\n"), std::string::npos) << json.out;
}

// A folder at an automatic slot's name stands where the game's rotation puts it, before the
// files, and is never the next automatic slot.
TEST(Reports, ListNumbersTheAutomaticSlotsAroundABlockedName) {
    FolderImage folder;
    folder.files.push_back(folderEntry("VESK1000.SAV"));
    folder.files.push_back(file("VESK1003.SAV", slotImageOf({1, 5, 0, 0, 0}, 77), {2026, 1, 2, 3, 4}, 100));
    EXPECT_EQ(autoSlotAt(folder, 0), 1000);
    EXPECT_EQ(autoSlotAt(folder, 1), 1003);
    EXPECT_EQ(autoSlotAt(folder, 2), 1009);
    // The last place is the number the next automatic save will use. Slot 1000 would be that one
    // in a folder without the blocked name, but it now stands at place 0, so 1001 takes over, as
    // the report below says.
    EXPECT_EQ(autoSlotAt(folder, 9), 1001);
    const Report report = listReport(folder, false);
    EXPECT_NE(report.out.find("  the next automatic save goes to slot 1001\n"), std::string::npos) << report.out;
    // With every name taken, no slot is next.
    FolderImage blocked;
    for (const char *name : {"VESK1000.SAV", "VESK1001.SAV", "VESK1002.SAV", "VESK1003.SAV", "VESK1004.SAV",
                             "VESK1005.SAV", "VESK1006.SAV", "VESK1007.SAV", "VESK1008.SAV", "VESK1009.SAV"})
        blocked.files.push_back(folderEntry(name));
    const Report none = listReport(blocked, false);
    EXPECT_NE(none.out.find("no automatic save can be made"), std::string::npos) << none.out;
    // The key stays in the JSON with the value null, so a reader can tell that no slot is
    // available from a report without the field.
    EXPECT_NE(listReport(blocked, true).out.find("\"nextAutomatic\": null"), std::string::npos);
}

TEST(Reports, ShowListsEveryVariableAsTextOrJson) {
    FolderImage folder;
    // Three variables: the integer 150, a text of four code page 932 bytes, and F9 FF FF FF, which
    // is -7. They take 5 + 7 + 5 = 17 bytes, and with the 16 in front of them the file has the 33
    // bytes named in the JSON.
    const Bytes block{1, 150, 0, 0, 0, 2, 4, 0, 0x8e, 0x52, 0x93, 0x63, 1, 0xF9, 0xFF, 0xFF, 0xFF};
    folder.files.push_back(file("VESK0003.SAV", slotImageOf(block, 99), {2026, 12, 24, 17, 5}, 5000));
    const Report text = showReport(folder, 3, false);
    EXPECT_EQ(text.exitCode, 0);
    // The second header value is the four bytes at block offset 6, where a second integer would
    // have its value, whatever is really there. Here those are 04 00 8E 52, the text's length and
    // first character, which read as 0x528E0004 or 1385037828.
    EXPECT_EQ(text.out, "VESK0003.SAV: 3 variables, header values 150 and 1385037828\n"
                        "  4352  integer  150\n" +
                            utf8(u8"  4353  string   \"山田\"\n") + "  4354  integer  -7\n");
    const Report json = showReport(folder, 3, true);
    EXPECT_EQ(json.out, utf8(u8R"({
  "slot": 3,
  "file": "VESK0003.SAV",
  "bytes": 33,
  "header": [
    150,
    1385037828
  ],
  "variables": [
    {
      "number": 4352,
      "kind": "integer",
      "value": 150
    },
    {
      "number": 4353,
      "kind": "string",
      "value": "山田"
    },
    {
      "number": 4354,
      "kind": "integer",
      "value": -7
    }
  ],
  "complete": true
}
)"));
}

// A player's text may hold anything: the table escapes what a terminal would act on; JSON
// escapes it by its own rules.
TEST(Reports, ShowEscapesControlsInItsTable) {
    FolderImage folder;
    // Eleven bytes, among them an escape sequence that would clear a terminal. The block below
    // writes the length in its low byte with a high byte of 0, so a longer sample must stay under
    // 256 bytes or set both.
    const std::string text = "a\x1b[2Jb\n\"\\\t\x7f";
    Bytes block{1, 1, 0, 0, 0, 2, uint8_t(text.size()), 0};
    block.insert(block.end(), text.begin(), text.end());
    folder.files.push_back(file("VESK0005.SAV", slotImageOf(block, 4), {}, 1));
    const Report shown = showReport(folder, 5, false);
    // Takes everything from the second variable to the end, which also shows that nothing follows
    // it. If the number were missing, find would give npos and substr would throw, failing the
    // test.
    EXPECT_EQ(shown.out.substr(shown.out.find("  4353")), "  4353  string   \"a\\x1b[2Jb\\n\\\"\\\\\\t\\x7f\"\n");
    const Report json = showReport(folder, 5, true);
    // The two forms differ at DEL: the table writes it as \x7f, while JSON does not require it to
    // be escaped and the byte stays as it is.
    EXPECT_NE(json.out.find(std::string(R"("value": "a\u001b[2Jb\n\"\\\t)") + "\x7f\""), std::string::npos) << json.out;
}

// What could be read still goes to out, and the reason for stopping goes to err with exit code 2.
// A caller that reads only the output must therefore look at the exit code to know that the
// listing is not whole.
TEST(Reports, ShowStopsAtAKindItDoesNotKnow) {
    FolderImage folder;
    // The reported byte counts from the start of the file: 16 bytes before the block and 5 for the
    // first integer make 21. The header's second value covers the bytes 1 and 2 and then the end
    // of the block, read as zeros, so it is 0x0201 or 513.
    folder.files.push_back(file("VESK0001.SAV", slotImageOf({1, 9, 0, 0, 0, 3, 1, 2}, 5), {}, 1));
    const Report text = showReport(folder, 1, false);
    EXPECT_EQ(text.exitCode, 2);
    EXPECT_EQ(text.out, "VESK0001.SAV: 1 variable, header values 9 and 513\n  4352  integer  9\n");
    EXPECT_EQ(text.err, "vesk-saves: VESK0001.SAV: the listing stops at byte 21: variable 4353: unknown kind 3\n");
    const Report json = showReport(folder, 1, true);
    EXPECT_NE(json.out.find("\"complete\": false,\n  \"stopped\": {\n    \"byte\": 21,\n    \"reason\": "
                            "\"variable 4353: unknown kind 3\"\n  }"),
              std::string::npos)
        << json.out;
    // No file, and a file with no game in it.
    EXPECT_EQ(showReport(folder, 2, false).exitCode, 2);
    // Sixteen bytes are just what precedes a block, with no variable behind them, and that too is
    // reported as too short.
    folder.files.push_back(file("VESK0002.SAV", Bytes(16, 0), {}, 1));
    const Report empty = showReport(folder, 2, false);
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.err, "vesk-saves: VESK0002.SAV cannot be read: too short (16 bytes)\n");
}

// Notes and problems are counted apart. A note leaves the exit code at 0 and the closing line at
// no problems found, while any problem makes the code 1.
TEST(Reports, VerifyFindsEveryDamageAndNotesTheCarriedDifference) {
    FolderImage clean;
    clean.files.push_back(file("VESK0000.SAV", fixture("slot.sav"), {}, 1));
    clean.files.push_back(file("VESK0000.BMP", fixture("thumbnail.bmp"), {}, 1));
    Bytes carried = fixture("system.sav");
    // The trailer is the last four bytes. Raising it by 5 leaves the scrambled block as it was, so
    // the save still loads and only the difference is noted.
    storeU32(carried.data() + carried.size() - 4, loadU32(carried.data() + carried.size() - 4) + 5);
    clean.files.push_back(file("VESKSYS.SAV", carried, {}, 1));
    clean.files.push_back(file("VESK.ID", settingsImage({40031, 40011, 40022, 32}), {}, 1));
    const Report fine = verifyReport(clean, false);
    EXPECT_EQ(fine.exitCode, 0) << fine.out;
    EXPECT_EQ(fine.out, "note: VESKSYS.SAV: its trailer differs from its checksum by 5, which every write carries on\n"
                        "no problems found\n");

    // Starts from the sound folder, so the undamaged files stay among the damaged ones. Ten files
    // and seven folders are added and VESK.ID is cut short, which gives the 18 problems of the
    // closing line; the trailer's note is not among them.
    FolderImage damaged = clean;
    Bytes unknownKind = slotImageOf({1, 1, 0, 0, 0, 9}, 3);
    Bytes narrowPicture = fixture("thumbnail.bmp");
    // Offset 18 holds the width in a bitmap's header. A row of 99 pixels is 297 bytes padded to
    // 300, the same as for 100, so the size of 54 + 300 x 75 = 22554 still fits and only the check
    // of the dimensions can notice the change.
    storeU32(narrowPicture.data() + 18, 99);
    damaged.files.push_back(file("VESK0001.SAV", Bytes(10, 1), {}, 1));
    damaged.files.push_back(file("VESK0002.SAV", unknownKind, {}, 1));
    damaged.files.push_back(file("VESK0002.BMP", Bytes(100, 0), {}, 1));
    damaged.files.push_back(file("VESK0003.BMP", narrowPicture, {}, 1));
    damaged.files.push_back(file("VESKSUB.SAV", Bytes(100, 0), {}, 1));
    damaged.files.push_back(file("VESK0005.SA~", Bytes(3, 0), {}, 1));
    damaged.files.push_back(file("VESK.ID.tmp", Bytes(3, 0), {}, 1));
    damaged.files.push_back(file("VESK1004.S3~", Bytes(3, 0), {}, 1));
    damaged.files.push_back(file("VES1A2B.TMP", Bytes(0, 0), {}, 1));
    damaged.files.push_back(file("VESKSYS.BA1", Bytes(7, 0), {}, 1));
    // Folders where the game keeps its files, or writes them through.
    for (const char *name : {"VESK0006.SAV", "VESK1001.BMP", "VESKSYS.SA2", "VESK0007.SA~", "VESK0008.B2~",
                             "VESK0008.SAV.tmp", "VESFF.TMP"})
        damaged.files.push_back(folderEntry(name));
    // The index relies on the order in which clean was filled: slot, picture, system save,
    // settings. A file inserted before VESK.ID there would make this cut the wrong one.
    damaged.files[3].bytes.resize(8); // VESK.ID
    damaged.files[3].size = 8;
    const Report found = verifyReport(damaged, false);
    EXPECT_EQ(found.exitCode, 1);
    const char *problems[] = {
        "problem: VESKSUB.SAV (100 bytes) is not loaded by the game: too short\n",
        "problem: VESK0001.SAV (10 bytes) holds no game: too short\n",
        "problem: VESK0002.SAV cannot be decoded at byte 21: variable 4353: unknown kind 9\n",
        "problem: VESK0002.BMP is 100 bytes, not the 22554 of a 100 x 75 picture\n",
        "problem: VESK0003.BMP is 99 x 75, not 100 x 75\n",
        "problem: VESK.ID is 8 bytes, not 16: the game reads what is missing as unset\n",
        "problem: VESK0005.SA~ is left over from a write that did not finish (the game never reads it, and removes "
        "it when it next starts)\n",
        "problem: VESK.ID.tmp is left over from a write that did not finish (the game never reads it, and removes it "
        "when it next starts)\n",
        "problem: VESK1004.S3~ is left over from a write that did not finish (the game never reads it, and removes "
        "it when it next starts)\n",
        "problem: VES1A2B.TMP is left over from a write that did not finish (the game never reads it, and removes it "
        "when it next starts)\n",
        "problem: VESKSYS.BA1 (7 bytes) is a system save the game could not read or load, kept aside so that nothing "
        "was written over it (the game never reads it)\n",
        "problem: VESK0006.SAV blocks slot 6, which the game can neither load nor save: it is a folder (move it "
        "away)\n",
        "problem: VESK1001.BMP blocks the picture of slot 1001, which the game cannot store: it is a folder (move it "
        "away)\n",
        "problem: VESKSYS.SA2 blocks an earlier copy of the system data, which the game cannot keep: it is a folder "
        "(move it away)\n",
        "problem: VESK0007.SA~ blocks the writes of VESK0007.SAV, which go through that name first: it is a folder "
        "(move it away)\n",
        "problem: VESK0008.B2~ blocks the writes of VESK0008.BMP, which go through that name first: it is a folder "
        "(move it away)\n",
        "problem: VESK0008.SAV.tmp stands at a name of the game's temporary files: it is a folder, which the game "
        "never removes (move it away)\n",
        "problem: VESFF.TMP stands at a name of the game's temporary files: it is a folder, which the game never "
        "removes (move it away)\n",
        "18 problems found\n",
    };
    for (const char *line : problems)
        EXPECT_NE(found.out.find(line), std::string::npos) << line << "\nin\n" << found.out;
}

// System save images as the host lays them out: [seed][block on the seed's stream], and for
// VESKSYS behind it the trailer with no carried difference.
Bytes integerBlock(int32_t count, int32_t first) {
    // Makes count integer variables with the values first, first + 1 and so on, five bytes each. A
    // full system block of 1280 bytes is thus 256 integers, and a full sub block of 20480 bytes is
    // 4096.
    Bytes block;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t value[4];
        storeU32(value, uint32_t(first + i));
        block.push_back(1);
        block.insert(block.end(), value, value + 4);
    }
    return block;
}

// The block is taken by value because it is scrambled in place. The result is 4 bytes of seed in
// the clear, the scrambled block and, if asked for, 4 bytes of trailer.
Bytes scrambledImage(Bytes block, uint32_t seed, bool withTrailer) {
    ScrambleGenerator generator;
    generator.seed(seed);
    // Must come before the trailer is worked out, which is taken over the scrambled bytes and not
    // the plain ones. The trailer itself is not put on the stream.
    xorWithStream(generator, block.data(), block.size());
    Bytes image(4);
    storeU32(image.data(), seed);
    image.insert(image.end(), block.begin(), block.end());
    if (withTrailer) {
        image.resize(image.size() + 4);
        storeU32(image.data() + image.size() - 4, systemTrailer(block.data(), block.size(), {0, 0}));
    }
    return image;
}

// By default a full block, which makes an image of 4 + 1280 + 4 = 1288 bytes. A test passes its
// own plain block to make a file that has the right size and trailer but whose contents are wrong.
Bytes systemImage(uint32_t seed, Bytes block = integerBlock(kSystemCount, 7)) {
    return scrambledImage(std::move(block), seed, true);
}
// The VESKSUB of the write whose VESKSYS has systemSeed.
Bytes subImage(uint32_t systemSeed, Bytes block = integerBlock(kSubCount, 9)) {
    // The sub file's seed is derived from that of its system file, and that link is what makes two
    // files one write's pair. Giving a seed other than the partner's is how the tests build a pair
    // of two writes.
    return scrambledImage(std::move(block), pairedSubSeed(systemSeed), false);
}

// Each problem verify finds has a kind that --json gives beside its sentence, the same for the
// same fault whatever the wording: one damaged folder per kind.
TEST(Reports, VerifyGivesEachProblemItsKindInJson) {
    // Files with a problem text but without notFile stand for ones that exist and could not be
    // read. Their kinds end in Unreadable, where a folder at the same name gives one ending in
    // Blocked.
    FolderFile heldSlot = file("VESK0003.SAV", {}, {2026, 12, 24, 17, 5}, 5000);
    heldSlot.problem = "the file is held by another program";
    FolderFile heldSub = file("VESKSUB.SAV", {}, {}, 1);
    heldSub.problem = "the file is held by another program";
    FolderFile heldPicture = file("VESK0004.BMP", {}, {}, 1);
    heldPicture.problem = "Permission denied";
    FolderFile heldSettings = file("VESK.ID", {}, {}, 1);
    heldSettings.problem = "Permission denied";
    // An oversized file has a size above its limit, whole set to false and only some bytes kept.
    // The verdict must come from the size, since the bytes present are not the file's real length.
    FolderFile longSystem = file("VESKSYS.SAV", Bytes(16, 0), {}, 1);
    longSystem.whole = false;
    longSystem.size = uint64_t(kSystemFileMaximum) + 1;
    FolderFile longSlot = file("VESK0006.SAV", fixture("slot.sav"), {}, 1);
    longSlot.bytes.resize(16);
    longSlot.whole = false;
    longSlot.size = uint64_t(kSlotFileMaximum) + 1;
    // The sixteen bytes kept hold values the game knows, so the length of 20 is the only fault. An
    // unknown value would add a second problem and break the check for exactly one.
    FolderFile longSettings = file("VESK.ID", settingsImage({40031, 40011, 40021, 32}), {}, 1);
    longSettings.whole = false;
    longSettings.size = 20;
    Bytes narrowPicture = fixture("thumbnail.bmp");
    storeU32(narrowPicture.data() + 18, 99);
    // The first kind byte says text where the game expects an integer. It is changed in the plain
    // block, before systemImage scrambles it and computes the trailer, so size and trailer are
    // both right and only the contents are at fault.
    Bytes noInteger = integerBlock(kSystemCount, 7);
    noInteger[0] = 2;
    struct Case {
        std::vector<FolderFile> files;
        std::vector<std::string> caseClashes;
        const char *kind;
        const char *file; // the one file the problem is about, or null
    };
    // Each row must cause exactly one problem, as the loop requires, so everything else in its
    // folder has to be in order. The case clash is given beside the files, because it concerns two
    // names and so has no single file in the JSON.
    const Case cases[] = {
        {{folderEntry("VESKSYS.SAV")}, {}, "systemSaveBlocked", "VESKSYS.SAV"},
        {{heldSub}, {}, "systemSaveUnreadable", "VESKSUB.SAV"},
        {{longSystem}, {}, "systemSaveOversized", "VESKSYS.SAV"},
        {{file("VESKSUB.SAV", Bytes(100, 0), {}, 1)}, {}, "systemSaveTooShort", "VESKSUB.SAV"},
        {{file("VESKSYS.SAV", systemImage(5, noInteger), {}, 1)}, {}, "systemSaveNotVariables", "VESKSYS.SAV"},
        {{folderEntry("VESKSYS.SA2")}, {}, "earlierCopyBlocked", "VESKSYS.SA2"},
        {{folderEntry("VESK0006.SAV")}, {}, "slotBlocked", "VESK0006.SAV"},
        {{heldSlot}, {}, "slotUnreadable", "VESK0003.SAV"},
        {{longSlot}, {}, "slotOversized", "VESK0006.SAV"},
        {{file("VESK0001.SAV", Bytes(10, 1), {}, 1)}, {}, "slotTooShort", "VESK0001.SAV"},
        {{file("VESK0002.SAV", slotImageOf({1, 1, 0, 0, 0, 9}, 3), {}, 1)}, {}, "slotUndecodable", "VESK0002.SAV"},
        {{folderEntry("VESK1001.BMP")}, {}, "thumbnailBlocked", "VESK1001.BMP"},
        {{heldPicture}, {}, "thumbnailUnreadable", "VESK0004.BMP"},
        {{file("VESK0002.BMP", Bytes(100, 0), {}, 1)}, {}, "thumbnailWrongSize", "VESK0002.BMP"},
        {{file("VESK0003.BMP", narrowPicture, {}, 1)}, {}, "thumbnailWrongDimensions", "VESK0003.BMP"},
        {{folderEntry("VESK.ID")}, {}, "settingsBlocked", "VESK.ID"},
        {{heldSettings}, {}, "settingsUnreadable", "VESK.ID"},
        {{file("VESK.ID", settingsImage({40031, 40011}), {}, 1)}, {}, "settingsWrongSize", "VESK.ID"},
        {{longSettings}, {}, "settingsWrongSize", "VESK.ID"},
        {{file("VESK.ID", settingsImage({0, 40011, 40021, 32}), {}, 1)}, {}, "settingsUnknownValues", "VESK.ID"},
        {{file("VESKSUB.BA3", Bytes(7, 0), {}, 1)}, {}, "keptAside", "VESKSUB.BA3"},
        {{file("VESK0003.SAV", fixture("slot.sav"), {}, 1)}, {"VESK0003.SAV and vesk0003.sav"}, "caseClash", nullptr},
        {{file("VESK1004.S3~", Bytes(3, 0), {}, 1)}, {}, "leftoverFile", "VESK1004.S3~"},
        {{file("VES1A2B.TMP", Bytes(0, 0), {}, 1)}, {}, "leftoverFile", "VES1A2B.TMP"},
        {{file("VESK.ID.tmp", Bytes(3, 0), {}, 1)}, {}, "leftoverFile", "VESK.ID.tmp"},
        {{folderEntry("VESK0007.SA~")}, {}, "temporaryNameBlocked", "VESK0007.SA~"},
        {{folderEntry("VESK0008.SAV.tmp")}, {}, "scratchNameBlocked", "VESK0008.SAV.tmp"},
        {{folderEntry("VESFF.TMP")}, {}, "scratchNameBlocked", "VESFF.TMP"},
    };
    for (const Case &c : cases) {
        FolderImage folder;
        folder.files = c.files;
        folder.caseClashes = c.caseClashes;
        const Report report = verifyReport(folder, true);
        EXPECT_EQ(report.exitCode, 1) << c.kind;
        // With the last argument false, text that is no JSON gives a discarded value and not an
        // exception, so the check below can print the report that failed to parse.
        const nlohmann::json document = nlohmann::json::parse(report.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << report.out;
        // The sentences stay where scripts read them; the kinds come beside them, in their order.
        ASSERT_TRUE(document.contains("problems") && document.contains("problemKinds")) << c.kind << "\n" << report.out;
        ASSERT_EQ(document["problems"].size(), 1u) << c.kind << "\n" << report.out;
        const nlohmann::json &problems = document["problemKinds"];
        ASSERT_TRUE(problems.is_array()) << c.kind << "\n" << report.out;
        // Fatal, like the checks above it, because the element is indexed next and operator[] on a
        // const array does not check its range.
        ASSERT_EQ(problems.size(), 1u) << c.kind << "\n" << report.out;
        EXPECT_EQ(problems[0].value("kind", ""), c.kind) << report.out;
        EXPECT_EQ(problems[0].value("text", ""), document["problems"][0]) << report.out;
        if (c.file) EXPECT_EQ(problems[0].value("file", ""), c.file) << report.out;
        else EXPECT_FALSE(problems[0].contains("file")) << report.out;
    }

    // The notes have kinds as well.
    Bytes carried = systemImage(0x1111);
    storeU32(carried.data() + carried.size() - 4, loadU32(carried.data() + carried.size() - 4) + 5);
    // An earlier pair of one write: both images are made from the seed 0x2222. The last note uses
    // its system file alone, which leaves a pair that cannot be used.
    const FolderFile pair1[] = {file("VESKSYS.SA1", systemImage(0x2222), {2026, 12, 23, 9, 30}, 8000),
                                file("VESKSUB.SA1", subImage(0x2222), {2026, 12, 23, 9, 30}, 8000)};
    const struct {
        std::vector<FolderFile> files;
        const char *kind;
    } notes[] = {
        {{file("VESKSYS.SAV", carried, {}, 1)}, "trailerDifference"},
        {{file("VESKSYS.SAV", Bytes(100, 0), {}, 1), pair1[0], pair1[1]}, "fallback"},
        {{file("VESKSUB.SAV", subImage(0x1111), {}, 1), pair1[0], pair1[1]}, "freshStart"},
        {{pair1[0]}, "earlierPairUnusable"},
    };
    for (const auto &n : notes) {
        FolderImage folder;
        folder.files = n.files;
        // Not const, so that a missing "notes" key reads as null below and fails the comparison.
        // On a const document, operator[] with a key that is not there is undefined.
        nlohmann::json document = nlohmann::json::parse(verifyReport(folder, true).out, nullptr, false);
        ASSERT_TRUE(document.contains("noteKinds")) << n.kind << "\n" << document.dump(2);
        ASSERT_EQ(document["noteKinds"].size(), 1u) << n.kind << "\n" << document.dump(2);
        EXPECT_EQ(document["noteKinds"][0].value("kind", ""), n.kind) << document.dump(2);
        EXPECT_EQ(document["noteKinds"][0].value("text", ""), document["notes"][0]) << document.dump(2);
    }
}

TEST(Reports, TheEarlierCopiesAreOfTheSetAndReadWhole) {
    const std::vector<std::string> names = saveSetNames();
    // Only the start is fixed: the current pair, then each earlier generation with the system file
    // before its sub file. Taking six names relies on the set having at least that many.
    const std::vector<std::string> start(names.begin(), names.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::string>{"VESKSYS.SAV", "VESKSUB.SAV", "VESKSYS.SA1", "VESKSUB.SA1",
                                               "VESKSYS.SA2", "VESKSUB.SA2"}));
    // The copies are the third to the sixth name of the same list, so a change to the order of the
    // set shows up here as well.
    EXPECT_EQ(earlierCopyNames(), std::vector<std::string>(names.begin() + 2, names.begin() + 6));
    EXPECT_EQ(readLimit("VESKSYS.SA2"), kSystemFileMaximum);
    EXPECT_EQ(readLimit("VESKSUB.SA1"), kSubFileMaximum);
    // A file and its copies share their temporary name: a leftover is one name, reported once.
    const std::vector<std::string> leftovers = leftoverNames();
    // The temporary name puts ~ in place of the last character, so VESKSYS.SAV, .SA1 and .SA2 all
    // lead to VESKSYS.SA~. Listing it once for each of them would report one leftover three times.
    EXPECT_EQ(std::count(leftovers.begin(), leftovers.end(), "VESKSYS.SA~"), 1);
    EXPECT_EQ(std::count(leftovers.begin(), leftovers.end(), "VESKSUB.BA~"), 1);
    FolderImage folder;
    folder.files.push_back(file("VESKSYS.SA~", Bytes(3, 0), {}, 1));
    const Report found = verifyReport(folder, false);
    EXPECT_EQ(found.out, "problem: VESKSYS.SA~ is left over from a write that did not finish (the game never reads "
                         "it, and removes it when it next starts)\n1 problem found\n");
}

// What verify reads beside the set: the scratch files that a listing of the folder shows, spelled
// and ordered as the game's names where they are, "VES<hex>.TMP" as listed; never a save or a
// look-alike.
TEST(Reports, TheScratchFilesOfAListing) {
    const std::vector<std::string> listed = {"VESK0003.SAV", "vesk0003.s2~", "VESK0003.SA~",     "notes~",
                                             "VESX.TMP",     "ves1a2b.tmp",  "VESK0003.SAV.TMP", "VESK.ID",
                                             "VESK0010.SA~", "VESK0003.S2~"};
    // Both spellings of VESK0003.S2~ give one entry in the game's spelling, and SA~ comes first
    // although it was listed later. VESX.TMP is dropped because X is no hex digit, and
    // VESK0010.SA~ because there is no slot 10.
    EXPECT_EQ(strayNamesIn(listed),
              (std::vector<std::string>{"VESK0003.SA~", "VESK0003.S2~", "VESK0003.SAV.tmp", "ves1a2b.tmp"}));
    // Every alternate of every temporary name is looked for, each once.
    const std::vector<std::string> leftovers = leftoverNames();
    for (const char *name : {"VESK0003.S9~", "VESK.1~", "VESKSUB.B4~", "VESK1009.BM~"})
        EXPECT_EQ(std::count(leftovers.begin(), leftovers.end(), name), 1) << name;
}

// A settings file holds the number of each option's menu command (and a depth of 16 or 32): any
// other value is one the game does not know, and replaces by its default at start.
TEST(Reports, VerifyNamesSettingsTheGameDoesNotKnow) {
    struct Case {
        std::vector<int32_t> values;
        const char *line; // null: no problem
    };
    // A value is judged by its place: 40010 is a known music command but no screen mode, so the
    // row with swapped values has all four named. Each sentence lists only the options at fault,
    // with the defaults that replace them.
    const Case cases[] = {
        {{40030, 40010, 40020, 16}, nullptr},
        {{40031, 40011, 40021, 32}, nullptr},
        {{40030, 40010, 40022, 16}, nullptr},
        {{0, 0, 0, 0},
         "problem: VESK.ID holds values the game does not know: screen 0, music 0, voice 0, depth 0 (the game uses "
         "screen 40030, music 40010, voice 40020, depth 16 instead, and writes them at its next start)\n"},
        {{40031, 40012, 40023, 24},
         "problem: VESK.ID holds values the game does not know: music 40012, voice 40023, depth 24 (the game uses "
         "music 40010, voice 40020, depth 16 instead, and writes them at its next start)\n"},
        {{40032, 40011, 40020, -1},
         "problem: VESK.ID holds values the game does not know: screen 40032, depth -1 (the game uses screen 40030, "
         "depth 16 instead, and writes them at its next start)\n"},
        {{40010, 40030, 16, 40020},
         "problem: VESK.ID holds values the game does not know: screen 40010, music 40030, voice 16, depth 40020 (the "
         "game uses screen 40030, music 40010, voice 40020, depth 16 instead, and writes them at its next start)\n"},
        // Of a file cut short, the values that are there; of a longer one, the first four, which are
        // all the game reads.
        {{0, 40011},
         "problem: VESK.ID is 8 bytes, not 16: the game reads what is missing as unset\n"
         "problem: VESK.ID holds values the game does not know: screen 0 (the game uses screen 40030 instead, and "
         "writes them at its next start)\n"},
        {{40031, 40011, 40021, 32, 7}, "problem: VESK.ID is 20 bytes, not 16: the game reads its first 16 alone\n"},
        {{40031, 1, 40021, 32, 7},
         "problem: VESK.ID is 20 bytes, not 16: the game reads its first 16 alone\n"
         "problem: VESK.ID holds values the game does not know: music 1 (the game uses music 40010 instead, and "
         "writes them at its next start)\n"},
    };
    for (const Case &c : cases) {
        FolderImage folder;
        FolderFile settings = file("VESK.ID", settingsImage(c.values), {}, 1);
        // The platform layers read no more of a longer file than its first 16 bytes.
        if (settings.bytes.size() > 16) {
            // Size stays at 20, as file() set it from all five values, so the report can still
            // tell how long the file really is after its bytes are cut.
            settings.whole = false;
            settings.bytes.resize(16);
        }
        folder.files.push_back(settings);
        const Report report = verifyReport(folder, false);
        // Every problem is one line, so the newlines in the expected text give the number of
        // problems. The closing line is built from that count, with its own wording for none and
        // for one, and the cases need not repeat it.
        const size_t lines = c.line ? size_t(std::count(c.line, c.line + strlen(c.line), '\n')) : 0;
        const std::string closing = lines == 0   ? "no problems found\n"
                                    : lines == 1 ? "1 problem found\n"
                                                 : std::to_string(lines) + " problems found\n";
        // The whole output is compared, so a problem too many fails just as a missing one does.
        EXPECT_EQ(report.out, std::string(c.line ? c.line : "") + closing);
        EXPECT_EQ(report.exitCode, c.line ? 1 : 0);
    }
}

// What list and verify make of the earlier pairs beside the current ones.
TEST(Reports, EarlierPairsAndWhenTheGameFallsBackOnThem) {
    // One seed for each write. Two files belong together when both images come from the same one,
    // so mixing first and second below gives a pair of two writes.
    const uint32_t current = 0x1111, first = 0x2222, second = 0x3333;
    const CivilTime now{2026, 12, 24, 17, 5}, before{2026, 12, 23, 9, 30}, older{2026, 12, 20, 19, 0};
    const FolderFile good[] = {file("VESKSYS.SAV", systemImage(current), now, 9000),
                               file("VESKSUB.SAV", subImage(current), now, 9000)};
    // Each copy keeps the time of its own write; its sub file is dated apart to show whose
    // time names the pair.
    const FolderFile generation1[] = {file("VESKSYS.SA1", systemImage(first), before, 8000),
                                      file("VESKSUB.SA1", subImage(first), {2026, 12, 23, 9, 31}, 8001)};
    const FolderFile generation2[] = {file("VESKSYS.SA2", systemImage(second), older, 7000),
                                      file("VESKSUB.SA2", subImage(second), older, 7000)};
    // Has the name and date of generation 1 but the seed of generation 2's write. The date agrees
    // with its partner, so the seeds alone must give the mismatch away.
    const FolderFile tornSub1 = file("VESKSUB.SA1", subImage(second), before, 8000);
    const FolderFile shortSub2 = file("VESKSUB.SA2", Bytes(100, 0), older, 7000);
    // Without a time the list prints a dash for the date, and the problem text is quoted as the
    // reason why the pair is damaged.
    FolderFile folderSys1 = file("VESKSYS.SA1", {}, {}, 0);
    folderSys1.problem = "it is a folder";
    folderSys1.timeRead = false;
    const FolderFile shortSystem = file("VESKSYS.SAV", Bytes(100, 0), now, 9000);
    // Whole in size, but its plain variables start with no integer's kind byte.
    const FolderFile noVariables = file("VESKSYS.SAV", systemImage(current, Bytes(1280, 0)), now, 9000);
    const FolderFile shortSub = file("VESKSUB.SAV", Bytes(20000, 0), now, 9000);
    FolderFile heldSystem = file("VESKSYS.SAV", {}, now, 9000);
    heldSystem.problem = "the file is held by another program";

    // The date is that of the system file, 09:30, and not the 09:31 of its sub file. The sizes are
    // 4 + 1280 + 4 and, as the sub file has no trailer, 4 + 20480.
    const char *row1 = "  1  2026/12/23 09:30  VESKSYS.SA1      1288 bytes  VESKSUB.SA1     20484 bytes  usable\n";
    const char *row2 = "  2  2026/12/20 19:00  VESKSYS.SA2      1288 bytes  VESKSUB.SA2     20484 bytes  usable\n";
    const char *falls1 = "note: the game will load the earlier system saves of 2026/12/23 09:30 (VESKSYS.SA1, "
                         "VESKSUB.SA1) instead\n";
    const char *falls2 = "note: the game will load the earlier system saves of 2026/12/20 19:00 (VESKSYS.SA2, "
                         "VESKSUB.SA2) instead\n";
    // Fallback is the generation that must be named both in words and in JSON. The exit code is
    // separate from it: falling back is only a note, and the damaged current file is what makes
    // the code 1.
    struct Case {
        const char *what;
        std::vector<FolderFile> files;
        std::vector<std::string> listLines;   // in the list, in this order
        std::vector<std::string> verifyLines; // in verify's output, in this order
        int verifyExit;
        int fallback; // the generation verify's JSON names, 0 for none
    };
    // The fallback needs a current file that is there but cannot be loaded, and takes the lowest
    // usable generation. Without VESKSYS.SAV the game starts afresh even beside a good pair, and
    // without VESKSUB.SAV the first file loads alone, so neither case falls back or counts as a
    // problem.
    const Case cases[] = {
        {"no copies", {good[0], good[1]}, {}, {"no problems found\n"}, 0, 0},
        {"a usable generation 1 beside a good pair",
         {good[0], good[1], generation1[0], generation1[1]},
         {"Earlier system saves, newest first (the game falls back on the newest usable pair)\n", row1},
         {"no problems found\n"},
         0,
         0},
        {"generation 1 of two writes and a usable generation 2, VESKSYS.SAV too short",
         {shortSystem, good[1], generation1[0], tornSub1, generation2[0], generation2[1]},
         {"  1  2026/12/23 09:30  VESKSYS.SA1      1288 bytes  VESKSUB.SA1     20484 bytes  not one write's pair\n",
          row2},
         {"problem: VESKSYS.SAV (100 bytes) is not loaded by the game: too short\n", falls2,
          "note: the earlier system saves VESKSYS.SA1 and VESKSUB.SA1 are no pair to fall back on: they are not one "
          "write's pair\n",
          "1 problem found\n"},
         1,
         2},
        {"VESKSYS.SAV whose variables start with no integer, both generations usable",
         {noVariables, good[1], generation1[0], generation1[1], generation2[0], generation2[1]},
         {row1, row2},
         {"problem: VESKSYS.SAV (1288 bytes) is not loaded by the game: its variables do not start with an "
          "integer\n",
          falls1, "1 problem found\n"},
         1,
         1},
        {"VESKSYS.SAV held by another program", {heldSystem, generation1[0], generation1[1]}, {row1}, {falls1}, 1, 1},
        {"a good VESKSYS.SAV and a VESKSUB.SAV too short",
         {good[0], shortSub, generation1[0], generation1[1]},
         {row1},
         {"problem: VESKSUB.SAV (20000 bytes) is not loaded by the game: too short\n", falls1},
         1,
         1},
        {"a good VESKSYS.SAV without VESKSUB.SAV: the first file alone loads",
         {good[0], generation1[0], generation1[1]},
         {row1},
         {"no problems found\n"},
         0,
         0},
        {"VESKSYS.SAV missing: a fresh start, never a fallback",
         {good[1], generation1[0], generation1[1]},
         {row1},
         {"note: VESKSYS.SAV is missing, so the game starts afresh: it does not load the earlier system saves of "
          "2026/12/23 09:30 (VESKSYS.SA1, VESKSUB.SA1)\n",
          "no problems found\n"},
         0,
         0},
        {"no usable pair: a damaged VESKSYS.SAV reported as ever",
         {shortSystem, generation1[0], generation2[0], shortSub2},
         {"  1  2026/12/23 09:30  VESKSYS.SA1      1288 bytes  VESKSUB.SA1       (missing)  missing file (VESKSUB.SA1 "
          "is missing)\n",
          "  2  2026/12/20 19:00  VESKSYS.SA2      1288 bytes  VESKSUB.SA2       100 bytes  damaged (VESKSUB.SA2: too "
          "short)\n"},
         {"problem: VESKSYS.SAV (100 bytes) is not loaded by the game: too short\n",
          "note: the earlier system saves VESKSYS.SA1 and VESKSUB.SA1 are no pair to fall back on: VESKSUB.SA1 is "
          "missing\n",
          "note: the earlier system saves VESKSYS.SA2 and VESKSUB.SA2 are no pair to fall back on: VESKSUB.SA2: too "
          "short\n",
          "1 problem found\n"},
         1,
         0},
        {"a folder of generation 1's name and a usable generation 2",
         {shortSystem, folderSys1, generation1[1], generation2[0], generation2[1]},
         {"  1  -                 VESKSYS.SA1    (unreadable)  VESKSUB.SA1     20484 bytes  damaged (VESKSYS.SA1: "
          "cannot be read: it is a folder)\n",
          row2},
         {falls2, "note: the earlier system saves VESKSYS.SA1 and VESKSUB.SA1 are no pair to fall back on: "
                  "VESKSYS.SA1: cannot be read: it is a folder\n"},
         1,
         2},
    };
    for (const Case &c : cases) {
        FolderImage folder;
        folder.files = c.files;
        const Report list = listReport(folder, false);
        EXPECT_EQ(list.exitCode, 0) << c.what;
        const size_t section = list.out.find("Earlier system saves");
        // The section's heading must be absent when a case expects no lines from it, so a folder
        // without copies shows nothing about them.
        EXPECT_EQ(section == std::string::npos, c.listLines.empty()) << c.what << "\n" << list.out;
        size_t at = 0;
        for (const std::string &line : c.listLines) {
            // Each search starts where the last line was found, which checks the order as well as
            // the presence. Once a line is missing, at is npos and the searches after it fail too,
            // so the first failure is the one to look at.
            at = list.out.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "in\n" << list.out;
        }
        const Report verify = verifyReport(folder, false);
        EXPECT_EQ(verify.exitCode, c.verifyExit) << c.what << "\n" << verify.out;
        at = 0;
        for (const std::string &line : c.verifyLines) {
            at = verify.out.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "in\n" << verify.out;
        }
        // These words occur only in the fallback note. The note on a fresh start says that the
        // game does not load the pair, so it does not match.
        EXPECT_EQ(verify.out.find("will load") != std::string::npos, c.fallback != 0) << c.what << "\n" << verify.out;
        const Report json = verifyReport(folder, true);
        // The text stops within the first file name, which is enough to tie the generation number
        // to a list that starts with an earlier system file.
        const std::string named = "\"fallback\": {\n    \"generation\": " + std::to_string(c.fallback) +
                                  ",\n    \"files\": [\n      \"VESKSYS.SA";
        EXPECT_EQ(json.out.find("\"fallback\"") != std::string::npos, c.fallback != 0) << c.what << "\n" << json.out;
        if (c.fallback) {
            EXPECT_NE(json.out.find(named), std::string::npos) << c.what << "\n" << json.out;
        }
    }
}

TEST(Reports, ListGivesTheEarlierPairsAsJson) {
    FolderImage folder;
    folder.files.push_back(file("VESKSYS.SA1", systemImage(5), {2026, 12, 23, 9, 30}, 8000));
    // Made for the write with seed 6 while its partner has seed 5, so the pair is of two writes
    // although both files are whole and have the same date.
    folder.files.push_back(file("VESKSUB.SA1", subImage(6), {2026, 12, 23, 9, 30}, 8000));
    // Only the sub file of generation 2 is there. Its own date is not used for the pair, so that
    // entry has no "date" key, and the reason names the system file that is missing.
    folder.files.push_back(file("VESKSUB.SA2", subImage(7), {2026, 12, 20, 19, 0}, 7000));
    const Report json = listReport(folder, true);
    EXPECT_NE(json.out.find(R"("earlierPairs": [
    {
      "generation": 1,
      "files": [
        "VESKSYS.SA1",
        "VESKSUB.SA1"
      ],
      "date": "2026/12/23 09:30",
      "state": "twoWrites",
      "reason": "they are not one write's pair"
    },
    {
      "generation": 2,
      "files": [
        "VESKSYS.SA2",
        "VESKSUB.SA2"
      ],
      "state": "missingFile",
      "reason": "VESKSYS.SA2 is missing"
    }
  ])"),
              std::string::npos)
        << json.out;
    // The copies are system save files of the folder like the others.
    EXPECT_NE(json.out.find("\"file\": \"VESKSUB.SA2\",\n      \"bytes\": 20484"), std::string::npos) << json.out;
    // An empty folder still has the key, with an empty list, where the text report leaves the
    // whole section out.
    EXPECT_NE(listReport(FolderImage{}, true).out.find("\"earlierPairs\": []"), std::string::npos);
}

} // namespace
