// Which folder holds the saves: the game's save names, and the newest folder's win.
#include <gtest/gtest.h>

#include "host/engine/save_folder_core.h"

namespace {

TEST(SaveFolderChoice, OnlyTheGamesSavesCount) {
    const struct {
        const char *name;
        bool save;
    } cases[] = {
        {"VESKSYS.SAV", true},   {"vesksub.sav", true},   {"VESK0000.SAV", true},   {"VESK0009.SAV", true},
        {"Vesk1000.Sav", true},  {"VESK1009.SAV", true},  {"VESK0010.SAV", false},  {"VESK0999.SAV", false},
        {"VESK1010.SAV", false}, {"VESK.ID", false},      {"VESKSYS.SA1", false},   {"VESK0003.SA~", false},
        {"VESK0003.BMP", false}, {"VESK00x3.SAV", false}, {"VESK00003.SAV", false}, {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(isGameSaveName(c.name), c.save) << c.name;
}

TEST(SaveFolderChoice, TheNewestSavesWinAndTiesGoToTheRule) {
    const struct {
        const char *what;
        FolderFinding findings[4];
        size_t preferred;
        size_t chosen;
    } cases[] = {
        {"none holds any", {{false, 0}, {true, 0}, {false, 0}, {true, 0}}, 0, 0},
        {"none, the program folder preferred", {{true, 0}, {true, 0}, {false, 0}, {true, 0}}, 3, 3},
        {"one holds saves", {{false, 0}, {true, 0}, {true, 50}, {true, 0}}, 0, 2},
        {"the newest", {{true, 40}, {true, 70}, {true, 50}, {true, 60}}, 3, 1},
        {"a tie with the preferred", {{true, 70}, {true, 70}, {true, 50}, {true, 70}}, 3, 3},
        {"a tie among others: the earliest", {{true, 10}, {true, 70}, {true, 70}, {true, 0}}, 0, 1},
        {"an unusable folder never wins", {{false, 90}, {true, 70}, {true, 0}, {true, 0}}, 0, 1},
    };
    for (const auto &c : cases) EXPECT_EQ(chooseSaveFolder(c.findings, 4, c.preferred), c.chosen) << c.what;
}

} // namespace
