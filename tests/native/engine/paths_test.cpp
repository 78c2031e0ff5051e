#include "host/engine/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FolderCase {
    const char *commandLine;
    bool ok;
    const char *folder;
};

TEST(ProgramFolder, CutsAtTheLastBackslashOfTheWholeLine) {
    const FolderCase cases[] = {
        {"\"C:\\Games\\VESK\\VESK.EXE\"", true, "C:\\Games\\VESK"},
        {"C:\\Games\\VESK\\VESK.EXE", true, "C:\\Games\\VESK"},
        {"C:\\VESK.EXE", true, "C:\\"},
        {"\"C:\\VESK.EXE\"", true, "C:\\"},
        {"VESK.EXE", true, ""},
        {"\"VESK.EXE\"", true, ""},
        {"", true, ""},
        {"\\VESK.EXE", true, ""},
        // A backslash in an argument moves the cut there.
        {"\"C:\\Games\\VESK.EXE\" D:\\saves\\x", true, "C:\\Games\\VESK.EXE\" D:\\saves"},
    };
    for (const FolderCase &c : cases) {
        char out[260] = "junk";
        EXPECT_EQ(programFolder(c.commandLine, out, sizeof out), c.ok) << c.commandLine;
        EXPECT_STREQ(out, c.folder) << c.commandLine;
    }
}

TEST(ProgramFolder, LongCommandLinesAreScannedOnlyInTheirFirst1023Characters) {
    // A backslash beyond character 1023 is never seen.
    std::string line = "C:\\G\\VESK.EXE " + std::string(1100, 'a') + "\\tail";
    char out[260];
    ASSERT_TRUE(programFolder(line.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "C:\\G");

    // A folder that does not fit the buffer is refused rather than cut.
    std::string deep = "C:\\" + std::string(400, 'd') + "\\VESK.EXE";
    EXPECT_FALSE(programFolder(deep.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(JoinPath, JoinsOrRefusesWhatDoesNotFit) {
    char out[260];
    ASSERT_TRUE(joinPath("C:\\users\\x\\Documents\\", "VESK.ID", out, sizeof out));
    EXPECT_STREQ(out, "C:\\users\\x\\Documents\\VESK.ID");
    ASSERT_TRUE(joinPath("", "VESK.ID", out, sizeof out));
    EXPECT_STREQ(out, "VESK.ID");

    std::string folder(252, 'f');
    EXPECT_TRUE(joinPath(folder.c_str(), "1234567", out, sizeof out)); // 259 characters fit
    EXPECT_FALSE(joinPath(folder.c_str(), "12345678", out, sizeof out));
    EXPECT_STREQ(out, "");
}

} // namespace
