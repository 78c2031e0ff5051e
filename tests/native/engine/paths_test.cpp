#include "host/engine/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

struct FolderCase {
    const wchar_t *modulePath;
    size_t length;
};

TEST(ModuleFolder, EndsBeforeTheLastBackslashAndADriveRootKeepsIt) {
    const FolderCase cases[] = {
        {L"C:\\Games\\VESK\\VESK.EXE", 13}, // C:\Games\VESK
        {L"C:\\VESK.EXE", 3},               // C:\ keeps its backslash
        {L"C:\\\u30b2\u30fc\u30e0\\VESK.EXE", 6},
        {L"\\\\server\\share\\VESK.EXE", 14},
        {L"VESK.EXE", 0},
        {L"", 0},
        {L"\\VESK.EXE", 0},
    };
    for (const FolderCase &c : cases) EXPECT_EQ(moduleFolderLength(c.modulePath), c.length) << c.length;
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

// The temporary name of a replacing write: the same length as the final one, so it fits wherever
// that fits.
TEST(TemporaryPath, TheLastCharacterTurnsIntoATilde) {
    const struct {
        const char *path;
        bool ok;
        const char *temporary;
    } cases[] = {
        {"C:\\Game\\VESK0003.SAV", true, "C:\\Game\\VESK0003.SA~"},
        {"C:\\Game\\VESK0003.BMP", true, "C:\\Game\\VESK0003.BM~"},
        {"VESK.ID", true, "VESK.I~"},
        {"odd~", true, "odd!"},
        {"", false, ""},
        {"C:\\Game\\", false, ""},
        {"C:", false, ""},
    };
    for (const auto &c : cases) {
        char out[kPathCapacity] = "x";
        EXPECT_EQ(temporaryPath(c.path, out, sizeof out), c.ok) << c.path;
        EXPECT_STREQ(out, c.temporary) << c.path;
    }
    // A final path of 259 characters has a temporary one of 259 characters; one more does not fit.
    const std::string longest = std::string(247, 'f') + "VESK0000.SAV";
    char out[kPathCapacity];
    ASSERT_EQ(longest.size(), kPathCapacity - 1);
    EXPECT_TRUE(temporaryPath(longest.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), std::string(247, 'f') + "VESK0000.SA~");
    EXPECT_FALSE(temporaryPath((longest + "x").c_str(), out, sizeof out));
}

// When the usual temporary name is blocked, the alternates keep the length and the final '~'.
TEST(TemporaryPath, AlternatesKeepThePattern) {
    const struct {
        const char *path;
        int attempt;
        bool ok;
        const char *temporary;
    } cases[] = {
        {"C:\\Game\\VESK0003.SAV", 1, true, "C:\\Game\\VESK0003.S1~"},
        {"C:\\Game\\VESK0003.SAV", 9, true, "C:\\Game\\VESK0003.S9~"},
        {"VESK.ID", 2, true, "VESK.2~"},
        {"VESK.ID", 0, true, "VESK.I~"},
        {"C:\\Game\\X", 1, false, ""},
        {"VESK.ID", 10, false, ""},
        {"VESK.ID", -1, false, ""},
    };
    for (const auto &c : cases) {
        char out[kPathCapacity] = "x";
        EXPECT_EQ(temporaryPath(c.path, out, sizeof out, c.attempt), c.ok) << c.path << " " << c.attempt;
        EXPECT_STREQ(out, c.temporary) << c.path << " " << c.attempt;
    }
}

// Every name the host writes in the save folder gets a temporary name of its own, and none of
// them is a name the host writes or reads.
TEST(TemporaryPath, DistinctForEveryNameTheHostWrites) {
    std::set<std::string> finals = {"VESK.ID", "VESKSYS.SAV", "VESKSUB.SAV"};
    for (int slot = 0; slot < 10; ++slot)
        for (int base : {0, 1000}) {
            char name[16];
            snprintf(name, sizeof name, "VESK%04d", base + slot);
            finals.insert(std::string(name) + ".SAV");
            finals.insert(std::string(name) + ".BMP");
        }
    std::set<std::string> temporaries;
    for (const std::string &name : finals) {
        char out[kPathCapacity];
        ASSERT_TRUE(temporaryPath(name.c_str(), out, sizeof out));
        EXPECT_EQ(finals.count(out), 0u) << out;
        EXPECT_TRUE(temporaries.insert(out).second) << out;
        EXPECT_LE(name.size(), kLongestSaveName);
    }
}

TEST(SaveFolder, LeavesRoomForTheLongestName) {
    EXPECT_TRUE(saveFolderFits(0));
    EXPECT_TRUE(saveFolderFits(kPathCapacity - 1 - kLongestSaveName));
    EXPECT_FALSE(saveFolderFits(kPathCapacity - kLongestSaveName));
    EXPECT_FALSE(saveFolderFits(300));
}

} // namespace
